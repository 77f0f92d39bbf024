#pragma once
// GTriangle1: the triangle of a GPolyhedron. Three corners in orientation
// order, three neighbour links (neighbour i lies across edge i, the edge from
// corner i to corner (i+1) mod 3; null on a border edge), per-edge flags, a
// visit stamp for graph walks, a texture number and a packed unit normal.
//
// m_Flags: bit 0 general mark (set on construction), bits 1-3 the flags of
// edges 0-2, bits 4-5 marks of the meshing code, bits 6-31 the visit stamp.
// Every write to m_Flags made here is atomic, so walks that run on workers
// and mark triangles with their own stamps never lose each other's bits.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/runtime/BlockPool.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
class GCloud;
class GPolyhedron;
class GVertex1;
class Matrix3x3;
class TableSimple;
template <class T>
class TableSimpleOf;

class VTNCORE_API GTriangle1 {
    VTN_BLOCKPOOL_CLASS(GTriangle1)

public:
    // The position of a triangle that is in no table.
    static constexpr unsigned long NoIndex = 4000000000ul;
    static constexpr unsigned char NoTexture = 255;
    static constexpr uint32_t StampShift = 6;
    static constexpr uint32_t LowBitsMask = 0x3Fu;

    GTriangle1();
    // Mesh and corners set; the triangle is not registered in the mesh.
    GTriangle1(GPolyhedron* poly, GVertex1* v0, GVertex1* v1, GVertex1* v2);
    // The same, then linked to n0, n1, n2 as SetNeighbours links them; the
    // flags are written plainly, since no other thread can see the triangle
    // yet (an atomic update of a record just allocated would wait for its
    // line to arrive).
    GTriangle1(GPolyhedron* poly, GVertex1* v0, GVertex1* v1, GVertex1* v2, GTriangle1* n0, GTriangle1* n1,
               GTriangle1* n2);
    // Clears every slot of the neighbours that points to this triangle.
    ~GTriangle1();
    GTriangle1(const GTriangle1&) = delete;
    GTriangle1& operator=(const GTriangle1&) = delete;

    // Links and neighbour upkeep.
    void SetNeighbours(GTriangle1* n0, GTriangle1* n1, GTriangle1* n2);
    // Stores n as neighbour i. With reciprocal and a non-null n, links n
    // back when n runs the shared edge the opposite way (0), else leaves
    // slot i null, clears edge flag i and returns 1. flagCopy 1 copies n's
    // edge flag here, 2 copies this flag to n.
    long LinkNeighbour(long edge, GTriangle1* n, bool reciprocal, short flagCopy);
    // Exchanges corners 1 and 2 and neighbours 0 and 2; edge flags stay.
    void FlipOrientation();
    long GetNeighbourIndex(const GTriangle1* t) const;
    void CollectNeighbours(long depth, TableSimple& table);

    // Edge and corner arithmetic; -1 for none.
    static long EdgeOtherAtCorner(long edge, long corner);
    static long EdgeOtherEnd(long edge, long corner);
    long GetIndexPoint(const GPointDouble& p) const;
    // The index of the edge joining a and b, in either direction; inline:
    // the cavity searches ask it of every triangle they meet.
    long GetEdge(const GVertex1* a, const GVertex1* b) const
    {
        long i = 0;
        while (i < 3 && m_Vertex[i] != a)
            ++i;
        if (i == 3)
            return -1;
        if (m_Vertex[(i + 1) % 3] == b)
            return i;
        if (m_Vertex[(i + 2) % 3] == b)
            return (i + 2) % 3;
        return -1;
    }
    long EdgeAtVertex(const GVertex1* v, long exclude) const;
    long OtherEdgeAtVertex(const GVertex1* v, const GTriangle1* from) const;
    // 2 or 4: the common edge runs opposite ways (consistent orientation);
    // 1 or 3: the same way; 0: no common edge. 3 and 4 only by position.
    static long GetEdgeCommon(const GTriangle1* t1, long& e1, const GTriangle1* t2, long& e2, bool byPosition);
    void SetEdgeFlag(short edge, unsigned short value);
    // 0 or 1; 999 for an edge number other than 0, 1, 2.
    unsigned short GetEdgeFlag(short edge) const;
    // GetEdgeFlag of edge 0, 1 or 2, inline, for passes over every edge of a
    // mesh (bits 1 to 3 of the flag word).
    unsigned short EdgeFlagOf(int edge) const { return static_cast<unsigned short>((LoadFlags() >> (edge + 1)) & 1u); }
    double GetMaxSquareEdge() const;
    // e1, e2 from v to the next two corners; the next corner, or null with
    // zero vectors when v is not at a corner (by position).
    GVertex1* GetEdgeVectorsAt(const GVertex1* v, GVector3& e1, GVector3& e2) const;

    // Points on a triangle added to a cloud: corners (when corners is set),
    // then points no farther apart than spacing, by halving the triangle
    // until its pieces are shorter than spacing and sampling thin pieces as
    // segments. One null point makes it a segment of the other two. With
    // normals (three unit vectors) the points follow the curved patch; a
    // non-zero offset moves the points along their normals first.
    static void Sample(GPointDouble* p0, GPointDouble* p1, GPointDouble* p2, float spacing, GCloud& cloud,
                       short corners, float offset, GVector3* const normals);
    // This triangle, then its free edges as segments. options bit 0: add the
    // corners; bit 1: follow the vertex normals when all three corners have
    // one.
    void Sample(float spacing, GCloud& cloud, short options, float offset);

    // Normals and area.
    GVector3 GetNormal(long normalise);
    void NormalCompressedGet(GVector3& normal, long normalise) const;
    // The packed normal bytes from the three corners: edge differences and
    // their cross product in float, each unit component times 127 rounded
    // half away from zero; 73, 73, 73 when the product's squared length is at
    // or below limit (the mesh-wide refresh of every triangle uses 1e-20).
    void NormalCompressedUpdate(float limit = 1e-15f);
    double GetSurface() const;

    // Visit stamps (see GPolyhedron::NewVisitStamp). IsVisited() compares with
    // the latest stamp handed out and so serves one walk at a time; walks that
    // may run beside others pass the stamp they took.
    long IsVisited();
    long IsVisited(unsigned long stamp);
    unsigned long GetVisitStamp();
    void SetVisitStamp(unsigned long stamp);
    // Sets or clears bit 0, 4 or 5 (or any of the six low bits) atomically.
    void SetLowBit(unsigned int bit, unsigned int value);
    unsigned int GetLowBit(unsigned int bit) const { return (LoadFlags() >> bit) & 1u; }
    // m_Flags read atomically (relaxed).
    uint32_t LoadFlags() const
    {
        return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m_Flags)).load(std::memory_order_relaxed);
    }

    // --- Topology walks and borders ---
    // Walks around corner v of this triangle. Results: 0 done, 1 a triangle
    // met lacks v, 2 a triangle met twice, 3 (topological mode) a link not
    // given back; with throwOnError the same raise E_PointNotInFacet,
    // E_TriangleTwiceAroundVtx, E_NotReciprocalLink. mode 0 follows the
    // corners, any other value edge arithmetic (consistent orientation).
    // Appends the other triangles of the fan, in walk order, that fan does
    // not hold yet.
    long TriangleAroundVertex(const GVertex1* v, TableSimpleOf<GTriangle1>& fan, bool throwOnError,
                              long mode) const;
    // The ring of vertices around v (into ring, when given), or with stopAt
    // the test whether stopAt is adjacent to v: 5 adjacent, 4 not.
    long VerticesAroundVertex(const GVertex1* v, TableSimpleOf<GVertex1>* ring, bool throwOnError, long mode,
                              GVertex1* stopAt) const;
    // From edge `edge` at corner `corner`, turns around that corner to the
    // next free edge: the triangle reached, its free edge and the corner at
    // that edge's far end (also the result). -1 when the links are broken
    // (no free edge within the mesh's triangle count, or a link not given
    // back); the outputs then stay unset.
    long WalkFanToBorder(long edge, long corner, GTriangle1*& outTriangle, char& outEdge, char& outCorner);
    // 1 the edge starting at the corner is free, +2 the edge ending there;
    // 4 another triangle of the fan has a free edge at the vertex; 5 the fan
    // walk failed; 0 interior vertex.
    long IsOnFreeBorder(unsigned corner);
    // 1 when a vertex of the free border followed from the edge starting at
    // the corner projects inside this triangle within distance; 0 when the
    // border closes first; -1 when the border walk fails (broken links).
    long FanSeesPoint(long corner, double distance);

    // --- Curved patches ---
    // The point of the smooth point-normal patch of this triangle nearest to
    // p along the patch normal (VtnTriangleSurf, built with cosLimit), and
    // the patch normal there when asked. 0 on the patch, 1 on its extension
    // beyond the triangle, 2 not converged or a corner without a normal,
    // 3 the patch or the iteration failed.
    long ProjPtTriSurf(const GPointDouble& p, float cosLimit, GPointDouble& out, GVector3* normal);

    // --- Triangle geometry queries ---
    // Region codes of the nearest feature: -1 inside, 0-2 inside edge i
    // (corner i to i+1), 3-5 corner 0-2, 6 missed (projection along a
    // direction only).
    //
    // Squared distance from p, the region of the nearest feature, and the
    // unnormalised normal (c1 - c0) x (c2 - c1). 1e100 when a quick test
    // shows the distance is above maxSquared (region and normal then
    // unspecified); maxSquared >= 1e37 disables the quick tests.
    double SquareDistPtTri(const GPointDouble& p, signed char& region, GVector3& normal, float maxSquared) const;
    // Without a direction the nearest point of the triangle; with one, where
    // the line through p along it meets the triangle (region 6 when it
    // misses). bary, when given, receives the weights of corners 0, 1, 2.
    long ProjPtTri(const GPointDouble& p, GVector3* direction, GPointDouble& out, double* bary) const;
    // Whether p lies in the infinite prism over the triangle (its boundary
    // planes count as inside).
    bool IsPointInPrism(const GPointDouble& p) const;
    // prism: IsPointInPrism; otherwise p on the left of (or on) the three
    // edges seen in the xy plane.
    bool ContainsPoint(const GVertex1* p, bool prism) const;
    // p and the corners mapped to the plane of the first two rows of frame;
    // true when p lies on the left of (or on) the three edges there.
    bool IsInsideProjected(const GPointDouble& p, const Matrix3x3& frame) const;
    // A normal smoothed over the neighbours and the fans of the corners, as
    // long as their normals fit in a cone whose smallest cosine is minCos.
    void GetLocalNormal(GVector3& out, float minCos);
    // The smoothed normal seen from edge `index` (mode 0-4 choose which
    // neighbours take part), normalised into normal and as the Z axis of
    // frame, each when given.
    void GetLocalFrame(long index, long mode, Matrix3x3* frame, GVector3* normal, float minCos);
    // A new mesh: the triangles reached from this one through neighbours
    // whose corners all lie within radius of centre (of the line through
    // centre along axis, when given); this triangle always stays. Null for
    // a triangle of no mesh.
    GPolyhedron* ExtractFromSeed(GPointDouble& centre, GVector3* axis, float radius);

    // --- Neighbour operations of the meshers (defined in core/meshing) ---
    // Sets links 0, 1, 2 (not reciprocal).
    void SetNeighbourLinks(GTriangle1* n0, GTriangle1* n1, GTriangle1* n2);
    // The neighbour across the edge starting at v; null when v is no corner.
    GTriangle1* NeighbourFromVertex(const GVertex1* v) const
    {
        for (int i = 0; i < 3; ++i)
            if (m_Vertex[i] == v)
                return m_Neighbour[i];
        return nullptr;
    }
    // With i the corner of a (a must be a corner): neighbour i when b is
    // corner i + 1, else neighbour i + 2 (the edge ending at a).
    GTriangle1* NeighbourAcross(const GVertex1* a, const GVertex1* b) const;
    // The first corner that is neither a nor b; null when none.
    GVertex1* OtherVertex(const GVertex1* a, const GVertex1* b) const
    {
        for (GVertex1* v : m_Vertex)
            if (v != a && v != b)
                return v;
        return nullptr;
    }
    // The first link to oldT becomes newT (callers holding a possibly null
    // triangle test it first).
    void ReplaceNeighbour(GTriangle1* oldT, GTriangle1* newT);

    unsigned long m_Index;        // position in the mesh's triangle table
    GVertex1* m_Vertex[3];
    GTriangle1* m_Neighbour[3];
    void* m_Link;                 // work link of algorithms
    GPolyhedron* m_Poly;          // owning mesh
    uint32_t m_Flags;
    unsigned char m_TextureNumber;
    signed char m_Normal[3];

private:
    // Brings the owning mesh's stamps up to the current generation.
    void CheckStampGeneration();
    void StoreFlags(uint32_t clearMask, uint32_t setBits);
    // The links of SetNeighbours; the flag bits of the edges linked go to
    // clear, the neighbours' values of them to set.
    void LinkThree(GTriangle1* n0, GTriangle1* n1, GTriangle1* n2, uint32_t& clear, uint32_t& set);
};

// Nine 8-byte words (position, corners, links, work link, mesh) and 8 bytes
// of flags, texture number and normal, without padding: a field added must
// not cost a size step.
static_assert(sizeof(GTriangle1) == 80, "a mesh triangle record is 80 bytes");
