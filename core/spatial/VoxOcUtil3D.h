#pragma once
// VoxOcUtil3D: the octree nodes and cell records shared by every spatial
// index of the library, their pools, the node operations the index builders
// call, the exploration that walks an octree under a selection procedure,
// and the whole-tree operations (pruning an emptied branch, pairing the
// overlapping cells of two octrees). A scope: it has no instances.
#include <atomic>
#include <cstdint>

#include "core/spatial/VoxOcUtil2D.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadQueue.h"

class GPolyhedron;
class GTriangle1Search;
class GTriangle1SearchOctree;
class GVector3;
class GVertex1;
class Thermometer;
class SelectProc3D;
class TableCluster;
struct SelectHit;

class VTNCORE_API VoxOcUtil3D {
public:
    VoxOcUtil3D() = delete;

    // Kinds of an octree node.
    enum : uint8_t { Inner = 0, TwoTableLeaf = 1, SingleLeaf = 2, ListLeaf = 3 };

    // An octree node. The eight child slots of an inner node hold, in a leaf,
    // its payload: table A in the first half and table B in the second half
    // (a list leaf uses table B only), or the element of a single-element
    // leaf in the first slot. Zero bytes are a valid empty table, so a
    // zero-filled node is an empty inner node, and setting the kind of one
    // makes an empty leaf. An inner node without children is an empty node.
    class VTNCORE_API Node {
        VTN_BLOCKPOOL_CLASS(VoxOcUtil3D::Node)

    public:
        Node() : children{}, kind(Inner), visited(0), bound{} {}

        union {
            Node* children[8];
            void* slots[8];
        };
        uint8_t kind;
        uint8_t visited;  // list leaves only: a mark of the caller's walks
        // Nodes of the triangle octree: a coarse box around the triangles
        // below the node, in the bytes the node's alignment leaves free
        // (zero bytes: no bound).
        uint8_t bound[6];

        TableSimple& TableA() { return *reinterpret_cast<TableSimple*>(&slots[0]); }
        TableSimple& TableB() { return *reinterpret_cast<TableSimple*>(&slots[4]); }
        void*& Element() { return slots[0]; }
    };
    static_assert(2 * sizeof(TableSimple) == 8 * sizeof(void*), "two tables fill the child slots");
    static_assert(sizeof(Node) == 9 * sizeof(void*), "the leaf bound fits in the padding");

    // A node with its place: the root of a tree, a pending cell of an
    // exploration or a query argument. In quadtree explorations the node is
    // a quadtree node and z stays 0. The priority is written by the cell
    // tests of the selection procedures (a lower bound of the distance to
    // the query in nearest searches) and orders the pending cells.
    class VTNCORE_API Cell {
        VTN_BLOCKPOOL_CLASS(VoxOcUtil3D::Cell)

    public:
        Cell() : node(nullptr), edge(0.0), priority(0.0) {}
        Cell(const Cell&) = default;
        Cell& operator=(const Cell&) = default;

        union {
            Node* node;
            VoxOcUtil2D::Node* node2D;
        };
        GPointDouble centre;
        double edge;  // full edge of the cube or square
        double priority;
    };

    // The record of IntersectOctrees: a cell of the first octree and the cell
    // of the second that covers it.
    struct CellPair {
        Cell a;
        Cell b;
    };

    // A zero-filled node from the node pool; E_NotEnoughMemory when the pool
    // cannot grow.
    static Node* NodeAlloc();
    // Gives the node back to its pool; its children are not touched.
    static void NodeFree(Node* node);
    // A cleared cell record from the cell pool, and its release.
    static Cell* ElementAlloc();
    static void ElementFree(Cell* cell);

    // Inner node: frees every child subtree; two-table leaf: clears both
    // tables; list leaf: clears table B; single-element leaf: nothing. The
    // node itself stays.
    static void NodeDeleteChildren(Node* node);
    // Two-table leaf: clears both tables; list leaf: clears its table; a
    // single-element leaf forgets its element; every other node gets kind 0.
    static void NodeEmptyLeaf(Node* node);
    // An empty node becomes an empty list leaf, 0; a list leaf stays as it
    // is, 0; any other node (an inner node with children too) 1.
    static int NodeMakeListLeaf(Node* node);
    // A list leaf has its table cleared and becomes an empty node, 0;
    // otherwise 1.
    static int NodeClearListLeaf(Node* node);
    // A single-element leaf forgets its element and becomes an empty node,
    // 0; otherwise 1.
    static int NodeClearSingleLeaf(Node* node);
    // Clears the visited mark of every list leaf at or below the node;
    // returns the node's kind.
    static int NodeClearVisited(Node* node);
    // Zero-fills the node (what it held is not freed).
    static void NodeClear(Node* node);
    // Frees the node and everything below it (nothing for null).
    static void NodeFreeTree(Node* node);
    // Centre of child i (bit 2 x, bit 1 y, bit 0 z: 1 the upper half) of a
    // cell centred on c whose children have the half-edge q.
    // The child of the cell centred at c that holds p (x the high bit).
    static int ChildIndex(const GPointDouble& p, const GPointDouble& c)
    {
        return 4 * (p.x >= c.x) + 2 * (p.y >= c.y) + (p.z >= c.z);
    }
    static GPointDouble ChildCentre(const GPointDouble& c, int i, double q)
    {
        return GPointDouble(c.x + ((i & 4) ? q : -q), c.y + ((i & 2) ? q : -q), c.z + ((i & 1) ? q : -q));
    }

    static Cell* CellInit(Cell* cell, Node* node, const GPointDouble& centre, double edge, double priority);
    static void CellSet(Cell* cell, Node* node, const GPointDouble& centre, double edge, double priority);

    // Walks the octree of the root cell under the procedure: cell tests prune
    // and classify cells, element tests classify the elements of the leaves
    // reached, accepted elements go to the inside collector and rejected
    // ones to the outside collector (TableClusters of SelectHit for the base
    // procedure; null: that side is not collected). bestOut, when given,
    // receives the procedure's best hit whenever an element is accepted or
    // found. Returns 1 or 2 when a test stopped the search with that code, 3
    // or 4 when the root cell test answered so (nothing visited), 5 accepted
    // only (with an inside collector; 1 without), 6 rejected only (with an
    // inside collector; 2 without), 1 for both with a best out, otherwise 0;
    // 0 for a root cell without a node. Every task it submitted has ended
    // when it returns or throws.
    static int Explore(Cell* root, SelectProc3D* proc, void* inside, void* outside, SelectHit* bestOut);

    // Detaches the last node of the path (root first, leaf last) from its
    // parent, and goes on upwards while the parent is left without a child;
    // with free non-zero the detached subtrees go back to the pool. Returns
    // 1 when the path is down to the root (never detached), 0 when it
    // stopped at a parent that keeps another child.
    static int PrunePath(TableSimple* path, short free);

    // Pairs every leaf cell of octree a with the smallest cell of octree b
    // that covers the part of b near it; cells overlap when on each axis
    // |(centre b + offset) - centre a| < edge a / 2 + edge b / 2 + tolerance.
    // Returns a new TableCluster of CellPair, or null when no pair was found.
    static TableCluster* IntersectOctrees(Cell* a, Cell* b, const GVector3* offset, float tolerance);

    // Builds the mesh's search octree when needed (synchronously) and fills
    // the cell with its root node, centre and edge, priority 0; a mesh
    // without triangles gives a cell without a node.
    static void CellFromMesh(Cell* cell, GPolyhedron* mesh);

    // The deepest existing node, at or below node, whose cell (centre and
    // quarter edge q updated on the way) contains all count points. With
    // check set the points must first lie in the start cell (half edge 2q):
    // otherwise null, with child the octant of the start cell as seen from
    // the first point outside. child: the index of point 0 where the descent
    // stopped, or -1 when the other points part there. path, when given,
    // receives the nodes from the start.
    static Node* Descend(Node* node, const GPointDouble* points, int count, int check, double* q,
                         GPointDouble* centre, int* child, TableSimple* path);

    // Collects a whole subtree for an exploration.
    class VTNCORE_API VtnAddInList : public VtnThreadFunc {
    public:
        VtnAddInList(Node* node, SelectProc3D* proc, int side, void* collector);
        void Run() override;

    private:
        Node* m_Node;
        SelectProc3D* m_Proc;
        int m_Side;
        void* m_Collector;
    };

    // Tests the elements of one list leaf for an exploration.
    class VTNCORE_API VtnExplorContent : public VtnThreadFunc {
    public:
        VtnExplorContent(Node* leaf, SelectProc3D* proc, void* inside, void* outside,
                         std::atomic<int>* accepted, std::atomic<int>* rejected);
        void Run() override;

    private:
        Node* m_Leaf;
        SelectProc3D* m_Proc;
        void* m_Inside;
        void* m_Outside;
        std::atomic<int>* m_Accepted;
        std::atomic<int>* m_Rejected;
    };

    // --- Search structures of meshes ---
    class MergeOctreeTriangle;
    // Inserts the triangles of table positions [first, last) of the mesh into
    // the target octree, stopping early once m_Stop is set; then, when it is
    // the last task of its build to end, does its merge's work.
    class VTNCORE_API InsertMesh : public VtnThreadFunc {
    public:
        InsertMesh(GTriangle1SearchOctree* target, GPolyhedron* mesh, unsigned long first, unsigned long last,
                   float weight, Thermometer* progress);
        void Run() override;

        GTriangle1SearchOctree* m_Target;
        GPolyhedron* m_Mesh;
        unsigned long m_First;
        unsigned long m_Last;
        std::atomic<int32_t> m_Stop;
        MergeOctreeTriangle* m_Merge = nullptr;
    };

    // The end of a build by insert tasks: once the insert tasks and this
    // task have all run, merges the partial octrees into the main one
    // (unless stopped, or an insert failed), deletes them and publishes the
    // main octree. The last of them to end does it, so that no worker sits
    // waiting for the others. With a place to publish, the main octree is
    // its own: a failed build deletes it.
    class VTNCORE_API MergeOctreeTriangle : public VtnThreadFunc {
    public:
        MergeOctreeTriangle(GTriangle1SearchOctree* main, GTriangle1Search** publish);
        ~MergeOctreeTriangle() override;
        void Run() override;
        // Called once by each of the build's tasks as it ends (failed: an
        // insert that raised); the last call does the merge's work.
        void TaskEnded(bool failed);

        // The build's tasks not ended yet (the insert tasks and this one),
        // set before any is submitted.
        std::atomic<unsigned long> m_Unfinished{0};
        std::atomic<int32_t> m_Failed{0};
        TableSimple m_Partials;
        GTriangle1SearchOctree* m_Main;
        GTriangle1Search** m_Publish;
        std::atomic<int16_t> m_Stop;
    };

    // Casts the rays of the candidates [first, end) of a visibility search
    // and sets seen[i] for the visible ones. The candidates themselves are
    // left alone: other rays read their positions meanwhile, and a write
    // into a candidate would take its cache line from every worker.
    class VTNCORE_API VtnVisiblePoint : public VtnThreadFunc {
    public:
        VtnVisiblePoint(TableSimpleOf<GVertex1>* candidates, TableSimpleOf<GPolyhedron>* occluders,
                        uint8_t* seen, const double view[3], long mode, unsigned long first,
                        unsigned long end, float share, Thermometer* progress);
        void Run() override;

        TableSimpleOf<GVertex1>* m_Candidates;
        TableSimpleOf<GPolyhedron>* m_Occluders;
        uint8_t* m_Seen;
        double m_View[3];
        long m_Mode;
        unsigned long m_First;
        unsigned long m_End;
    };
    // --- end of Search structures of meshes ---
};
