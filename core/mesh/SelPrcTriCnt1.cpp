/*
 * Selects triangles by their position relative to a polyline, measured in a plane reached through
 * m_Frame with z set to zero. A positive tolerance widens the line to a band; without one only
 * crossings count. TestCell settles whole cells where it can, and TestElement judges the remaining
 * triangles and passes results on to neighbours. As used here, 3 takes, 4 refuses and 0 leaves a
 * cell undecided.
 */
#include "core/mesh/SelPrcTriCnt1.h"

#include <cmath>

#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"

// A tolerance of zero or less is stored as 0, which switches the band tests off.
SelPrcTriCnt1::SelPrcTriCnt1(const GMultiLine& polyline, const GVector3& direction, float tolerance,
                             unsigned long flags)
    : SelPrcTriScreen(direction, flags), m_Tolerance(tolerance > 0.0f ? tolerance : 0.0),
      m_Tolerance2(tolerance > 0.0f ? double(tolerance) * tolerance : 0.0)
{
    for (unsigned long i = 0; i < polyline.GetNumber(); ++i)
        m_Points.push_back(Planar(*polyline.GetVertex(i)));
}

GPointDouble SelPrcTriCnt1::Planar(const GPointDouble& p) const
{
    GPointDouble q;
    Matrix3x3::ProductMatrixPoint(m_Frame, p, q);
    q.z = 0.0;
    return q;
}

// Squared distance to the nearest point of the polyline; 1e300 when it has no points, so that
// nothing is near.
double SelPrcTriCnt1::SquareDistance(const GPointDouble& p) const
{
    double best = 1e300;
    for (size_t i = 0; i + 1 < m_Points.size(); ++i) {
        const GPointDouble& a = m_Points[i];
        const GPointDouble& b = m_Points[i + 1];
        const double ex = b.x - a.x, ey = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
        const double len = ex * ex + ey * ey;
        double t = len > 0.0 ? (px * ex + py * ey) / len : 0.0;
        // Clamping keeps the foot on the segment: from (0,0)-(10,0) to (13,4), t goes from 1.3 to
        // 1 and the result is 9 + 16 = 25.
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        const double dx = px - t * ex, dy = py - t * ey;
        best = std::min(best, dx * dx + dy * dy);
    }
    // A single point forms no segment, so the loop above has not measured it.
    if (m_Points.size() == 1)
        best = (p.x - m_Points[0].x) * (p.x - m_Points[0].x) + (p.y - m_Points[0].y) * (p.y - m_Points[0].y);
    return best;
}

int SelPrcTriCnt1::TestCell(VoxOcUtil3D::Cell* cell)
{
    if (m_Tolerance <= 0.0 && !(m_Class & 16))
        return 0;
    if (m_Class == 56)
        return 3;
    // Half the diagonal of a cube, the radius of the sphere around the cell: edge 2 gives about
    // 1.732.
    const double r = 0.8660254 * cell->edge;
    const double c = (m_Tolerance + r) * (m_Tolerance + r);
    const double D = SquareDistance(Planar(cell->centre));
    if (m_Tolerance <= 0.0)
        return D >= c ? 4 : 0;
    // The sphere lies wholly outside the band.
    if (D >= c) {
        if (m_Class == 48)
            return 3;
        if (m_Class == 8 || (m_Class & 16))
            return 4;
        return 0;
    }
    // The sphere lies wholly inside the band, as even its farthest point is closer than the
    // tolerance.
    if (m_Tolerance > std::sqrt(D) + r) {
        if (m_Class == 24)
            return 3;
        if (m_Class == 32 || (m_Class & 16))
            return 4;
    }
    return 0;
}

// Returns e for the edge from vertex e to the next one, or -1. With several crossed edges, the
// earliest polyline segment and then the order 2, 0, 1 decide.
int SelPrcTriCnt1::CrossedEdge(GTriangle1* t)
{
    GPointDouble v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = Planar(*t->m_Vertex[k]);
    auto side = [](const GPointDouble& a, const GPointDouble& b, const GPointDouble& p) {
        // Twice the signed area of a, b, p; divided by the length of ab it is the distance of p
        // from that line.
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    };
    static const int order[3] = {2, 0, 1};
    for (size_t s = 0; s + 1 < m_Points.size(); ++s) {
        const GPointDouble& S = m_Points[s];
        const GPointDouble& T = m_Points[s + 1];
        for (int e : order) {
            const GPointDouble& A = v[e];
            const GPointDouble& B = v[(e + 1) % 3];
            const double ex = B.x - A.x, ey = B.y - A.y;
            const double len2 = ex * ex + ey * ey;
            if (len2 == 0.0)
                continue;
            // A segment end within the tolerance of the edge's interior counts as a crossing.
            if (m_Tolerance > 0.0) {
                const double len = std::sqrt(len2);
                for (const GPointDouble* P : {&S, &T}) {
                    const double along = ((P->x - A.x) * ex + (P->y - A.y) * ey) / len2;
                    const double across = side(A, B, *P) / len;
                    if (along > 0.0 && along < 1.0 && across > -m_Tolerance && across < m_Tolerance)
                        return e;
                }
            }
            // Both products must be negative, so mere touching or overlapping along a line does
            // not count.
            if (side(S, T, A) * side(S, T, B) < 0.0 && side(A, B, S) * side(A, B, T) < 0.0)
                return e;
        }
    }
    return -1;
}

int SelPrcTriCnt1::TestElement(void* element, SelectHit*)
{
    auto* t = static_cast<GTriangle1*>(element);
    if (t->IsVisited(m_Stamp))
        return 4;
    // Read before the new stamp is set; an earlier triangle may already have accepted this one,
    // which then needs only the orientation test.
    const bool inAdvance = t->IsVisited(m_Accepted) != 0;
    t->SetVisitStamp(m_Stamp);
    if (inAdvance)
        return PassesOrientation(t) ? 3 : 4;
    bool lookForEdge = true;
    if (m_Tolerance > 0.0) {
        bool near[3];
        int nearCount = 0;
        for (int k = 0; k < 3; ++k) {
            near[k] = SquareDistance(Planar(*t->m_Vertex[k])) < m_Tolerance2;
            nearCount += near[k] ? 1 : 0;
        }
        for (int k = 0; k < 3; ++k) {
            // One vertex can settle the triangle, and MarkFan passes the same decision on around
            // that vertex.
            if ((m_Class == 24 && near[k]) || (m_Class == 48 && !near[k])) {
                MarkFan(t, t->m_Vertex[k], true);
                return PassesOrientation(t) ? 3 : 4;
            }
            if ((m_Class == 32 && near[k]) || (m_Class == 8 && !near[k])) {
                MarkFan(t, t->m_Vertex[k], false);
                return 4;
            }
        }
        if (m_Class == 8 && nearCount == 3)
            return PassesOrientation(t) ? 3 : 4;
        if (nearCount == 1 || nearCount == 2) {
            // The neighbours across the edges the band's border crosses.
            for (int e = 0; e < 3; ++e)
                if (near[e] != near[(e + 1) % 3])
                    Mark(t->m_Neighbour[e], (m_Class & 16) != 0);
            if (m_Class & 16)
                return PassesOrientation(t) ? 3 : 4;
            return 4;
        }
        if (m_Class & 16 && nearCount == 3)
            return 4;
        lookForEdge = nearCount == 0;
    }
    // With a band, edges are searched only when no vertex is near, since the line may still pass
    // between them.
    const int e = lookForEdge ? CrossedEdge(t) : -1;
    bool take;
    if (e >= 0) {
        Mark(t->m_Neighbour[e], (m_Class & 16) != 0);
        take = (m_Class & 16) != 0;
    } else {
        // Without a crossing, only classes lacking bit 16 take the triangle.
        take = !(m_Class & 16);
    }
    return take && PassesOrientation(t) ? 3 : 4;
}

