#pragma once
// GVoroCell: a tetrahedral cell of the 3D Delaunay structure (GVoro3D),
// stored in the structure's paged cell store. Face i holds the points of
// FaceTable[i] and not point (i + 3) mod 4; the points are ordered so that
// every face normal, (second - first) x (third - first), points out of the
// cell. Neighbour i shares face i; m_NbFace[i] is that face's index in the
// neighbour. A cell is two cache lines: the words the cavity test reads
// (flags, circumsphere) in the first, the points and neighbours that the
// location walk and the cavity's growth read in the second.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GContTri;
class GVoroPoint;

class VTNCORE_API GVoroCell {
public:
    static const unsigned char FaceTable[4][3];

    // Face flags.
    enum : unsigned char {
        FlagCavity = 0x04,      // cell joined the current cavity (face 0 word only)
        FlagExcluded = 0x08,    // the face may not become a triangle
        FlagHasTriangle = 0x10, // a triangle ring is built on the face
        FlagVisited = 0x20,     // transient mark of the candidate collection
        FlagStar = 0x40,        // cell met by the current walk around a point (face 0 word only)
    };

    // Location codes of a point in a cell.
    enum : long { CodeInside = 0, CodeOnPoint0 = 1, CodeOnEdge0 = 5, CodeOnFace0 = 11, CodeOutside = 15,
                  CodeNearPoint = 16 };

    // Fills the cell from four points ordered so that face normals point out
    // (p1 and p2 swapped when needed), adds a use to each point and points
    // each point's cell link here, then computes the circumsphere. A flat
    // triangle p0 p1 p2 raises E_FlatTriangle (1 with noThrow), p3 in its
    // plane E_Flat4Points (2); the cell is then untouched.
    long SetPoints(GVoroPoint* p0, GVoroPoint* p1, GVoroPoint* p2, GVoroPoint* p3, bool noThrow);
    // The same, with the edges e1 = p1 - p0, e2 = p2 - p0, e3 = p3 - p0, the
    // normal n = e1 ^ e2 and det = n * e3 that the caller has worked out
    // (the insertion does, to check the new cell's side).
    long SetPoints(GVoroPoint* p0, GVoroPoint* p1, GVoroPoint* p2, GVoroPoint* p3, const GVector3& e1,
                   const GVector3& e2, const GVector3& e3, const GVector3& n, double det, bool noThrow);
    // That SetPoints without the circumsphere, which is left to SetSphere
    // or SetSpheres (an insertion makes dozens of cells, and solves their
    // spheres two at a time once all of them are known to be sound).
    // (Inline: the insertion calls it for every new cell, and shares the
    // squared lengths it has just worked out.)
    long SetPointsOnly(GVoroPoint* p0, GVoroPoint* p1, GVoroPoint* p2, GVoroPoint* p3, const GVector3& e1,
                       const GVector3& e2, const GVector3& e3, const GVector3& n, double det, bool noThrow);
    // The circumsphere of the points; for four coplanar points the centroid
    // and a squared radius of 1e300.
    void SetSphere();
    // SetSphere of two cells, each bit for bit as alone.
    static void SetSpheres(GVoroCell* a, GVoroCell* b);
    // SetSphere of four cells, each bit for bit as alone (four lanes where
    // the processor has them, else two pairs).
    static void SetSpheres4(GVoroCell* const* cells);
    // Takes a use from each point (freeing those left without one), clears
    // the neighbours' links back to this cell.
    void Release();
    // Reciprocal link of face f with face g of other; E_NeighborExist when
    // either face already has another neighbour.
    void Link(long f, GVoroCell* other, long g)
    {
        if ((m_Neighbour[f] && m_Neighbour[f] != other) || (other->m_Neighbour[g] && other->m_Neighbour[g] != this))
            ThrowNeighborExist();
        LinkFree(f, other, g);
    }
    // Link of two faces known to have no neighbour (the new cells of an
    // insertion): no check.
    void LinkFree(long f, GVoroCell* other, long g)
    {
        m_Neighbour[f] = other;
        m_NbFace[f] = static_cast<unsigned char>(g);
        other->m_Neighbour[g] = this;
        other->m_NbFace[g] = static_cast<unsigned char>(f);
    }

    // mode 0: in the circumsphere (band 1e-10, within which only a point
    // inside or on the cell itself and not one of its points counts); 1:
    // inside or on the cell and not one of its points; 2: strictly inside.
    bool Contains(const GPointDouble& p, long mode) const;
    // Contains(p, 0), its clear cases inline: the cavity search asks it of
    // every cell next to the cavity.
    bool InSphere(const GPointDouble& p) const
    {
        const double d2 = (p - m_Centre).SquareNorm();
        if (d2 * 1.0000000001 <= m_Radius2)
            return true;
        if (m_Radius2 * 1.0000000001 < d2)
            return false;
        return Contains(p, 1);
    }
    // Location of p in the cell with squared tolerance r2: the code, the
    // nearest face among those p is not beyond, and its squared distance.
    long Classify(const GPointDouble& p, double r2, double nullThreshold, long* nearFace, double* nearDist2) const;
    // The code of a point lying on the faces of the mask (bit f: face f):
    // none 0, one face 11 + f, two faces their edge's code, three faces the
    // code of the point they share.
    static long CodeFromFaces(unsigned mask);

    const GVoroPoint* FacePoint(long f, long k) const { return m_Point[FaceTable[f][k]]; }
    GVoroPoint* FacePoint(long f, long k) { return m_Point[FaceTable[f][k]]; }
    GVoroPoint* Opposite(long f) const { return m_Point[(f + 3) & 3]; }
    // Outward normal of face f, not normalised. (Inline, as is IndexOf: the
    // location walk, the cavity search and the growth call them for every
    // face they look at.)
    GVector3 FaceNormal(long f) const;
    // Position 0..3 of p among the points, -1 when absent.
    long IndexOf(const GVoroPoint* p) const
    {
#pragma GCC unroll 4
        for (long k = 0; k < 4; ++k)
            if (m_Point[k] == p)
                return k;
        return -1;
    }
    bool HasShellPoint() const;

    // The triangle ring built on face f. Triangle building reads the
    // circumspheres no more once it has taken each point's smallest radius:
    // from then on the sphere's four words hold the rings of the four faces
    // (a ring is read only while its face carries FlagHasTriangle, which is
    // set after the ring is written), which spares the build a table of
    // four words a cell.
    GContTri* FaceRing(long f) const
    {
        GContTri* t;
        std::memcpy(&t, reinterpret_cast<const unsigned char*>(this) + offsetof(GVoroCell, m_Centre) + f * sizeof t, sizeof t);
        return t;
    }
    void SetFaceRing(long f, GContTri* t)
    {
        std::memcpy(reinterpret_cast<unsigned char*>(this) + offsetof(GVoroCell, m_Centre) + f * sizeof t, &t, sizeof t);
    }

    [[noreturn]] static void ThrowNeighborExist();
    // E_FlatTriangle for code 1, else E_Flat4Points.
    [[noreturn]] static void ThrowFlat(long code);

    // Relative size below which a cross or triple product counts as zero:
    // the double precision left after the products of coordinates.
    static constexpr double FlatRelative = 1e-13;

    unsigned char m_Flags[4];
    unsigned char m_NbFace[4];
    GPointDouble m_Centre;
    double m_Radius2;
    unsigned long m_Index;  // position in the structure's cell index
    alignas(64) GVoroPoint* m_Point[4];
    GVoroCell* m_Neighbour[4];};
static_assert(sizeof(GVoroCell) == 128, "a cell is two cache lines");
static_assert(sizeof(GPointDouble) == 3 * sizeof(double) &&
                  offsetof(GVoroCell, m_Radius2) == offsetof(GVoroCell, m_Centre) + sizeof(GPointDouble) &&
                  4 * sizeof(GContTri*) == sizeof(GPointDouble) + sizeof(double),
              "the circumsphere's words hold the four face rings");

#include "core/meshing/GVoroPoint.h"

inline GVector3 GVoroCell::FaceNormal(long f) const
{
    const GVoroPoint* a = FacePoint(f, 0);
    return (*FacePoint(f, 1) - *a) ^ (*FacePoint(f, 2) - *a);
}

inline long GVoroCell::SetPointsOnly(GVoroPoint* p0, GVoroPoint* p1, GVoroPoint* p2, GVoroPoint* p3,
                                     const GVector3& e1, const GVector3& e2, const GVector3& e3, const GVector3& n,
                                     double det, bool noThrow)
{
    const double n2 = n.SquareNorm();
    long flat = 0;
    if (n2 <= FlatRelative * FlatRelative * e1.SquareNorm() * e2.SquareNorm() || n2 == 0.0)
        flat = 1;
    else if (std::fabs(det) <= FlatRelative * std::sqrt(n2 * e3.SquareNorm()))
        flat = 2;
    if (flat) {
        if (noThrow)
            return flat;
        ThrowFlat(flat);
    }
    if (det > 0.0)
        std::swap(p1, p2);
    m_Point[0] = p0;
    m_Point[1] = p1;
    m_Point[2] = p2;
    m_Point[3] = p3;
#pragma GCC unroll 4
    for (GVoroPoint* p : m_Point) {
        p->AddUse();
        p->m_Cell = this;
    }
    return 0;
}
