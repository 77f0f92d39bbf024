/*
 * Follows a line through the mesh and keeps the triangle with the smallest abscissa, the dot
 * product of direction and hit point. TestCell discards cells the line misses or whose lowest
 * abscissa cannot beat m_BestAbscissa; TestElement computes the hit and lowers that bound. The
 * direction need not have unit length, but abscissas scale with it, so a limit set from outside
 * has to use the same scale.
 */
#include "core/mesh/SelPrcTriPnt2.h"

#include <cmath>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/spatial/SelectHit.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"

SelPrcTriPnt2::SelPrcTriPnt2(const GPointDouble& origin, const GVector3& direction, int32_t frontOnly,
                             bool stamped)
    : m_Origin(origin), m_Direction(direction), m_BestAbscissa(static_cast<double>(1e38f)),
      m_OriginAbscissa(direction.x * origin.x + direction.y * origin.y + direction.z * origin.z),
      m_FrontOnly(frontOnly), m_Stamp(stamped ? GPolyhedron::NewVisitStamp() : 0), m_Found(nullptr)
{
}

int SelPrcTriPnt2::TestCell(VoxOcUtil3D::Cell* cell)
{
    const GVector3& d = m_Direction;
    const GPointDouble& c = cell->centre;
    const double e = cell->edge;
    const double h = e * 0.5;
    const GVector3 oc(c.x - m_Origin.x, c.y - m_Origin.y, c.z - m_Origin.z);
    const double along = oc.x * d.x + oc.y * d.y + oc.z * d.z;
    const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
    // Squared distance from the cell centre to the line. Dividing by dd allows a direction of any
    // length except zero.
    const double q = oc.x * oc.x + oc.y * oc.y + oc.z * oc.z - along * along / dd;
    const double reach = h * 1.7320508075688772;
    if (q > reach * reach)
        return 4;
    // A line closer than half an edge passes through the inscribed sphere and surely meets the
    // cell. With edge 2, a q of 0.5 needs no further test, 2 goes through the slab test and 4 was
    // rejected above.
    if (q > h * h) {
        // Slab test of the line against the cell, enlarged by a margin for
        // rounding. A crossing with a triangle lies in some leaf holding that
        // triangle, so cells the line misses need not be opened at all.
        const double half = h * (1.0 + 1e-9) + 10.0 * Util1::AbsoluteAccuracyGet();
        double t0 = -1e300, t1 = 1e300;
        const double o[3] = {m_Origin.x - c.x, m_Origin.y - c.y, m_Origin.z - c.z};
        const double dv[3] = {d.x, d.y, d.z};
        for (int a = 0; a < 3; ++a) {
            // The line runs parallel to these two faces: it lies between them over its full length
            // or misses the cell.
            if (std::fabs(dv[a]) < 1e-300) {
                if (o[a] < -half || o[a] > half)
                    return 4;
                continue;
            }
            double ta = (-half - o[a]) / dv[a], tb = (half - o[a]) / dv[a];
            if (ta > tb)
                std::swap(ta, tb);
            if (ta > t0)
                t0 = ta;
            if (tb < t1)
                t1 = tb;
            if (t0 > t1)
                return 4;
        }
    }
    // Largest change of abscissa from the centre to a corner. With direction (1,0,0), edge 2 and
    // centre x = 5 the cell covers 4 to 6, so 4 is the bound that no hit inside it can undercut.
    const double spread = (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z)) * h;
    const double centreAbscissa = d.x * c.x + d.y * c.y + d.z * c.z;
    if (m_FrontOnly && m_OriginAbscissa > centreAbscissa + spread)
        return 4;
    cell->priority = centreAbscissa - spread;
    return cell->priority >= m_BestAbscissa ? 4 : 0;
}

namespace {
// A null vector is returned unchanged. The side test then yields 0 and counts the edge as on the
// line, as for an edge without length or parallel to the ray.
GVector3 Normed(GVector3 v)
{
    const double n = v.SquareNorm();
    if (n > 0.0)
        v = v * (1.0 / std::sqrt(n));
    return v;
}
}  // namespace

int SelPrcTriPnt2::TestElement(void* element, SelectHit* best)
{
    auto* t = static_cast<GTriangle1*>(element);
    // Without a stamp a triangle may be tested again, which does no harm: its abscissa no longer
    // beats the one it set itself.
    if (m_Stamp != 0) {
        if (t->IsVisited(m_Stamp))
            return 4;
        t->SetVisitStamp(m_Stamp);
    }
    const GPointDouble* v[3] = {t->m_Vertex[0], t->m_Vertex[1], t->m_Vertex[2]};
    int positive = 0, negative = 0, onLine = 0;
    // Each edge and the direction span a plane, and the sign tells on which side of it the origin
    // lies. Equal signs mean a crossing, whatever the winding. For (0,0,0), (1,0,0), (0,1,0) and
    // direction z, an origin over (0.2,0.2) gives three negatives, while (2,0.2) gives a positive
    // for the slanted edge and is rejected.
    static const int order[3][2] = {{2, 0}, {0, 1}, {1, 2}};
    for (const auto& edge : order) {
        const GPointDouble& prev = *v[edge[0]];
        const GPointDouble& next = *v[edge[1]];
        const GVector3 side = Normed((next - prev) ^ m_Direction);
        const GVector3 to = Normed(m_Origin - prev);
        const float s = static_cast<float>(side * to);
        if (s > 1e-15f)
            ++positive;
        else if (s < -1e-15f)
            ++negative;
        else
            ++onLine;
        if (positive && negative)
            return 4;
    }
    GPointDouble hit;
    const GVector3 normal = (*v[1] - *v[0]) ^ (*v[2] - *v[1]);
    if (onLine == 3 || Util1::ProjPtPlane(hit, *v[0], normal, m_Origin, m_Direction) != 0) {
        // The ray runs in the triangle's plane: the nearest crossing with an
        // edge, when there is one below the best.
        const GPointDouble far(m_Origin.x + m_Direction.x, m_Origin.y + m_Direction.y, m_Origin.z + m_Direction.z);
        const double tol = Util1::AbsoluteAccuracyGetSquare();
        // Starting from the best abscissa lets an edge crossing set the hit only if it can still
        // win.
        double bestEdge = m_BestAbscissa;
        bool any = false;
        for (int i = 0; i < 3; ++i) {
            GPointDouble x;
            const unsigned code = Util1::IntLine3D(x, m_Origin, far, *v[i], *v[(i + 1) % 3], tol);
            if (!(code & 2) || !(code & (512 | 8)))
                continue;
            const double a = m_Direction.x * x.x + m_Direction.y * x.y + m_Direction.z * x.z;
            if (a < bestEdge) {
                bestEdge = a;
                hit = x;
                any = true;
            }
        }
        if (!any)
            return 4;
    }
    const double a = m_Direction.x * hit.x + m_Direction.y * hit.y + m_Direction.z * hit.z;
    if (a >= m_BestAbscissa || (m_FrontOnly && a <= m_OriginAbscissa))
        return 4;
    // The bound stays in double for later comparisons; the hit record gets a value rounded to
    // float.
    m_BestAbscissa = a;
    m_Found = t;
    m_Hit = hit;
    if (best) {
        best->element = t;
        best->value = static_cast<float>(a);
    }
    return 3;
}
