/*
 * Checks three polyline operations against values that can be worked out by hand: finding a point
 * at a given arc length, averaging tangents at vertices, and cutting a table of lines down to the
 * runs inside a ball. The first two write their results through reference parameters and report
 * success as 0. The ball cut rewrites the table it is given, so its later checks depend on what
 * the earlier calls left there.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "tests/core/polyline/PolylineTestLines.h"

namespace {

using polytest::Lines;
using polytest::P3;
GMultiLine* Line(std::initializer_list<P3> points) { return polytest::NewLine(points); }

void ExpectPoint(const GPointDouble& p, P3 q, double tol = 1e-12)
{
    EXPECT_NEAR(p.x, q[0], tol);
    EXPECT_NEAR(p.y, q[1], tol);
    EXPECT_NEAR(p.z, q[2], tol);
}

}  // namespace

TEST(GMultiLineCurvilinearPoint, FindsPointsByAbscissaAndReportsOverruns)
{
    std::unique_ptr<GMultiLine> l(Line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    struct Case {
        double abscissa;
        unsigned start;
        long status;
        P3 point;
        unsigned segment;
        double t;
    };
    const Case cases[] = {
        {15, 0, 0, {10, 5, 0}, 1, 0.5}, {10, 0, 0, {10, 0, 0}, 0, 1.0}, {-3, 0, 0, {0, 0, 0}, 0, 0.0},
        {0, 1, 0, {10, 0, 0}, 1, 0.0},  {0, 2, 0, {10, 10, 0}, 1, 1.0}, {20, 0, 0, {10, 10, 0}, 1, 1.0},
        {25, 0, 2, {}, 0, 0},           {1, 3, 2, {}, 0, 0},            {1, 4, 1, {}, 0, 0},
    };
    for (const Case& c : cases) {
        GPointDouble p;
        // Neither start value occurs among the expected results, so an output left unwritten on
        // success fails the checks below.
        unsigned s = 99;
        double t = -1;
        ASSERT_EQ(l->CurvilinearPoint(c.abscissa, c.start, p, s, t), c.status) << c.abscissa << " " << c.start;
        if (c.status != 0)
            continue;
        ExpectPoint(p, c.point);
        EXPECT_EQ(s, c.segment) << c.abscissa;
        EXPECT_DOUBLE_EQ(t, c.t) << c.abscissa;
    }
}

TEST(GMultiLineTangentMean, BlendsTheMeanTangentsOfTheSegmentEnds)
{
    std::unique_ptr<GMultiLine> l(Line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    GVector3 t;
    ASSERT_EQ(l->GetTangentMean(t, 0, 1.0), 0);
    // Vertex 1 joins the directions (1, 0, 0) and (0, 1, 0), whose normalised sum is (0.707,
    // 0.707, 0). Vertex 0 of an open line has one segment and takes its direction unchanged.
    ExpectPoint(t, {std::sqrt(0.5), std::sqrt(0.5), 0});
    ASSERT_EQ(l->GetTangentMean(t, 0, 0.0), 0);
    ExpectPoint(t, {1, 0, 0});
    // The last vertex is read as the end of the last segment.
    ASSERT_EQ(l->GetTangentMean(t, 2, 0.0), 0);
    ExpectPoint(t, {0, 1, 0});
    EXPECT_EQ(l->GetTangentMean(t, 2, 0.5), 1);
    EXPECT_EQ(l->GetTangentMean(t, 5, 0.0), 1);

    std::unique_ptr<GMultiLine> closed(Line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}}));
    ASSERT_TRUE(closed->IsClosed());
    ASSERT_EQ(closed->GetTangentMean(t, 0, 0.0), 0);
    // The closing segment runs along (-1, -1) / sqrt(2).
    GVector3 expected(1 - std::sqrt(0.5), -std::sqrt(0.5), 0);
    // The sum of (1, 0) and (-0.707, -0.707) has to be normalised to compare with a unit tangent,
    // giving about (0.383, -0.924).
    expected.SetNormed();
    ExpectPoint(t, {expected.x, expected.y, 0});
    // Segment indices wrap around a closed polyline.
    GVector3 wrapped;
    ASSERT_EQ(closed->GetTangentMean(wrapped, 3, 0.0), 0);
    ExpectPoint(wrapped, {expected.x, expected.y, 0});

    std::unique_ptr<GMultiLine> two(Line({{0, 0, 0}, {0, 0, 3}}));
    ASSERT_EQ(two->GetTangentMean(t, 0, 0.3), 0);
    ExpectPoint(t, {0, 0, 1});
}

TEST(GMultiLineDeletePointFarAway, KeepsRunsStrictlyInsideTheBall)
{
    Lines in;
    auto* straight = new GMultiLine();
    for (int x = -10; x <= 10; ++x)
        straight->InsertLast(GVertex(x, 0, 0), 0.0f);
    in.table.RecordNewElm_I(straight);
    // A single vertex inside the ball is no run.
    in.table.RecordNewElm_I(Line({{0, 10, 0}, {0, 4.5, 0}, {0, -10, 1}}));
    ASSERT_EQ(GMultiLine::DeletePointFarAway(in.table, GPointDouble(0, 0, 0), 5.0), 0);
    ASSERT_EQ(in.table.m_Count, 1u);
    const GMultiLine& kept = *in.table[0];
    // The test is strict: the vertices at x = -5 and 5 lie exactly on the radius and go, which
    // leaves -4 to 4.
    ASSERT_EQ(kept.GetNumber(), 9u);
    ExpectPoint(*kept.GetVertex(0), {-4, 0, 0});
    ExpectPoint(*kept.GetVertex(8), {4, 0, 0});

    // A radius of 0 leaves the table as it is, even with a centre far from the line. With a radius
    // of 5 nothing survives, which is reported as 1.
    EXPECT_EQ(GMultiLine::DeletePointFarAway(in.table, GPointDouble(100, 0, 0), 0.0), 0);
    EXPECT_EQ(in.table.m_Count, 1u);
    EXPECT_EQ(GMultiLine::DeletePointFarAway(in.table, GPointDouble(100, 0, 0), 5.0), 1);
    EXPECT_EQ(in.table.m_Count, 0u);
}

TEST(GMultiLineDeletePointFarAway, ClosedLineCutAtItsStartIsJoinedAgain)
{
    Lines in;
    auto* ring = new GMultiLine();
    for (int k = 0; k <= 12; ++k)
        ring->InsertLast(GVertex(std::cos(k * M_PI / 6) * 3, std::sin(k * M_PI / 6) * 3, 0), 0.0f);
    ASSERT_TRUE(ring->IsClosed());
    in.table.RecordNewElm_I(ring);
    // The ball holds the vertices at angles -60 .. 60 degrees, across the start.
    ASSERT_EQ(GMultiLine::DeletePointFarAway(in.table, GPointDouble(3, 0, 0), 3.2), 0);
    // Chords on the radius 3 circle are 6 * sin(angle / 2): 3.0 at 60 degrees is within 3.2, 4.24
    // at 90 is not. The runs 0, 30, 60 and -60, -30, 0 share the start vertex, so joining them
    // gives 5 vertices and not 6.
    ASSERT_EQ(in.table.m_Count, 1u);
    EXPECT_EQ(in.table[0]->GetNumber(), 5u);
    EXPECT_FALSE(in.table[0]->IsClosed());
}
