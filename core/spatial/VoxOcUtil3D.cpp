/*
 * Manages the storage of octree nodes and cell records, adapts this node type to the generic
 * explorer, and walks single branches. A node's eight slots are read by its kind as children,
 * tables or one element, so the code that empties a node or descends checks the kind first.
 * Explorations enter through Explore, which hands Traits3D to VoxOcExplore; the traits also create
 * the tasks that collect subtrees or test leaf tables. PrunePath works on a path with the root
 * first, the layout that Descend records.
 */
#include "core/spatial/VoxOcUtil3D.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/spatial/SelectHit.h"
#include "core/spatial/SelectProc3D.h"
#include "core/spatial/VoxOcExplore.h"
#include "core/spatial/VoxOcPairing.h"
#include "core/spatial/VoxCube.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableCluster.h"

VTN_BLOCKPOOL_DEFINE(VoxOcUtil3D::Node, 1024)
VTN_BLOCKPOOL_DEFINE(VoxOcUtil3D::Cell, 1024)

VoxOcUtil3D::Node* VoxOcUtil3D::NodeAlloc()
{
    return new Node();
}

void VoxOcUtil3D::NodeFree(Node* node)
{
    delete node;
}

VoxOcUtil3D::Cell* VoxOcUtil3D::ElementAlloc()
{
    return new Cell();
}

void VoxOcUtil3D::ElementFree(Cell* cell)
{
    delete cell;
}

void VoxOcUtil3D::NodeFreeTree(Node* node)
{
    if (!node)
        return;
    NodeDeleteChildren(node);
    NodeFree(node);
}

void VoxOcUtil3D::NodeDeleteChildren(Node* node)
{
    if (!node)
        return;
    switch (node->kind) {
    case Inner:
        // What hangs below a child is released before the child itself, since NodeFree does not
        // look at children. The slot is nulled so that the surviving parent ends as an empty inner
        // node.
        for (Node*& child : node->children) {
            if (!child)
                continue;
            NodeDeleteChildren(child);
            NodeFree(child);
            child = nullptr;
        }
        break;
    case TwoTableLeaf:
        node->TableA().Clear();
        node->TableB().Clear();
        break;
    case ListLeaf:
        node->TableB().Clear();
        break;
    default:
        break;
    }
}

void VoxOcUtil3D::NodeEmptyLeaf(Node* node)
{
    switch (node->kind) {
    case TwoTableLeaf:
        node->TableA().Clear();
        node->TableB().Clear();
        break;
    case ListLeaf:
        node->TableB().Clear();
        break;
    case SingleLeaf:
        // With kind 0 alone the element would read as a child node.
        node->Element() = nullptr;
        node->kind = Inner;
        break;
    default:
        node->kind = Inner;
        break;
    }
}

namespace {

// Only meaningful for kind Inner: in a leaf the same slots hold table bytes or an element, which
// would read as children. NodeMakeListLeaf therefore tests the kind first.
bool HasChild(const VoxOcUtil3D::Node* node)
{
    for (const VoxOcUtil3D::Node* child : node->children)
        if (child)
            return true;
    return false;
}

}  // namespace

int VoxOcUtil3D::NodeMakeListLeaf(Node* node)
{
    if (node->kind == ListLeaf)
        return 0;
    // Zero-filling an inner node with children would lose its subtree.
    if (node->kind != Inner || HasChild(node))
        return 1;
    // The fill also resets the visited mark and the bound, so the new leaf starts without either.
    NodeClear(node);
    node->kind = ListLeaf;
    return 0;
}

int VoxOcUtil3D::NodeClearListLeaf(Node* node)
{
    if (node->kind != ListLeaf)
        return 1;
    // The table must be cleared before the fill, because zeroing frees nothing and would wipe the
    // table's own record of what it holds.
    node->TableB().Clear();
    NodeClear(node);
    return 0;
}

int VoxOcUtil3D::NodeClearSingleLeaf(Node* node)
{
    if (node->kind != SingleLeaf)
        return 1;
    node->Element() = nullptr;
    node->kind = Inner;
    return 0;
}

int VoxOcUtil3D::NodeClearVisited(Node* node)
{
    if (node->kind == ListLeaf) {
        node->visited = 0;
    } else if (node->kind == Inner) {
        for (Node* child : node->children)
            if (child)
                NodeClearVisited(child);
    }
    return node->kind;
}

void VoxOcUtil3D::NodeClear(Node* node)
{
    std::memset(static_cast<void*>(node), 0, sizeof(Node));
}

VoxOcUtil3D::Cell* VoxOcUtil3D::CellInit(Cell* cell, Node* node, const GPointDouble& centre, double edge,
                                         double priority)
{
    CellSet(cell, node, centre, edge, priority);
    return cell;
}

void VoxOcUtil3D::CellSet(Cell* cell, Node* node, const GPointDouble& centre, double edge, double priority)
{
    cell->node = node;
    cell->centre = centre;
    cell->edge = edge;
    cell->priority = priority;
}

// ---------------------------------------------------------------------------
// Exploration

namespace {

struct Traits3D {
    using Node = VoxOcUtil3D::Node;
    using Proc = SelectProc3D;
    static constexpr int ChildCount = 8;
    static constexpr uint8_t ListKind = VoxOcUtil3D::ListLeaf;

    static Node* RootNode(const VoxOcUtil3D::Cell& c) { return c.node; }
    static void SetNode(VoxOcUtil3D::Cell& c, Node* n) { c.node = n; }
    static Node* Child(Node* n, int i) { return n->children[i]; }
    // Children of a cell with edge e have edge e / 2, so their centres lie e / 4 from the parent's
    // on each axis. With edge 8 around the origin q is 2, and child 5 (binary 101) is centred at
    // (2, -2, 2).
    static void ChildCentre(const VoxOcUtil3D::Cell& parent, int i, GPointDouble& centre)
    {
        const double q = parent.edge * 0.25;
        centre.x = parent.centre.x + ((i & 4) ? q : -q);
        centre.y = parent.centre.y + ((i & 2) ? q : -q);
        centre.z = parent.centre.z + ((i & 1) ? q : -q);
    }
    // Both table kinds offer their table B here; table A of a two-table leaf is not part of what
    // this returns. Null stands for a node without a table.
    static TableSimple* Elements(Node* n)
    {
        return n->kind == VoxOcUtil3D::TwoTableLeaf || n->kind == VoxOcUtil3D::ListLeaf ? &n->TableB() : nullptr;
    }
    static void* Single(Node* n) { return n->kind == VoxOcUtil3D::SingleLeaf ? n->Element() : nullptr; }
    static VtnThreadFunc* NewCollectTask(Node* n, Proc* p, int side, void* collector)
    {
        return new VoxOcUtil3D::VtnAddInList(n, p, side, collector);
    }
    // The task stores raw pointers to the leaf, the collectors and the two counters, so all of
    // them must stay alive until it has run.
    static VtnThreadFunc* NewContentTask(Node* n, Proc* p, void* inside, void* outside, std::atomic<int>* accepted,
                                         std::atomic<int>* rejected)
    {
        return new VoxOcUtil3D::VtnExplorContent(n, p, inside, outside, accepted, rejected);
    }
};

}  // namespace

int VoxOcUtil3D::Explore(Cell* root, SelectProc3D* proc, void* inside, void* outside, SelectHit* bestOut)
{
    return VoxOcExplore::Run<Traits3D>(root, proc, inside, outside, bestOut);
}

VoxOcUtil3D::VtnAddInList::VtnAddInList(Node* node, SelectProc3D* proc, int side, void* collector)
    : VtnThreadFunc(0.0f, nullptr), m_Node(node), m_Proc(proc), m_Side(side), m_Collector(collector)
{
}

void VoxOcUtil3D::VtnAddInList::Run()
{
    m_Proc->CollectNode(m_Node, m_Side, m_Collector);
}

VoxOcUtil3D::VtnExplorContent::VtnExplorContent(Node* leaf, SelectProc3D* proc, void* inside, void* outside,
                                                std::atomic<int>* accepted, std::atomic<int>* rejected)
    : VtnThreadFunc(0.0f, nullptr),
      m_Leaf(leaf),
      m_Proc(proc),
      m_Inside(inside),
      m_Outside(outside),
      m_Accepted(accepted),
      m_Rejected(rejected)
{
}

void VoxOcUtil3D::VtnExplorContent::Run()
{
    VoxOcExplore::TestLeafTable(m_Leaf->TableB(), m_Proc, m_Inside, m_Outside, m_Accepted, m_Rejected);
}

// ---------------------------------------------------------------------------
// Whole trees

int VoxOcUtil3D::PrunePath(TableSimple* path, short free)
{
    // Each round takes the last two entries as child and parent. For a path root, a, leaf where a
    // holds only that leaf, the first round detaches the leaf and the second detaches a; if the
    // root has another child, the result is 0 with only the root left on the path.
    while (path->m_Count >= 2) {
        Node* last = static_cast<Node*>(path->m_Slots[path->m_Start + path->m_Count - 1]);
        Node* parent = static_cast<Node*>(path->m_Slots[path->m_Start + path->m_Count - 2]);
        // A path that does not follow the tree's links is left alone rather
        // than freeing a node the tree may still hold.
        if (parent->kind != Inner)
            return 0;
        bool found = false;
        bool hasOther = false;
        for (Node*& child : parent->children) {
            if (child == last && !found) {
                child = nullptr;
                found = true;
            } else if (child) {
                hasOther = true;
            }
        }
        if (!found)
            return 0;
        // In later rounds the node has already lost its only child, so nothing is freed twice.
        // With free zero the detached nodes are left to the caller.
        if (free) {
            NodeDeleteChildren(last);
            NodeFree(last);
        }
        --path->m_Count;
        if (hasOther)
            return 0;
    }
    return 1;
}

TableCluster* VoxOcUtil3D::IntersectOctrees(Cell* a, Cell* b, const GVector3* offset, float tolerance)
{
    return VoxOcPairing::Pairs(a, b, offset, tolerance, nullptr, nullptr);
}

// At least one point is required, since point 0 chooses the octant at each level and the others
// only confirm it. The centre and q change only when the descent goes down a level, so they
// describe the node that is returned.
VoxOcUtil3D::Node* VoxOcUtil3D::Descend(Node* node, const GPointDouble* points, int count, int check, double* q,
                           GPointDouble* centre, int* child, TableSimple* path)
{
    if (!node)
        return nullptr;
    if (check) {
        for (int k = 0; k < count; ++k) {
            int code = -1;
            if (!VoxCubeContains(points[k], 2.0 * *q, *centre, &code)) {
                if (child)
                    *child = code;
                return nullptr;
            }
        }
    }
    if (path) {
        path->m_Count = 0;
        path->RecordNewElm_I(node);
    }
    for (;;) {
        const int i = ChildIndex(points[0], *centre);
        // The kind is tested first because the slots of a leaf are not child pointers.
        if (node->kind != Inner || !node->children[i]) {
            if (child)
                *child = i;
            return node;
        }
        const GPointDouble next = VoxOcUtil3D::ChildCentre(*centre, i, *q);
        for (int k = 1; k < count; ++k) {
            // The child's half edge equals the current quarter edge, so q is used here before it
            // is halved. In a cell of edge 8, q is 2 and the child reaches 2 from its centre.
            if (!VoxCubeContains(points[k], *q, next, nullptr)) {
                if (child)
                    *child = -1;
                return node;
            }
        }
        *centre = next;
        node = node->children[i];
        *q *= 0.5;
        if (path)
            path->RecordNewElm_I(node);
    }
}
