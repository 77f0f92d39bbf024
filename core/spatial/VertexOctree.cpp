/*
 * Stores points in an octree with one element per leaf and welds them: an insertion returns an
 * element already held within the tolerance, or stores the new one. FindOrInsert goes through
 * Locate, which tries a hash of exact coordinates, descends with FindLeaf, grows the root cell if
 * the point lies outside, probes the neighbourhood with SearchAround and ends in Store. Removals
 * record their descent in a path and free the nodes left empty on the way back up. Tree, hash,
 * spare nodes and scratch vectors are members changed without locks, so insertions and removals
 * must not overlap.
 */
#include "core/spatial/VertexOctree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

// Splitting two points that lie at least one tolerance apart ends once the
// cell edge falls below their distance; doubles span about 2100 binary
// orders of magnitude, so no legitimate descent or growth goes deeper.
constexpr int MaxLevels = 2200;

// A point on a centre plane counts as upper. With c at the origin, (1, -1, 0) gives 4 + 0 + 1 = 5.
// Insertion, search and removal must share this rule, or they would end in different cells for the
// same point.
inline unsigned ChildIndex(const GPointDouble& p, const GPointDouble& c)
{
    return (p.x >= c.x ? 4u : 0u) + (p.y >= c.y ? 2u : 0u) + (p.z >= c.z ? 1u : 0u);
}

// q is a quarter of the current cell's edge, the distance per axis from its centre to a child's
// centre. Callers halve q afterwards: a cell of edge 4 uses q = 1, its children of edge 2 use 0.5.
inline void MoveToChild(GPointDouble& c, double q, unsigned index)
{
    c.x += (index & 4u) ? q : -q;
    c.y += (index & 2u) ? q : -q;
    c.z += (index & 1u) ? q : -q;
}

// Compares axis by axis, so the neighbourhood is a cube and not a ball. The test is strict: a
// point exactly tol away on one axis is a different point.
inline bool Within(const GPointDouble& s, const GPointDouble& p, double tol)
{
    return std::fabs(s.x - p.x) < tol && std::fabs(s.y - p.y) < tol && std::fabs(s.z - p.z) < tol;
}

inline bool IsFinite(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Needs a stack that is not empty; both callers test m_Count in their loop condition.
inline VertexOctree::Node* PopNode(TableSimple& stack)
{
    auto* n = static_cast<VertexOctree::Node*>(stack.m_Slots[stack.m_Start + stack.m_Count - 1]);
    stack.RemoveElm(stack.m_Count - 1, 0);
    return n;
}

}  // namespace

std::size_t VertexOctree::HashOf(const GPointDouble& p)
{
    // Adding 0.0 turns -0.0 into 0.0: equal values hash alike.
    const double v[3] = {p.x + 0.0, p.y + 0.0, p.z + 0.0};
    uint64_t bits[3];
    std::memcpy(bits, v, sizeof bits);
    // Coordinates read as floats leave the low mantissa bits zero: the
    // high bits are folded down before the table takes the low ones.
    uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull;
    h ^= bits[1] * 0xC2B2AE3D27D4EB4Full;
    h ^= bits[2] * 0x165667B19E3779F9ull;
    h ^= h >> 32;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
}

// Probes linearly from the home slot to the first empty one. The loop ends because HashInsert
// keeps at least half of the slots empty, and the mask works because the size is a power of two. A
// miss does not prove the point absent, since HashInsert may have left its element out.
GPointDouble* VertexOctree::HashFind(const GPointDouble& p) const
{
    // Also covers a table not yet allocated, where size() - 1 would wrap around.
    if (m_HashCount == 0)
        return nullptr;
    const std::size_t mask = m_Hash.size() - 1;
    for (std::size_t i = HashOf(p) & mask;; i = (i + 1) & mask) {
        GPointDouble* s = m_Hash[i];
        if (s == nullptr)
            return nullptr;
        if (s->x == p.x && s->y == p.y && s->z == p.z)
            return s;
    }
}

// Works in two steps per point: stage 0 fetches the home slot, a later stage reads that slot and
// fetches the element behind it. After a collision the wrong element is fetched, which costs time
// but changes no result.
void VertexOctree::Prefetch(const GPointDouble& p, int stage) const
{
    if (m_Hash.empty())
        return;
    GPointDouble* const* slot = &m_Hash[HashOf(p) & (m_Hash.size() - 1)];
    if (stage == 0)
        __builtin_prefetch(slot);
    else if (*slot != nullptr)
        __builtin_prefetch(*slot);
}

// Does not look for duplicates; callers insert only new elements. The table doubles before more
// than half of it is used: with 64 slots the 32nd element still fits (2 * 32 = 64), the 33rd moves
// everything to 128 slots.
void VertexOctree::HashInsert(GPointDouble* element)
{
    // The hash only spares descents: when it cannot grow, the element stays
    // out of it and is found by the descent instead.
    if (2 * (m_HashCount + 1) > m_Hash.size()) {
        std::vector<GPointDouble*> grown;
        try {
            grown.assign(m_Hash.empty() ? 64 : 2 * m_Hash.size(), nullptr);
        } catch (const std::bad_alloc&) {
            return;
        }
        const std::size_t mask = grown.size() - 1;
        // A home slot depends on the mask, so every element is placed anew instead of being copied
        // to its old position.
        for (GPointDouble* s : m_Hash) {
            if (s == nullptr)
                continue;
            std::size_t i = HashOf(*s) & mask;
            while (grown[i] != nullptr)
                i = (i + 1) & mask;
            grown[i] = s;
        }
        m_Hash.swap(grown);
    }
    const std::size_t mask = m_Hash.size() - 1;
    std::size_t i = HashOf(*element) & mask;
    while (m_Hash[i] != nullptr)
        i = (i + 1) & mask;
    m_Hash[i] = element;
    ++m_HashCount;
}

// Looks for the pointer itself, starting from the hash of its coordinates, so it must run while
// the element is alive and unmoved. An element that HashInsert left out ends the search at an
// empty slot, with nothing changed.
void VertexOctree::HashErase(GPointDouble* element)
{
    if (m_HashCount == 0)
        return;
    const std::size_t mask = m_Hash.size() - 1;
    std::size_t i = HashOf(*element) & mask;
    for (;; i = (i + 1) & mask) {
        if (m_Hash[i] == nullptr)
            return;
        if (m_Hash[i] == element)
            break;
    }
    // Backward shift: later members of the run move into the hole when
    // their home slot does not lie between the hole and them.
    for (std::size_t j = (i + 1) & mask; m_Hash[j] != nullptr; j = (j + 1) & mask) {
        const std::size_t home = HashOf(*m_Hash[j]) & mask;
        // With 8 slots, the hole at i = 6 and an entry at j = 1 past the wrap: home 7 lies
        // between, so probing never crosses the hole and the entry stays; home 6 would be cut off
        // by the hole, so the entry moves into it.
        const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (between)
            continue;
        m_Hash[i] = m_Hash[j];
        i = j;
    }
    m_Hash[i] = nullptr;
    --m_HashCount;
}

// Without release the slots are emptied but the table keeps its size for refilling.
void VertexOctree::HashClear(bool release)
{
    if (release)
        std::vector<GPointDouble*>().swap(m_Hash);
    else
        std::fill(m_Hash.begin(), m_Hash.end(), nullptr);
    m_HashCount = 0;
}

// Nodes a tree lets go wait in its spare list for its next insertions and
// go back to the pool when the tree is cleared: a tree that welds as it
// goes frees and takes nodes all the time, and the pool would otherwise
// search for a block with room at almost every allocation.
VertexOctree::Node* VertexOctree::TakeNode()
{
    // In a spare node slots[0] links to the next spare one and GiveNode has nulled the rest, so
    // clearing the link and resetting the kind yields an empty inner node.
    Node* n = m_Spare;
    if (n == nullptr)
        return VoxOcUtil3D::NodeAlloc();
    m_Spare = static_cast<Node*>(n->slots[0]);
    n->slots[0] = nullptr;
    n->kind = KindInner;
    n->visited = 0;
    return n;
}

// Drops whatever the slots held without deleting it, and leaves the parent's slot to the caller.
// It allocates nothing, so the catch blocks can use it to hand nodes back.
void VertexOctree::GiveNode(Node* n)
{
    for (void*& slot : n->slots)
        slot = nullptr;
    n->slots[0] = m_Spare;
    m_Spare = n;
}

void VertexOctree::FreeSpareNodes()
{
    while (Node* n = m_Spare) {
        m_Spare = static_cast<Node*>(n->slots[0]);
        VoxOcUtil3D::NodeFree(n);
    }
}

// A null m_Root means an empty tree; centre and edge count only once InsertFirstElement has set
// them.
VertexOctree::VertexOctree(long ownsVertices)
    : m_Root(nullptr), m_Edge(0.0), m_OwnsVertices(ownsVertices != 0 ? 1 : 0), m_Centre(), m_ElemKind(ElemPoint)
{
}

VertexOctree::~VertexOctree()
{
    // An exception leaving a destructor would end the program, so whatever Clear throws stops
    // here.
    try {
        Clear();
    } catch (...) {
    }
}

// Zero asks for the global accuracy. The negated comparison also rejects NaN, which a plain tol <=
// 0.0 would let through.
double VertexOctree::ResolveTolerance(double tol)
{
    if (tol == 0.0)
        tol = Util1::AbsoluteAccuracyGet();
    if (!(tol > 0.0) || !std::isfinite(tol))
        throw E_InconsistentValue();
    return tol;
}

void VertexOctree::CheckPoint(const GPointDouble& p)
{
    if (!IsFinite(p))
        throw E_InconsistentValue();
}

// Without copy the caller's object itself enters the tree and must live as long as it is held
// there. kind must name the real type of p, since the casts are unchecked and a copy made as the
// base type would lose the derived part.
GPointDouble* VertexOctree::NewElement(GPointDouble* p, bool copy, ElementKind kind)
{
    if (!copy)
        return p;
    switch (kind) {
    case ElemVertex:
        return new GVertex(*static_cast<GVertex*>(p));
    case ElemVertex1:
        return new GVertex1(*static_cast<GVertex1*>(p));
    default:
        return new GPointDouble(*p);
    }
}

// m_ElemKind is one value for the whole tree, set by the latest insertion. All elements of a tree
// must therefore be of one kind, or some would be deleted through the wrong type.
void VertexOctree::DeleteElement(GPointDouble* p) const
{
    switch (m_ElemKind) {
    case ElemVertex:
        delete static_cast<GVertex*>(p);
        break;
    case ElemVertex1:
        delete static_cast<GVertex1*>(p);
        break;
    default:
        delete p;
        break;
    }
}

// Starts the tree as a single leaf whose cell is centred on the point with the tolerance as its
// edge; GrowTowards adds levels above it later. The members change only once node and element are
// both at hand, so a throw leaves the tree empty.
GPointDouble* VertexOctree::InsertFirstElement(GPointDouble* p, double tol, bool copy, ElementKind kind)
{
    tol = ResolveTolerance(tol);
    CheckPoint(*p);
    if (m_Root != nullptr)
        throw E_ImpossibleOperation();
    Node* root = TakeNode();
    GPointDouble* element;
    try {
        element = NewElement(p, copy, kind);
    } catch (...) {
        GiveNode(root);
        throw;
    }
    root->kind = KindLeaf;
    root->slots[0] = element;
    m_Root = root;
    m_ElemKind = kind;
    m_Centre = *p;
    m_Edge = tol;
    HashInsert(element);
    return element;
}

// copy serves only as a flag: it is compared with null and never followed.
GVertex1* VertexOctree::InitRoot(GVertex1* v, double accuracy, GVertex1* copy)
{
    return static_cast<GVertex1*>(InsertFirstElement(v, accuracy, copy != nullptr, ElemVertex1));
}

GPointDouble* VertexOctree::InsertFirst(GPointDouble* p, double tolerance, long copy)
{
    return InsertFirstElement(p, tolerance, copy != 0, ElemPoint);
}

GVertex* VertexOctree::InsertFirst(GVertex& v, double tolerance, long copy)
{
    return static_cast<GVertex*>(InsertFirstElement(&v, tolerance, copy != 0, ElemVertex));
}

// Descends to the last node on p's way: a leaf, or an inner node without a child for p. child,
// centre and quarterEdge then describe p's slot and that node's cell. When start is given, centre
// and quarterEdge are inputs too and must describe start, whose cell is not checked against p.
// Null means an empty tree or p outside the root cell.
VertexOctree::Node* VertexOctree::FindLeaf(const GPointDouble& p, unsigned& child, double& quarterEdge,
                                           GPointDouble& centre, Node* start, TableSimple* path) const
{
    if (path != nullptr) {
        path->m_Start = 0;
        path->m_Count = 0;
    }
    if (m_Root == nullptr)
        return nullptr;
    Node* node = start;
    GPointDouble c = centre;
    double q = quarterEdge;
    if (node == nullptr) {
        node = m_Root;
        c = m_Centre;
        q = m_Edge * 0.25;
        const double half = 2.0 * q;
        if (std::fabs(p.x - c.x) > half || std::fabs(p.y - c.y) > half || std::fabs(p.z - c.z) > half) {
            // Here child has another meaning: the slot the present root will take in a parent
            // grown towards p. If p lies below the centre, the old root becomes the upper half,
            // hence the reversed comparison.
            child = (p.x <= c.x ? 4u : 0u) + (p.y <= c.y ? 2u : 0u) + (p.z <= c.z ? 1u : 0u);
            return nullptr;
        }
    }
    for (;;) {
        const unsigned index = ChildIndex(p, c);
        if (path != nullptr)
            path->RecordNewElm_I(node);
        // A leaf keeps an element in slots[0], not a node, so only inner nodes may be followed.
        Node* next = node->kind == KindInner ? static_cast<Node*>(node->slots[index]) : nullptr;
        if (next == nullptr) {
            child = index;
            centre = c;
            quarterEdge = q;
            return node;
        }
        MoveToChild(c, q, index);
        q *= 0.5;
        node = next;
    }
}

// Doubles the root cell towards p until it contains p, the old root becoming child b of each new
// one. With centre (0, 0, 0), edge 1 and p = (3, 0, 0), child is 3: the centre goes to (0.5, -0.5,
// -0.5) with edge 2, then to (1.5, 0.5, 0.5) with edge 4, which reaches x = 3.5, so levels is 2.
void VertexOctree::GrowTowards(const GPointDouble& p, unsigned child)
{
    // The whole growth is worked out first: points too far apart for the
    // tolerance would take the root out of the range of doubles, and a tree
    // left half grown would no longer find its points.
    GPointDouble c = m_Centre;
    double edge = m_Edge;
    unsigned b = child;
    int levels = 0;
    for (;;) {
        const double half = edge * 0.5;
        c.x += (b & 4u) ? -half : half;
        c.y += (b & 2u) ? -half : half;
        c.z += (b & 1u) ? -half : half;
        edge *= 2.0;
        if (!std::isfinite(edge) || !IsFinite(c) || ++levels > MaxLevels)
            throw E_InconsistentValue();
        const double reach = edge * 0.5;
        if (!(std::fabs(p.x - c.x) > reach || std::fabs(p.y - c.y) > reach || std::fabs(p.z - c.z) > reach))
            break;
        b = (p.x <= c.x ? 4u : 0u) + (p.y <= c.y ? 2u : 0u) + (p.z <= c.z ? 1u : 0u);
    }
    std::vector<Node*> nodes;
    try {
        nodes.reserve(static_cast<std::size_t>(levels));
        for (int i = 0; i < levels; ++i)
            nodes.push_back(TakeNode());
    } catch (...) {
        for (Node* n : nodes)
            GiveNode(n);
        throw E_NotEnoughMemory();
    }
    b = child;
    // Repeats the steps worked out above on the members. Nothing can fail any more, as the nodes
    // are at hand and the values were checked.
    for (Node* root : nodes) {
        const double half = m_Edge * 0.5;
        m_Centre.x += (b & 4u) ? -half : half;
        m_Centre.y += (b & 2u) ? -half : half;
        m_Centre.z += (b & 1u) ? -half : half;
        m_Edge *= 2.0;
        root->slots[b] = m_Root;
        m_Root = root;
        b = (p.x <= m_Centre.x ? 4u : 0u) + (p.y <= m_Centre.y ? 2u : 0u) + (p.z <= m_Centre.z ? 1u : 0u);
    }
}

// Returns the first element found within tol, not the nearest. The leaf's own element is tested
// first, then the leaves reached by probes shifted by -tol, 0 or tol on each axis, 26 at most. c
// and h are the centre and quarter edge of leaf's cell, so its faces lie 2 h from c.
GPointDouble* VertexOctree::SearchAround(const GPointDouble& p, double tol, Node* leaf, const GPointDouble& c,
                                         double h) const
{
    if (leaf->kind == KindLeaf && leaf->slots[0] != nullptr) {
        auto* s = static_cast<GPointDouble*>(leaf->slots[0]);
        if (Within(*s, p, tol))
            return s;
    }
    const double pc[3] = {p.x, p.y, p.z};
    const double cc[3] = {c.x, c.y, c.z};
    bool up[3], down[3], leaveUp[3], leaveDown[3];
    bool any = false;
    for (int a = 0; a < 3; ++a) {
        // An axis needs a probe only if the step leaves the cell or meets its centre plane. With
        // centre 0, h = 1 and tol = 0.5 the cell spans -2 to 2: p at 1.8 leaves upwards, p at -0.2
        // crosses the plane upwards, p at 1 needs no step on this axis.
        leaveUp[a] = pc[a] + tol > cc[a] + 2.0 * h;
        leaveDown[a] = pc[a] - tol < cc[a] - 2.0 * h;
        const bool midUp = cc[a] >= pc[a] && cc[a] <= pc[a] + tol;
        const bool midDown = cc[a] <= pc[a] && cc[a] >= pc[a] - tol;
        up[a] = leaveUp[a] || midUp;
        down[a] = leaveDown[a] || midDown;
        any = any || up[a] || down[a];
    }
    if (!any)
        return nullptr;
    // Pass 0: probes that stay inside the leaf's cell, descending from it
    // (only an inner node has other children to look into); pass 1: probes
    // that leave it, descending from the root.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0 && leaf->kind != KindInner)
            continue;
        for (int i = -1; i <= 1; ++i) {
            if ((i > 0 && !up[0]) || (i < 0 && !down[0]))
                continue;
            for (int j = -1; j <= 1; ++j) {
                if ((j > 0 && !up[1]) || (j < 0 && !down[1]))
                    continue;
                for (int k = -1; k <= 1; ++k) {
                    if ((k > 0 && !up[2]) || (k < 0 && !down[2]))
                        continue;
                    if (i == 0 && j == 0 && k == 0)
                        continue;
                    // One leaving axis is enough to send a diagonal probe to the root; each probe
                    // thus runs in one pass only.
                    const bool leaves = (i > 0 && leaveUp[0]) || (i < 0 && leaveDown[0]) ||
                                        (j > 0 && leaveUp[1]) || (j < 0 && leaveDown[1]) ||
                                        (k > 0 && leaveUp[2]) || (k < 0 && leaveDown[2]);
                    if (leaves != (pass == 1))
                        continue;
                    const GPointDouble probe(p.x + i * tol, p.y + j * tol, p.z + k * tol);
                    unsigned idx = 0;
                    // FindLeaf overwrites q and centre, so each probe gets fresh copies of the
                    // leaf's cell.
                    double q = h;
                    GPointDouble centre = c;
                    Node* n = FindLeaf(probe, idx, q, centre, pass == 0 ? leaf : nullptr, nullptr);
                    if (n == nullptr || n->kind != KindLeaf || n->slots[0] == nullptr)
                        continue;
                    auto* s = static_cast<GPointDouble*>(n->slots[0]);
                    if (Within(*s, p, tol))
                        return s;
                }
            }
        }
    }
    return nullptr;
}

// The first four arguments must come from FindLeaf for this element, with the tree unchanged
// since. An inner node gets a new leaf in its free child, an empty leaf takes the element, and an
// occupied leaf is split. A throw leaves the tree as it was.
void VertexOctree::Store(Node* leaf, unsigned child, const GPointDouble& c, double h, GPointDouble* element)
{
    if (leaf->kind == KindInner) {
        Node* n = TakeNode();
        n->kind = KindLeaf;
        n->slots[0] = element;
        leaf->slots[child] = n;
        HashInsert(element);
        return;
    }
    auto* s = static_cast<GPointDouble*>(leaf->slots[0]);
    if (s == nullptr) {
        leaf->slots[0] = element;
        HashInsert(element);
        return;
    }
    // Count the inner levels needed before the two points part, so that
    // every node is allocated before the tree changes.
    int depth = 0;
    {
        // With centre 0, h = 1, s at (1.5, 1.5, 1.5) and the element at (0.5, 0.5, 0.5), both fall
        // in child 7. Its centre is (1, 1, 1), where they part into 7 and 0: depth is 1, and 1 + 2
        // nodes are needed, the last two for the leaves.
        GPointDouble cc = c;
        double q = h;
        unsigned kp = child, ks = ChildIndex(*s, cc);
        while (kp == ks) {
            MoveToChild(cc, q, kp);
            q *= 0.5;
            // Points with the same coordinates would never part; this bound ends the loop for
            // them.
            if (++depth > MaxLevels || !(q > 0.0))
                throw E_InconsistentValue();
            kp = ChildIndex(*element, cc);
            ks = ChildIndex(*s, cc);
        }
    }
    std::vector<Node*>& nodes = m_Nodes;
    nodes.clear();
    try {
        nodes.reserve(static_cast<std::size_t>(depth) + 2);
        for (int i = 0; i < depth + 2; ++i)
            nodes.push_back(TakeNode());
    } catch (...) {
        for (Node* n : nodes)
            GiveNode(n);
        nodes.clear();
        throw E_NotEnoughMemory();
    }
    // The occupied leaf becomes the topmost inner node in place, so its parent's slot, or m_Root,
    // stays valid.
    leaf->slots[0] = nullptr;
    leaf->kind = KindInner;
    Node* cur = leaf;
    GPointDouble cc = c;
    double q = h;
    unsigned kp = child, ks = ChildIndex(*s, cc);
    std::size_t used = 0;
    while (kp == ks) {
        Node* n = nodes[used++];
        cur->slots[kp] = n;
        MoveToChild(cc, q, kp);
        q *= 0.5;
        cur = n;
        kp = ChildIndex(*element, cc);
        ks = ChildIndex(*s, cc);
    }
    Node* ls = nodes[used++];
    Node* lp = nodes[used++];
    ls->kind = KindLeaf;
    ls->slots[0] = s;
    lp->kind = KindLeaf;
    lp->slots[0] = element;
    cur->slots[ks] = ls;
    cur->slots[kp] = lp;
    nodes.clear();
    HashInsert(element);
}

// When an element is found nearby, p is not stored, whatever copy says, and the result may differ
// from p by less than tol on each axis.
GPointDouble* VertexOctree::Locate(GPointDouble* p, double tol, bool copy, ElementKind kind, int* isNew)
{
    tol = ResolveTolerance(tol);
    CheckPoint(*p);
    if (isNew != nullptr)
        *isNew = 1;
    if (m_Root == nullptr)
        return InsertFirstElement(p, tol, copy, kind);
    // An exact match spares the descent; elements missing from the hash are still found below.
    if (GPointDouble* s = HashFind(*p)) {
        if (isNew != nullptr)
            *isNew = 0;
        return s;
    }

    unsigned child = 0;
    double h = 0.0;
    GPointDouble c;
    Node* leaf = FindLeaf(*p, child, h, c, nullptr, nullptr);
    if (leaf == nullptr) {
        // Growth replaces the root, so leaf, slot and cell must be looked up again. The larger
        // root stays even if an element nearby is then returned.
        GrowTowards(*p, child);
        leaf = FindLeaf(*p, child, h, c, nullptr, nullptr);
        if (leaf == nullptr)  // rounding kept the point out: the cells no longer fit the values
            throw E_InconsistentValue();
    }
    if (GPointDouble* s = SearchAround(*p, tol, leaf, c, h)) {
        if (isNew != nullptr)
            *isNew = 0;
        return s;
    }
    GPointDouble* element = NewElement(p, copy, kind);
    try {
        Store(leaf, child, c, h, element);
    } catch (...) {
        // Only a copy made here is deleted; the caller's own object is left alone.
        if (element != p)
            DeleteElement(element);
        throw;
    }
    m_ElemKind = kind;
    return element;
}

// Unlike Locate, this never throws for a bad tolerance: a negative or NaN value skips the hash and
// fails every Within test, which gives null.
GPointDouble* VertexOctree::Lookup(const GPointDouble& p, double tol) const
{
    if (tol == 0.0)
        tol = Util1::AbsoluteAccuracyGet();
    if (tol > 0.0 && m_Root != nullptr)
        if (GPointDouble* s = HashFind(p))
            return s;
    unsigned child = 0;
    double h = 0.0;
    GPointDouble c;
    Node* leaf = FindLeaf(p, child, h, c, nullptr, nullptr);
    if (leaf == nullptr)
        return nullptr;
    return SearchAround(p, tol, leaf, c, h);
}

GVertex1* VertexOctree::FindOrInsert(GVertex1* v, double accuracy, GVertex1* copy, int* isNew)
{
    return static_cast<GVertex1*>(Locate(v, accuracy, copy != nullptr, ElemVertex1, isNew));
}

GPointDouble* VertexOctree::FindOrInsert(GPointDouble* p, double tolerance, long copy, long* isNew)
{
    // Locate writes to a local, so the caller's isNew stays untouched if it throws.
    int fresh = 1;
    GPointDouble* r = Locate(p, tolerance, copy != 0, ElemPoint, &fresh);
    if (isNew != nullptr)
        *isNew = fresh;
    return r;
}

GVertex* VertexOctree::FindOrInsert(GVertex& v, double tolerance, long copy, long* isNew)
{
    int fresh = 1;
    auto* r = static_cast<GVertex*>(Locate(&v, tolerance, copy != 0, ElemVertex, &fresh));
    if (isNew != nullptr)
        *isNew = fresh;
    return r;
}

GVertex* VertexOctree::Find(const GVertex& v, double tolerance)
{
    // The cast is unchecked: the tree must have been filled with GVertex elements.
    return static_cast<GVertex*>(Lookup(v, tolerance));
}

GPointDouble* VertexOctree::Find(const GPointDouble& p, double tolerance)
{
    return Lookup(p, tolerance);
}

// Applies the root cell test of FindLeaf. NaN coordinates pass it, as every comparison with them
// is false, but the later comparison with the held element turns them away.
bool VertexOctree::StartDescent(const GPointDouble& p, Walk& w) const
{
    w.node = m_Root;
    if (m_Root == nullptr)
        return false;
    w.centre = m_Centre;
    w.quarter = m_Edge * 0.25;
    const double half = 2.0 * w.quarter;
    return !(std::fabs(p.x - w.centre.x) > half || std::fabs(p.y - w.centre.y) > half ||
             std::fabs(p.z - w.centre.z) > half);
}

// One level of the descent of FindLeaf: records w's node in path and moves
// to p's child; false once the node has no child for p.
inline bool VertexOctree::StepDescent(const GPointDouble& p, Walk& w, std::vector<Node*>& path)
{
    // Recorded before the move, so when the descent ends path.back() is the node where it stopped.
    path.push_back(w.node);
    const unsigned index = ChildIndex(p, w.centre);
    Node* next = w.node->kind == KindInner ? static_cast<Node*>(w.node->slots[index]) : nullptr;
    if (next == nullptr)
        return false;
    MoveToChild(w.centre, w.quarter, index);
    w.quarter *= 0.5;
    w.node = next;
    return true;
}

// Takes out the element with exactly p's coordinates, without tolerance; returns 0 if removed and
// 1 if not held. path must run from the root to the end of p's descent and must not be empty.
long VertexOctree::RemoveAlong(const GPointDouble& p, long deleteHeld, const std::vector<Node*>& path)
{
    Node* node = path.back();
    if (node->kind != KindLeaf || node->slots[0] == nullptr)
        return 1;
    auto* held = static_cast<GPointDouble*>(node->slots[0]);
    if (held->x != p.x || held->y != p.y || held->z != p.z)
        return 1;
    // The hash reads the element's coordinates, so it must let go before the delete. p is not read
    // afterwards and may therefore be the held element itself.
    HashErase(held);
    if (deleteHeld != 0)
        DeleteElement(held);
    std::size_t i = path.size() - 1;  // the leaf itself is the last node of the path
    Node* freed = node;
    GiveNode(freed);
    while (i > 0) {
        Node* parent = path[i - 1];
        bool others = false;
        // One pass clears the slot of the freed node and looks for other children. The climb stops
        // at the first node that still has one; a node left with a single child is not folded into
        // it.
        for (void*& slot : parent->slots) {
            if (slot == freed)
                slot = nullptr;
            else if (slot != nullptr)
                others = true;
        }
        if (others)
            return 0;
        freed = parent;
        GiveNode(freed);
        --i;
    }
    // The root went too, so the state returns to that of a new tree and the next insertion sets a
    // fresh centre and edge.
    m_Root = nullptr;
    m_Edge = 0.0;
    m_Centre.Init(0.0, 0.0, 0.0);
    return 0;
}

long VertexOctree::Remove(const GPointDouble& p, long deleteHeld)
{
    Walk w;
    if (!StartDescent(p, w))
        return 1;
    // The path is a member so that its capacity is reused from call to call.
    std::vector<Node*>& path = m_Paths[0];
    path.clear();
    try {
        while (StepDescent(p, w, path)) {
        }
    } catch (const std::bad_alloc&) {
        throw E_NotEnoughMemory();
    }
    return RemoveAlong(p, deleteHeld, path);
}

void VertexOctree::RemoveSeveral(const GPointDouble* const* points, int count, long deleteHeld)
{
    // The descents of the points run side by side, so that their memory
    // waits overlap; the removals then follow in order. A removal frees only
    // nodes left without a point below them and clears only the slot that
    // led to them, so the other points' paths stay as found.
    if (count > MaxSeveral) {
        for (int i = 0; i < count; ++i)
            Remove(*points[i], deleteHeld);
        return;
    }
    // active marks descents still running. inside first marks points in the root cell and later,
    // after the check, the removals to carry out.
    Walk walks[MaxSeveral];
    bool active[MaxSeveral] = {};
    bool inside[MaxSeveral] = {};
    int left = 0;
    try {
        for (int i = 0; i < count; ++i) {
            m_Paths[i].clear();
            inside[i] = active[i] = StartDescent(*points[i], walks[i]);
            left += active[i] ? 1 : 0;
        }
        while (left > 0)
            for (int i = 0; i < count; ++i)
                if (active[i] && !StepDescent(*points[i], walks[i], m_Paths[i])) {
                    active[i] = false;
                    --left;
                }
    } catch (const std::bad_alloc&) {
        // No node has been freed yet, so the tree is unchanged.
        throw E_NotEnoughMemory();
    }
    // Only the points found at their leaves act, each leaf once: a point
    // that is not held, or whose leaf an earlier point of the same
    // coordinates takes out, is one that Remove would not find either, and
    // its path may cross nodes that the other removals free.
    for (int i = 0; i < count; ++i) {
        if (!inside[i])
            continue;
        Node* leaf = m_Paths[i].back();
        const auto* held = leaf->kind == KindLeaf ? static_cast<const GPointDouble*>(leaf->slots[0]) : nullptr;
        inside[i] = held != nullptr && held->x == points[i]->x && held->y == points[i]->y && held->z == points[i]->z;
        // Testing inside[k] first also avoids back() on the empty path of a point outside the root
        // cell.
        for (int k = 0; k < i && inside[i]; ++k)
            inside[i] = !(inside[k] && m_Paths[k].back() == leaf);
    }
    for (int i = 0; i < count; ++i)
        if (inside[i])
            RemoveAlong(*points[i], deleteHeld, m_Paths[i]);
}

// Deletes the elements but keeps the nodes, and does not look at m_OwnsVertices; that decision is
// left to the caller.
void VertexOctree::DeleteVertices()
{
    // Emptied first, as its slots would otherwise point to deleted elements.
    HashClear(false);
    if (m_Root == nullptr)
        return;
    // An explicit stack replaces recursion, since close points can make the tree very deep.
    TableSimple stack;
    stack.RecordNewElm_I(m_Root);
    while (stack.m_Count > 0) {
        Node* n = PopNode(stack);
        if (n->kind == KindLeaf) {
            if (n->slots[0] != nullptr)
                DeleteElement(static_cast<GPointDouble*>(n->slots[0]));
            VoxOcUtil3D::NodeClearSingleLeaf(n);
            continue;
        }
        for (void* slot : n->slots)
            if (slot != nullptr)
                stack.RecordNewElm_I(slot);
    }
}

void VertexOctree::Clear()
{
    HashClear(true);
    std::vector<Node*>().swap(m_Nodes);
    for (std::vector<Node*>& path : m_Paths)
        std::vector<Node*>().swap(path);
    // Must precede the return below: a tree emptied by removals has no root but still holds spare
    // nodes.
    FreeSpareNodes();
    if (m_Root == nullptr)
        return;
    // Ownership covers every element, including those inserted without a copy. They are deleted
    // while the nodes that lead to them still exist.
    if (m_OwnsVertices != 0)
        DeleteVertices();
    TableSimple stack;
    stack.RecordNewElm_I(m_Root);
    while (stack.m_Count > 0) {
        Node* n = PopNode(stack);
        // The children are noted before the node is freed, as its slots cannot be read afterwards.
        if (n->kind == KindInner)
            for (void* slot : n->slots)
                if (slot != nullptr)
                    stack.RecordNewElm_I(slot);
        VoxOcUtil3D::NodeFree(n);
    }
    m_Root = nullptr;
    m_Edge = 0.0;
    m_Centre.Init(0.0, 0.0, 0.0);
}
