#pragma once
// CloudOctree: the point octree of a cloud, over the cloud's stored (float,
// origin-relative) points. It serves as the normal table (leaves of a chosen
// size, each with a representative point and an estimated unit normal) and
// as the search octree. Leaves hold pointers into the cloud's point table; no
// point is copied.
//
// Nodes are the library's shared octree nodes: inner nodes, and list leaves
// whose table B holds the points (the representative is the last one), whose
// first slots hold the normal as three floats (all zero: not estimated) and
// whose visited byte is the orientation state (0 unvisited, 1 queued, 2
// oriented, 3 cannot be oriented). Every cell edge is a power-of-two multiple
// of the cell size, so octrees set up over the same box line up cell by cell.
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class GPointSimple;
class GVector3;
class TableCluster;
class TableSimple;

class VTNCORE_API CloudOctree {
public:
    typedef VoxOcUtil3D::Node Node;

    // An empty octree with the defaults: at most 10 points per leaf, 3 for a
    // normal, grow flag set.
    CloudOctree();
    // An empty octree with other's root geometry, cell size and parameters.
    CloudOctree(const CloudOctree& other, int);
    ~CloudOctree();
    CloudOctree(const CloudOctree&) = delete;
    CloudOctree& operator=(const CloudOctree&) = delete;

    // Root cube over the box: centre the middle, edge the largest extent
    // raised to the cell size times a power of two (size 0: half the
    // absolute accuracy). Root null, grow flag 0.
    void Init(const GPointDouble& lower, const GPointDouble& upper, double size, long maxPerLeaf, long minForNormal);

    // The deepest node on p's path from start (null: the root; centre and
    // edge are then written) with its cell, level and p's child index in it.
    // A list leaf holds p; an inner node lacks the child p needs. Null for
    // an empty octree, and with the grow flag set for p outside the root,
    // index then being the old root's slot in a root grown towards p.
    Node* FindLeaf(Node* start, const GPointSimple& p, GPointDouble& centre, double& edge, int& level,
                   unsigned& index, TableSimple* path) const;

    // Inserts the element; mode 0 keeps every point, 1 refuses a point that
    // falls in a full leaf at the minimum size, 2 lets it compete with the
    // leaf's points (the point farthest from the leaf's plane is dropped;
    // the element kept takes q's coordinates). Answers the element kept or
    // null; near: the leaf's new representative when it changed, else null.
    GPointSimple* Insert(GPointSimple* q, long mode, GPointSimple** near, Node* start, const GPointDouble& centre,
                         double edge, int level);
    GPointSimple* Insert(GPointSimple* q, long mode = 0) { return Insert(q, mode, nullptr, nullptr, {}, 0.0, 0); }

    // The point nearest the mean (or the cell centre) becomes the last of
    // the list; leaves of fewer than 3 points are left alone.
    void SetRepresentative(Node* leaf, const GPointDouble& centre, short useMean);
    // Estimates the leaf's normal from its points (all, at most 974, or its
    // representative) and its 26 neighbours' representatives: 0 done, 1 none.
    long GetNeighbours(Node* leaf, const GPointDouble& centre, double edge, short all, GPointDouble& centroid);
    // The leaf's normal, estimated when still zero: 0, or 1 when the node
    // is not a list leaf or no normal can be estimated.
    long CellNormalGet(Node* node, const GPointDouble& centre, double edge, short all, GVector3& normal);
    // As CellNormalGet, but a normal not yet kept in the leaf is estimated
    // without being kept: the octree is only read, so several threads may
    // ask at once.
    long CellNormalPeek(Node* node, const GPointDouble& centre, double edge, short all, GVector3& normal) const;

    // After a build: drops leaves larger than pruneSize (when not 0) and
    // merges sparse sibling leaves upwards. A tree of PruneSerialNodes
    // nodes or more is pruned on the workers, giving the same tree.
    void PruneAll(short useMean, double pruneSize, const short* cancel);
    static constexpr unsigned long PruneSerialNodes = 4096;
    // Moves every point of other (same root cube) into this octree.
    void Merge(CloudOctree& other, const short* cancel);

    // Estimates the normal of every list leaf at or below node (cell centre
    // and edge given), with all set from every point of the leaf and its
    // neighbours' representatives; a leaf keeps the normal it has.
    void ComputeLeafNormals(Node* node, const GPointDouble& centre, double size, short all);

    // Orients every leaf normal consistently, region by region.
    void Orient();

    // Coarse-to-fine walk: the representatives below the nodes of level 1,
    // then of level 2, ... (with all set, then every point, pass by pass);
    // null at the end, which also resets the walk. normal receives a leaf's
    // normal when the point is the representative of a leaf with enough
    // points, else it is left as it was.
    GPointSimple* NextPoint(long all, GVector3& normal);
    // Forgets the walk, so that the next NextPoint starts from the top
    // again (needed once the leaves changed).
    void ResetWalk();
    // Puts each leaf's points in coordinate order (x, then y, then z), the
    // representative of a leaf with enough points for a normal kept last
    // (the pruning chose it, from the points alone): the walk then
    // gives the points in an order that depends on the points only, not on
    // the order the cloud holds them in. Resets the walk.
    void SortLeafPoints();
    GPointSimple* NextAtLevel(int level, GVector3& normal);
    GPointSimple* FirstRepresentative(Node* node, const GPointDouble& centre, double edge, GVector3& normal);

    // Detaches the list leaf at the end of path (root first, as FindLeaf
    // fills it) from the tree and frees every ancestor left without a child;
    // the leaf itself now belongs to the caller. 1 when the tree is left
    // empty, else 0.
    int DetachLeaf(TableSimple& path);

    // The 26 neighbours of a cell: the 6 faces, the 12 edges, the 8 corners.
    static const signed char NeighbourDirections[26][3];

    // The point list of a list leaf, else null.
    static TableSimple* NodeList(Node* node);
    static float* NodeNormal(Node* node) { return reinterpret_cast<float*>(&node->slots[0]); }
    // The noise measure of a list leaf, kept in the free bytes after its
    // normal (0 in a new leaf).
    static float& NodeNoiseMeasure(Node* leaf) { return reinterpret_cast<float*>(&leaf->slots[0])[3]; }
    static GPointSimple* Representative(Node* leaf);
    // Every point held, leaf by leaf (for checks and copies).
    template <class F>
    void ForEachPoint(F&& f) const
    {
        ForEachLeaf(m_Root, [&](Node* leaf) {
            TableSimple& t = leaf->TableB();
            for (unsigned long i = 0; i < t.m_Count; ++i)
                f(static_cast<GPointSimple*>(t.m_Slots[t.m_Start + i]));
        });
    }
    unsigned long CountPoints() const;

    // Points held by the list leaves of each depth (the root at depth 0),
    // walked with the children in index order.
    struct LeafDepths {
        std::vector<unsigned long> points;  // per depth
        unsigned long total = 0;
        unsigned long leaves = 0;           // list leaves, empty ones included
        double MeanDepth() const;
        // The edge of a leaf at the mean depth: 0.5^g x root edge.
        double MeanLeafSize(double rootEdge) const;
    };
    LeafDepths GetLeafDepths() const;
    // Fills this octree, empty and with the grow flag clear, with every
    // point of the table at once: the same nodes, each leaf holding the
    // same points in the same order, as inserting them one by one in the
    // table's order (mode 0) makes. The points are sorted by cell on the
    // workers; each leaf's slot array has no room to spare. False, nothing
    // done, for another octree or leaves deeper than 21 levels: the caller
    // then inserts. Once cancel (may be null) is set, the fill stops between
    // cells and leaves the octree empty (true: nothing is left to insert).
    bool FillSorted(const TableCluster& points, const short* cancel = nullptr);
    // The leaf depths that inserting every point of the table into this
    // octree (empty, grow flag clear; mode 0) would give, found from the
    // points sorted by cell without building it; false, out untouched, when
    // that takes more than 21 levels or the octree is not so.
    bool PlannedLeafDepths(const TableCluster& points, LeafDepths& out) const;
    // The root cell of an exploration (priority 0); no node when empty.
    void RootCell(VoxOcUtil3D::Cell& cell) const { VoxOcUtil3D::CellSet(&cell, m_Root, m_Centre, m_Edge, 0.0); }

    Node* m_Root;
    GPointDouble m_Centre;
    double m_Edge;
    double m_MinCell;      // the cell size asked for x 1.000001
    int m_Depth;
    int m_MinForNormal;
    int m_LeafCount;
    int m_InnerCount;
    int m_Grow;
    int m_MaxPerLeaf;

    // Every list leaf at or below n.
    template <class F>
    static void ForEachLeaf(Node* n, F&& f)
    {
        if (!n)
            return;
        if (n->kind == VoxOcUtil3D::ListLeaf) {
            f(n);
            return;
        }
        for (Node* c : n->children)
            ForEachLeaf(c, f);
    }

private:
    Node* NewLeaf();
    // The leaf's normal estimated as GetNeighbours does, into out (unit
    // length); 0 done, 1 none (out then zero).
    long EstimateNormal(Node* leaf, const GPointDouble& centre, double edge, short all, GPointDouble& centroid,
                        float out[3]) const;
    // Leaf and inner-node count changes of a prune.
    struct PruneCounts {
        int leaves = 0;
        int inner = 0;
    };
    struct PruneFrontier;
    // Answers 0 (a leaf kept below), 1 (merge into the parent) or 2 (drop).
    // With a frontier, the subtrees at its depth are not walked: their
    // answers are taken from it.
    int Prune(Node* node, const GPointDouble& centre, double edge, short useMean, double pruneSize,
              const short* cancel, PruneCounts& counts, const PruneFrontier* frontier, int depth);
    int PruneTree(short useMean, double pruneSize, const short* cancel, PruneCounts& counts);
    static void CollectSubtrees(Node* node, const GPointDouble& centre, double edge, int depth,
                                PruneFrontier& frontier);
    struct OrientCell;
    void OrientFrom(Node* node, const GPointDouble& centre, double edge, std::vector<std::vector<OrientCell>>& regions);
    long OrientLeaf(Node* leaf, const GPointDouble& centre, double edge, void* neighbours, double& quality);
    void LinkRegions(std::vector<std::vector<OrientCell>>& regions);
    void FreeAll();

    // Walk state: the depth-first path to the next node of the level walked
    // (node, its cell, the next child to look at), and for the walk of every
    // point the leaves in walk order, the pass and the position in it.
    struct WalkStep {
        Node* node;
        GPointDouble centre;
        double edge;
        unsigned next;
    };
    std::vector<WalkStep> m_WalkPath;
    std::vector<Node*> m_WalkLeaves;
    size_t m_WalkPass = 0;
    size_t m_WalkAt = 0;
    bool m_WalkStarted = false;
public:
    int m_WalkLevel = 0;  // 0 idle, n walking level n, -1 walking every point
};

// Child index of p in a cell of centre c, and the child's centre.
inline unsigned CloudOctreeChild(double px, double py, double pz, const GPointDouble& c)
{
    return (px >= c.x ? 4u : 0u) + (py >= c.y ? 2u : 0u) + (pz >= c.z ? 1u : 0u);
}
inline GPointDouble CloudOctreeChildCentre(const GPointDouble& c, double edge, unsigned index)
{
    const double q = edge * 0.25;
    return GPointDouble(c.x + ((index & 4) ? q : -q), c.y + ((index & 2) ? q : -q), c.z + ((index & 1) ? q : -q));
}
