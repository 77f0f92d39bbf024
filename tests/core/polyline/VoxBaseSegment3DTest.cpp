/*
 * Compares nearest-segment searches in a 3D segment index with a scan over the index's own
 * records, and pins down how those records are ordered, copied and removed. The index is made from
 * point runs, from a table of entries, or empty and then filled by insertion. A query goes through
 * Nearest, which sets the point, fetches the root cell and explores from there. Distances are
 * squared throughout. The last test covers the stamp counter of the search procs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/spatial/SelPrcSegPnt_3D.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxBaseSegment3D.h"
#include "core/polyline/GMultiLine.h"
#include "core/spatial/VtnSeg3D.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Util1.h"

namespace {

// Projects p onto every record, clamps the parameter to the range from 0 (start) to 1 (end) and
// keeps the smallest squared distance. An index without records gives 1e300.
double BruteForce(const VoxBaseSegment3D& index, const GPointDouble& p)
{
    double best = 1e300;
    for (int32_t i = 0; i < index.m_Count; ++i) {
        const VoxBaseSegment3D::_Seg& s = index.m_Records[i];
        const GVector3 ab = s.end - s.start, ap = p - s.start;
        // A segment of length zero would divide by zero, so t stays 0 and the distance is taken to
        // its start. For (0,0,0) to (2,0,0) and p = (3,1,0), t is 6 / 4 = 1.5, clamped to 1 below,
        // which gives 2.
        double t = ab.SquareNorm() > 0.0 ? (ap * ab) / ab.SquareNorm() : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        best = std::min(best, GPointDouble::DistSquare(p, GPointDouble(s.start.x + t * ab.x, s.start.y + t * ab.y,
                                                                         s.start.z + t * ab.z)));
    }
    return best;
}

// Returns the squared distance from p to the nearest segment. One proc serves many calls, and the
// callers rely on SetPoint to drop the best value of the previous search.
double Nearest(VoxBaseSegment3D& index, SelPrcSegPnt_3D& proc, const GPointDouble& p)
{
    proc.SetPoint(p);
    VoxOcUtil3D::Cell root;
    index.RootCell(root);
    SelectHit best{nullptr, 0.0f};
    VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best);
    return proc.m_Best;
}

}  // namespace

TEST(VoxBaseSegment3D, NearestSegmentEqualsBruteForce)
{
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(-10.0, 10.0), step(-1.0, 1.0);
    TableSimpleOf<GMultiLine> lines;
    std::vector<std::unique_ptr<GMultiLine>> owned;
    for (int l = 0; l < 30; ++l) {
        owned.push_back(std::make_unique<GMultiLine>());
        GPointDouble p(u(rng), u(rng), u(rng));
        for (int k = 0; k < 40; ++k) {
            owned.back()->InsertLast(GVertex(p.x, p.y, p.z), -1.0f);
            p = GPointDouble(p.x + step(rng), p.y + step(rng), p.z + 0.3 * step(rng));
        }
        lines.RecordNewElm_I(owned.back().get());
    }
    const std::vector<PointRun> runs = GMultiLine::GetPointRuns(lines);
    VoxBaseSegment3D index(runs.data(), runs.size(), 0);
    // Each line of 40 points gives 39 segments, 1170 in all.
    ASSERT_EQ(index.m_Count, 30 * 39);
    SelPrcSegPnt_3D proc(GPointDouble(0, 0, 0));
    for (int i = 0; i < 500; ++i) {
        const GPointDouble p(u(rng), u(rng), u(rng));
        EXPECT_NEAR(Nearest(index, proc, p), BruteForce(index, p), 1e-9) << i;
    }
    // A point on a segment ends the search with distance 0.
    const VoxBaseSegment3D::_Seg& s = index.m_Records[7];
    const GPointDouble mid((s.start.x + s.end.x) / 2, (s.start.y + s.end.y) / 2, (s.start.z + s.end.z) / 2);
    // The tolerance applies to a squared distance, so 1e-12 still admits a midpoint that rounding
    // has put 1e-6 away.
    EXPECT_NEAR(Nearest(index, proc, mid), 0.0, 1e-12);
}

TEST(VoxBaseSegment3D, PolylineOfTwoPointsRunsBackwards)
{
    GMultiLine line;
    line.InsertLast(GVertex(0, 0, 0), -1.0f);
    line.InsertLast(GVertex(1, 2, 3), -1.0f);
    VoxBaseSegment3D index(line.GetPointRun(), 0);
    ASSERT_EQ(index.m_Count, 1);
    // The record runs from the second point (1, 2, 3) back to the first, but it still has index 0.
    EXPECT_EQ(index.m_Records[0].index, 0);
    EXPECT_EQ(index.m_Records[0].start.z, 3.0);
    EXPECT_EQ(index.m_Records[0].end.z, 0.0);
}

TEST(VoxBaseSegment3D, GrowsForFarSegmentsAndEmptiesOnLastRemoval)
{
    TableSimpleOf<VoxBaseSegment3D::_Seg> none;
    VoxBaseSegment3D index(none);
    VoxBaseSegment3D::_Seg near(GPointDouble(0, 0, 0), GPointDouble(1, 0, 0), 0);
    VoxBaseSegment3D::_Seg far(GPointDouble(100, 50, 0), GPointDouble(101, 50, 0), 1);
    index.InsertSegment(&near);
    const double edge = index.m_Edge;
    index.InsertSegment(&far);
    // The root's edge may change only by a whole power of two. Three doublings, for instance, give
    // a ratio of 8 and a logarithm of 3.
    const double ratio = std::log2(index.m_Edge / edge);
    EXPECT_NEAR(ratio, std::round(ratio), 1e-9);
    SelPrcSegPnt_3D proc(GPointDouble(0, 0, 0));
    EXPECT_NEAR(Nearest(index, proc, GPointDouble(0.5, 1, 0)), 1.0, 1e-12);
    // The point lies 2 above the far segment, hence 4 as the squared distance.
    EXPECT_NEAR(Nearest(index, proc, GPointDouble(100.5, 52, 0)), 4.0, 1e-12);
    // RemoveSegment returns 0 when it has taken the segment out and 1 when the segment is not in
    // the index, as the second removal of far shows after the root is gone.
    EXPECT_EQ(index.RemoveSegment(&near), 0);
    EXPECT_EQ(index.RemoveSegment(&far), 0);
    EXPECT_EQ(index.m_Root, nullptr);
    EXPECT_EQ(index.RemoveSegment(&far), 1);
}

TEST(VoxBaseSegment3DSeg, AssignmentCopiesTheSevenFieldsOnlyAndSurvivesSelfAssignment)
{
    VoxBaseSegment3D::_Seg source(GPointDouble(1, 2, 3), GPointDouble(4, 6, 3), 9);
    source.stamp = 77;
    // Declared before a, so it outlives the links that a keeps to it.
    VtnSeg3D other(GPointDouble(0, 0, 0), GPointDouble(0, 0, 1), 2);
    VtnSeg3D a(GPointDouble(5, 5, 5), GPointDouble(6, 5, 5), 4);
    a.prev = &other;
    a.next = &other;
    a.neighbours[1].insert(&other);
    // The cast selects the assignment of the base part. The links prev, next and neighbours belong
    // to the derived segment and must stay as they were.
    static_cast<VoxBaseSegment3D::_Seg&>(a) = source;
    EXPECT_EQ(a.start.y, 2.0);
    EXPECT_EQ(a.end.y, 6.0);
    // The source spans (3, 4, 0), so its length is 5 and the y part of its direction is 4 / 5 =
    // 0.8.
    EXPECT_DOUBLE_EQ(a.direction.y, 0.8);
    EXPECT_DOUBLE_EQ(a.length, 5.0);
    EXPECT_DOUBLE_EQ(a.startProjection, source.startProjection);
    EXPECT_EQ(a.stamp, 77u);
    EXPECT_EQ(a.index, 9);
    EXPECT_EQ(a.prev, &other);
    EXPECT_EQ(a.next, &other);
    EXPECT_EQ(a.neighbours[1].m_Count, 1u);
    // The object must still be known as the derived type, which copying the raw bytes of a base
    // object over it could destroy.
    EXPECT_NE(dynamic_cast<VtnSeg3D*>(static_cast<VoxBaseSegment3D::_Seg*>(&a)), nullptr);

    VoxBaseSegment3D::_Seg& self = source;
    source = self;
    EXPECT_EQ(source.index, 9);
    EXPECT_DOUBLE_EQ(source.length, 5.0);
}

TEST(VoxBaseSegment3DSeg, IndexFromEntriesCopiesThemInOrderAndBoxesTheirEnds)
{
    VtnSeg3D s0(GPointDouble(0, 0, 0), GPointDouble(2, 0, 0), 0);
    VtnSeg3D s1(GPointDouble(2, 0, 0), GPointDouble(2, 3, -1), 1);
    TableSimpleOf<VoxBaseSegment3D::_Seg> entries;
    // s1 goes in first, so the records show the order of the table and not that of the index
    // values.
    entries.RecordNewElm_I(&s1);
    entries.RecordNewElm_I(&s0);
    VoxBaseSegment3D index(entries);
    ASSERT_EQ(index.m_Count, 2);
    EXPECT_EQ(index.m_Records[0].index, 1);
    EXPECT_EQ(index.m_Records[1].index, 0);
    EXPECT_EQ(dynamic_cast<VtnSeg3D*>(&index.m_Records[0]), nullptr);  // plain records
    // The root cell's edge is the box diagonal plus twice the accuracy.
    const double a = Util1::AbsoluteAccuracyGet();
    // The ends span 2, 3 and 1 along the axes, so the diagonal is the root of 14, about 3.742.
    EXPECT_NEAR(index.m_Edge, std::sqrt(4.0 + 9.0 + 1.0) + 2.0 * a, 1e-12);
    SelPrcSegPnt_3D proc(GPointDouble(0, 0, 0));
    // On s1 the parameter is 8 / 10 = 0.8, and the nearest point is (2, 2.4, -0.8). The squared
    // distance is 0.36 + 3.24 = 3.6, against 10 for s0.
    EXPECT_NEAR(Nearest(index, proc, GPointDouble(2, 3, 1)), 3.6, 1e-12);
}

// Starts the counter at the largest 32-bit value, so that the next step wraps. The wrap must skip
// 0 and go on with 1, so a stamp of 0 never equals a new one.
TEST(SelectProc, NewStampNeverReturnsZero)
{
    SelectProc::SetStampCounterForTest(0xFFFFFFFFu);
    EXPECT_EQ(SelectProc::NewStamp(), 0xFFFFFFFFu);
    EXPECT_EQ(SelectProc::NewStamp(), 1u);
    EXPECT_EQ(SelectProc::NewStamp(), 2u);
}
