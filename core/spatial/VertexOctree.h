#pragma once
// VertexOctree: a sparse octree of points that answers whether a point
// within a tolerance of a given one (on every axis, strictly) is already
// stored, and stores it when not. It welds coincident corners in the mesh
// readers, finds duplicated vertices in the integrity check and merges points
// in the polyline code.
//
// The root cell is a cube of centre m_Centre and edge m_Edge; the first point
// stored becomes a one-point root whose edge is the tolerance, and the root
// doubles towards any later point that falls outside it. A point p goes to
// child 4 (p.x >= c.x) + 2 (p.y >= c.y) + (p.z >= c.z) of a cell of centre c.
//
// One tree holds one kind of element: GPointDouble, GVertex or GVertex1,
// whichever form of FindOrInsert filled it; that kind decides what a copy is
// and how an owned element is deleted.
//
// Points must be finite: a NaN or infinite coordinate, a negative or
// non-finite tolerance, or points so far apart (or so close together for the
// tolerance) that the cells would leave the range of doubles raise
// E_InconsistentValue and leave the tree as it was.
//
// Alongside the nodes the tree keeps a hash of its points by exact
// coordinates: a point equal to a stored one finds it without a descent,
// which is what the descent would have answered (the two share one path and
// one leaf). Stored points must not move while they are in the tree.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class GVertex;
class GVertex1;
class TableSimple;

class VTNCORE_API VertexOctree {
public:
    // Nodes of the library's shared octree node pool: an inner node (kind
    // 0) has a child or null in each slot; a one-point leaf (kind 2) holds
    // the point in slot 0.
    typedef VoxOcUtil3D::Node Node;
    enum { KindInner = VoxOcUtil3D::Inner, KindLeaf = VoxOcUtil3D::SingleLeaf };

    // An empty tree; with ownsVertices set, clearing or destroying it deletes
    // the points it holds.
    explicit VertexOctree(long ownsVertices = 0);
    ~VertexOctree();
    VertexOctree(const VertexOctree&) = delete;
    VertexOctree& operator=(const VertexOctree&) = delete;

    // The stored vertex within the accuracy (0: the global absolute accuracy)
    // of v, or v inserted (itself, or a new GVertex1 copy of it when copy is
    // not null). *isNew: 0 for a match, 1 for an insertion.
    GVertex1* FindOrInsert(GVertex1* v, double accuracy, GVertex1* copy, int* isNew);
    // The same for plain points; copy non-zero stores a new GPointDouble.
    GPointDouble* FindOrInsert(GPointDouble* p, double tolerance, long copy, long* isNew);
    // The same for GVertex points; a copy is a new GVertex.
    GVertex* FindOrInsert(GVertex& v, double tolerance, long copy, long* isNew);
    // The lookup alone: never stores, never grows the tree; null for an
    // empty tree, a point outside the root cell or no match.
    GVertex* Find(const GVertex& v, double tolerance);
    GPointDouble* Find(const GPointDouble& p, double tolerance);

    // A hint for a lookup of p soon to come: stage 0 asks the memory for the
    // hash slot of p, stage 1 (later) for the point that slot names. Changes
    // nothing and never fails.
    void Prefetch(const GPointDouble& p, int stage) const;

    // Turn an empty tree into a one-point tree of edge `accuracy` centred on
    // the point (the global absolute accuracy when 0); return the stored
    // element.
    GVertex1* InitRoot(GVertex1* v, double accuracy, GVertex1* copy);
    GPointDouble* InsertFirst(GPointDouble* p, double tolerance, long copy);
    GVertex* InsertFirst(GVertex& v, double tolerance, long copy);

    // Descends towards p from the root (start null: centre and quarter edge
    // are taken from the tree) or from start (centre and quarterEdge give its
    // cell). Returns the first node that is a leaf or whose slot for p is
    // empty, with p's child index in it, that node's centre and quarter edge.
    // Null for an empty tree, and null when p lies outside the root cell,
    // with child = 4 (p.x <= c.x) + 2 (p.y <= c.y) + (p.z <= c.z), the slot
    // of the old root in a root grown towards p. The path (emptied first),
    // when given, receives every node visited, root first.
    Node* FindLeaf(const GPointDouble& p, unsigned& child, double& quarterEdge, GPointDouble& centre, Node* start,
                   TableSimple* path) const;

    // Takes out the leaf that holds exactly p's coordinates and every
    // ancestor left without a child (the root too: the tree becomes empty);
    // with deleteHeld the held element is deleted. 0 removed, 1 no such leaf.
    long Remove(const GPointDouble& p, long deleteHeld);
    // Remove for each of count points, in order (results not kept); the
    // descents run side by side.
    void RemoveSeveral(const GPointDouble* const* points, int count, long deleteHeld);

    // Deletes every held element and empties the leaves (the nodes stay).
    void DeleteVertices();
    void DeletePoints() { DeleteVertices(); }
    // DeleteVertices when the tree owns its points, then frees every node
    // (those that removals set aside too): the tree is empty again.
    void Clear();

    Node* GetRoot() const { return m_Root; }
    double GetEdge() const { return m_Edge; }
    const GPointDouble& GetCentre() const { return m_Centre; }
    long GetOwnsVertices() const { return m_OwnsVertices; }
    void SetOwnsVertices(long owns) { m_OwnsVertices = owns != 0 ? 1 : 0; }

private:
    enum ElementKind : uint8_t { ElemPoint = 0, ElemVertex = 1, ElemVertex1 = 2 };

    GPointDouble* Locate(GPointDouble* p, double tol, bool copy, ElementKind kind, int* isNew);
    GPointDouble* Lookup(const GPointDouble& p, double tol) const;
    GPointDouble* InsertFirstElement(GPointDouble* p, double tol, bool copy, ElementKind kind);
    GPointDouble* NewElement(GPointDouble* p, bool copy, ElementKind kind);
    void DeleteElement(GPointDouble* p) const;
    // The match of steps "own leaf, then the neighbour probes" from leaf L
    // (child k, centre c, quarter edge h); null when none.
    GPointDouble* SearchAround(const GPointDouble& p, double tol, Node* leaf, const GPointDouble& c, double h) const;
    void GrowTowards(const GPointDouble& p, unsigned child);
    void Store(Node* leaf, unsigned child, const GPointDouble& c, double h, GPointDouble* element);
    static double ResolveTolerance(double tol);
    static void CheckPoint(const GPointDouble& p);

    Node* TakeNode();
    void GiveNode(Node* n);
    void FreeSpareNodes();

    // A descent of FindLeaf from the root, one level at a time.
    struct Walk {
        Node* node = nullptr;
        GPointDouble centre;
        double quarter = 0.0;
    };
    bool StartDescent(const GPointDouble& p, Walk& w) const;
    static bool StepDescent(const GPointDouble& p, Walk& w, std::vector<Node*>& path);
    // Remove once the path to p's leaf (root first) is known.
    long RemoveAlong(const GPointDouble& p, long deleteHeld, const std::vector<Node*>& path);
    enum { MaxSeveral = 4 };

    // The exact-coordinate hash: open addressing over a power-of-two table
    // of element pointers (null for a free slot), at most half full.
    static std::size_t HashOf(const GPointDouble& p);
    GPointDouble* HashFind(const GPointDouble& p) const;
    void HashInsert(GPointDouble* element);
    void HashErase(GPointDouble* element);
    void HashClear(bool release);

    Node* m_Root;
    double m_Edge;
    int32_t m_OwnsVertices;
    GPointDouble m_Centre;
    ElementKind m_ElemKind;

    std::vector<GPointDouble*> m_Hash;
    std::size_t m_HashCount = 0;
    // Scratch of Store and the removals, kept between calls to spare
    // allocations.
    std::vector<Node*> m_Nodes;
    std::vector<Node*> m_Paths[MaxSeveral];
    // Nodes freed by removals, linked through their first slot.
    Node* m_Spare = nullptr;
};
