/*
 * Cuts the accepted polylines into short stretches with enlarged bounding boxes, so that Near
 * measures distances only where a box contains the point. Distances are compared as squares, which
 * avoids roots. The stretches keep pointers to the polylines, which must therefore outlive this
 * object and keep their vertices unchanged.
 */
#include "core/polyline/LineRuns.h"

#include <algorithm>

#include "core/runtime/GVertex.h"
#include "core/runtime/Util1.h"

LineRuns::LineRuns(const TableSimpleOf<GMultiLine>& lines, double distance,
                   const std::function<bool(const GMultiLine*)>& keep)
    : m_Near2(distance * distance)
{
    for (unsigned long i = 0; i < lines.m_Count; ++i) {
        const GMultiLine* line = lines.GetAt(i);
        if (!keep(line))
            continue;
        const unsigned long n = line->GetNumber();
        for (unsigned long k = 0; k < n; k += Run) {
            // Neighbouring stretches share a vertex so that no segment is lost: if Run were 4, ten
            // vertices would give 0-4, 4-8 and 8-9.
            Stretch r{line, k, std::min(n - 1, k + Run), *line->GetVertex(k), *line->GetVertex(k)};
            for (unsigned long m = k + 1; m <= r.last; ++m)
                line->GetVertex(m)->BoundingBox_Update(r.lo, r.hi);
            // Grown by distance, the box holds every point that near the stretch, so rejecting by
            // box loses no match.
            r.lo = GPointDouble(r.lo.x - distance, r.lo.y - distance, r.lo.z - distance);
            r.hi = GPointDouble(r.hi.x + distance, r.hi.y + distance, r.hi.z + distance);
            m_Runs.push_back(r);
        }
    }
}

bool LineRuns::Near(const GPointDouble& p, const GMultiLine* self) const
{
    for (const Stretch& r : m_Runs) {
        if (r.line == self || p.x < r.lo.x || p.x > r.hi.x || p.y < r.lo.y || p.y > r.hi.y || p.z < r.lo.z ||
            p.z > r.hi.z)
            continue;
        if (NearPoints(p, *r.line, r.first, r.last, m_Near2))
            return true;
    }
    return false;
}

bool LineRuns::NearPoints(const GPointDouble& p, const GMultiLine& line, unsigned long first, unsigned long last,
                          double distance2)
{
    for (unsigned long k = first; k <= last && last >= first; ++k) {
        const GPointDouble& a = *line.GetVertex(k);
        // Testing the vertex itself covers a range of one vertex, which has no segment.
        if (GPointDouble::DistSquare(p, a) <= distance2)
            return true;
        if (k < last && Util1::SquareDistPtLine3D(p, a, *line.GetVertex(k + 1)) <= distance2)
            return true;
    }
    return false;
}
