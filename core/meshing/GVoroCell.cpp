#include "core/meshing/GVoroCell.h"

#include <cmath>

#include "core/meshing/GVoroPoint.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Util1.h"

const unsigned char GVoroCell::FaceTable[4][3] = {{0, 1, 2}, {1, 3, 2}, {2, 3, 0}, {3, 1, 0}};

namespace {
// Relative size below which a cross or triple product counts as zero: the
// double precision left after the products of coordinates.
constexpr double FlatRelative = 1e-13;
}

long GVoroCell::SetPoints(GVoroPoint* p0, GVoroPoint* p1, GVoroPoint* p2, GVoroPoint* p3, bool noThrow)
{
    const GVector3 e1 = *p1 - *p0;
    const GVector3 e2 = *p2 - *p0;
    const GVector3 e3 = *p3 - *p0;
    const GVector3 n = e1 ^ e2;
    return SetPoints(p0, p1, p2, p3, e1, e2, e3, n, n * e3, noThrow);
}

long GVoroCell::SetPoints(GVoroPoint* p0, GVoroPoint* p1, GVoroPoint* p2, GVoroPoint* p3, const GVector3& e1,
                          const GVector3& e2, const GVector3& e3, const GVector3& n, double det, bool noThrow)
{
    const double n2 = n.SquareNorm();
    if (n2 <= FlatRelative * FlatRelative * e1.SquareNorm() * e2.SquareNorm() || n2 == 0.0) {
        if (noThrow)
            return 1;
        throw E_FlatTriangle();
    }
    if (std::fabs(det) <= FlatRelative * std::sqrt(n2 * e3.SquareNorm())) {
        if (noThrow)
            return 2;
        throw E_Flat4Points();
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
    if (Util1::Sphere4Points(*p0, *p1, *p2, *p3, m_Centre, m_Radius2) != 0) {
        m_Centre = GPointDouble((p0->x + p1->x + p2->x + p3->x) / 4, (p0->y + p1->y + p2->y + p3->y) / 4,
                                (p0->z + p1->z + p2->z + p3->z) / 4);
        m_Radius2 = 1e300;
    }
    return 0;
}

void GVoroCell::Release()
{
    for (long f = 0; f < 4; ++f) {
        GVoroCell* nb = m_Neighbour[f];
        if (nb && nb->m_Neighbour[m_NbFace[f]] == this)
            nb->m_Neighbour[m_NbFace[f]] = nullptr;
        m_Neighbour[f] = nullptr;
    }
    for (GVoroPoint*& p : m_Point) {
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
    if (mode == 0)
        return InSphere(p);
    for (long f = 0; f < 4; ++f) {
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
        const double d2 = n2 > 0.0 ? m * m / n2 : 0.0;
        if (d2 <= r2)
            on |= 1u << f;
        if (d2 < bestD2) {
            bestD2 = d2;
            best = f;
        }
    }
    if (nearFace)
        *nearFace = best;
    if (nearDist2)
        *nearDist2 = bestD2;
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
        return CodeOnPoint0 + ((missing + 3) & 3);
    }
    default:
        return CodeOnPoint0;
    }
}
