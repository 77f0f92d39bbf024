#pragma once
// GTriangle1SearchOctree: the search structure a mesh keeps for fast
// nearest-triangle queries. An octree of cubic cells whose two-table leaves
// hold, in table A, the vertex points lying in the cell (one per position
// within the absolute accuracy) and, in table B, every triangle meeting the
// cell, so a triangle may sit in several leaves. Built once per mesh, for
// large meshes by worker tasks (one range of triangles per worker into
// partial octrees of the same root cell, merged at the end), and kept in step
// with edits through Insert and Remove. Queries are explorations with a
// SelPrcTriPnt3 procedure.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/mesh/GTriangle1Search.h"
#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class BlockArena;
class BlockPool;
class GTriangle1SearchPack;
class GVertex1;
class TableSimple;
class Thermometer;
class TriangleCubeTest;

class VTNCORE_API GTriangle1SearchOctree : public GTriangle1Search {
public:
    GTriangle1SearchOctree();
    // Builds over the mesh, waiting for the build.
    GTriangle1SearchOctree(GPolyhedron* mesh, Thermometer* progress);
    // For a copy whose elements correspond one to one with the source's: the
    // source's octree (after its pending build) mapped onto the target's
    // elements, or a new build over the target when the source has none.
    GTriangle1SearchOctree(GPolyhedron* source, GPolyhedron* target, Thermometer* progress);
    ~GTriangle1SearchOctree() override;
    GTriangle1SearchOctree(const GTriangle1SearchOctree&) = delete;
    GTriangle1SearchOctree& operator=(const GTriangle1SearchOctree&) = delete;

    // The nearest triangle within maximum (null and *squared = 1e38 when
    // none); a triangle nearer than stop (squared) ends the search with null.
    GTriangle1* FindNearest(const GPointDouble& p, float stop, long* region, double* squared,
                            double maximum) override;
    // The nearest triangle of each of count points, as FindNearest answers
    // for it alone: found[i], and region[i] and squared[i] where the tables
    // are given. The points are taken in space order (SpaceOrder) on the
    // workers, so that consecutive queries of a worker read cells and
    // triangles still in its cache.
    void FindNearestMany(const GPointDouble* points, size_t count, float stop, double maximum, GTriangle1** found,
                         long* region, double* squared);
    // Copies the nodes into a packed layer (GTriangle1SearchPack) that
    // FindNearest and FindNearestMany read from then on, with the same
    // answers, until the octree changes through its own operations (Insert,
    // Remove, a build, a merge or a copy drop it): worth it before many
    // queries on a mesh that stays as it is. The layer keeps the corners'
    // positions of the time it was made, so a corner moved meanwhile must
    // go through Remove and Insert, as it must for the octree's cells. Cells
    // not built yet are built first. Without memory for it, the queries
    // read the nodes as before.
    void Pack();
    bool IsPacked() const { return m_Pack != nullptr; }
    // The packed layer's bytes (0 without one).
    size_t PackedBytes() const;
    // A triangle with a non-finite corner coordinate is not inserted.
    void Insert(GTriangle1* t) override;
    void Remove(GTriangle1* t) override;

    // Replaces the octree by one over the mesh. Meshes of fewer than 1000
    // triangles, or a pool of one worker, are built here when wait is set;
    // otherwise by tasks registered on the mesh's entity queue, awaited when
    // wait is set and left to GPolyhedron::OptimStruct otherwise. With
    // publish given the octree is handed over: it ends stored in *publish
    // once complete, or deleted when the build fails, and the caller must
    // not touch it after Build returned or raised.
    void Build(GPolyhedron* mesh, Thermometer* progress, short wait, GTriangle1Search** publish);
    // Whether Build would run on the calling thread.
    static bool BuildsHere(const GPolyhedron* mesh, short wait);
    // Replaces the octree by one over the mesh, built before returning, whose
    // root cell comes from the mesh's bounding box whatever the number of
    // workers: a large mesh is sorted into cells whose subtrees are built on
    // the workers (on the calling thread alone with one worker: the same
    // octree), a small one inserted in order: the cells do not depend on the
    // worker count
    // (Build on one worker grows its root from the first triangle instead,
    // and a query can then settle a tie between equally near triangles
    // otherwise than on several workers).
    void BuildOverBox(GPolyhedron* mesh, Thermometer* progress);
    // The octree BuildOverBox makes on several workers, with the same cells
    // and the same answers, but each cell of the level the workers share out
    // gets its subtree only when a query, an insertion or a removal first
    // reaches it: for a few queries on a large mesh. A mesh too small to
    // share out is built at once. The cells are built on the calling thread,
    // so such an octree serves one thread at a time until every cell is
    // built; whatever reads the nodes otherwise (RootCell, FindCell, a copy
    // or a merge) builds every cell first.
    // leafTriangles, when above 0, replaces the usual leaf size (15).
    void BuildOverBoxOnDemand(GPolyhedron* mesh, int32_t leafTriangles = 0);
    // Whether some cell is still to be built.
    bool HasPendingCells() const { return m_Pending != nullptr; }
    // How many cells are still to be built.
    size_t PendingCellCount() const;
    // Builds the subtree of node when it stands for a cell not built yet.
    void BuildPendingCell(VoxOcUtil3D::Node* node);
    // Builds every cell not built yet.
    void BuildPendingCells();
    // Builds, on the workers, every cell not built yet that lies within
    // reach of one of the count points point(i), or every cell when a point
    // is not a number. The points are read on the calling thread, or, with
    // concurrentPoints, in chunks on the workers (point must then allow
    // calls from several threads at once). A query within reach of those
    // points (maximum at most reach) then reaches built cells only, so such
    // queries may run on several threads at once while the other cells stay
    // unbuilt.
    void BuildPendingCellsNear(size_t count, const std::function<GPointDouble(size_t)>& point, double reach,
                               bool concurrentPoints = false);
    // The same for cells that meet one of the count boxes, box(i) giving
    // its corners, widened by reach: every cell when a box is not finite.
    // With concurrentBoxes, box is called on the workers.
    void BuildPendingCellsInBoxes(size_t count,
                                  const std::function<void(size_t, GPointDouble&, GPointDouble&)>& box,
                                  double reach, bool concurrentBoxes = false);
    // BuildPendingCellsInBoxes on two octrees, a's cells meeting boxA's
    // boxes and b's meeting boxB's, filled side by side in the same rounds
    // on the workers: the same cells as the two calls one after the other,
    // without the second waiting for the last cells of the first.
    static void BuildPendingCellsInBoxesOfBoth(
        GTriangle1SearchOctree& a, size_t countA, const std::function<void(size_t, GPointDouble&, GPointDouble&)>& boxA,
        GTriangle1SearchOctree& b, size_t countB, const std::function<void(size_t, GPointDouble&, GPointDouble&)>& boxB,
        double reach, bool concurrentBoxes = false);
    // Builds here the cells not built yet that meet the box lo..hi; it
    // writes nothing when there are none, so queries on several threads
    // may call it once the cells they reach are built. Like the two above
    // it widens the box past the single-precision rounding of a query's
    // distances (PendingMargin), so a query within the box reaches built
    // cells only, and BuildPendingCellsInBoxes with reach 0 over a box
    // builds every cell this would.
    void BuildPendingCellsInBox(const GPointDouble& lo, const GPointDouble& hi);
    // The root cell as it stands: a cell not built yet reads as an empty
    // leaf. For explorations that built every cell they can reach first.
    void RootCellAsBuilt(VoxOcUtil3D::Cell& cell) const;
    // Builds and attaches mesh's search structure by BuildOverBox when it
    // has none, so that its queries and their ties come out the same on one
    // worker or on eight; on demand by BuildOverBoxOnDemand, for a few
    // queries and edits on a large mesh. Without memory for it the mesh
    // keeps no structure and its queries search without one. leafTriangles
    // as for BuildOverBoxOnDemand, on demand only.
    static void AttachOverBox(GPolyhedron& mesh, bool onDemand = false, int32_t leafTriangles = 0);

    // The descent from node (null: the root with its centre and quarter edge).
    VoxOcUtil3D::Node* FindCell(const GPointDouble* points, int count, int check, VoxOcUtil3D::Node* node,
                                double* quarter, GPointDouble* centre, int* child, TableSimple* path);
    // Copies the source's cell, parameters and node structure, mapping every
    // element to the target's element of the same table position (null
    // outside the target's tables).
    void CopyForMesh(GPolyhedron* target, const GTriangle1SearchOctree& source);
    // The same with the target's elements given by table position. With
    // sameCorners the target's corners lie exactly where the source's do (a
    // mesh copy): the bounds the source holds as a full bounding left them
    // are then taken over instead of being worked out again from the
    // corners, which gives the same bytes.
    void CopyForMesh(const GTriangle1SearchOctree& source, GTriangle1* const* triangleAt, size_t triangles,
                     GVertex1* const* vertexAt, size_t vertices, bool sameCorners);
    // Moves every element of this octree (same root cell) into main; this
    // octree is left without elements.
    void MergeInto(GTriangle1SearchOctree& main);
    // The count partial octrees merged into main one after the other, as
    // MergeInto would, and main's bounds set: the same octree, but where
    // every octree holds inner nodes over the top cells, those cells are
    // merged side by side on the workers. The partials are left empty.
    static void MergeAllInto(GTriangle1SearchOctree& main, GTriangle1SearchOctree* const* partials, size_t count);

    // Sets the bounds of node (of the given centre and edge) and of the
    // nodes down to the given number of levels below it, deeper ones taken
    // as they are; or of the whole octree. A bound is a box around the
    // triangles below a node that lets a nearest-triangle query pass the
    // node without reading them. Adding a triangle drops the bounds of the
    // nodes it goes through; removing one keeps them.
    void BoundLeaves(VoxOcUtil3D::Node* node, const GPointDouble& centre, double edge, int levels);
    void BoundLeaves();
    // The box around the triangles below a node as BoundLeaves finds it,
    // kept so that the bounds above can be set without going down again.
    struct SubtreeBox {
        const VoxOcUtil3D::Node* node = nullptr;
        double lo[3], hi[3];
        bool any = false;  // false for a subtree without triangles
    };
    // BoundLeaves(node, centre, edge, 1 << 30), keeping the box in box.
    // known as for BoundAbove.
    static void BoundSubtree(VoxOcUtil3D::Node* node, const GPointDouble& centre, double edge, SubtreeBox& box,
                             const std::vector<SubtreeBox>* known = nullptr);
    // BoundLeaves(node, centre, edge, 1 << 30) when the subtrees in known
    // have their bounds set already (by BoundSubtree): they are not gone
    // through again.
    static void BoundAbove(VoxOcUtil3D::Node* node, const GPointDouble& centre, double edge,
                           const std::vector<SubtreeBox>& known);

    // Whether the triangle meets the closed cube of half edge h around c.
    static int TriangleMeetsCube(const GTriangle1* t, double h, const GPointDouble& c);

    // While one lives, the leaves made on its thread (a node and the two
    // slot arrays a leaf starts with) come from runs taken from the pools
    // in one call each, and the arrays of the leaves split meanwhile serve
    // the next leaves, instead of a pool call for each: the pools' lock is
    // what several workers inserting at once wait for. The octree does not
    // depend on where its leaves lie. What it holds at its end goes back to
    // the pools. Made and ended on one thread (the innermost one serves).
    class VTNCORE_API LeafStock {
    public:
        LeafStock();
        ~LeafStock();
        LeafStock(const LeafStock&) = delete;
        LeafStock& operator=(const LeafStock&) = delete;
        VoxOcUtil3D::Node* NewLeaf();
        // Empties the table; an array of a leaf's usual room is kept here.
        void Release(TableSimple& table);

    private:
        struct Run {
            BlockPool* pool;
            std::vector<void*> items;
        };
        void Refill(Run& run);
        LeafStock* m_Outer;
        unsigned long m_RunLength;
        Run m_Nodes, m_Points, m_Triangles;
    };

    // The root cell, priority 0 (node null for an empty octree).
    void RootCell(VoxOcUtil3D::Cell& cell) const;

    // Whether p lies in the memory of the octree's arenas (the nodes and
    // leaf tables of a whole build by space come from them).
    bool InArena(const void* p) const;
    // Whether every node and table lies in that memory (none changed since
    // the build), so that freeing the octree is giving the arenas back.
    bool ArenaOnly() const { return m_ArenaOnly; }

    void InsertPoint(GVertex1* p, double q, GPointDouble centre, VoxOcUtil3D::Node* node);
    void InsertTriangleInNode(GTriangle1* t, double q, const GPointDouble& centre, VoxOcUtil3D::Node* node);

    VoxOcUtil3D::Node* m_Root;
    GPointDouble m_Centre;
    double m_Edge;
    int32_t m_TriangleLimit;
    int32_t m_PointLimit;
    float m_SmallestCell;

private:
    struct PendingCells;
    // The cells not built yet (null when none).
    PendingCells* m_Pending = nullptr;
    // The arenas of a build by space (one per worker that took cells), and
    // the slot arrays too large for them (address and bytes), which leave
    // with the arenas while m_ArenaOnly holds. Set by the build, cleared
    // by the first change: the nodes and tables made then come from the
    // pools, and whatever an edit gives back of the arenas' memory the
    // pools leave to them.
    std::vector<BlockArena*> m_Arenas;
    std::vector<std::pair<void*, unsigned>> m_LargeTables;
    bool m_ArenaOnly = false;
    // Before any change of the nodes: the octree is no longer its arenas
    // alone.
    void Touched();
    // Frees the large tables when the arenas hold the rest, then the arenas.
    void ReleaseArenas();
    // Takes over another octree's arenas, for a merge that moves its nodes
    // and tables here.
    void AdoptArenas(GTriangle1SearchOctree& from);
    // Frees node and everything below it that the arenas do not hold.
    void FreeNodes(VoxOcUtil3D::Node* node);
    // The packed copy of the nodes the queries read (null when none).
    GTriangle1SearchPack* m_Pack = nullptr;
    // Set where the whole octree has just been bounded from its corners
    // (every node two levels or more below the root holds the bound a
    // bounding would give it now), for the root and cell it was set with;
    // an insertion, a removal, a merge or a new tree clears it. A copy
    // over the same corners can then take those bounds over.
    bool m_BoundsFresh = false;
    const VoxOcUtil3D::Node* m_BoundsRoot = nullptr;
    GPointDouble m_BoundsCentre;
    double m_BoundsEdge = 0.0;
    void MarkBoundsFresh();
    bool BoundsFresh() const;
    void DropPack();
    // Builds the cells not built yet that the triangle's box touches, or
    // every one when its box leaves the root cell.
    void BuildPendingAround(const GTriangle1* t);
    // BuildPendingCellsNear and BuildPendingCellsInBoxes: the cells that
    // meet the boxes widened by reach, built on the workers.
    void BuildPendingMarked(size_t count, const std::function<void(size_t, GPointDouble&, GPointDouble&)>& box,
                            double reach, bool concurrentPoints);
    // The cells not built yet that meet the box, built here.
    void BuildPendingInRange(const GPointDouble box[2]);
    // The margin the builds of cells near points or boxes add.
    double PendingMargin() const;
    void DropPending();
    // Fills the subtree of pending cell c below its empty leaf node.
    void FillPendingCell(uint32_t c, VoxOcUtil3D::Node* node);
    // FillPendingCell in parts. The cell's items are, for each of its
    // triangles, the corners that fall in the cell and then the triangle,
    // numbered four to a triangle. FillPendingHead inserts them until node
    // becomes an inner node and gives the number of the next item (the
    // end when the whole cell went in as one leaf: it is then bounded too).
    // A part is the subtree of the node reached from the cell's node by a
    // path of one to three child indices; FillPendingPart inserts the items
    // that reach it, as the insertions into the cell's node would: from
    // part.from on for a child of the cell's node, those listed in
    // part.items below it. A head part stops where its node becomes an
    // inner node (stopped) and lists the items left for each child of its
    // node (childItems); any other part, and a head part that took every
    // item, is bounded (box). Parts share no node, so they may be filled
    // side by side.
    struct PendingPart {
        uint32_t cell = 0;
        int depth = 1;
        int path[3] = {0, 0, 0};
        bool head = false;
        bool stopped = false;
        uint64_t from = 0;
        std::vector<uint64_t> items;
        std::vector<uint64_t> childItems[8];
        SubtreeBox box;
    };
    uint64_t FillPendingHead(uint32_t c, VoxOcUtil3D::Node* node);
    void FillPendingPart(PendingPart& part);
    // BuildPendingMarked in three steps: the cells to build (false when
    // nothing is left to build: none wanted, or every cell built here for
    // a box not finite); which of them are crowded against the work of the
    // whole round (roundTotal, the triangles of every plan run together),
    // their heads filled here; then the plans of one or more octrees run on
    // the workers.
    static constexpr int PartDepth = 3;
    struct MarkedBuild;
    bool PlanMarked(size_t count, const std::function<void(size_t, GPointDouble&, GPointDouble&)>& box,
                    double reach, bool concurrentPoints, MarkedBuild& plan);
    void PlanParts(MarkedBuild& plan, uint64_t roundTotal);
    static void RunMarked(MarkedBuild* const* plans, size_t count);
    // The eight parts below a part that stopped, appended to into.
    static void SplitPart(PendingPart& p, uint64_t from, std::vector<PendingPart>& into);
    // The empty leaf of a cell of the given level, with the inner nodes
    // above it.
    VoxOcUtil3D::Node* SlotLeaf(int level, uint32_t cell);
    static VoxOcUtil3D::Node* NewTwoTableLeaf();
    // Frees the nodes and sets the limits and the smallest cell for the mesh.
    void SetBuildParameters(GPolyhedron* mesh);
    // The root cell around the mesh's bounding box, with an empty root;
    // false (nothing set) when the mesh has no box.
    bool RootFromBoundingBox(GPolyhedron* mesh);
    // Whether the workers build the octree (the root cell being set).
    bool SpaceBuildPays() const;
    // Inserts the mesh's triangles one by one in table order.
    void InsertInOrder(GPolyhedron* mesh, Thermometer* progress);
    static void ClearBound(VoxOcUtil3D::Node* node) { std::fill_n(node->bound, 6, uint8_t{0}); }
    static bool FiniteCorner(const GPointDouble& p);
    // The build of a large mesh on the workers, called with the root cell
    // set: the triangles are sorted into the cells of one level, whose
    // subtrees are then built side by side.
    void BuildBySpace(GPolyhedron* mesh, Thermometer* progress);
    // A cell's subtree made top-down, node by node, from the items that
    // its insertions in turn would bring (each triangle's corners in the
    // cell, then the triangle): the subtree those insertions make, leaf
    // tables in the same order, without moving a triangle twice.
    struct CellBulk;
    // A node of the arena, zero-filled (an empty inner node).
    static VoxOcUtil3D::Node* ArenaNode(BlockArena& arena);
    void FillCellInBulk(CellBulk& cell, const GPointDouble& centre, double q, VoxOcUtil3D::Node* node);
    VoxOcUtil3D::Node* BulkNode(CellBulk& cell, const uint32_t* items, size_t count, int depth,
                                VoxOcUtil3D::Node* node, const GPointDouble& centre, double q, double splitEdge);
    void SplitLeaf(VoxOcUtil3D::Node* leaf, double q, const GPointDouble& centre);
    // A leaf takes the triangle, and splits when it now holds too many and
    // splitEdge is above the smallest cell.
    void AppendToLeaf(GTriangle1* t, double splitEdge, double q, const GPointDouble& centre,
                      VoxOcUtil3D::Node* leaf);
    // The children of an inner node that the triangle meets take it.
    void InsertTriangleBelow(GTriangle1* t, const TriangleCubeTest& test, double q, const GPointDouble& centre,
                             VoxOcUtil3D::Node* node);
    // Removal below node; true when the node was emptied (and freed, unless
    // it is the root).
    bool RemoveBelow(VoxOcUtil3D::Node* node, double q, const GPointDouble& centre, bool follow,
                     const GPointDouble* box, GTriangle1* t, const TriangleCubeTest& test);
    void FreeTree();
    // Frees the subtrees some levels below the root on the workers when the
    // octree is large, leaving the nodes above them.
    void FreeSubtreesOnWorkers();
    // fn(i) for every i below count, each taken by the next free worker
    // (fromWorker: as VtnParallelSlices has it); false when one raised a
    // library error or ran out of memory, the rest then left undone.
    static bool EachOnWorkers(size_t count, const std::function<void(size_t)>& fn, bool fromWorker);
    // MergeInto's work below one pair of nodes of the same cell, the node of
    // this octree emptied into the node of main.
    void MergeBelow(GTriangle1SearchOctree& main, VoxOcUtil3D::Node* mine, VoxOcUtil3D::Node* theirs,
                    const GPointDouble& centre, double quarter);
};
