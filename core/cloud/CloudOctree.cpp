#include "core/cloud/CloudOctree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadFunc.h"
#include "platform/system/VtnMemoryAdvice.h"

namespace {

const signed char (&Directions)[26][3] = CloudOctree::NeighbourDirections;

}  // namespace

const signed char CloudOctree::NeighbourDirections[26][3] = {
    {-1, 0, 0},   {1, 0, 0},   {0, -1, 0},  {0, 1, 0},   {0, 0, -1},  {0, 0, 1},   {-1, -1, 0},
    {-1, 1, 0},   {-1, 0, -1}, {-1, 0, 1},  {1, -1, 0},  {1, 1, 0},   {1, 0, -1},  {1, 0, 1},
    {0, -1, -1},  {0, -1, 1},  {0, 1, -1},  {0, 1, 1},   {-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1},
    {-1, 1, 1},   {1, -1, -1}, {1, -1, 1},  {1, 1, -1},  {1, 1, 1}};

namespace {

constexpr unsigned MaxLeafPointsForPlane = 974;

GPointSimple* At(TableSimple& t, unsigned long i) { return static_cast<GPointSimple*>(t.m_Slots[t.m_Start + i]); }

bool IsZero(const float* n) { return n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f; }

GPointSimple NeighbourProbe(const GPointDouble& c, double edge, int d)
{
    const double s = edge / 1.9999;
    return GPointSimple(static_cast<float>(c.x + Directions[d][0] * s), static_cast<float>(c.y + Directions[d][1] * s),
                        static_cast<float>(c.z + Directions[d][2] * s));
}

// Trees from this many nodes give their memory back to the system when
// freed.
constexpr unsigned long LargeTreeNodes = 100000;

}  // namespace

CloudOctree::CloudOctree()
    : m_Root(nullptr), m_Edge(0.0), m_MinCell(0.0), m_Depth(0), m_MinForNormal(3), m_LeafCount(0), m_InnerCount(0),
      m_Grow(1), m_MaxPerLeaf(10)
{
}

CloudOctree::CloudOctree(const CloudOctree& other, int)
    : m_Root(nullptr), m_Centre(other.m_Centre), m_Edge(other.m_Edge), m_MinCell(other.m_MinCell), m_Depth(0),
      m_MinForNormal(other.m_MinForNormal), m_LeafCount(0), m_InnerCount(0), m_Grow(other.m_Grow),
      m_MaxPerLeaf(other.m_MaxPerLeaf)
{
}

CloudOctree::~CloudOctree() { FreeAll(); }

void CloudOctree::FreeAll()
{
    if (m_Root) {
        VoxOcUtil3D::NodeDeleteChildren(m_Root);
        VoxOcUtil3D::NodeFree(m_Root);
        // The leaf tables of a large tree were filled on the workers: their
        // memory goes back to the system rather than stay in the arenas of
        // the threads that asked for it.
        if (static_cast<unsigned long>(m_LeafCount) + static_cast<unsigned long>(m_InnerCount) >= LargeTreeNodes)
            VtnReturnFreeHeap();
    }
    m_Root = nullptr;
    m_LeafCount = m_InnerCount = m_Depth = 0;
}

void CloudOctree::Init(const GPointDouble& lower, const GPointDouble& upper, double size, long maxPerLeaf,
                       long minForNormal)
{
    // A cell size from damaged data would give a NaN edge and cell.
    if (!std::isfinite(size) || size < 0.0)
        throw E_InconsistentValue();
    FreeAll();
    m_Centre = GPointDouble((lower.x + upper.x) * 0.5, (lower.y + upper.y) * 0.5, (lower.z + upper.z) * 0.5);
    double e = std::max({std::fabs(upper.x - lower.x), std::fabs(upper.y - lower.y), std::fabs(upper.z - lower.z)});
    double c;
    if (size == 0.0) {
        c = 0.5 * Util1::AbsoluteAccuracyGet();
    } else {
        c = size;
        if (e < c)
            e = c;
    }
    if (Util1::AbsoluteAccuracyGet() >= e)
        e = 1.0;
    const int n = static_cast<int>(std::ceil(std::log(e / (c * 0.9999999)) / std::log(2.0)));
    m_Edge = std::ldexp(c, n);
    m_MinCell = c * 1.000001;
    m_MaxPerLeaf = static_cast<int>(maxPerLeaf);
    m_MinForNormal = static_cast<int>(minForNormal);
    m_Grow = 0;
}

TableSimple* CloudOctree::NodeList(Node* node)
{
    return node && node->kind == VoxOcUtil3D::ListLeaf ? &node->TableB() : nullptr;
}

GPointSimple* CloudOctree::Representative(Node* leaf)
{
    TableSimple& t = leaf->TableB();
    return t.m_Count ? At(t, t.m_Count - 1) : nullptr;
}

unsigned long CloudOctree::CountPoints() const
{
    unsigned long n = 0;
    ForEachLeaf(m_Root, [&](Node* leaf) { n += leaf->TableB().m_Count; });
    return n;
}

namespace {

void CollectLeafDepths(VoxOcUtil3D::Node* n, size_t depth, CloudOctree::LeafDepths& out)
{
    if (!n)
        return;
    if (n->kind == VoxOcUtil3D::ListLeaf) {
        if (out.points.size() <= depth)
            out.points.resize(depth + 1, 0);
        out.points[depth] += n->TableB().m_Count;
        out.total += n->TableB().m_Count;
        ++out.leaves;
        return;
    }
    for (VoxOcUtil3D::Node* c : n->children)
        CollectLeafDepths(c, depth + 1, out);
}

}  // namespace

CloudOctree::LeafDepths CloudOctree::GetLeafDepths() const
{
    LeafDepths d;
    CollectLeafDepths(m_Root, 0, d);
    return d;
}

double CloudOctree::LeafDepths::MeanDepth() const
{
    if (total == 0)
        return 0.0;
    double sum = 0.0;
    for (size_t k = 0; k < points.size(); ++k)
        sum += static_cast<double>(k) * static_cast<double>(points[k]);
    return sum / static_cast<double>(total);
}

double CloudOctree::LeafDepths::MeanLeafSize(double rootEdge) const { return std::pow(0.5, MeanDepth()) * rootEdge; }

int CloudOctree::DetachLeaf(TableSimple& path)
{
    unsigned long k = path.m_Count;
    if (k == 0)
        return m_Root ? 0 : 1;
    Node* const leaf = static_cast<Node*>(path.m_Slots[path.m_Start + k - 1]);
    Node* child = leaf;
    --m_LeafCount;
    for (; k > 1; --k) {
        Node* parent = static_cast<Node*>(path.m_Slots[path.m_Start + k - 2]);
        bool others = false;
        for (Node*& c : parent->children) {
            if (c == child)
                c = nullptr;
            else if (c)
                others = true;
        }
        if (child != leaf) {
            VoxOcUtil3D::NodeFree(child);
            --m_InnerCount;
        }
        if (others)
            return 0;
        child = parent;
    }
    if (child != leaf) {
        VoxOcUtil3D::NodeFree(child);
        --m_InnerCount;
    }
    m_Root = nullptr;
    return 1;
}

CloudOctree::Node* CloudOctree::NewLeaf()
{
    Node* n = VoxOcUtil3D::NodeAlloc();
    VoxOcUtil3D::NodeMakeListLeaf(n);
    return n;
}

CloudOctree::Node* CloudOctree::FindLeaf(Node* start, const GPointSimple& p, GPointDouble& c, double& e, int& level,
                                         unsigned& index, TableSimple* path) const
{
    if (path)
        path->Clear();
    Node* n = start;
    if (!n) {
        level = 0;
        c = m_Centre;
        e = m_Edge;
        n = m_Root;
        if (!n)
            return nullptr;
        const double h = e * 0.5;
        if (m_Grow && (std::fabs(p.x - c.x) > h || std::fabs(p.y - c.y) > h || std::fabs(p.z - c.z) > h)) {
            index = (p.x <= c.x ? 4u : 0u) + (p.y <= c.y ? 2u : 0u) + (p.z <= c.z ? 1u : 0u);
            return nullptr;
        }
    }
    for (;;) {
        if (path)
            path->RecordNewElm_I(n, 0);
        index = CloudOctreeChild(p.x, p.y, p.z, c);
        if (n->kind == VoxOcUtil3D::ListLeaf)
            return n;
        Node* child = n->children[index];
        if (!child)
            return n;
        c = CloudOctreeChildCentre(c, e, index);
        e *= 0.5;
        ++level;
        n = child;
    }
}

void CloudOctree::SetRepresentative(Node* leaf, const GPointDouble& centre, short useMean)
{
    TableSimple& t = leaf->TableB();
    if (t.m_Count < 3)
        return;
    GPointDouble target = centre;
    if (useMean) {
        double x = 0, y = 0, z = 0;
        for (unsigned long i = 0; i < t.m_Count; ++i) {
            x += At(t, i)->x;
            y += At(t, i)->y;
            z += At(t, i)->z;
        }
        target = GPointDouble(x / t.m_Count, y / t.m_Count, z / t.m_Count);
    }
    double best = 1e100;
    unsigned long bi = 0;
    for (unsigned long i = 0; i < t.m_Count; ++i) {
        const GPointSimple* p = At(t, i);
        const double dx = p->x - target.x, dy = p->y - target.y, dz = p->z - target.z;
        const double d = dx * dx + dy * dy + dz * dz;
        if (d < best) {
            best = d;
            bi = i;
        }
    }
    // The chosen point goes to the end; the former last point takes its
    // place, as a removal that moves the last element into the hole would.
    std::swap(t.m_Slots[t.m_Start + bi], t.m_Slots[t.m_Start + t.m_Count - 1]);
}

GPointSimple* CloudOctree::Insert(GPointSimple* q, long mode, GPointSimple** near, Node* start,
                                  const GPointDouble& startCentre, double startEdge, int startLevel)
{
    if (near)
        *near = nullptr;
    if (!m_Root) {
        m_Root = NewLeaf();
        m_Root->TableB().RecordNewElm_I(q, 0);
        m_LeafCount = 1;
        if (near)
            *near = q;
        if (m_Grow)
            m_Centre = GPointDouble(q->x, q->y, q->z);
        return q;
    }
    for (;;) {
        GPointDouble c = startCentre;
        double e = startEdge;
        int level = startLevel;
        unsigned index = 0;
        Node* L = FindLeaf(start, *q, c, e, level, index, nullptr);
        if (!L) {
            // q lies outside a growing root: the root doubles towards it.
            Node* root = VoxOcUtil3D::NodeAlloc();
            root->children[index] = m_Root;
            m_Root = root;
            ++m_InnerCount;
            ++m_Depth;
            const double h = m_Edge * 0.5;
            m_Centre.x += q->x > m_Centre.x ? h : -h;
            m_Centre.y += q->y > m_Centre.y ? h : -h;
            m_Centre.z += q->z > m_Centre.z ? h : -h;
            m_Edge *= 2.0;
            start = nullptr;
            continue;
        }
        if (L->kind != VoxOcUtil3D::ListLeaf) {
            Node* leaf = NewLeaf();
            leaf->TableB().RecordNewElm_I(q, 0);
            L->children[index] = leaf;
            ++m_LeafCount;
            m_Depth = std::max(m_Depth, level + 1);
            return q;
        }
        TableSimple& t = L->TableB();
        // An empty leaf (left by a merge or a removal) always takes the
        // point, even with no point limit: it would split otherwise and put
        // the point a level deeper than a fill one by one does.
        const bool room = t.m_Count < static_cast<unsigned long>(std::max(m_MaxPerLeaf, 1));
        const bool atMin = m_MinCell > e;
        if (room || (atMin && mode == 0)) {
            GPointSimple* r = t.m_Count ? At(t, t.m_Count - 1) : nullptr;
            t.RecordNewElm_I(q, 0);
            if (mode != 0) {
                SetRepresentative(L, c, 1);
                GPointSimple* nr = At(t, t.m_Count - 1);
                if (nr != r && r != q && near)
                    *near = nr;
            }
            return q;
        }
        if (atMin && mode == 1)
            return nullptr;
        if (atMin) {
            t.RecordNewElm_I(q, 0);
            GPointDouble centroid;
            GPointSimple* worst = q;
            if (GetNeighbours(L, c, e, 1, centroid) == 0) {
                const float* nf = NodeNormal(L);
                const GVector3 n(nf[0], nf[1], nf[2]);
                double far = -1.0;
                for (unsigned long i = 0; i < t.m_Count; ++i) {
                    const double d = Util1::SquareDistPtPlane(GPointDouble(*At(t, i)), n, centroid);
                    if (d >= far) {
                        far = d;
                        worst = At(t, i);
                    }
                }
            }
            t.RemoveElm(t.m_Count - 1, 1);
            float* nf = NodeNormal(L);
            nf[0] = nf[1] = nf[2] = 0.0f;
            if (worst == q)
                return nullptr;
            worst->x = q->x;
            worst->y = q->y;
            worst->z = q->z;
            GPointSimple* r = At(t, t.m_Count - 1);
            SetRepresentative(L, c, 1);
            GPointSimple* nr = At(t, t.m_Count - 1);
            if (near)
                *near = nr == r ? nullptr : nr;
            return worst;
        }
        // Split the full leaf and insert again from its cell.
        std::vector<GPointSimple*> points(t.m_Count);
        for (unsigned long i = 0; i < t.m_Count; ++i)
            points[i] = At(t, i);
        VoxOcUtil3D::NodeClearListLeaf(L);
        --m_LeafCount;
        ++m_InnerCount;
        if (level == m_Depth)
            ++m_Depth;
        // Last first: OrderLeavesAsStored (CloudOctreeTasks) replays this
        // order after a fill in parts; keep the two in step.
        for (size_t i = points.size(); i-- > 0;) {
            const unsigned k = CloudOctreeChild(points[i]->x, points[i]->y, points[i]->z, c);
            if (!L->children[k]) {
                L->children[k] = NewLeaf();
                ++m_LeafCount;
            }
            L->children[k]->TableB().RecordNewElm_I(points[i], 0);
        }
        if (mode != 0)
            for (unsigned k = 0; k < 8; ++k)
                if (L->children[k])
                    SetRepresentative(L->children[k], CloudOctreeChildCentre(c, e, k), 1);
        return Insert(q, mode, near, L, c, e, level);
    }
}

long CloudOctree::EstimateNormal(Node* leaf, const GPointDouble& centre, double edge, short all,
                                 GPointDouble& centroid, float out[3]) const
{
    out[0] = out[1] = out[2] = 0.0f;
    if (!leaf || leaf->kind != VoxOcUtil3D::ListLeaf)
        return 1;
    TableSimple& t = leaf->TableB();
    if (t.m_Count == 0 || t.m_Count < static_cast<unsigned long>(m_MinForNormal))
        return 1;
    std::vector<void*> pts;
    pts.reserve(MaxLeafPointsForPlane + 26);
    GPointSimple* rep = At(t, t.m_Count - 1);
    if (all) {
        const unsigned long n = std::min<unsigned long>(t.m_Count, MaxLeafPointsForPlane);
        for (unsigned long i = 0; i < n; ++i)
            pts.push_back(At(t, t.m_Count - 1 - i));
    } else {
        pts.push_back(rep);
    }
    const float limit = static_cast<float>(4.0 * edge * edge);
    for (int d = 0; d < 26; ++d) {
        const GPointSimple probe = NeighbourProbe(centre, edge, d);
        GPointDouble c;
        double e = 0.0;
        int level = 0;
        unsigned index = 0;
        Node* n = FindLeaf(nullptr, probe, c, e, level, index, nullptr);
        if (!n || n == leaf || n->kind != VoxOcUtil3D::ListLeaf || n->TableB().m_Count == 0)
            continue;
        GPointSimple* r = Representative(n);
        if (r->SquareDistPointsF(*rep) <= limit)
            pts.push_back(r);
    }
    GVector3 normal;
    Util1::BestPlanePoints(pts.data(), 2, static_cast<unsigned>(pts.size()), normal, centroid);
    const double len = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (len < Util1::NullThresholdGet() || pts.size() < 3)
        return 1;
    out[0] = static_cast<float>(normal.x / len);
    out[1] = static_cast<float>(normal.y / len);
    out[2] = static_cast<float>(normal.z / len);
    return 0;
}

long CloudOctree::GetNeighbours(Node* leaf, const GPointDouble& centre, double edge, short all,
                                GPointDouble& centroid)
{
    float estimated[3];
    const long result = EstimateNormal(leaf, centre, edge, all, centroid, estimated);
    if (leaf && leaf->kind == VoxOcUtil3D::ListLeaf && leaf->TableB().m_Count > 0 &&
        leaf->TableB().m_Count >= static_cast<unsigned long>(m_MinForNormal))
        std::copy_n(estimated, 3, NodeNormal(leaf));
    return result;
}

long CloudOctree::CellNormalGet(Node* node, const GPointDouble& centre, double edge, short all, GVector3& normal)
{
    if (!node || node->kind != VoxOcUtil3D::ListLeaf)
        return 1;
    float* nf = NodeNormal(node);
    if (IsZero(nf)) {
        GPointDouble centroid;
        if (GetNeighbours(node, centre, edge, all, centroid) != 0)
            return 1;
    }
    normal = GVector3(nf[0], nf[1], nf[2]);
    return 0;
}

long CloudOctree::CellNormalPeek(Node* node, const GPointDouble& centre, double edge, short all,
                                 GVector3& normal) const
{
    if (!node || node->kind != VoxOcUtil3D::ListLeaf)
        return 1;
    const float* nf = NodeNormal(node);
    float estimated[3];
    if (IsZero(nf)) {
        GPointDouble centroid;
        if (EstimateNormal(node, centre, edge, all, centroid, estimated) != 0)
            return 1;
        nf = estimated;
    }
    normal = GVector3(nf[0], nf[1], nf[2]);
    return 0;
}

// The subtrees at one depth, in the serial walk's order, each with its cell
// and, once pruned, its answer and its counter changes.
struct CloudOctree::PruneFrontier {
    struct Entry {
        Entry(Node* n, const GPointDouble& c, double e) : node(n), centre(c), edge(e) {}
        Node* node;
        GPointDouble centre;
        double edge;
        int answer = 0;
        PruneCounts counts;
        std::exception_ptr failure;
    };
    std::vector<Entry> entries;
    int depth = 0;
    mutable size_t next = 0;

    int TakeAnswer() const { return entries[next++].answer; }
};

int CloudOctree::Prune(Node* node, const GPointDouble& c, double e, short useMean, double s, const short* cancel,
                       PruneCounts& counts, const PruneFrontier* frontier, int depth)
{
    if (cancel && std::atomic_ref<const short>(*cancel).load(std::memory_order_relaxed))
        return 0;
    if (node->kind == VoxOcUtil3D::ListLeaf) {
        if (s != 0.0 && e > 1.01 * s) {
            VoxOcUtil3D::NodeEmptyLeaf(node);
            return 2;
        }
        if (node->TableB().m_Count < static_cast<unsigned long>(m_MinForNormal) || e < 0.99 * s)
            return 1;
        SetRepresentative(node, c, useMean);
        return 0;
    }
    bool anyKept = false;
    for (unsigned k = 0; k < 8; ++k) {
        Node* child = node->children[k];
        if (!child)
            continue;
        // Below the frontier's depth the subtrees were pruned already; their
        // answers come in the order the frontier was walked, which is this
        // walk's order.
        const int r = frontier && depth + 1 == frontier->depth
                          ? frontier->TakeAnswer()
                          : Prune(child, CloudOctreeChildCentre(c, e, k), e * 0.5, useMean, s, cancel, counts,
                                  frontier, depth + 1);
        if (r == 2) {
            VoxOcUtil3D::NodeDeleteChildren(child);
            VoxOcUtil3D::NodeFree(child);
            node->children[k] = nullptr;
            --counts.leaves;
        } else if (r == 0) {
            anyKept = true;
        }
    }
    if (anyKept)
        return 0;
    std::vector<void*> gathered;
    for (Node* child : node->children) {
        if (!child)
            continue;
        if (child->kind != VoxOcUtil3D::ListLeaf)
            throw E_FreeContainer();
    }
    for (Node*& child : node->children) {
        if (!child)
            continue;
        TableSimple& t = child->TableB();
        for (unsigned long i = 0; i < t.m_Count; ++i)
            gathered.push_back(t.m_Slots[t.m_Start + i]);
        VoxOcUtil3D::NodeDeleteChildren(child);
        VoxOcUtil3D::NodeFree(child);
        child = nullptr;
        --counts.leaves;
    }
    VoxOcUtil3D::NodeMakeListLeaf(node);
    ++counts.leaves;
    --counts.inner;
    for (void* p : gathered)
        node->TableB().RecordNewElm_I(p, 0);
    if (node == m_Root && gathered.empty())
        return 1;
    return Prune(node, c, e, useMean, s, cancel, counts, nullptr, depth);
}

void CloudOctree::CollectSubtrees(Node* node, const GPointDouble& c, double e, int depth, PruneFrontier& frontier)
{
    if (depth == frontier.depth) {
        frontier.entries.emplace_back(node, c, e);
        return;
    }
    if (node->kind == VoxOcUtil3D::ListLeaf)
        return;
    for (unsigned k = 0; k < 8; ++k)
        if (Node* child = node->children[k])
            CollectSubtrees(child, CloudOctreeChildCentre(c, e, k), e * 0.5, depth + 1, frontier);
}

void CloudOctree::PruneAll(short useMean, double pruneSize, const short* cancel)
{
    if (!m_Root)
        return;
    PruneCounts counts;
    int answer = 0;
    try {
        answer = PruneTree(useMean, pruneSize, cancel, counts);
    } catch (...) {
        // The counters follow the nodes freed before the error.
        m_LeafCount += counts.leaves;
        m_InnerCount += counts.inner;
        throw;
    }
    m_LeafCount += counts.leaves;
    m_InnerCount += counts.inner;
    if (answer == 2) {
        VoxOcUtil3D::NodeFree(m_Root);
        m_Root = nullptr;
        m_LeafCount = 0;
    }
}

int CloudOctree::PruneTree(short useMean, double pruneSize, const short* cancel, PruneCounts& counts)
{
    const unsigned workers = VtnThreadFunc::GetNbParallel();
    const unsigned long nodes = static_cast<unsigned long>(std::max(m_LeafCount, 0)) +
                                static_cast<unsigned long>(std::max(m_InnerCount, 0));
    if (workers <= 1 || nodes < PruneSerialNodes || m_Root->kind == VoxOcUtil3D::ListLeaf)
        return Prune(m_Root, m_Centre, m_Edge, useMean, pruneSize, cancel, counts, nullptr, 0);
    // Subtrees below a shallow frontier are pruned side by side: pruning
    // a subtree reads and writes only its own nodes (a merge gathers a
    // node's own children; a dropped leaf is freed by its parent, inside
    // the subtree), so the workers never share a node, and their node
    // frees go to the thread-safe pool. The levels above are then pruned
    // on this thread as the serial walk would, taking each subtree's
    // answer in turn. Enough subtrees are taken for the workers to share
    // them out unevenly sized.
    PruneFrontier frontier;
    std::vector<Node*> level{m_Root};
    const size_t wanted = 8 * (static_cast<size_t>(workers) + 1);
    while (frontier.depth < 4 && level.size() < wanted) {
        std::vector<Node*> below;
        for (Node* n : level)
            if (n->kind != VoxOcUtil3D::ListLeaf)
                for (Node* child : n->children)
                    if (child)
                        below.push_back(child);
        if (below.empty())
            break;
        level.swap(below);
        ++frontier.depth;
    }
    frontier.entries.reserve(level.size());
    CollectSubtrees(m_Root, m_Centre, m_Edge, 0, frontier);
    std::atomic<size_t> taken{0};
    VtnParallelSlices(
        static_cast<size_t>(workers) + 1,
        [&](size_t, size_t) {
            for (size_t i = taken++; i < frontier.entries.size(); i = taken++) {
                PruneFrontier::Entry& entry = frontier.entries[i];
                try {
                    entry.answer = Prune(entry.node, entry.centre, entry.edge, useMean, pruneSize, cancel,
                                         entry.counts, nullptr, frontier.depth);
                } catch (...) {
                    entry.failure = std::current_exception();
                }
            }
        },
        1, true);
    std::exception_ptr failure;
    for (const PruneFrontier::Entry& entry : frontier.entries) {
        if (entry.failure && !failure)
            failure = entry.failure;
        counts.leaves += entry.counts.leaves;
        counts.inner += entry.counts.inner;
    }
    if (failure)
        std::rethrow_exception(failure);
    return Prune(m_Root, m_Centre, m_Edge, useMean, pruneSize, cancel, counts, &frontier, 0);
}

void CloudOctree::Merge(CloudOctree& src, const short* cancel)
{
    if (!src.m_Root)
        return;
    if (!m_Root) {
        std::swap(m_Root, src.m_Root);
        m_LeafCount = src.m_LeafCount;
        m_InnerCount = src.m_InnerCount;
        m_Depth = src.m_Depth;
        src.m_LeafCount = src.m_InnerCount = src.m_Depth = 0;
        return;
    }
    struct Pair {
        Node* s;
        Node* t;
        GPointDouble c;
        double e;
        int level;
    };
    std::vector<Pair> stack{{src.m_Root, m_Root, m_Centre, m_Edge, 0}};
    auto insertAll = [&](std::vector<GPointSimple*>& pts, Node* target, const GPointDouble& c, double e, int level,
                         CloudOctree& into) {
        for (GPointSimple* p : pts)
            into.Insert(p, 0, nullptr, target, c, e, level);
    };
    while (!stack.empty()) {
        if (cancel && std::atomic_ref<const short>(*cancel).load(std::memory_order_relaxed))
            break;
        Pair pr = stack.back();
        stack.pop_back();
        const bool sLeaf = pr.s->kind == VoxOcUtil3D::ListLeaf;
        const bool tLeaf = pr.t->kind == VoxOcUtil3D::ListLeaf;
        if (sLeaf) {
            TableSimple& st = pr.s->TableB();
            std::vector<GPointSimple*> rest;
            unsigned long i = 0;
            if (tLeaf) {
                TableSimple& tt = pr.t->TableB();
                while (i < st.m_Count && tt.m_Count < static_cast<unsigned long>(m_MaxPerLeaf))
                    tt.RecordNewElm_I(st.m_Slots[st.m_Start + i++], 0);
            }
            for (; i < st.m_Count; ++i)
                rest.push_back(At(st, i));
            VoxOcUtil3D::NodeEmptyLeaf(pr.s);
            insertAll(rest, pr.t, pr.c, pr.e, pr.level, *this);
            continue;
        }
        if (tLeaf) {
            TableSimple& tt = pr.t->TableB();
            std::vector<GPointSimple*> moved;
            for (unsigned long i = 0; i < tt.m_Count; ++i)
                moved.push_back(At(tt, i));
            VoxOcUtil3D::NodeClearListLeaf(pr.t);
            --m_LeafCount;
            ++m_InnerCount;
            insertAll(moved, pr.s, pr.c, pr.e, pr.level, src);
            stack.push_back(pr);
            continue;
        }
        for (unsigned k = 0; k < 8; ++k) {
            Node* sc = pr.s->children[k];
            if (!sc)
                continue;
            Node*& tc = pr.t->children[k];
            if (!tc) {
                if (sc->kind == VoxOcUtil3D::ListLeaf) {
                    tc = NewLeaf();
                    ++m_LeafCount;
                } else {
                    tc = VoxOcUtil3D::NodeAlloc();
                    ++m_InnerCount;
                }
                if (m_Depth == pr.level)
                    ++m_Depth;
            }
            stack.push_back({sc, tc, CloudOctreeChildCentre(pr.c, pr.e, k), pr.e * 0.5, pr.level + 1});
        }
    }
}

// Orientation: a region grows from a seed leaf, best-connected leaves first
// (ten quality buckets); each leaf takes the side of the weighted sum of its
// already oriented near neighbours, and turns its other near neighbours to
// its own side before they are queued.
//
// Two leaf normals are compared as seen across the segment between the two
// representatives: the neighbour's normal is first mirrored in the plane that
// bisects that segment. Along any circular arc through both representatives
// the mirrored normal is the leaf's own, so agreement reads as a dot product
// near 1 where a plain dot product fails: across a part thinner than the
// neighbourhood, such as the two faces of a thin plate or of a scanned ear
// (outward normals opposite, plain product -1, which turned one face
// inward), and across a sharp rim (normals at right angles, plain product
// near 0, the side left to noise). Along a flat or gently curved surface the
// segment lies in the tangent plane and the mirror changes nothing.
//
// A neighbour whose mirrored normal is still more than 60 degrees off the
// leaf's line (|agreement| below one half) does not tell the side: it
// neither votes nor is turned. Such pairs are the far faces of a thin part
// seen along a flat segment, and leaves smaller than the detail they sample.
namespace {

constexpr double SideUntold = 0.5;

void SeenAcross(const GPointSimple& from, const GPointSimple& at, const float* n, double* out)
{
    const double e[3] = {double(at.x) - from.x, double(at.y) - from.y, double(at.z) - from.z};
    const double ee = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    const double k = ee > 0.0 ? 2.0 * (n[0] * e[0] + n[1] * e[1] + n[2] * e[2]) / ee : 0.0;
    for (int i = 0; i < 3; ++i)
        out[i] = n[i] - k * e[i];
}

// The agreement of normal n at point 'at' with normal m at point 'from': 1
// when they belong to one smooth arc, -1 when one of them is turned.
double Agreement(const GPointSimple& from, const float* m, const GPointSimple& at, const float* n)
{
    double seen[3];
    SeenAcross(from, at, n, seen);
    return seen[0] * m[0] + seen[1] * m[1] + seen[2] * m[2];
}

}  // namespace

struct CloudOctree::OrientCell {
    Node* node;
    GPointDouble centre;
    double edge;
    double quality;
};

long CloudOctree::OrientLeaf(Node* leaf, const GPointDouble& centre, double edge, void* out, double& quality)
{
    std::vector<OrientCell>& neighbours = *static_cast<std::vector<OrientCell>*>(out);
    neighbours.clear();
    quality = 2.0;
    float* nf = NodeNormal(leaf);
    GPointDouble centroid;
    if (IsZero(nf) && GetNeighbours(leaf, centre, edge, 0, centroid) != 0)
        return 2;
    GPointSimple* rep = Representative(leaf);
    struct Near {
        OrientCell cell;
        float w;
    };
    std::vector<Near> found;
    float wmin = 3e38f, wmax = 0.0f;
    for (int d = 0; d < 26; ++d) {
        const GPointSimple probe = NeighbourProbe(centre, edge, d);
        GPointDouble c;
        double e = 0.0;
        int level = 0;
        unsigned index = 0;
        Node* n = FindLeaf(nullptr, probe, c, e, level, index, nullptr);
        if (!n || n == leaf || n->kind != VoxOcUtil3D::ListLeaf || n->visited == 3 || n->TableB().m_Count == 0)
            continue;
        if (std::any_of(found.begin(), found.end(), [&](const Near& f) { return f.cell.node == n; }))
            continue;
        float* m = NodeNormal(n);
        if (IsZero(m) && GetNeighbours(n, c, e, 0, centroid) != 0) {
            n->visited = 3;
            continue;
        }
        const float w = Representative(n)->SquareDistPointsF(*rep);
        wmin = std::min(wmin, w);
        wmax = std::max(wmax, w);
        found.push_back({{n, c, e, 0.0}, w});
    }
    const double t = std::max(4.0 * wmin, 9.0 * m_MinCell * m_MinCell);
    double sx = 0, sy = 0, sz = 0;
    std::vector<Node*> remembered;
    std::vector<Near> rest;
    for (const Near& f : found) {
        if (f.cell.node->visited == 2) {
            if (f.w < t) {
                remembered.push_back(f.cell.node);
                double m[3];
                SeenAcross(*rep, *Representative(f.cell.node), NodeNormal(f.cell.node), m);
                if (std::fabs(m[0] * nf[0] + m[1] * nf[1] + m[2] * nf[2]) < SideUntold)
                    continue;
                const double wgt = std::min(1.0, edge * edge / std::max<double>(f.w, 1e-300));
                sx += m[0] * wgt;
                sy += m[1] * wgt;
                sz += m[2] * wgt;
            }
        } else {
            rest.push_back(f);
        }
    }
    long answer = 0;
    if (sx * nf[0] + sy * nf[1] + sz * nf[2] < 0.0) {
        nf[0] = -nf[0];
        nf[1] = -nf[1];
        nf[2] = -nf[2];
        answer = 1;
    }
    for (const Near& f : rest) {
        if (t <= wmax && f.w >= t)
            continue;
        float* m = NodeNormal(f.cell.node);
        if (Agreement(*rep, nf, *Representative(f.cell.node), m) <= -SideUntold) {
            m[0] = -m[0];
            m[1] = -m[1];
            m[2] = -m[2];
        }
        remembered.push_back(f.cell.node);
        neighbours.push_back(f.cell);
    }
    for (Node* r : remembered) {
        quality = std::min(quality, Agreement(*rep, nf, *Representative(r), NodeNormal(r)));
    }
    return answer;
}

void CloudOctree::OrientFrom(Node* node, const GPointDouble& centre, double edge,
                             std::vector<std::vector<OrientCell>>& regions)
{
    if (!node)
        return;
    if (node->kind != VoxOcUtil3D::ListLeaf) {
        for (unsigned k = 0; k < 8; ++k)
            OrientFrom(node->children[k], CloudOctreeChildCentre(centre, edge, k), edge * 0.5, regions);
        return;
    }
    if (node->visited > 1)
        return;
    regions.emplace_back();
    std::deque<OrientCell> buckets[10];
    buckets[0].push_back({node, centre, edge, 0.0});
    std::vector<OrientCell> neighbours, dropped;
    for (;;) {
        if (buckets[0].empty()) {
            int b = 1;
            while (b < 10 && buckets[b].empty())
                ++b;
            if (b == 10)
                break;
            buckets[0].push_back(buckets[b].front());
            buckets[b].pop_front();
        }
        OrientCell rec = buckets[0].front();
        buckets[0].pop_front();
        if (rec.node->visited >= 2)
            continue;
        rec.node->visited = 2;
        double q = 0.0;
        const long d = OrientLeaf(rec.node, rec.centre, rec.edge, &neighbours, q);
        if (d == 2) {
            rec.node->visited = 3;
            continue;
        }
        regions.back().push_back(rec);
        for (const OrientCell& n : neighbours) {
            if (n.node->visited != 0)
                continue;
            double q2 = 0.0;
            OrientLeaf(n.node, n.centre, n.edge, &dropped, q2);
            n.node->visited = 1;
            const int b = std::clamp(static_cast<int>(4.0 - std::floor(5.0 * q2)), 0, 9);
            buckets[b].push_back({n.node, n.centre, n.edge, q2});
        }
    }
    if (regions.back().empty())
        regions.pop_back();
}

namespace {

// Every list leaf within reach x (its own edge) of p, or nearer p than r,
// whichever is less, with its edge; a cell farther from p than reach x its
// edge holds none (its leaves are no larger and hold their points).
template <class F>
void ForEachLeafNear(VoxOcUtil3D::Node* n, const GPointDouble& c, double e, const GPointSimple& p, double reach,
                     double r, F&& f)
{
    if (!n)
        return;
    const double h = e * 0.5, within = std::min(r, reach * e);
    const double dx = std::max(0.0, std::fabs(p.x - c.x) - h), dy = std::max(0.0, std::fabs(p.y - c.y) - h),
                 dz = std::max(0.0, std::fabs(p.z - c.z) - h);
    if (dx * dx + dy * dy + dz * dz > within * within)
        return;
    if (n->kind == VoxOcUtil3D::ListLeaf) {
        f(n, e);
        return;
    }
    for (unsigned k = 0; k < 8; ++k)
        ForEachLeafNear(n->children[k], CloudOctreeChildCentre(c, e, k), e * 0.5, p, reach, r, f);
}

}  // namespace

// Regions of one surface that the growth could not join (leaves too sparse
// for a normal between them, a gap wider than a leaf's reach) are turned to
// agree with each other: every pair of near leaves of two regions votes with
// its agreement, and the regions are joined strongest vote first, the
// smaller turning to the larger. Regions farther apart keep their own sides.
void CloudOctree::LinkRegions(std::vector<std::vector<OrientCell>>& regions)
{
    if (regions.size() < 2)
        return;
    constexpr double LinkReach = 3.0;
    std::unordered_map<Node*, unsigned> regionOf;
    for (unsigned r = 0; r < regions.size(); ++r)
        for (const OrientCell& cell : regions[r])
            regionOf.emplace(cell.node, r);
    // Two leaves of different regions are near when their representatives
    // are within three edges of the smaller leaf. Pairs are looked for from
    // the leaves of every region but the largest (most leaves of a scan are
    // there, far from any other region), each pair weighed once.
    unsigned largest = 0;
    for (unsigned r = 1; r < regions.size(); ++r)
        if (regions[r].size() > regions[largest].size())
            largest = r;
    std::map<std::pair<unsigned, unsigned>, double> votes;
    for (unsigned r = 0; r < regions.size(); ++r) {
        if (r == largest)
            continue;
        for (const OrientCell& a : regions[r]) {
            const GPointSimple& pa = *Representative(a.node);
            ForEachLeafNear(m_Root, m_Centre, m_Edge, pa, LinkReach, LinkReach * a.edge, [&](Node* n, double e) {
                const auto it = regionOf.find(n);
                if (it == regionOf.end() || it->second == r || (it->second != largest && it->second < r))
                    return;
                const GPointSimple& pb = *Representative(n);
                const double small = std::min(a.edge, e), d2 = pa.SquareDistPointsF(pb);
                if (d2 > LinkReach * LinkReach * small * small)
                    return;
                const double agree = Agreement(pa, NodeNormal(a.node), pb, NodeNormal(n));
                if (std::fabs(agree) < SideUntold)
                    return;
                votes[{std::min(r, it->second), std::max(r, it->second)}] +=
                    agree * std::min(1.0, small * small / std::max(d2, 1e-300));
            });
        }
    }
    std::vector<std::pair<std::pair<unsigned, unsigned>, double>> order(votes.begin(), votes.end());
    std::sort(order.begin(), order.end(),
              [](const auto& x, const auto& y) { return std::fabs(x.second) > std::fabs(y.second); });
    // Union-find over regions; turned[r]: r's side against its parent's.
    std::vector<unsigned> parent(regions.size());
    std::vector<char> turned(regions.size(), 0);
    std::vector<size_t> size(regions.size());
    for (unsigned r = 0; r < regions.size(); ++r) {
        parent[r] = r;
        size[r] = regions[r].size();
    }
    const auto find = [&](unsigned r) {
        char t = 0;
        while (parent[r] != r) {
            t ^= turned[r];
            r = parent[r];
        }
        return std::pair<unsigned, char>(r, t);
    };
    for (const auto& [pair, vote] : order) {
        const auto [ra, ta] = find(pair.first);
        const auto [rb, tb] = find(pair.second);
        if (ra == rb)
            continue;
        const char t = static_cast<char>(ta ^ tb ^ (vote < 0.0 ? 1 : 0));
        const unsigned big = size[ra] >= size[rb] ? ra : rb, small = big == ra ? rb : ra;
        parent[small] = big;
        turned[small] = t;
        size[big] += size[small];
    }
    for (unsigned r = 0; r < regions.size(); ++r) {
        if (!find(r).second)
            continue;
        for (const OrientCell& cell : regions[r]) {
            float* n = NodeNormal(cell.node);
            n[0] = -n[0];
            n[1] = -n[1];
            n[2] = -n[2];
        }
    }
}

void CloudOctree::ComputeLeafNormals(Node* node, const GPointDouble& centre, double size, short all)
{
    if (!node)
        return;
    if (node->kind == VoxOcUtil3D::ListLeaf) {
        GVector3 normal;
        CellNormalGet(node, centre, size, all, normal);
        return;
    }
    if (node->kind != VoxOcUtil3D::Inner)
        return;
    for (unsigned i = 0; i < 8; ++i)
        if (node->children[i])
            ComputeLeafNormals(node->children[i], CloudOctreeChildCentre(centre, size, i), size * 0.5, all);
}

void CloudOctree::Orient()
{
    if (!m_Root)
        return;
    ForEachLeaf(m_Root, [](Node* leaf) { leaf->visited = 0; });
    std::vector<std::vector<OrientCell>> regions;
    OrientFrom(m_Root, m_Centre, m_Edge, regions);
    LinkRegions(regions);
}

void CloudOctree::ResetWalk()
{
    m_WalkLevel = 0;
    m_WalkPath.clear();
    m_WalkLeaves.clear();
    m_WalkPass = m_WalkAt = 0;
    m_WalkStarted = false;
}

GPointSimple* CloudOctree::FirstRepresentative(Node* node, const GPointDouble& centre, double edge, GVector3& normal)
{
    const unsigned long enough = static_cast<unsigned long>(m_MinForNormal);
    GPointDouble c = centre;
    double e = edge;
    for (;;) {
        if (node->kind == VoxOcUtil3D::ListLeaf) {
            if (node->TableB().m_Count == 0 || node->TableB().m_Count < enough)
                return nullptr;
            CellNormalGet(node, c, e, 0, normal);
            return Representative(node);
        }
        Node* inner = nullptr;
        unsigned innerIndex = 0;
        Node* fullest = nullptr;
        for (unsigned k = 0; k < 8 && !inner; ++k) {
            Node* child = node->children[k];
            if (!child)
                continue;
            if (child->kind != VoxOcUtil3D::ListLeaf) {
                inner = child;
                innerIndex = k;
                break;
            }
            const unsigned long n = child->TableB().m_Count;
            if (n > 0 && n >= enough) {
                CellNormalGet(child, CloudOctreeChildCentre(c, e, k), e * 0.5, 0, normal);
                return Representative(child);
            }
            if (n > 0 && (!fullest || n > fullest->TableB().m_Count))
                fullest = child;
        }
        if (!inner)
            return fullest ? Representative(fullest) : nullptr;
        c = CloudOctreeChildCentre(c, e, innerIndex);
        e *= 0.5;
        node = inner;
    }
}

GPointSimple* CloudOctree::NextAtLevel(int level, GVector3& normal)
{
    if (!m_Root)
        return nullptr;
    if (!m_WalkStarted) {
        m_WalkPath.assign(1, WalkStep{m_Root, m_Centre, m_Edge, 0});
        m_WalkStarted = true;
    }
    while (!m_WalkPath.empty()) {
        const int depth = static_cast<int>(m_WalkPath.size()) - 1;
        WalkStep& top = m_WalkPath.back();
        if (depth == level) {
            const WalkStep at = top;
            m_WalkPath.pop_back();
            if (GPointSimple* p = FirstRepresentative(at.node, at.centre, at.edge, normal))
                return p;
            continue;
        }
        if (top.node->kind == VoxOcUtil3D::ListLeaf || top.next >= 8) {
            m_WalkPath.pop_back();
            continue;
        }
        const unsigned k = top.next++;
        if (Node* child = top.node->children[k])
            m_WalkPath.push_back(WalkStep{child, CloudOctreeChildCentre(top.centre, top.edge, k), top.edge * 0.5, 0});
    }
    m_WalkStarted = false;
    return nullptr;
}

void CloudOctree::SortLeafPoints()
{
    const unsigned long enough = static_cast<unsigned long>(m_MinForNormal);
    ForEachLeaf(m_Root, [&](Node* leaf) {
        TableSimple& t = leaf->TableB();
        // The pruning sets a representative apart in leaves with enough
        // points for a normal only: in the others the last point is merely
        // the last one inserted.
        const unsigned long sorted = t.m_Count >= enough ? t.m_Count - 1 : t.m_Count;
        void** first = t.m_Slots + t.m_Start;
        // An order of the bits, total even over coordinates that are not
        // numbers, in which the numbers come by value.
        auto key = [](float f) {
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
        };
        std::sort(first, first + sorted, [&](const void* a, const void* b) {
            const GPointSimple* p = static_cast<const GPointSimple*>(a);
            const GPointSimple* q = static_cast<const GPointSimple*>(b);
            return std::make_tuple(key(p->x), key(p->y), key(p->z)) <
                   std::make_tuple(key(q->x), key(q->y), key(q->z));
        });
    });
    ResetWalk();
}

GPointSimple* CloudOctree::NextPoint(long all, GVector3& normal)
{
    if (m_WalkLevel == 0)
        m_WalkLevel = 1;
    while (m_WalkLevel > 0) {
        if (GPointSimple* p = NextAtLevel(m_WalkLevel, normal))
            return p;
        if (m_Depth >= m_WalkLevel + 1) {
            ++m_WalkLevel;
            continue;
        }
        if (!all) {
            ResetWalk();
            return nullptr;
        }
        m_WalkLevel = -1;
        ForEachLeaf(m_Root, [&](Node* leaf) { m_WalkLeaves.push_back(leaf); });
        m_WalkPass = m_WalkAt = 0;
    }
    // Every point, pass k giving point k of each leaf that has one.
    for (;;) {
        bool any = false;
        while (m_WalkAt < m_WalkLeaves.size()) {
            TableSimple& t = m_WalkLeaves[m_WalkAt++]->TableB();
            if (t.m_Count > m_WalkPass)
                return At(t, m_WalkPass);
        }
        for (Node* leaf : m_WalkLeaves)
            any = any || leaf->TableB().m_Count > m_WalkPass + 1;
        if (!any)
            break;
        ++m_WalkPass;
        m_WalkAt = 0;
    }
    ResetWalk();
    return nullptr;
}
