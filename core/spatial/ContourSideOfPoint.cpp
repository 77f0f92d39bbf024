/*
 * Finds the contour segment nearest to a point and turns it into a side code. One overload scans
 * an array of segments, the other lets a quadtree search find the segment. Both then hand Decide
 * the segment, the squared distance and the zone along it. With no segment found the side is 0 and
 * nearest receives null.
 */
#include "core/spatial/ContourSideOfPoint.h"

#include "core/spatial/SelPrcSegPnt_2D.h"
#include "core/spatial/VoxBaseSegment2D.h"
#include "core/spatial/VoxSeg2D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/Util1.h"

namespace {

// The side from the nearest segment and the zone of the point along it (0
// before its start, 1 past its end, 2 alongside).
int Decide(const VoxSeg2D* found, const GPointDouble& p, double best, int zone)
{
    if (!found)
        return 0;
    if (best < Util1::AbsoluteAccuracyGetSquare())
        return 1;
    if (zone == 2)
        return static_cast<float>(found->Side(p)) > 0.0f ? 2 : 3;
    // Past an end the nearest point is a vertex, where the sign against one segment's line does
    // not settle the side. An answer from EndSide other than 2 or 3 becomes 0.
    const int side = found->EndSide(p, zone);
    return side == 2 || side == 3 ? side : 0;
}

}  // namespace

int ContourSideOfPoint(VoxSeg2D* const* segments, long count, const GPointDouble& p, double* squared,
                       VoxSeg2D** nearest)
{
    double best = 1e38;
    VoxSeg2D* found = nullptr;
    int zone = 2;
    for (long i = 0; i < count; ++i) {
        VoxSeg2D* s = segments[i];
        const double px = p.x - s->m_Start.x, py = p.y - s->m_Start.y;
        const double cross = px * s->m_Dy - py * s->m_Dx;
        const double c = cross * cross;
        // The squared distance to the whole line never exceeds that to the segment, so a segment
        // skipped here cannot win. For (0, 0) to (10, 0) and the point (13, 4), c is 16 but d is 9
        // + 16 = 25, in zone 1.
        if (c >= best)
            continue;
        const double x = px * s->m_Dx + py * s->m_Dy;
        double d;
        int z;
        if (x < 0.0) {
            d = px * px + py * py;
            z = 0;
        } else if (x > s->m_Length) {
            const double ex = p.x - s->m_End.x, ey = p.y - s->m_End.y;
            d = ex * ex + ey * ey;
            z = 1;
        } else {
            d = c;
            z = 2;
        }
        if (d < best) {
            best = d;
            found = s;
            zone = z;
        }
    }
    if (squared)
        *squared = best;
    if (nearest)
        *nearest = found;
    return Decide(found, p, best, zone);
}

int ContourSideOfPoint(const GPointDouble& p, const VoxBaseSegment2D& contour, double* squared, VoxSeg2D** nearest)
{
    SelPrcSegPnt_2D proc(p);
    VoxOcUtil3D::Cell root;
    contour.RootCell(root);
    VoxBaseSegment2D::Explore(&root, &proc, nullptr, nullptr, nullptr);
    VoxSeg2D* found = proc.m_Found;
    if (squared)
        *squared = proc.m_Best;
    if (nearest)
        *nearest = found;
    if (!found)
        return 0;
    const double x = (p.x - found->m_Start.x) * found->m_Dx + (p.y - found->m_Start.y) * found->m_Dy;
    // Same limits as in the scan: a projection exactly at 0 or at m_Length counts as alongside.
    const int zone = x < 0.0 ? 0 : (x > found->m_Length ? 1 : 2);
    return Decide(found, p, proc.m_Best, zone);
}
