// The junction curve between ends of two polylines, and the end direction
// of a polyline: along its last segment, or along the circle through its
// last points when that circle follows them better than the line.
#include <algorithm>
#include <cmath>

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/polyline/UJoinLine.h"
#include "core/runtime/GVertex.h"

namespace {

// Removes the signed distance to the plane along n, which must have unit length: with the origin
// at zero and n = (0,0,1), (1,2,3) becomes (1,2,0).
GPointDouble OntoPlane(const GPointDouble& p, const GPointDouble& origin, const GVector3& n)
{
    return p + n * (-((p - origin) * n));
}

}  // namespace

void UJoinLine::GetDir(const GMultiLine& line, long end, GPointDouble& point, GVector3& direction)
{
    // The line must have at least two points, or n - 2 wraps around; the constructor checks this
    // first. The direction points outwards, from the inner neighbour to the end.
    const unsigned long n = line.GetNumber();
    const unsigned long endIndex = end == 0 ? 0 : n - 1;
    const unsigned long nextIndex = end == 0 ? 1 : n - 2;
    point = *line.GetElm(endIndex);
    direction = point - *line.GetElm(nextIndex);
    if (n > 2) {
        // The (up to) four points nearest the end, counted from the end.
        GCloud cloud(0);
        const unsigned long k = std::min(4ul, n);
        GPointDouble near[4];
        for (unsigned long i = 0; i < k; ++i) {
            near[i] = *line.GetElm(end == 0 ? i : n - 1 - i);
            cloud.AddPointInMemory(near[i]);
        }
        GPointDouble centre;
        GVector3 axis;
        double radius = 0.0;
        if (cloud.BestCircle(centre, axis, radius, 0, true, nullptr, nullptr, nullptr) == 0) {
            double a = 0.0, b = 0.0;
            for (unsigned long i = 0; i < k; ++i)
                a += std::fabs(radius - (near[i] - centre).Norm());
            GVector3 unit = direction;
            unit.SetNormed();
            // Starts at 2 because points 0 and 1 define the line and would add nothing to its
            // error.
            for (unsigned long i = 2; i < k; ++i) {
                const GVector3 d = near[i] - point;
                b += (d - unit * (d * unit)).SquareNorm();
            }
            if (b > a) {
                // The tangent is perpendicular to both radius and axis, but its sign depends on
                // the axis; the last segment decides which way is outwards.
                GVector3 along = (point - centre) ^ axis;
                if (!(along * direction > 0.0))
                    along = -along;
                direction = along;
            }
        }
    }
    direction.SetNormed();
}

UJoinLine::UJoinLine(GMultiLine& first, GMultiLine& second, long firstEnd, long secondEnd, long planar,
                     GVector3* normal, float shape)
    : m_Points(nullptr), m_Count(0)
{
    // A line too short for a direction leaves the curve without control points, and normal is not
    // written.
    if (first.GetNumber() < 2 || second.GetNumber() < 2)
        return;
    GPointDouble start, end;
    GVector3 startDir, endDir;
    GetDir(first, firstEnd, start, startDir);
    GetDir(second, secondEnd, end, endDir);
    MakePolygon(start, end, startDir, endDir, shape);
    const GPointDouble* p = m_Points;
    // Collinear control points give a zero product, so other triples are tried in turn. A wholly
    // straight curve falls back to the z axis, so that SetNormed never gets a zero vector.
    GVector3 n = (p[4] - p[2]) ^ (p[2] - p[0]);
    if (n.SquareNorm() == 0.0)
        n = (p[4] - p[1]) ^ (p[1] - p[0]);
    if (n.SquareNorm() == 0.0)
        n = (p[4] - p[3]) ^ (p[3] - p[0]);
    if (n.SquareNorm() == 0.0)
        n = GVector3(0, 0, 1);
    n.SetNormed();
    if (normal)
        *normal = n;
    if (planar) {
        // Only the inner points 1 and 3 move; the curve's ends stay on the polylines.
        m_Points[1] = OntoPlane(m_Points[1], m_Points[0], n);
        m_Points[3] = OntoPlane(m_Points[3], m_Points[0], n);
    }
}
