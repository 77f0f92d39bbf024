#include "core/mesh/GTriangle1SearchOctree.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchPack.h"
#include "core/mesh/NearestTriangleWalk.h"
#include "core/mesh/SelPrcTriPnt3.h"
#include "core/mesh/TriangleCubeTest.h"
#include "core/mesh/TriangleSquareDist.h"
#include "core/spatial/SpaceOrder.h"
#include "core/spatial/VoxCube.h"
#include "core/runtime/BlockArena.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadQueue.h"

using Node = VoxOcUtil3D::Node;

namespace {

// A leaf's tables get their usual room at once: grown one doubling at a time
// they would take six allocations from the shared pools, which is what limits
// a build on several workers.
void Reserve(TableSimple& table, unsigned long capacity)
{
    if (table.m_Count == 0 && table.m_Capacity < capacity) {
        TableSimple room(capacity);
        TableSimple::Swap(table, room);
    }
}

// A node's bound: on each axis a lower and an upper limit on a grid of
// 1/32 of the cell's edge around its centre, one step outside the triangles
// below it. A zero byte sets no limit on its side, so a zero-filled node has
// no bound; a lower limit byte L stands for c + e (L - 128) / 32 and an upper
// one U for c + e (128 - U) / 32.
constexpr double BoundSteps = 32.0;

uint8_t LowerLimitByte(double lo, double c, double e)
{
    const double v = std::floor((lo - c) / e * BoundSteps) + 127.0;
    return v >= 1.0 ? static_cast<uint8_t>(std::min(v, 255.0)) : 0;
}

uint8_t UpperLimitByte(double hi, double c, double e)
{
    const double v = 127.0 - std::ceil((hi - c) / e * BoundSteps);
    return v >= 1.0 ? static_cast<uint8_t>(std::min(v, 255.0)) : 0;
}

// The limits a node's bound stands for (infinite where it sets none).
void DecodeBound(const Node* n, const GPointDouble& c, double e, double lo[3], double hi[3])
{
    const double centre[3] = {c.x, c.y, c.z};
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (int a = 0; a < 3; ++a) {
        const uint8_t l = n->bound[2 * a], u = n->bound[2 * a + 1];
        lo[a] = l != 0 ? centre[a] + e * ((l - 128.0) / BoundSteps) : -inf;
        hi[a] = u != 0 ? centre[a] + e * ((128.0 - u) / BoundSteps) : inf;
    }
}

void EncodeBound(Node* n, const GPointDouble& c, double e, const double lo[3], const double hi[3])
{
    const double centre[3] = {c.x, c.y, c.z};
    for (int a = 0; a < 3; ++a) {
        n->bound[2 * a] = e > 0.0 ? LowerLimitByte(lo[a], centre[a], e) : 0;
        n->bound[2 * a + 1] = e > 0.0 ? UpperLimitByte(hi[a], centre[a], e) : 0;
    }
}

using SubtreeBox = GTriangle1SearchOctree::SubtreeBox;

// Sets the bound of node (centre c, edge e) and of the nodes below it down
// to the given number of levels, the deeper ones taken as they are: a leaf's
// from its triangles' corners, an inner node's around its children's. False
// for a subtree without triangles, which adds nothing to its parent's.

bool BoundTree(Node* node, const GPointDouble& c, double e, int levels, double lo[3], double hi[3],
               const std::vector<SubtreeBox>* known = nullptr)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (known)
        for (const SubtreeBox& k : *known)
            if (k.node == node) {
                std::copy_n(k.lo, 3, lo);
                std::copy_n(k.hi, 3, hi);
                return k.any;
            }
    for (int a = 0; a < 3; ++a) {
        lo[a] = inf;
        hi[a] = -inf;
    }
    bool any = false;
    if (node->kind == VoxOcUtil3D::TwoTableLeaf) {
        if (levels < 0) {
            DecodeBound(node, c, e, lo, hi);
            return node->TableB().m_Count > 0;
        }
        const TableSimple& b = node->TableB();
        // Plain minima and maxima; a corner that is not a number leaves no
        // bound on its axis, which they alone would not see (a NaN compares
        // false). The sum of the coordinates is a NaN whenever one is (or
        // through overflow): only then is each coordinate looked at.
        // (In locals: through the pointers the compiler would store them at
        // every corner.)
        double sum = 0.0;
        double l0 = lo[0], l1 = lo[1], l2 = lo[2], h0 = hi[0], h1 = hi[1], h2 = hi[2];
        for (unsigned long k = 0; k < b.m_Count; ++k) {
            for (const GVertex1* v : static_cast<const GTriangle1*>(b.m_Slots[b.m_Start + k])->m_Vertex) {
                const double x = v->x, y = v->y, z = v->z;
                l0 = x < l0 ? x : l0;
                h0 = x > h0 ? x : h0;
                l1 = y < l1 ? y : l1;
                h1 = y > h1 ? y : h1;
                l2 = z < l2 ? z : l2;
                h2 = z > h2 ? z : h2;
                sum += x + y + z;
            }
        }
        lo[0] = l0, lo[1] = l1, lo[2] = l2;
        hi[0] = h0, hi[1] = h1, hi[2] = h2;
        if (sum != sum) {
            for (unsigned long k = 0; k < b.m_Count; ++k)
                for (const GVertex1* v : static_cast<const GTriangle1*>(b.m_Slots[b.m_Start + k])->m_Vertex) {
                    const double x[3] = {v->x, v->y, v->z};
                    for (int a = 0; a < 3; ++a)
                        if (x[a] != x[a]) {
                            lo[a] = -inf;
                            hi[a] = inf;
                        }
                }
        }
        any = b.m_Count > 0;
    } else if (node->kind == VoxOcUtil3D::Inner) {
        if (levels < 0) {
            DecodeBound(node, c, e, lo, hi);
            return true;
        }
        for (int i = 0; i < 8; ++i) {
            double clo[3], chi[3];
            if (!node->children[i] || !BoundTree(node->children[i], VoxOcUtil3D::ChildCentre(c, i, e * 0.25),
                                                 e * 0.5, levels - 1, clo, chi, known))
                continue;
            any = true;
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], clo[a]);
                hi[a] = std::max(hi[a], chi[a]);
            }
        }
    } else {
        // Other kinds carry no bound.
        for (int a = 0; a < 3; ++a) {
            lo[a] = -inf;
            hi[a] = inf;
        }
        return true;
    }
    if (any)
        EncodeBound(node, c, e, lo, hi);
    else
        std::fill(std::begin(node->bound), std::end(node->bound), uint8_t{0});
    return any;
}

// A lower limit of the squared distance from p to every triangle below a
// node of centre c and edge e, from its bound (0 without one).
double BoundSquareDist(const Node* node, const GPointDouble& p, const GPointDouble& c, double e)
{
    double lo[3], hi[3];
    DecodeBound(node, c, e, lo, hi);
    return BoxSquareDistLowerBound(lo, hi, p, e);
}

}  // namespace

void GTriangle1SearchOctree::BoundLeaves(Node* node, const GPointDouble& centre, double edge, int levels)
{
    double lo[3], hi[3];
    if (node)
        BoundTree(node, centre, edge, levels, lo, hi);
}

void GTriangle1SearchOctree::BoundSubtree(Node* node, const GPointDouble& centre, double edge, SubtreeBox& box,
                                          const std::vector<SubtreeBox>* known)
{
    box.node = node;
    box.any = node && BoundTree(node, centre, edge, 1 << 30, box.lo, box.hi, known);
}

void GTriangle1SearchOctree::BoundAbove(Node* node, const GPointDouble& centre, double edge,
                                        const std::vector<SubtreeBox>& known)
{
    double lo[3], hi[3];
    if (node)
        BoundTree(node, centre, edge, 1 << 30, lo, hi, &known);
}

void GTriangle1SearchOctree::BoundLeaves()
{
    // A cell not built yet would add nothing to the bounds above it.
    BuildPendingCells();
    BoundLeaves(m_Root, m_Centre, m_Edge, 1 << 30);
    MarkBoundsFresh();
}

void GTriangle1SearchOctree::MarkBoundsFresh()
{
    m_BoundsFresh = true;
    m_BoundsRoot = m_Root;
    m_BoundsCentre = m_Centre;
    m_BoundsEdge = m_Edge;
}

bool GTriangle1SearchOctree::BoundsFresh() const
{
    // (The cell is public: one moved since, as a translation moves it,
    // would round the bounds otherwise.)
    return m_BoundsFresh && !m_Pending && m_BoundsRoot == m_Root && m_BoundsCentre.x == m_Centre.x &&
           m_BoundsCentre.y == m_Centre.y && m_BoundsCentre.z == m_Centre.z && m_BoundsEdge == m_Edge;
}

// ---------------------------------------------------------------- leaf stock

namespace {

thread_local GTriangle1SearchOctree::LeafStock* t_LeafStock = nullptr;

// The room of a new leaf's tables.
constexpr unsigned long LeafPointRoom = 4;
constexpr unsigned long LeafTriangleRoom = 16;
// A stock's first run, and its longest: a short use takes little, a long
// one goes to the pools seldom.
constexpr unsigned long FirstStockRun = 32;
constexpr unsigned long LongestStockRun = 512;

// Empties a leaf's table, its array given to the thread's stock when it
// has one.
void GiveUpTable(TableSimple& t)
{
    if (GTriangle1SearchOctree::LeafStock* stock = t_LeafStock)
        stock->Release(t);
    else
        t.Clear();
}

// The tables moved out of a leaf that is split or emptied, given up at the
// end of the scope.
// (An array of the octree's arenas never goes to a stock, which could hand
// it to another octree.)
struct LeafTablesRelease {
    TableSimple& a;
    TableSimple& b;
    const GTriangle1SearchOctree* owner = nullptr;
    ~LeafTablesRelease()
    {
        for (TableSimple* t : {&a, &b}) {
            if (owner && owner->InArena(t->m_Slots))
                t->Clear();
            else
                GiveUpTable(*t);
        }
    }
};

}  // namespace

GTriangle1SearchOctree::LeafStock::LeafStock()
    : m_Outer(t_LeafStock), m_RunLength(FirstStockRun), m_Nodes{&Node::GetBlockPool(), {}},
      m_Points{BlockPoolForSize(LeafPointRoom * sizeof(void*)), {}},
      m_Triangles{BlockPoolForSize(LeafTriangleRoom * sizeof(void*)), {}}
{
    t_LeafStock = this;
}

GTriangle1SearchOctree::LeafStock::~LeafStock()
{
    t_LeafStock = m_Outer;
    for (Run* run : {&m_Nodes, &m_Points, &m_Triangles})
        for (void* p : run->items)
            run->pool->Free(p);
}

void GTriangle1SearchOctree::LeafStock::Refill(Run& run)
{
    const size_t had = run.items.size();
    run.items.resize(had + m_RunLength);
    const unsigned long got = run.pool->AllocSeveral(run.items.data() + had, m_RunLength);
    run.items.resize(had + got);
    if (got == 0)
        throw E_NotEnoughMemory();
}

Node* GTriangle1SearchOctree::LeafStock::NewLeaf()
{
    // Every run first, so that a failure takes nothing out of them.
    bool refilled = false;
    for (Run* run : {&m_Nodes, &m_Points, &m_Triangles})
        if (run->items.empty()) {
            Refill(*run);
            refilled = true;
        }
    if (refilled && m_RunLength < LongestStockRun)
        m_RunLength *= 2;
    Node* n = new (m_Nodes.items.back()) Node();
    m_Nodes.items.pop_back();
    n->kind = VoxOcUtil3D::TwoTableLeaf;
    TableSimple& a = n->TableA();
    a.m_Slots = static_cast<void**>(m_Points.items.back());
    a.m_Capacity = LeafPointRoom;
    m_Points.items.pop_back();
    TableSimple& b = n->TableB();
    b.m_Slots = static_cast<void**>(m_Triangles.items.back());
    b.m_Capacity = LeafTriangleRoom;
    m_Triangles.items.pop_back();
    return n;
}

void GTriangle1SearchOctree::LeafStock::Release(TableSimple& table)
{
    Run* run = table.m_Capacity == LeafPointRoom      ? &m_Points
               : table.m_Capacity == LeafTriangleRoom ? &m_Triangles
                                                      : nullptr;
    if (!run || !table.m_Slots) {
        table.Clear();
        return;
    }
    try {
        run->items.push_back(table.m_Slots);
    } catch (const std::bad_alloc&) {
        // (Called from destructors: the array goes back to its pool instead.)
        table.Clear();
        return;
    }
    table.m_Slots = nullptr;
    table.m_Capacity = table.m_Count = table.m_Start = 0;
}

Node* GTriangle1SearchOctree::NewTwoTableLeaf()
{
    if (LeafStock* stock = t_LeafStock)
        return stock->NewLeaf();
    Node* n = VoxOcUtil3D::NodeAlloc();
    n->kind = VoxOcUtil3D::TwoTableLeaf;
    Reserve(n->TableA(), LeafPointRoom);
    Reserve(n->TableB(), LeafTriangleRoom);
    return n;
}

bool GTriangle1SearchOctree::FiniteCorner(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// ---------------------------------------------------------------- construction

GTriangle1SearchOctree::GTriangle1SearchOctree()
    : m_Root(nullptr), m_Edge(0.0), m_TriangleLimit(15), m_PointLimit(4),
      m_SmallestCell(100.0f * Util1::AbsoluteAccuracyGet())
{
}

GTriangle1SearchOctree::GTriangle1SearchOctree(GPolyhedron* mesh, Thermometer* progress)
    : GTriangle1SearchOctree()
{
    Build(mesh, progress, 1, nullptr);
}

GTriangle1SearchOctree::GTriangle1SearchOctree(GPolyhedron* source, GPolyhedron* target, Thermometer* progress)
    : GTriangle1SearchOctree()
{
    auto* existing = source ? static_cast<GTriangle1Search*>(source->OptimStruct(2, 1, nullptr)) : nullptr;
    if (auto* octree = dynamic_cast<GTriangle1SearchOctree*>(existing))
        CopyForMesh(target, *octree);
    else
        Build(target, progress, 1, nullptr);
}

GTriangle1SearchOctree::~GTriangle1SearchOctree()
{
    FreeTree();
}

void GTriangle1SearchOctree::FreeTree()
{
    m_BoundsFresh = false;
    DropPack();
    DropPending();
    if (!m_ArenaOnly) {
        FreeSubtreesOnWorkers();
        FreeNodes(m_Root);
    }
    m_Root = nullptr;
    ReleaseArenas();
}

bool GTriangle1SearchOctree::InArena(const void* p) const
{
    for (const BlockArena* arena : m_Arenas)
        if (arena->Holds(p))
            return true;
    return false;
}

void GTriangle1SearchOctree::Touched()
{
    // The large tables are the leaves' own from now on: freed with them,
    // or by the edit that replaces them.
    m_ArenaOnly = false;
    m_LargeTables.clear();
}

void GTriangle1SearchOctree::ReleaseArenas()
{
    if (m_ArenaOnly)
        for (const auto& [p, bytes] : m_LargeTables)
            BlockPoolFree(bytes, p);
    m_LargeTables.clear();
    m_ArenaOnly = false;
    for (BlockArena* arena : m_Arenas)
        delete arena;
    m_Arenas.clear();
}

void GTriangle1SearchOctree::AdoptArenas(GTriangle1SearchOctree& from)
{
    Touched();
    from.Touched();
    m_Arenas.reserve(m_Arenas.size() + from.m_Arenas.size());
    m_Arenas.insert(m_Arenas.end(), from.m_Arenas.begin(), from.m_Arenas.end());
    from.m_Arenas.clear();
}

void GTriangle1SearchOctree::FreeNodes(Node* node)
{
    if (m_Arenas.empty()) {
        VoxOcUtil3D::NodeFreeTree(node);
        return;
    }
    if (!node)
        return;
    // The pools would leave the arenas' memory alone too, but only after
    // looking it up under a lock shared by every arena.
    if (node->kind == VoxOcUtil3D::Inner) {
        for (Node*& child : node->children) {
            FreeNodes(child);
            child = nullptr;
        }
    } else if (node->kind == VoxOcUtil3D::TwoTableLeaf || node->kind == VoxOcUtil3D::ListLeaf) {
        for (TableSimple* t : {&node->TableA(), &node->TableB()}) {
            if (node->kind == VoxOcUtil3D::ListLeaf && t == &node->TableA())
                continue;
            if (InArena(t->m_Slots))
                t->Init();
            else
                t->Clear();
        }
    }
    if (!InArena(node))
        VoxOcUtil3D::NodeFree(node);
}

void GTriangle1SearchOctree::FreeSubtreesOnWorkers()
{
    // Giving a large octree's nodes and tables back to their pools takes a
    // while (a mesh is often freed on a worker while the others wait): the
    // subtrees three levels down go to the workers when there are enough of
    // them to be worth the tasks; the nodes above are freed by the caller.
    constexpr int Levels = 3;
    constexpr size_t Enough = 64;
    if (!m_Root || m_Root->kind != VoxOcUtil3D::Inner || VtnThreadFunc::GetNbParallel() <= 1)
        return;
    std::vector<Node**> slots;
    try {
        std::vector<Node*> level{m_Root};
        for (int l = 0; l < Levels; ++l) {
            std::vector<Node*> next;
            slots.clear();
            for (Node* n : level)
                for (Node*& child : n->children)
                    if (child) {
                        slots.push_back(&child);
                        if (child->kind == VoxOcUtil3D::Inner)
                            next.push_back(child);
                    }
            if (l + 1 < Levels)
                level.swap(next);
            else if (next.size() < Enough)
                return;
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    EachOnWorkers(
        slots.size(),
        [&](size_t i) {
            FreeNodes(*slots[i]);
            *slots[i] = nullptr;
        },
        true);
}

void GTriangle1SearchOctree::RootCell(VoxOcUtil3D::Cell& cell) const
{
    // The explorations read the nodes without building cells.
    if (m_Pending)
        const_cast<GTriangle1SearchOctree*>(this)->BuildPendingCells();
    cell.node = m_Root;
    cell.centre = m_Centre;
    cell.edge = m_Edge;
    cell.priority = 0.0;
}

void GTriangle1SearchOctree::RootCellAsBuilt(VoxOcUtil3D::Cell& cell) const
{
    cell.node = m_Root;
    cell.centre = m_Centre;
    cell.edge = m_Edge;
    cell.priority = 0.0;
}

Node* GTriangle1SearchOctree::FindCell(const GPointDouble* points, int count, int check, Node* node,
                                       double* quarter, GPointDouble* centre, int* child, TableSimple* path)
{
    // The caller may change what it finds.
    Touched();
    BuildPendingCells();
    if (!node) {
        node = m_Root;
        *quarter = m_Edge * 0.25;
        *centre = m_Centre;
    }
    return VoxOcUtil3D::Descend(node, points, count, check, quarter, centre, child, path);
}

// ---------------------------------------------------------------- triangle-cube test

int GTriangle1SearchOctree::TriangleMeetsCube(const GTriangle1* t, double h, const GPointDouble& c)
{
    return TriangleCubeTest(t).Meets(h, c) ? 1 : 0;
}

// ---------------------------------------------------------------- insertion

void GTriangle1SearchOctree::SplitLeaf(Node* leaf, double q, const GPointDouble& centre)
{
    // The slot arrays move out of the node, which becomes an empty inner node.
    TableSimple points, triangles;
    TableSimple::Swap(points, leaf->TableA());
    TableSimple::Swap(triangles, leaf->TableB());
    VoxOcUtil3D::NodeClear(leaf);
    LeafTablesRelease release{points, triangles, this};
    for (unsigned long k = points.m_Count; k-- > 0;)
        InsertPoint(static_cast<GVertex1*>(points.m_Slots[points.m_Start + k]), q, centre, leaf);
    for (unsigned long k = triangles.m_Count; k-- > 0;)
        InsertTriangleInNode(static_cast<GTriangle1*>(triangles.m_Slots[triangles.m_Start + k]), q, centre, leaf);
}

void GTriangle1SearchOctree::InsertPoint(GVertex1* p, double q, GPointDouble centre, Node* node)
{
    Touched();
    DropPack();
    if (!node)
        return;
    // VoxOcUtil3D::Descend's walk for one point, with the cell kept in
    // registers: every corner of every triangle comes this way.
    int child;
    for (;;) {
        child = VoxOcUtil3D::ChildIndex(*p, centre);
        if (node->kind != VoxOcUtil3D::Inner || !node->children[child])
            break;
        centre = VoxOcUtil3D::ChildCentre(centre, child, q);
        node = node->children[child];
        q *= 0.5;
    }
    if (node->kind == VoxOcUtil3D::TwoTableLeaf) {
        TableSimple& a = node->TableA();
        void* const* slots = a.m_Slots + a.m_Start;
        // The point itself is the usual find (each corner comes once per
        // triangle around it); a point within the accuracy, the rare one.
        for (unsigned long k = 0; k < a.m_Count; ++k)
            if (slots[k] == p)
                return;
        for (unsigned long k = 0; k < a.m_Count; ++k)
            if (Cmp::EqualA(*static_cast<GVertex1*>(slots[k]), *p))
                return;
        if (4.0 * q <= m_SmallestCell || a.m_Count < static_cast<unsigned long>(m_PointLimit)) {
            a.RecordNewElm_I(p);
            return;
        }
        TableSimple points, triangles;
        TableSimple::Swap(points, node->TableA());
        TableSimple::Swap(triangles, node->TableB());
        VoxOcUtil3D::NodeClear(node);
        LeafTablesRelease release{points, triangles, this};
        Node* leaf = NewTwoTableLeaf();
        node->children[VoxOcUtil3D::ChildIndex(*p, centre)] = leaf;
        leaf->TableA().RecordNewElm_I(p);
        for (unsigned long k = points.m_Count; k-- > 0;)
            InsertPoint(static_cast<GVertex1*>(points.m_Slots[points.m_Start + k]), q, centre, node);
        for (unsigned long k = triangles.m_Count; k-- > 0;)
            InsertTriangleInNode(static_cast<GTriangle1*>(triangles.m_Slots[triangles.m_Start + k]), q, centre,
                                 node);
        return;
    }
    if (node->kind == VoxOcUtil3D::Inner && child >= 0 && !node->children[child]) {
        Node* leaf = NewTwoTableLeaf();
        node->children[child] = leaf;
        leaf->TableA().RecordNewElm_I(p);
    }
}

void GTriangle1SearchOctree::InsertTriangleInNode(GTriangle1* t, double q, const GPointDouble& centre, Node* node)
{
    Touched();
    DropPack();
    if (node->kind != VoxOcUtil3D::Inner) {
        AppendToLeaf(t, 4.0 * q, q, centre, node);
        return;
    }
    InsertTriangleBelow(t, TriangleCubeTest(t), q, centre, node);
}

void GTriangle1SearchOctree::AppendToLeaf(GTriangle1* t, double splitEdge, double q, const GPointDouble& centre,
                                          Node* leaf)
{
    // The leaf's box no longer bounds what it holds.
    ClearBound(leaf);
    TableSimple& b = leaf->TableB();
    b.RecordNewElm_I(t);
    if (splitEdge > m_SmallestCell && b.m_Count > static_cast<unsigned long>(m_TriangleLimit))
        SplitLeaf(leaf, q, centre);
}

void GTriangle1SearchOctree::InsertTriangleBelow(GTriangle1* t, const TriangleCubeTest& test, double q,
                                                 const GPointDouble& centre, Node* node)
{
    // Every cell the triangle goes through loses its box.
    ClearBound(node);
    // The children in index order, passing over those clear of the box.
    for (unsigned mayMeet = test.ChildrenMayMeet(q, centre); mayMeet != 0; mayMeet &= mayMeet - 1) {
        const int i = __builtin_ctz(mayMeet);
        const GPointDouble cc = VoxOcUtil3D::ChildCentre(centre, i, q);
        if (!test.Meets(q, cc))
            continue;
        Node* child = node->children[i];
        if (!child) {
            child = NewTwoTableLeaf();
            node->children[i] = child;
            child->TableB().RecordNewElm_I(t);
        } else if (child->kind == VoxOcUtil3D::Inner) {
            InsertTriangleBelow(t, test, q * 0.5, cc, child);
        } else {
            // (The parent's edge decides, as it always has for a child leaf.)
            AppendToLeaf(t, 4.0 * q, q * 0.5, cc, child);
        }
    }
}

void GTriangle1SearchOctree::Insert(GTriangle1* t)
{
    Touched();
    m_BoundsFresh = false;
    DropPack();
    // A non-finite coordinate would make the root grow for ever; a NaN would
    // not even show in the bounding box, whose comparisons it fails.
    for (const GVertex1* v : t->m_Vertex)
        if (!FiniteCorner(*v))
            return;
    if (m_Pending)
        BuildPendingAround(t);
    GPointDouble box[2];
    box[0] = *t->m_Vertex[0];
    box[1] = *t->m_Vertex[0];
    t->m_Vertex[1]->BoundingBox_Update(box[0], box[1]);
    t->m_Vertex[2]->BoundingBox_Update(box[0], box[1]);

    if (!m_Root) {
        m_Centre = GPointDouble((box[0].x + box[1].x) * 0.5, (box[0].y + box[1].y) * 0.5,
                                (box[0].z + box[1].z) * 0.5);
        m_Edge = 1.01 * std::sqrt(GPointDouble::DistSquare(box[0], box[1]));
        // A root of no size could never grow by doubling.
        if (m_Edge < m_SmallestCell)
            m_Edge = m_SmallestCell > 0.0f ? m_SmallestCell : 1.0;
        m_Root = VoxOcUtil3D::NodeAlloc();
    }
    for (;;) {
        int code = -1;
        const GPointDouble* outside = nullptr;
        for (const GPointDouble& corner : box) {
            if (!VoxCubeContains(corner, m_Edge * 0.5, m_Centre, &code)) {
                outside = &corner;
                break;
            }
        }
        if (!outside)
            break;
        Node* root = VoxOcUtil3D::NodeAlloc();
        root->children[code] = m_Root;
        m_Root = root;
        const double h = m_Edge * 0.5;
        m_Centre.x += (code & 4) ? -h : h;
        m_Centre.y += (code & 2) ? -h : h;
        m_Centre.z += (code & 1) ? -h : h;
        m_Edge *= 2.0;
    }
    double q = m_Edge * 0.25;
    GPointDouble centre = m_Centre;
    // Down to the deepest cell holding the triangle's box, as
    // VoxOcUtil3D::Descend goes; the bounds of the cells passed no longer
    // hold. (Descend's path table would cost an allocation per insert.)
    Node* node = m_Root;
    ClearBound(node);
    for (;;) {
        const int i = VoxOcUtil3D::ChildIndex(box[0], centre);
        if (node->kind != VoxOcUtil3D::Inner || !node->children[i])
            break;
        const GPointDouble next = VoxOcUtil3D::ChildCentre(centre, i, q);
        if (!VoxCubeContains(box[1], q, next, nullptr))
            break;
        centre = next;
        node = node->children[i];
        q *= 0.5;
        ClearBound(node);
    }
    for (GVertex1* v : t->m_Vertex)
        InsertPoint(v, q, centre, node);
    InsertTriangleInNode(t, q, centre, node);
}

// ---------------------------------------------------------------- removal

bool GTriangle1SearchOctree::RemoveBelow(Node* node, double q, const GPointDouble& centre, bool follow,
                                         const GPointDouble* box, GTriangle1* t, const TriangleCubeTest& test)
{
    if (node->kind != VoxOcUtil3D::Inner) {
        TableSimple& b = node->TableB();
        if (!b.RemoveElm(static_cast<void*>(t), 0))
            return false;
        if (b.m_Count == 0)
            return true;
        TableSimple& a = node->TableA();
        for (GVertex1* v : t->m_Vertex) {
            if (a.m_Count == 0)
                break;
            a.RemoveElm(static_cast<void*>(v), 0);
        }
        return false;
    }
    bool any = false;
    bool allEmptied = true;
    for (int i = 0; i < 8; ++i) {
        Node* child = node->children[i];
        if (!child)
            continue;
        any = true;
        const GPointDouble cc = VoxOcUtil3D::ChildCentre(centre, i, q);
        bool enter = false;
        bool childFollow = false;
        if (follow && VoxCubeContains(box[0], q, cc, nullptr) && VoxCubeContains(box[1], q, cc, nullptr)) {
            enter = true;
            childFollow = true;
        } else {
            follow = false;
            enter = child->kind != VoxOcUtil3D::Inner || (test.MayMeet(q, cc) && test.Meets(q, cc));
        }
        if (enter && RemoveBelow(child, q * 0.5, cc, childFollow, box, t, test)) {
            VoxOcUtil3D::NodeFreeTree(child);
            node->children[i] = nullptr;
        } else {
            allEmptied = false;
        }
    }
    (void)any;
    return allEmptied;
}

void GTriangle1SearchOctree::Remove(GTriangle1* t)
{
    Touched();
    m_BoundsFresh = false;
    DropPack();
    if (!m_Root)
        return;
    if (m_Pending)
        BuildPendingAround(t);
    GPointDouble box[2];
    box[0] = *t->m_Vertex[0];
    box[1] = *t->m_Vertex[0];
    t->m_Vertex[1]->BoundingBox_Update(box[0], box[1]);
    t->m_Vertex[2]->BoundingBox_Update(box[0], box[1]);
    if (RemoveBelow(m_Root, m_Edge * 0.25, m_Centre, true, box, t, TriangleCubeTest(t)))
        FreeTree();
}

// ---------------------------------------------------------------- query

namespace {

// The octree's own nodes as the nearest-triangle walk reads them. With an
// owner, a cell not built yet is built when the walk reaches it.
class OctreeNodes {
public:
    using Ref = Node*;
    explicit OctreeNodes(GTriangle1SearchOctree* owner) : m_Owner(owner) {}

    void Reach(Node* node) const
    {
        if (m_Owner && m_Owner->HasPendingCells())
            m_Owner->BuildPendingCell(node);
    }
    static bool IsInner(const Node* node) { return node->kind == VoxOcUtil3D::Inner; }
    static uint32_t ChildMask(const Node* node)
    {
        uint32_t mask = 0;
        for (int i = 0; i < 8; ++i)
            mask |= node->children[i] ? 1u << i : 0u;
        return mask;
    }
    static Node* Child(Node* node, uint32_t, int i) { return node->children[i]; }
    // A node's child slots and its kind lie on two lines.
    static void PrefetchNode(const Node* node)
    {
        __builtin_prefetch(node);
        __builtin_prefetch(reinterpret_cast<const char*>(node) + 64);
    }
    // The triangle slots of the cell next in the queue, asked for while the
    // present one is worked on.
    static void PrefetchPayload(Node* node)
    {
        if (const TableSimple* t = Table(node); t && t->m_Count > 0) {
            __builtin_prefetch(t->m_Slots + t->m_Start);
            __builtin_prefetch(t->m_Slots + t->m_Start + 8);
        }
    }
    static bool FartherThan(const Node* node, const GPointDouble& p, const GPointDouble& c, double e, float pass)
    {
        // Only two-table leaves and inner nodes carry a bound.
        if (node->kind != VoxOcUtil3D::Inner && node->kind != VoxOcUtil3D::TwoTableLeaf)
            return false;
        return BoundSquareDist(node, p, c, e) >= static_cast<double>(pass);
    }
    static unsigned long LeafSize(Node* node)
    {
        if (const TableSimple* t = Table(node))
            return t->m_Count;
        return node->kind == VoxOcUtil3D::SingleLeaf && node->Element() ? 1 : 0;
    }
    // The triangles and their corners lie anywhere in memory: all of the
    // leaf's triangles are asked for at once, then all of their corners, so
    // that the misses overlap instead of following one another triangle by
    // triangle.
    static void PrefetchTriangles(Node* node)
    {
        const TableSimple* table = Table(node);
        if (!table)
            return;
        void* const* slots = table->m_Slots + table->m_Start;
        for (unsigned long k = 0; k < table->m_Count; ++k)
            __builtin_prefetch(slots[k]);
        for (unsigned long k = 0; k < table->m_Count; ++k)
            for (const GVertex1* v : static_cast<const GTriangle1*>(slots[k])->m_Vertex)
                __builtin_prefetch(v);
    }
    static uint32_t Candidates(Node*, unsigned long, unsigned long count, const GPointDouble&, float)
    {
        return count >= 32 ? ~0u : (1u << count) - 1;
    }
    // A leaf's table is read from its last triangle to its first.
    static GTriangle1* Triangle(Node* node, unsigned long k)
    {
        if (const TableSimple* t = Table(node))
            return static_cast<GTriangle1*>(t->m_Slots[t->m_Start + t->m_Count - 1 - k]);
        return static_cast<GTriangle1*>(node->Element());
    }
    static double Distance(Node* node, unsigned long k, const GPointDouble& p, signed char& region, float limit,
                           float)
    {
        GVector3 normal;
        const GTriangle1* t = Triangle(node, k);
        return TriangleSquareDist(*t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2], p, region, normal, limit);
    }

private:
    static const TableSimple* Table(Node* node)
    {
        return node->kind == VoxOcUtil3D::TwoTableLeaf || node->kind == VoxOcUtil3D::ListLeaf ? &node->TableB()
                                                                                              : nullptr;
    }
    GTriangle1SearchOctree* m_Owner;
};

}  // namespace

GTriangle1* GTriangle1SearchOctree::FindNearest(const GPointDouble& p, float stop, long* region, double* squared,
                                                double maximum)
{
    if (!m_Root) {
        if (squared)
            *squared = static_cast<double>(1e38f);
        return nullptr;
    }
    if (!FiniteCorner(p)) {
        // The walk's ordering needs comparable distances.
        VoxOcUtil3D::Cell root;
        RootCell(root);
        SelPrcTriPnt3 proc(p, static_cast<float>(maximum * maximum), stop, false);
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
        if (region)
            *region = proc.m_Region;
        if (squared)
            *squared = proc.m_Best;
        return proc.m_Found;
    }
    if (m_Pack)
        return m_Pack->FindNearest(p, stop, region, squared, maximum);
    const OctreeNodes nodes(m_Pending ? this : nullptr);
    NearestTriangleWalk<OctreeNodes> walk(nodes, p, static_cast<float>(maximum * maximum), stop);
    walk.Run(m_Root, m_Centre, m_Edge);
    if (region)
        *region = walk.m_Region;
    if (squared)
        *squared = walk.m_Best;
    return walk.m_Found;
}

void GTriangle1SearchOctree::FindNearestMany(const GPointDouble* points, size_t count, float stop, double maximum,
                                             GTriangle1** found, long* region, double* squared)
{
    auto one = [&](size_t i) {
        long r = -1;
        double sq = 0.0;
        found[i] = FindNearest(points[i], stop, &r, &sq, maximum);
        if (region)
            region[i] = r;
        if (squared)
            squared[i] = sq;
    };
    // Below a few thousand points the ordering and the workers do not pay.
    constexpr size_t Run = 1024;
    if (count < 4 * Run || count > std::numeric_limits<uint32_t>::max()) {
        for (size_t i = 0; i < count; ++i)
            one(i);
        return;
    }
    const std::vector<uint32_t> order = SpaceOrder::ZOrder(points, count);
    // Runs of consecutive points handed out one at a time: a worker slowed
    // down by other work takes fewer of them.
    const size_t runs = (count + Run - 1) / Run;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex guard;
    std::exception_ptr failure;
    // As many slices as workers, this thread taking one of them.
    VtnParallelSlices(
        static_cast<size_t>(std::max(1u, VtnThreadFunc::GetNbParallel())),
        [&](size_t, size_t) {
            try {
                for (size_t k = next++; k < runs && !failed.load(std::memory_order_relaxed); k = next++)
                    for (size_t i = k * Run; i < std::min(count, (k + 1) * Run); ++i)
                        one(order[i]);
            } catch (...) {
                std::lock_guard<std::mutex> lock(guard);
                if (!failure)
                    failure = std::current_exception();
                failed = true;
            }
        },
        1);
    if (failure)
        std::rethrow_exception(failure);
}

void GTriangle1SearchOctree::DropPack()
{
    // Inserts from several workers into cells of one octree (the merges
    // cell by cell, the builds by space) all pass here; the pack is dropped
    // before they start, so they must only read the empty pointer.
    if (!m_Pack)
        return;
    delete m_Pack;
    m_Pack = nullptr;
}

size_t GTriangle1SearchOctree::PackedBytes() const
{
    return m_Pack ? m_Pack->Bytes() : 0;
}

void GTriangle1SearchOctree::Pack()
{
    BuildPendingCells();
    DropPack();
    try {
        m_Pack = new GTriangle1SearchPack(m_Root, m_Centre, m_Edge);
    } catch (const E_Exception&) {
    } catch (const std::bad_alloc&) {
    }
}

// ---------------------------------------------------------------- copy and merge

namespace {

// The nodes and leaf slot arrays of an octree copy, counted over the source
// first and then taken from their pools in one call a pool. Whatever is
// not handed out goes back to its pool.
struct OctreeCopyRecords {
    struct Run {
        BlockPool* pool;
        unsigned long count;
        std::vector<void*> items;
        unsigned long next;
    };
    unsigned long nodes = 0;
    std::vector<void*> nodeItems;
    unsigned long nodeNext = 0;
    std::vector<Run> slots;  // one run per size-class pool, few of them
    bool taken = false;

    OctreeCopyRecords() = default;
    OctreeCopyRecords(const OctreeCopyRecords&) = delete;
    OctreeCopyRecords& operator=(const OctreeCopyRecords&) = delete;
    ~OctreeCopyRecords()
    {
        BlockPool& nodePool = VoxOcUtil3D::Node::GetBlockPool();
        for (unsigned long i = nodeNext; i < nodeItems.size(); ++i)
            nodePool.Free(nodeItems[i]);
        for (Run& r : slots)
            for (unsigned long i = r.next; i < r.items.size(); ++i)
                r.pool->Free(r.items[i]);
    }

    // Nearly every leaf table has one of a few capacities: the pool of the
    // last one asked for is kept.
    unsigned long lastCapacity = 0;
    BlockPool* lastPool = nullptr;
    BlockPool* PoolOf(unsigned long capacity)
    {
        if (capacity == lastCapacity && capacity)
            return lastPool;
        const unsigned long long bytes = static_cast<unsigned long long>(capacity) * sizeof(void*);
        lastPool = capacity && bytes <= 0xffffffffull ? BlockPoolForSize(static_cast<unsigned int>(bytes)) : nullptr;
        lastCapacity = capacity;
        return lastPool;
    }

    // A non-empty leaf table of the source to be copied.
    void Count(const TableSimple& table)
    {
        if (table.m_Count == 0)
            return;
        BlockPool* pool = PoolOf(table.m_Capacity);
        if (!pool)
            return;
        for (Run& r : slots)
            if (r.pool == pool) {
                ++r.count;
                return;
            }
        slots.push_back({pool, 1, {}, 0});
    }

    void Take()
    {
        taken = true;
        auto takeRun = [](BlockPool& pool, unsigned long count, std::vector<void*>& items) {
            items.resize(count);
            const unsigned long got = count ? pool.AllocSeveral(items.data(), count) : 0;
            if (got < count) {
                items.resize(got);
                throw E_NotEnoughMemory();
            }
        };
        takeRun(VoxOcUtil3D::Node::GetBlockPool(), nodes, nodeItems);
        for (Run& r : slots)
            takeRun(*r.pool, r.count, r.items);
    }

    VoxOcUtil3D::Node* NewNode()
    {
        if (nodeNext < nodeItems.size())
            return new (nodeItems[nodeNext++]) VoxOcUtil3D::Node();
        return VoxOcUtil3D::NodeAlloc();
    }

    // Room for a slot array of capacity entries, as the table's own
    // allocation would give it; null when none was taken for it.
    void** Slots(unsigned long capacity)
    {
        if (!taken)
            return nullptr;
        BlockPool* pool = PoolOf(capacity);
        for (Run& r : slots)
            if (r.pool == pool && r.next < r.items.size())
                return static_cast<void**>(r.items[r.next++]);
        return nullptr;
    }
};

// The target's elements by table position.
struct ElementsAt {
    void* const* triangles;
    size_t triangleCount;
    void* const* vertices;
    size_t vertexCount;
};

// A leaf's two tables copied with the same slots and room, each element
// replaced by the target's element at its table position (null beyond the
// target's tables).
void CopyLeafTables(const VoxOcUtil3D::Node& from, VoxOcUtil3D::Node& to, OctreeCopyRecords& records,
                    const ElementsAt& at)
{
    auto& source = const_cast<VoxOcUtil3D::Node&>(from);
    for (int which = 0; which < 2; ++which) {
        const TableSimple& f = which == 0 ? source.TableA() : source.TableB();
        TableSimple& t = which == 0 ? to.TableA() : to.TableB();
        if (f.m_Count == 0)
            continue;
        if (void** slots = records.Slots(f.m_Capacity)) {
            t.m_Slots = slots;
            t.m_Capacity = f.m_Capacity;
            t.m_Count = f.m_Count;
            t.m_Start = f.m_Start;
        } else {
            t = f;
        }
        void* const* elements = which == 1 ? at.triangles : at.vertices;
        const size_t count = which == 1 ? at.triangleCount : at.vertexCount;
        void* const* in = f.m_Slots + f.m_Start;
        void** out = t.m_Slots + t.m_Start;
        for (unsigned long i = 0; i < f.m_Count; ++i) {
            const unsigned long idx = which == 1 ? static_cast<GTriangle1*>(in[i])->m_Index
                                                 : static_cast<GVertex1*>(in[i])->m_Index;
            out[i] = idx < count ? elements[idx] : nullptr;
        }
    }
}

}  // namespace

void GTriangle1SearchOctree::CopyForMesh(GPolyhedron* target, const GTriangle1SearchOctree& source)
{
    // The target's elements by table position, read once in table order:
    // an element sits in several leaves.
    std::vector<GTriangle1*> triangleAt;
    std::vector<GVertex1*> vertexAt;
    if (target) {
        triangleAt.reserve(target->m_Triangles.GetCount());
        for (auto it = target->m_Triangles.First(); it != target->m_Triangles.End(); ++it)
            triangleAt.push_back(*it);
        vertexAt.reserve(target->m_Vertices.GetCount());
        for (auto it = target->m_Vertices.First(); it != target->m_Vertices.End(); ++it)
            vertexAt.push_back(*it);
    }
    CopyForMesh(source, triangleAt.data(), triangleAt.size(), vertexAt.data(), vertexAt.size(), false);
}

void GTriangle1SearchOctree::CopyForMesh(const GTriangle1SearchOctree& source, GTriangle1* const* triangleAt,
                                         size_t triangles, GVertex1* const* vertexAt, size_t vertices,
                                         bool sameCorners)
{
    if (source.m_Pending)
        const_cast<GTriangle1SearchOctree&>(source).BuildPendingCells();
    FreeTree();
    m_Centre = source.m_Centre;
    m_Edge = source.m_Edge;
    m_TriangleLimit = source.m_TriangleLimit;
    m_PointLimit = source.m_PointLimit;
    m_SmallestCell = source.m_SmallestCell;
    if (!source.m_Root)
        return;
    const ElementsAt at{reinterpret_cast<void* const*>(triangleAt), triangles,
                        reinterpret_cast<void* const*>(vertexAt), vertices};
    // Over the same corners, bounds fresh in the source are the ones the
    // corners would give: taken as they are below the two top levels.
    const bool takeBounds = sameCorners && source.BoundsFresh();
    struct Pair {
        const Node* from;
        Node* to;
        GPointDouble centre;
        double edge;
    };
    // The two top levels here, one node at a time; the subtrees below them
    // on the workers, each with its bounds (the target's corners need not
    // lie where the source's do), then the bounds of the top levels from
    // theirs.
    auto copyTop = [&](const Pair& p, std::vector<Pair>& below) {
        p.to->kind = p.from->kind;
        p.to->visited = p.from->visited;
        if (p.from->kind == VoxOcUtil3D::Inner) {
            for (int i = 0; i < 8; ++i)
                if (p.from->children[i]) {
                    p.to->children[i] = VoxOcUtil3D::NodeAlloc();
                    below.push_back({p.from->children[i], p.to->children[i],
                                     VoxOcUtil3D::ChildCentre(p.centre, i, p.edge * 0.25), p.edge * 0.5});
                }
        } else {
            OctreeCopyRecords none;
            CopyLeafTables(*p.from, *p.to, none, at);
        }
    };
    m_Root = VoxOcUtil3D::NodeAlloc();
    std::vector<Pair> level{{source.m_Root, m_Root, m_Centre, m_Edge}};
    for (int depth = 0; depth < 2; ++depth) {
        std::vector<Pair> below;
        for (const Pair& p : level)
            copyTop(p, below);
        level.swap(below);
    }
    // The subtrees differ much in size (a surface crosses some cells of the
    // level and misses others): each goes to the next free worker.
    std::atomic<std::size_t> nextSubtree{0};
    VtnParallelSlices(
        std::min<std::size_t>(level.size(), std::max(1u, VtnThreadFunc::GetNbParallel()) + 1),
        [&](std::size_t, std::size_t) {
            std::vector<const Node*> walk;
            std::vector<Pair> stack;
            for (std::size_t k = nextSubtree++; k < level.size(); k = nextSubtree++) {
                // A subtree's nodes and leaf arrays are taken from their
                // pools in one call a pool: eight workers taking them one
                // at a time mostly wait for each other at the pools' locks.
                OctreeCopyRecords records;
                walk.assign(1, level[k].from);
                while (!walk.empty()) {
                    const Node* n = walk.back();
                    walk.pop_back();
                    if (n->kind == VoxOcUtil3D::Inner) {
                        for (const Node* c : n->children)
                            if (c) {
                                ++records.nodes;
                                walk.push_back(c);
                            }
                    } else {
                        records.Count(const_cast<Node*>(n)->TableA());
                        records.Count(const_cast<Node*>(n)->TableB());
                    }
                }
                records.Take();
                stack.push_back(level[k]);
                while (!stack.empty()) {
                    const Pair p = stack.back();
                    stack.pop_back();
                    p.to->kind = p.from->kind;
                    p.to->visited = p.from->visited;
                    if (takeBounds)
                        std::copy_n(p.from->bound, 6, p.to->bound);
                    if (p.from->kind == VoxOcUtil3D::Inner) {
                        for (int i = 0; i < 8; ++i)
                            if (p.from->children[i]) {
                                p.to->children[i] = records.NewNode();
                                stack.push_back({p.from->children[i], p.to->children[i],
                                                 VoxOcUtil3D::ChildCentre(p.centre, i, p.edge * 0.25), p.edge * 0.5});
                            }
                    } else {
                        CopyLeafTables(*p.from, *p.to, records, at);
                    }
                }
                if (!takeBounds)
                    BoundLeaves(level[k].to, level[k].centre, level[k].edge, 1 << 30);
            }
        },
        1);
    BoundLeaves(m_Root, m_Centre, m_Edge, 1);
    // Below the two top levels every bound is its subtree's exact one.
    MarkBoundsFresh();
}

void GTriangle1SearchOctree::MergeInto(GTriangle1SearchOctree& main)
{
    m_BoundsFresh = false;
    main.m_BoundsFresh = false;
    DropPack();
    main.DropPack();
    BuildPendingCells();
    main.BuildPendingCells();
    main.AdoptArenas(*this);
    if (!m_Root)
        return;
    if (!main.m_Root) {
        main.m_Root = m_Root;
        main.m_Centre = m_Centre;
        main.m_Edge = m_Edge;
        m_Root = nullptr;
        return;
    }
    MergeBelow(main, m_Root, main.m_Root, m_Centre, m_Edge * 0.25);
    FreeTree();
}

void GTriangle1SearchOctree::MergeBelow(GTriangle1SearchOctree& main, Node* mineTop, Node* theirsTop,
                                        const GPointDouble& centre, double quarter)
{
    struct Pair {
        Node* mine;
        Node* theirs;
        GPointDouble centre;
        double q;
    };
    std::vector<Pair> stack;
    stack.push_back({mineTop, theirsTop, centre, quarter});
    const unsigned long limit = static_cast<unsigned long>(main.m_PointLimit);
    // Empties a leaf and inserts its points and triangles below a node of
    // the other octree.
    // (The arenas of both octrees are main's by now.)
    auto moveLeaf = [&main](Node* leaf, GTriangle1SearchOctree& into, Node* target, double q,
                            const GPointDouble& centre) {
        TableSimple a, b;
        TableSimple::Swap(a, leaf->TableA());
        TableSimple::Swap(b, leaf->TableB());
        VoxOcUtil3D::NodeClear(leaf);
        LeafTablesRelease release{a, b, &main};
        for (unsigned long k = 0; k < a.m_Count; ++k)
            into.InsertPoint(static_cast<GVertex1*>(a.m_Slots[a.m_Start + k]), q, centre, target);
        for (unsigned long k = 0; k < b.m_Count; ++k)
            into.InsertTriangleInNode(static_cast<GTriangle1*>(b.m_Slots[b.m_Start + k]), q, centre, target);
    };
    while (!stack.empty()) {
        Pair pr = stack.back();
        stack.pop_back();
        Node* mine = pr.mine;
        Node* theirs = pr.theirs;
        // Whatever comes below their node changes its bound.
        ClearBound(theirs);
        const bool mineLeaf = mine->kind != VoxOcUtil3D::Inner;
        const bool theirsLeaf = theirs->kind != VoxOcUtil3D::Inner;
        if (mineLeaf && theirsLeaf) {
            TableSimple* mt[2] = {&mine->TableA(), &mine->TableB()};
            TableSimple* tt[2] = {&theirs->TableA(), &theirs->TableB()};
            for (int k = 0; k < 2; ++k) {
                if (tt[k]->m_Count == 0)
                    TableSimple::Swap(*tt[k], *mt[k]);
                while (mt[k]->m_Count > 0 && tt[k]->m_Count < limit) {
                    tt[k]->RecordNewElm_I(mt[k]->m_Slots[mt[k]->m_Start]);
                    mt[k]->RemoveElm(0ul, 1);
                }
            }
            if (mt[0]->m_Count == 0 && mt[1]->m_Count == 0) {
                {
                    TableSimple a, b;
                    TableSimple::Swap(a, *mt[0]);
                    TableSimple::Swap(b, *mt[1]);
                    LeafTablesRelease release{a, b, &main};
                }
                VoxOcUtil3D::NodeClear(mine);
                continue;
            }
        }
        if (mineLeaf) {
            moveLeaf(mine, main, theirs, pr.q, pr.centre);
            continue;
        }
        if (theirsLeaf) {
            // Their points now hang below mine: merge the pair again.
            moveLeaf(theirs, *this, mine, pr.q, pr.centre);
            stack.push_back(pr);
            continue;
        }
        for (int i = 0; i < 8; ++i) {
            Node* c = mine->children[i];
            if (!c)
                continue;
            if (!theirs->children[i]) {
                // Merged into an empty node, the subtree would come out
                // node for node and table for table as it is: it moves.
                theirs->children[i] = c;
                mine->children[i] = nullptr;
                continue;
            }
            stack.push_back({c, theirs->children[i], VoxOcUtil3D::ChildCentre(pr.centre, i, pr.q), pr.q * 0.5});
        }
    }
}

bool GTriangle1SearchOctree::EachOnWorkers(size_t count, const std::function<void(size_t)>& fn, bool fromWorker)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const unsigned slices = std::max(1u, static_cast<unsigned>(VtnThreadFunc::GetNbParallel())) + 1;
    VtnParallelSlices(
        slices,
        [&](std::size_t, std::size_t) {
            try {
                // The leaves a worker makes come from a stock of its own.
                LeafStock stock;
                for (size_t i = next++; i < count && !failed; i = next++)
                    fn(i);
            } catch (const E_Exception&) {
                failed = true;
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        },
        1, fromWorker);
    return !failed;
}

void GTriangle1SearchOctree::MergeAllInto(GTriangle1SearchOctree& main, GTriangle1SearchOctree* const* partials,
                                          size_t count)
{
    // One merge after the other, as the parts came: the order shapes the
    // leaves' tables, which the queries' ties read.
    auto oneByOne = [&]() {
        for (size_t p = 0; p < count; ++p)
            partials[p]->MergeInto(main);
        main.BoundLeaves();
    };
    main.BuildPendingCells();
    main.DropPack();
    main.m_BoundsFresh = false;
    std::vector<GTriangle1SearchOctree*> parts;
    main.Touched();
    for (size_t p = 0; p < count; ++p) {
        partials[p]->BuildPendingCells();
        main.AdoptArenas(*partials[p]);
        if (partials[p]->m_Root)
            parts.push_back(partials[p]);
    }
    bool shared = main.m_Root && main.m_Root->kind == VoxOcUtil3D::Inner && VtnThreadFunc::GetNbParallel() > 1;
    for (const GTriangle1SearchOctree* part : parts)
        shared = shared && part->m_Root->kind == VoxOcUtil3D::Inner && part->m_Centre.x == main.m_Centre.x &&
                 part->m_Centre.y == main.m_Centre.y && part->m_Centre.z == main.m_Centre.z &&
                 part->m_Edge == main.m_Edge;
    if (!shared) {
        oneByOne();
        return;
    }

    // A merge goes down the pairs of nodes of the same cell. Where the main
    // octree holds an inner node, what each part brings below it goes into
    // each child cell apart from the others: a part's inner node by the
    // merge of its children, a part's leaf by the insertion of its points
    // and triangles, which take the same paths into the children. So each
    // cell of some depth gets, in the parts' order, the merges that reach
    // it and touches no node of another cell; the cells are shared out to
    // the workers.
    constexpr int Depth = 2;
    struct Source {
        Node** slot = nullptr;   // the part's child pointer of the cell
        Node* leaf = nullptr;    // or the part's leaf over the cell's parent
    };
    struct Cell {
        Node** slot;  // the main octree's child pointer of the cell
        std::vector<Source> from;
        GPointDouble centre, parentCentre;
        double q;
        int index;  // the cell's child index in its parent
    };
    std::vector<Cell> cells;
    struct Step {
        Node* theirs;
        std::vector<Node*> mine;
        GPointDouble centre;
        double q;
        int depth;
    };
    std::vector<Step> todo;
    todo.push_back({main.m_Root, {}, main.m_Centre, main.m_Edge * 0.25, 0});
    for (const GTriangle1SearchOctree* part : parts)
        todo.back().mine.push_back(part->m_Root);
    while (!todo.empty()) {
        Step st = std::move(todo.back());
        todo.pop_back();
        ClearBound(st.theirs);
        for (int i = 0; i < 8; ++i) {
            Cell cell{&st.theirs->children[i], {}, VoxOcUtil3D::ChildCentre(st.centre, i, st.q), st.centre,
                      st.q * 0.5, i};
            bool any = *cell.slot != nullptr, fromLeaf = false;
            // The kind the main octree's node has when the parts reach it.
            int kind = *cell.slot ? (*cell.slot)->kind : -1;
            bool plain = true;
            for (Node* m : st.mine) {
                Source src;
                if (m && m->kind == VoxOcUtil3D::Inner) {
                    src.slot = &m->children[i];
                    if (Node* c = *src.slot) {
                        any = true;
                        if (kind < 0)
                            kind = c->kind;
                        plain = plain && (c->kind == VoxOcUtil3D::Inner || c->kind == VoxOcUtil3D::TwoTableLeaf);
                    }
                } else if (m) {
                    src.leaf = m;
                    any = fromLeaf = true;
                }
                cell.from.push_back(src);
            }
            if (!any)
                continue;
            if (st.depth + 1 < Depth && !fromLeaf && plain && kind == VoxOcUtil3D::Inner) {
                if (!*cell.slot)
                    *cell.slot = VoxOcUtil3D::NodeAlloc();
                std::vector<Node*> below;
                for (const Source& src : cell.from)
                    below.push_back(src.slot ? *src.slot : nullptr);
                todo.push_back({*cell.slot, std::move(below), cell.centre, cell.q, st.depth + 1});
            } else {
                cells.push_back(std::move(cell));
            }
        }
    }

    // A part's leaf over the parent of a cell: its points that descend into
    // the cell, then its triangles that meet it, as an insertion below the
    // parent puts them there.
    auto fromLeaf = [&main](const Cell& cell, const Node* leaf) {
        const double pq = cell.q * 2.0;
        const TableSimple& a = const_cast<Node*>(leaf)->TableA();
        for (unsigned long k = 0; k < a.m_Count; ++k) {
            auto* v = static_cast<GVertex1*>(a.m_Slots[a.m_Start + k]);
            if (VoxOcUtil3D::ChildIndex(*v, cell.parentCentre) != cell.index)
                continue;
            if (!*cell.slot) {
                *cell.slot = NewTwoTableLeaf();
                (*cell.slot)->TableA().RecordNewElm_I(v);
            } else {
                main.InsertPoint(v, cell.q, cell.centre, *cell.slot);
            }
        }
        const TableSimple& b = const_cast<Node*>(leaf)->TableB();
        for (unsigned long k = 0; k < b.m_Count; ++k) {
            auto* t = static_cast<GTriangle1*>(b.m_Slots[b.m_Start + k]);
            const TriangleCubeTest test(t);
            if (!test.MayMeet(pq, cell.centre) || !test.Meets(pq, cell.centre))
                continue;
            Node* child = *cell.slot;
            if (!child) {
                *cell.slot = NewTwoTableLeaf();
                (*cell.slot)->TableB().RecordNewElm_I(t);
            } else if (child->kind == VoxOcUtil3D::Inner) {
                main.InsertTriangleBelow(t, test, cell.q, cell.centre, child);
            } else {
                main.AppendToLeaf(t, 4.0 * pq, cell.q, cell.centre, child);
            }
        }
    };

    std::vector<SubtreeBox> boxes(cells.size());
    const bool failed = !EachOnWorkers(
        cells.size(),
        [&](size_t k) {
            Cell& cell = cells[k];
            for (size_t p = 0; p < parts.size(); ++p) {
                const Source& src = cell.from[p];
                if (src.leaf) {
                    fromLeaf(cell, src.leaf);
                    continue;
                }
                Node* mine = src.slot ? *src.slot : nullptr;
                if (!mine)
                    continue;
                if (!*cell.slot) {
                    // The first to reach an empty cell: its subtree moves.
                    *cell.slot = mine;
                    *src.slot = nullptr;
                    continue;
                }
                parts[p]->MergeBelow(main, mine, *cell.slot, cell.centre, cell.q);
                // The part's emptied nodes of the cell go here too.
                VoxOcUtil3D::NodeFreeTree(mine);
                *src.slot = nullptr;
            }
            boxes[k].node = *cell.slot;
            if (*cell.slot)
                boxes[k].any = BoundTree(*cell.slot, cell.centre, cell.q * 4.0, 1 << 30, boxes[k].lo, boxes[k].hi);
        },
        true);
    for (GTriangle1SearchOctree* part : parts)
        part->FreeTree();
    if (failed)
        throw E_NotEnoughMemory();
    double lo[3], hi[3];
    BoundTree(main.m_Root, main.m_Centre, main.m_Edge, 1 << 30, lo, hi, &boxes);
    // (Each cell's box above is its subtree's exact one.)
    main.MarkBoundsFresh();
}
