/*
 * Runs resampling and radius filtering on small polylines whose results can be worked out by hand.
 * Both operations change the polyline in place, so a test that compares a result with its input
 * works on a copy. They answer 0 when done and 1 when they refuse, and a refusal must leave the
 * vertices as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"

namespace {

GMultiLine Line(std::initializer_list<GPointDouble> pts)
{
    GMultiLine l;
    for (const GPointDouble& p : pts)
        l.InsertLast(p, 0.0f);
    return l;
}

// Needs i + 1 below the vertex count, since GetElm answers null from the count on and both results
// are dereferenced.
double Gap(const GMultiLine& l, unsigned long i) { return GPointDouble::Distance(*l.GetElm(i), *l.GetElm(i + 1)); }

// Distance from p to the nearest segment of l.
double OffLine(const GMultiLine& l, const GPointDouble& p)
{
    double best = 1e300;
    for (unsigned long i = 0; i + 1 < l.GetNumber(); ++i) {
        const GPointDouble a = *l.GetElm(i), b = *l.GetElm(i + 1);
        const GVector3 ab = b - a, ap = p - a;
        // t places the foot of p on the segment, 0 at a and 1 at b. With a = (0, 0, 0), b = (4, 0,
        // 0) and p = (1, 3, 0) it is 4 / 16 = 0.25, so the nearest point is (1, 0, 0) at distance
        // 3.
        double t = (ab.x * ap.x + ab.y * ap.y + ab.z * ap.z) / (ab.x * ab.x + ab.y * ab.y + ab.z * ab.z);
        t = std::fmax(0.0, std::fmin(1.0, t));
        best = std::fmin(best, GPointDouble::Distance(p, a + ab * t));
    }
    return best;
}

}  // namespace

TEST(GMultiLineReSample, StraightLineGetsUnitSpacingEndToEnd)
{
    // Uneven input vertices and a zero-length segment that must give no sample.
    GMultiLine l = Line({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {57.5, 0, 0}, {99, 0, 0}});
    // Length 99 over 99 gaps puts sample i at x = i, so the input vertex at 57.5 is not kept.
    ASSERT_EQ(l.ReSample(100, 0), 0);
    ASSERT_EQ(l.GetNumber(), 100u);
    for (unsigned long i = 0; i < 100; ++i)
        EXPECT_NEAR(l.GetElm(i)->x, static_cast<double>(i), 1e-9) << i;
    EXPECT_FALSE(l.IsClosed());
}

TEST(GMultiLineReSample, ClosedSquareStartsAtItsFirstCorner)
{
    GMultiLine sq = Line({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    ASSERT_TRUE(sq.IsClosed());
    // Perimeter 4 over 8 gaps gives a spacing of 0.5, and the ninth sample repeats the first.
    ASSERT_EQ(sq.ReSample(9, 0), 0);
    ASSERT_EQ(sq.GetNumber(), 9u);
    EXPECT_TRUE(sq.IsClosed());
    EXPECT_NEAR(GPointDouble::Distance(*sq.GetElm(0), GPointDouble(0, 0, 0)), 0.0, 1e-9);
    for (unsigned long i = 0; i + 1 < 9; ++i) {
        EXPECT_NEAR(Gap(sq, i), 0.5, 1e-9) << i;
        // j stops before index 8, which coincides with index 0.
        for (unsigned long j = i + 1; j < 8; ++j)
            EXPECT_GT(GPointDouble::Distance(*sq.GetElm(i), *sq.GetElm(j)), 0.4);
    }
}

TEST(GMultiLineReSample, DegenerateCounts)
{
    GMultiLine l = Line({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}});
    ASSERT_EQ(l.ReSample(1, 0), 0);
    ASSERT_EQ(l.GetNumber(), 1u);
    EXPECT_EQ(l.GetElm(0)->x, 0.0);

    GMultiLine one = Line({{2, 2, 2}});
    ASSERT_EQ(one.ReSample(5, 0), 0);
    EXPECT_EQ(one.GetNumber(), 1u);

    GMultiLine empty;
    EXPECT_EQ(empty.ReSample(5, 0), 1);
    GMultiLine keep = Line({{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(keep.ReSample(0, 0), 1);
    EXPECT_EQ(keep.GetNumber(), 2u);
}

TEST(GMultiLineReSample, PreSmoothingOnlyForCoarseInput)
{
    GMultiLine coarse = Line({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 2, 0}, {4, 0, 0}});
    GMultiLine smoothed(coarse);
    // Five vertices are few enough for the requested smoothing to act, so the worst sample must
    // leave the zigzag; others may still lie on it.
    ASSERT_EQ(smoothed.ReSample(10, 1), 0);
    ASSERT_EQ(smoothed.GetNumber(), 10u);
    double off = 0.0;
    for (unsigned long i = 0; i < 10; ++i)
        off = std::fmax(off, OffLine(coarse, *smoothed.GetElm(i)));
    EXPECT_GT(off, 0.1);

    // 60 vertices already: sampled on the input's own segments.
    GMultiLine dense;
    for (int i = 0; i < 60; ++i)
        dense.InsertLast(GPointDouble(i, (i % 2) * 2.0, 0), 0.0f);
    GMultiLine r(dense);
    ASSERT_EQ(r.ReSample(10, 1), 0);
    for (unsigned long i = 0; i < r.GetNumber(); ++i)
        EXPECT_LT(OffLine(dense, *r.GetElm(i)), 1e-9) << i;
}

TEST(GMultiLineFilterRadius, AlignedMiddleVertexStays)
{
    // Three aligned points have no finite circle through them, so even a threshold near the top of
    // the float range must not remove one.
    for (float t : {0.0f, 1.0f, 1e30f, 9e37f}) {
        GMultiLine l = Line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
        ASSERT_EQ(l.FilterRadius(t), 0) << t;
        EXPECT_EQ(l.GetNumber(), 4u) << t;
    }
}

TEST(GMultiLineFilterRadius, TightTurnIsRemovedAndOpenEndKept)
{
    // A sharp spike at x = 2 in an otherwise straight line.
    GMultiLine l = Line({{0, 0, 0}, {1, 0, 0}, {2, 0.5, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}});
    // The circle through (1, 0), (2, 0.5) and (3, 0) has radius (1 + 0.25) / (2 * 0.5) = 1.25,
    // well under the threshold of 4.
    ASSERT_EQ(l.FilterRadius(4.0f), 0);
    ASSERT_GE(l.GetNumber(), 4u);
    EXPECT_LT(l.GetNumber(), 7u);
    for (unsigned long i = 0; i < l.GetNumber(); ++i)
        EXPECT_LT(std::fabs(l.GetElm(i)->y), 0.5) << i;
    EXPECT_EQ(l.GetElm(0)->x, 0.0);
    EXPECT_EQ(l.GetElm(l.GetNumber() - 1)->x, 6.0);
}

TEST(GMultiLineFilterRadius, TooFewVerticesLeaveThePolylineUnchanged)
{
    GMultiLine tri = Line({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(tri.FilterRadius(0.0f), 1);
    // A closed square filtered with a huge threshold collapses below 4.
    GMultiLine sq = Line({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    ASSERT_TRUE(sq.IsClosed());
    EXPECT_EQ(sq.FilterRadius(1e30f), 1);
    ASSERT_EQ(sq.GetNumber(), 5u);
    // Inner corners are compared too, because a half-filtered square could still have the right
    // count.
    EXPECT_EQ(sq.GetElm(1)->x, 1.0);
    EXPECT_EQ(sq.GetElm(2)->y, 1.0);
}
