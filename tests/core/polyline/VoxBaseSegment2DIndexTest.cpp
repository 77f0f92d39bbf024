/*
 * Compares searches in a 2D segment index with plain linear scans over the same segments. The
 * index is filled either in bulk, from the point runs of polylines, or by inserting segments one
 * at a time. In the bulk tests the new segments land in a table that the test itself has to free,
 * while the index refers to them. The contour test also takes the segments out again and expects
 * an index without a root.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/spatial/ContourSideOfPoint.h"
#include "core/spatial/SelPrcSegPnt_2D.h"
#include "core/spatial/VoxBaseSegment2D.h"
#include "core/polyline/GMultiLine.h"
#include "core/spatial/VoxSeg2D.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableIndex.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

// Deletes the segments that Build leaves in the table. Declare it before the index: locals are
// destroyed in reverse order, so the index goes while its segments still exist.
struct Segments {
    TableIndexOf<VoxSeg2D> table;
    ~Segments()
    {
        for (unsigned long i = 0; i < table.GetCount(); ++i)
            delete table.GetAt(i);
    }
};

}  // namespace

TEST(VoxBaseSegment2DIndex, NearestSegmentEqualsBruteForceAfterAParallelBuild)
{
    VtnThreadPool::CreateGlobal(2);
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(-10.0, 10.0), step(-0.7, 0.7);
    std::vector<std::unique_ptr<GMultiLine>> owned;
    TableSimpleOf<GMultiLine> lines;
    for (int l = 0; l < 20; ++l) {
        owned.push_back(std::make_unique<GMultiLine>());
        GPointDouble p(u(rng), u(rng), 0.0);
        for (int k = 0; k < 60; ++k) {
            owned.back()->InsertLast(GVertex(p.x, p.y, 0.0), -1.0f);
            p = GPointDouble(p.x + step(rng), p.y + step(rng), 0.0);
        }
        lines.RecordNewElm_I(owned.back().get());
    }
    Segments segs;
    VoxBaseSegment2D index;
    const std::vector<PointRun> runs = GMultiLine::GetPointRuns(lines);
    index.Build(runs.data(), runs.size(), segs.table, nullptr);
    // Twenty lines of 60 points with 59 segments each make 1180. The scan below reads this same
    // table, so it would not notice a segment that was dropped.
    ASSERT_EQ(segs.table.GetCount(), 20u * 59u);
    SelPrcSegPnt_2D proc(GPointDouble(0, 0, 0));
    for (int i = 0; i < 400; ++i) {
        proc.m_Point = GPointDouble(u(rng), u(rng), 0.0);
        proc.Reset();
        VoxOcUtil3D::Cell root;
        index.RootCell(root);
        VoxBaseSegment2D::Explore(&root, &proc, nullptr, nullptr, nullptr);
        double best = 1e300;
        for (unsigned long k = 0; k < segs.table.GetCount(); ++k) {
            const VoxSeg2D& s = *segs.table.GetAt(k);
            const double px = proc.m_Point.x - s.m_Start.x, py = proc.m_Point.y - s.m_Start.y;
            // The projection is clamped to the segment. From (0,0) to (2,0) with the point (3,1),
            // t is cut from 3 to 2, and the squared distance is 1 + 1 = 2.
            const double t = std::min(s.m_Length, std::max(0.0, px * s.m_Dx + py * s.m_Dy));
            const double dx = px - t * s.m_Dx, dy = py - t * s.m_Dy;
            best = std::min(best, dx * dx + dy * dy);
        }
        EXPECT_NEAR(proc.m_Best, best, 1e-9) << i;
    }
}

TEST(VoxBaseSegment2DIndex, QuadtreeContourSideAgreesWithTheLinearForm)
{
    const int n = 500;
    std::vector<GPointDouble> c;
    for (int i = 0; i < n; ++i) {
        // The radius swings between 0.7 and 1.3, so the contour is not convex, and points drawn
        // from -1.5 to 1.5 fall on both sides of it.
        const double a = 2 * M_PI * i / n, r = 1.0 + 0.3 * std::sin(7 * a);
        c.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
    }
    std::vector<VoxSeg2D*> segs;
    for (int i = 0; i < n; ++i)
        segs.push_back(new VoxSeg2D(c[i], c[(i + 1) % n], segs.empty() ? nullptr : segs.back(), 1, nullptr, 0));
    // The first segment had no predecessor to be given, so the ring is closed here, from end 1 of
    // the last to end 0 of the first.
    segs.back()->LinkNeighbour(1, segs.front(), 0, 1);
    VoxBaseSegment2D index;
    for (VoxSeg2D* s : segs)
        index.InsertSegment(s);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.5, 1.5);
    for (int i = 0; i < 3000; ++i) {
        const GPointDouble p(u(rng), u(rng), 0.0);
        EXPECT_EQ(ContourSideOfPoint(p, index, nullptr, nullptr), ContourSideOfPoint(segs.data(), n, p, nullptr, nullptr));
    }
    for (VoxSeg2D* s : segs)
        EXPECT_EQ(index.RemoveSegment(s), 0);
    EXPECT_EQ(index.m_Root, nullptr);
    EXPECT_EQ(index.RemoveSegment(segs[0]), 1);
    // The segments refer to each other in a ring. All links are cleared before the first delete,
    // so no segment is destroyed while another still points to it.
    for (VoxSeg2D* s : segs)
        s->m_Neighbours[0].Clear(), s->m_Neighbours[1].Clear();
    for (VoxSeg2D* s : segs)
        delete s;
}

TEST(VoxBaseSegment2DIndex, CoincidentPointsLeaveTheIndexEmpty)
{
    GMultiLine line;
    for (int i = 0; i < 3; ++i)
        line.InsertLast(GVertex(1, 1, 0), -1.0f);
    TableSimpleOf<GMultiLine> lines;
    lines.RecordNewElm_I(&line);
    Segments segs;
    VoxBaseSegment2D index;
    const std::vector<PointRun> runs = GMultiLine::GetPointRuns(lines);
    index.Build(runs.data(), runs.size(), segs.table, nullptr);
    // Three equal points could only give segments of length zero. Build makes none of them, so
    // neither the table nor the tree gets an entry.
    EXPECT_EQ(index.m_Root, nullptr);
    EXPECT_EQ(segs.table.GetCount(), 0u);
}
