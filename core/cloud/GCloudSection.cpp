// Sections of a cloud by a series of parallel planes: the points near each
// plane, one representative per octree leaf chained into polylines, then
// (unless raw) every section point laid in order along the smoothed chains.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/cloud/SelPrcPlane2.h"
#include "core/spatial/SelPrcSegPnt_2D.h"
#include "core/spatial/VoxBaseSegment2D.h"
#include "core/polyline/GMultiLine.h"
#include "core/spatial/VoxSeg2D.h"
#include "core/runtime/BestChoice.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableIndex.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"

namespace {

// Above this many segments the nearest one is searched in a quadtree.
constexpr unsigned long SegmentScanLimit = 499;

// Frees the table on every way out of a scope, including continue and exceptions. To hand the
// table on, the holder's pointer must be set to null first.
struct OwnedLines {
    ~OwnedLines()
    {
        if (table)
            GMultiLine::DestroyTable(table, 1);
    }
    TableSimpleOf<GMultiLine>* table = nullptr;
};

// The segments belong to this holder and not to the index built over them, so it has to outlive
// every use of a segment found through that index.
struct OwnedSegments {
    ~OwnedSegments()
    {
        for (unsigned long i = 0; i < table.GetCount(); ++i)
            delete table.GetAt(i);
    }
    TableIndexOf<VoxSeg2D> table;
};

// The nearest segment to p (x and y) by a scan: candidates are the segments
// along which p's parameter lies within [-5, 5]; -1 when none lies within
// the limit.
long NearestByScan(const TableIndexOf<VoxSeg2D>& segments, const GPointDouble& p, double limit)
{
    long best = -1;
    // The limit is a squared distance, like the values compared with it. Starting from it means a
    // segment has to beat the limit before it can be chosen at all.
    double bestSquare = limit;
    for (unsigned long k = 0; k < segments.GetCount(); ++k) {
        const VoxSeg2D& s = *segments.GetAt(k);
        // The parameter is 0 at the segment's start and 1 at its end. Beyond the ends the distance
        // is taken to the nearer end point, between them to the line.
        const double t = ((p.x - s.m_Start.x) * s.m_Dx + (p.y - s.m_Start.y) * s.m_Dy) / s.m_Length;
        if (t < -5.0 || t > 5.0)
            continue;
        double d;
        if (t <= 0.0)
            d = (p.x - s.m_Start.x) * (p.x - s.m_Start.x) + (p.y - s.m_Start.y) * (p.y - s.m_Start.y);
        else if (t >= 1.0)
            d = (p.x - s.m_End.x) * (p.x - s.m_End.x) + (p.y - s.m_End.y) * (p.y - s.m_End.y);
        else
            d = s.Side(p) * s.Side(p);
        if (d < bestSquare) {
            bestSquare = d;
            best = static_cast<long>(k);
        }
    }
    return best;
}

// Rebuilds each chained polyline (in the plane frame) from all the section
// points, ordered along it; the new polylines are in world coordinates.
void RebuildFromAllPoints(TableSimpleOf<GMultiLine>& chained, GCloud& all, const Matrix3x4& back,
                          TableSimpleOf<GMultiLine>& result)
{
    // Smooths the chains in place, before the segments are made from them, so the points are
    // ordered along the smoothed course.
    for (unsigned long i = 0; i < chained.m_Count; ++i)
        chained.GetAt(i)->Smoothing(1.0f, 6, 1, 0.0f, nullptr);
    OwnedSegments segments;
    VoxBaseSegment2D index;
    const std::vector<PointRun> runs = GMultiLine::GetPointRuns(chained);
    index.Build(runs.data(), runs.size(), segments.table, nullptr);
    const unsigned long count = segments.table.GetCount();
    double length = 0.0;
    for (unsigned long k = 0; k < count; ++k)
        length += segments.table.GetAt(k)->m_Length;
    const double mean = count ? length / static_cast<double>(count) : 0.0;
    // A point may lie up to five mean segment lengths from its segment; the value is squared to
    // match the squared distances. A mean of 2 gives 100.
    const double limit = 25.0 * mean * mean;
    std::vector<BestChoice> order;
    order.reserve(all.GetNumber());
    SelPrcSegPnt_2D nearest{GPointDouble()};
    for (unsigned long j = 0; count && j < all.GetNumber(); ++j) {
        const GPointDouble p = all.GetPoint(j);
        long k = -1;
        if (count > SegmentScanLimit) {
            nearest.m_Point = p;
            nearest.Reset();
            VoxOcUtil3D::Cell root;
            index.RootCell(root);
            VoxBaseSegment2D::Explore(&root, &nearest, nullptr, nullptr, nullptr);
            if (nearest.m_Found && nearest.m_Best <= limit)
                k = static_cast<long>(nearest.m_Found->m_Index);
        } else {
            k = NearestByScan(segments.table, p, limit);
        }
        if (k < 0)
            continue;
        const VoxSeg2D& s = *segments.table.GetAt(static_cast<unsigned long>(k));
        const double t = ((p.x - s.m_Start.x) * s.m_Dx + (p.y - s.m_Start.y) * s.m_Dy) / s.m_Length;
        // The quadtree search does not apply this range itself. Holding t within 5 of zero also
        // keeps each score inside the ten units reserved for its segment.
        if (t < -5.0 || t > 5.0)
            continue;
        // One number orders the points by segment first and by position along it second. A point
        // halfway along segment 3 scores 0.5 + 5 + 30 = 35.5, after everything scored on segment
        // 2.
        order.emplace_back(static_cast<float>(t + 5.0 + 10.0 * static_cast<double>(k)), static_cast<long>(j));
    }
    BestChoice::Sort(order.data(), order.size(), 0);
    // The points are turned back only now, because the projections above needed them in the same
    // plane frame as the segments.
    all *= back;
    size_t next = 0;
    double segmentsSoFar = 0.0;
    for (unsigned long i = 0; i < chained.m_Count; ++i) {
        const GMultiLine& line = *chained.GetAt(i);
        if (line.GetNumber() > 1)
            segmentsSoFar += static_cast<double>(line.GetNumber() - 1);
        auto rebuilt = std::make_unique<GMultiLine>();
        // Score / 10 gives back the segment, so each line takes the points up to its own last
        // segment. If the first line has 5 points, its segments are 0 to 3 and it takes scores
        // below 40; 35.5 is among them. This relies on the segments being numbered line after
        // line, in the order of the table.
        for (; next < order.size() && order[next].score / 10.0 < segmentsSoFar; ++next)
            rebuilt->InsertLast(GPointDouble(all.GetPoint(static_cast<unsigned long>(order[next].index))), 0.0f);
        if (line.IsClosed() && rebuilt->GetNumber() > 2)
            rebuilt->Close();
        result.RecordNewElm_I(rebuilt.release());
    }
}

}  // namespace

// A count of 1 cuts at the origin alone, 0 or less cuts at every step through the cloud, and a
// larger count limits the planes laid from the origin along the normal. The caller owns the
// returned table; null means that no line was found or the input allows no section.
TableSimpleOf<GMultiLine>* GCloud::SectionPlane(GVector3 normal, GPointDouble origin, long count, double step,
                                                long minPoints, long, float tolerance, float maxGap, bool raw,
                                                Thermometer* progress)
{
    // A step that is not positive would divide the distances by zero.
    if (!(step > 0.0) || GetNumber() == 0)
        return nullptr;
    normal.SetNormed();
    if (normal * normal == 0.0)
        return nullptr;
    OptimStructEnable(0);
    CloudOctree* octree = OptimStructGet();
    if (!octree)
        return nullptr;
    const GPointDouble& co = m_Header.m_Origin;
    if (count != 1) {
        // Origin and points must be in the same stored coordinates for the distances. Each d is
        // then the signed distance from the plane through the origin.
        const GPointSimple o = WorldToStored(origin);
        const double offset = normal.x * o.x + normal.y * o.y + normal.z * o.z;
        double lo = 1e300, hi = -1e300;
        const unsigned long n = GetNumber();
        for (unsigned long i = 0; i < n; ++i) {
            const GPointSimple* p = GetPointPtr(i);
            const double d = normal.x * p->x + normal.y * p->y + normal.z * p->z - offset;
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        // Planes are numbered from the origin in steps. Distances from -2.5 to 4.2 with a step of
        // 1 give first = -2 and last = 4.
        const double first = std::ceil(lo / step), last = std::floor(hi / step);
        const long inside = static_cast<long>((last * step * 1.00000000001 - first * step) / step + 1.0);
        auto moveBy = [&](double planes) {
            origin = GPointDouble(origin.x + planes * step * normal.x, origin.y + planes * step * normal.y,
                                  origin.z + planes * step * normal.z);
        };
        if (count <= 0) {
            count = inside;
            moveBy(first);
        } else {
            // The whole cloud lies behind the origin, where a series running along the normal
            // never arrives.
            if (last * step < 0.0)
                return nullptr;
            // Planes before the cloud are skipped but still use up the count: with 10 wanted and
            // first = 3, the series starts at plane 3 with 7 left.
            if (first > 0.0) {
                moveBy(first);
                count -= static_cast<long>(first);
            }
            if (count < 1)
                return nullptr;
            count = std::min(count, inside);
        }
        if (count < 1)
            return nullptr;
    }
    OwnedLines result;
    result.table = new TableSimpleOf<GMultiLine>;
    ThermProgress steps(progress, VtnString("Computing sections"), static_cast<unsigned int>(count));
    Matrix3x3 frame;
    frame.InitLandmarkZ(normal);
    const Matrix3x4 into(frame);
    // The transpose of a rotation is its inverse, so this undoes the turn that lays the section
    // plane across Z.
    const Matrix3x4 back(frame.Transpose());
    const GVector3 toWorld(co.x, co.y, co.z);
    GPointDouble plane = origin;
    // The plane moves on in the loop header, so the continue statements below cannot leave it
    // behind.
    for (long i = 0; i < count; ++i, plane = GPointDouble(plane.x + step * normal.x, plane.y + step * normal.y,
                                                          plane.z + step * normal.z)) {
        steps.Progress(1, 2);
        SelPrcPlane2 proc(m_Header.WorldToStored(plane), normal, tolerance);
        VoxOcUtil3D::Cell root;
        octree->RootCell(root);
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
        if (proc.m_CloudB->GetNumber() <= 1)
            continue;
        // The origin is added before the turn. Turning back with the transpose alone then gives
        // world coordinates, with no shift left to apply.
        for (GCloud* c : {proc.m_CloudA, proc.m_CloudB}) {
            *c += toWorld;
            *c *= into;
        }
        OwnedLines chained;
        chained.table = proc.m_CloudA->Chain(2, 0.0f, false, 2, maxGap);
        if (!chained.table)
            continue;
        TableSimpleOf<GMultiLine>& lines = *chained.table;
        // Runs from the end so that removing a line does not shift those still to be tested.
        for (unsigned long k = lines.m_Count; k-- > 0;)
            if (static_cast<long>(lines.GetAt(k)->GetNumber()) < minPoints) {
                delete lines.GetAt(k);
                lines.RemoveElm(k, 1);
            }
        if (raw) {
            while (lines.m_Count > 0) {
                GMultiLine* line = lines.GetAt(0);
                // The line leaves the chained table before it joins the result, so only one of the
                // two tables owns it.
                lines.RemoveElm(0ul, 1);
                *line *= back;
                result.table->RecordNewElm_I(line);
            }
            continue;
        }
        RebuildFromAllPoints(lines, *proc.m_CloudB, back, *result.table);
    }
    if (result.table->m_Count == 0)
        return nullptr;
    TableSimpleOf<GMultiLine>* out = result.table;
    // Lets go of the table, which the holder would otherwise destroy on return.
    result.table = nullptr;
    return out;
}
