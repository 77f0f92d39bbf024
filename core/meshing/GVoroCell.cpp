/*
 * Fills tetrahedral cells, works out their circumspheres, unhooks them from the structure, and
 * tells where a point lies in one. The sphere code reads the stored points, so they must be set
 * before any sphere is solved. A sphere can be solved alone, in pairs or in fours, and all three
 * routes fall back on FlatSphere when the solver reports coplanar points. Location tests rely on
 * the outward face normals that the point order guarantees.
 */
#include "core/meshing/GVoroCell.h"

#include <cmath>

#include "core/meshing/GVoroPoint.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/SphereLanes.h"
#include "core/runtime/Util1.h"

const unsigned char GVoroCell::FaceTable[4][3] = {{0, 1, 2}, {1, 3, 2}, {2, 3, 0}, {3, 1, 0}};

long GVoroCell::SetPoints(GVoroPoint* p0, GVoroPoint* p1, GVoroPoint* p2, GVoroPoint* p3, bool noThrow)
{
    const GVector3 e1 = *p1 - *p0;
    const GVector3 e2 = *p2 - *p0;
    const GVector3 e3 = *p3 - *p0;
    const GVector3 n = e1 ^ e2;
    // The sign of n * e3 tells which side of p0 p1 p2 holds p3. With p0 at the origin and p1, p2,
    // p3 at 1 on x, y, z, n is (0,0,1) and det is 1, so SetPointsOnly swaps p1 and p2 to turn face
    // 0 away from p3.
    return SetPoints(p0, p1, p2, p3, e1, e2, e3, n, n * e3, noThrow);
}

long GVoroCell::SetPoints(GVoroPoint* p0, GVoroPoint* p1, GVoroPoint* p2, GVoroPoint* p3, const GVector3& e1,
                          const GVector3& e2, const GVector3& e3, const GVector3& n, double det, bool noThrow)
{
    const long r = SetPointsOnly(p0, p1, p2, p3, e1, e2, e3, n, det, noThrow);
    // On a nonzero code the points were not stored, so there is nothing to solve a sphere from.
    if (r == 0)
        SetSphere();
    return r;
}

void GVoroCell::ThrowFlat(long code)
{
    if (code == 1)
        throw E_FlatTriangle();
    throw E_Flat4Points();
}

namespace {
// The stand-in sphere of four coplanar points: their centroid, and a radius
// that holds every point.
void FlatSphere(const GVoroPoint* const* p, GPointDouble& centre, double& radius2)
{
    centre = GPointDouble((p[0]->x + p[1]->x + p[2]->x + p[3]->x) / 4, (p[0]->y + p[1]->y + p[2]->y + p[3]->y) / 4,
                          (p[0]->z + p[1]->z + p[2]->z + p[3]->z) / 4);
    radius2 = 1e300;
}
}  // namespace

void GVoroCell::SetSphere()
{
    if (Util1::Sphere4Points(*m_Point[0], *m_Point[1], *m_Point[2], *m_Point[3], m_Centre, m_Radius2) != 0)
        FlatSphere(m_Point, m_Centre, m_Radius2);
}

void GVoroCell::SetSpheres(GVoroCell* a, GVoroCell* b)
{
    const GPointDouble* const pa[4] = {a->m_Point[0], a->m_Point[1], a->m_Point[2], a->m_Point[3]};
    const GPointDouble* const pb[4] = {b->m_Point[0], b->m_Point[1], b->m_Point[2], b->m_Point[3]};
    // Bit 0 reports a flat, bit 1 reports b.
    const int flat = Util1::Sphere4PointsPair(pa, pb, a->m_Centre, a->m_Radius2, b->m_Centre, b->m_Radius2);
    if (flat & 1)
        FlatSphere(a->m_Point, a->m_Centre, a->m_Radius2);
    if (flat & 2)
        FlatSphere(b->m_Point, b->m_Centre, b->m_Radius2);
}

namespace {
typedef double Quad __attribute__((vector_size(32)));

// The spheres of four cells, one a lane: each lane rounds exactly as the
// one-sphere code does (the target has no fused multiply-add, so no
// expression is contracted).
// Bit f of the result: cell f is flat (its sphere left unset).
__attribute__((target("avx"))) int Spheres4Avx(GVoroCell* const* cells)
{
    // Transposed layout: x[i] holds the x of point i of all four cells, with cell j in lane j.
    Quad x[4], y[4], z[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        x[i] = Quad{cells[0]->m_Point[i]->x, cells[1]->m_Point[i]->x, cells[2]->m_Point[i]->x,
                    cells[3]->m_Point[i]->x};
        y[i] = Quad{cells[0]->m_Point[i]->y, cells[1]->m_Point[i]->y, cells[2]->m_Point[i]->y,
                    cells[3]->m_Point[i]->y};
        z[i] = Quad{cells[0]->m_Point[i]->z, cells[1]->m_Point[i]->z, cells[2]->m_Point[i]->z,
                    cells[3]->m_Point[i]->z};
    }
    const SphereLanes<Quad> r = SolveSphereLanes(x, y, z);
    const double nullD = Util1::NullThresholdGet();
    int flat = 0;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        if (std::fabs(r.det[j]) < nullD) {
            flat |= 1 << j;
            continue;
        }
        GVoroCell* c = cells[j];
        c->m_Centre = GPointDouble(r.cx[j], r.cy[j], r.cz[j]);
        c->m_Radius2 = GPointDouble::DistSquare(c->m_Centre, *c->m_Point[0]);
    }
    return flat;
}
}  // namespace

void GVoroCell::SetSpheres4(GVoroCell* const* cells)
{
    static const bool avx = __builtin_cpu_supports("avx");
    // This test must precede Spheres4Avx, whose instructions fault on a processor without AVX.
    if (!avx) {
        SetSpheres(cells[0], cells[1]);
        SetSpheres(cells[2], cells[3]);
        return;
    }
    const int flat = Spheres4Avx(cells);
    for (int j = 0; j < 4; ++j)
        if (flat & (1 << j))
            FlatSphere(cells[j]->m_Point, cells[j]->m_Centre, cells[j]->m_Radius2);
}

void GVoroCell::Release()
{
    for (long f = 0; f < 4; ++f) {
        GVoroCell* nb = m_Neighbour[f];
        // The back link is cleared only while it still names this cell, so a neighbour already
        // linked elsewhere keeps its new link.
        if (nb && nb->m_Neighbour[m_NbFace[f]] == this)
            nb->m_Neighbour[m_NbFace[f]] = nullptr;
        m_Neighbour[f] = nullptr;
    }
    for (GVoroPoint*& p : m_Point) {
        // Done before ReleaseUse, which may free the point. A point that other cells still use can
        // be left with a null cell link.
        if (p && p->m_Cell == this)
            p->m_Cell = nullptr;
        GVoroPoint::ReleaseUse(p);
        p = nullptr;
    }
}

void GVoroCell::ThrowNeighborExist()
{
    throw E_NeighborExist();
}

bool GVoroCell::HasShellPoint() const
{
    for (const GVoroPoint* p : m_Point)
        if (p->IsShell())
            return true;
    return false;
}

bool GVoroCell::Contains(const GPointDouble& p, long mode) const
{
    // InSphere calls back with mode 1 for its narrow band, which never reaches this branch, so the
    // two do not recurse further.
    if (mode == 0)
        return InSphere(p);
    for (long f = 0; f < 4; ++f) {
        // m is the signed distance times the normal's length; only its sign matters here.
        const double m = (p - *FacePoint(f, 0)) * FaceNormal(f);
        if (mode == 1 ? m > 0.0 : m >= 0.0)
            return false;
    }
    if (mode == 1)
        for (const GVoroPoint* q : m_Point)
            if (q->x == p.x && q->y == p.y && q->z == p.z)
                return false;
    return true;
}

long GVoroCell::Classify(const GPointDouble& p, double r2, double nullThreshold, long* nearFace,
                         double* nearDist2) const
{
    unsigned on = 0;
    bool beyond = false;
    long best = -1;
    double bestD2 = 1e300;
    for (long f = 0; f < 4; ++f) {
        const GVector3 n = FaceNormal(f);
        const double m = (p - *FacePoint(f, 0)) * n;
        if (m > nullThreshold) {
            beyond = true;
            continue;
        }
        const double n2 = n.SquareNorm();
        // Dividing by the squared normal length gives a true squared distance: normal (0,0,2) and
        // a point 3 below the face give m = -6 and 36 / 4 = 9. A face without area counts as
        // distance 0.
        const double d2 = n2 > 0.0 ? m * m / n2 : 0.0;
        if (d2 <= r2)
            on |= 1u << f;
        // The strict comparison keeps the lowest face index on a tie.
        if (d2 < bestD2) {
            bestD2 = d2;
            best = f;
        }
    }
    if (nearFace)
        *nearFace = best;
    if (nearDist2)
        *nearDist2 = bestD2;
    // Tested last, so an outside point still gets its nearest face among those it is not beyond.
    if (beyond)
        return CodeOutside;
    return CodeFromFaces(on);
}

long GVoroCell::CodeFromFaces(unsigned mask)
{
    mask &= 15u;
    switch (__builtin_popcount(mask)) {
    case 0:
        return CodeInside;
    case 1:
        return CodeOnFace0 + __builtin_ctz(mask);
    case 2:
        // Each pair of faces shares one edge: faces 0 {0,1,2} and 3 {3,1,0} share points 0 and 1,
        // which is code 5.
        switch (mask) {
        case 0x9: return 5;   // faces 0 and 3
        case 0x3: return 6;   // faces 0 and 1
        case 0x5: return 7;   // faces 0 and 2
        case 0xA: return 8;   // faces 1 and 3
        case 0x6: return 9;   // faces 1 and 2
        default: return 10;   // faces 2 and 3
        }
    case 3: {
        // The shared point is the one missing from the fourth face.
        const long missing = __builtin_ctz(~mask & 15u);
        // For mask 0xE face 0 is missing, so the point is (0 + 3) & 3 = 3 and the code 4.
        return CodeOnPoint0 + ((missing + 3) & 3);
    }
    default:
        // A tolerance wide enough to take in all four faces singles out no point, so point 0
        // stands for them.
        return CodeOnPoint0;
    }
}
