/*
 * Tests the comparison of two polylines, whose result is a new line with a deviation stored as the
 * colour value of its vertices and a direction attached to them. The shorter call pairs vertex
 * with vertex and needs equal counts. The longer one compares the full curves, takes the number of
 * the line that the result follows, and adds vertices where they are needed. A vertex whose
 * deviation passes the tolerance stays in the result but holds a huge number in place of a value,
 * so tests ask HasValue before they trust ValueAt.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"

namespace {

typedef std::array<double, 3> P3;

GMultiLine Line(std::initializer_list<P3> points)
{
    GMultiLine l;
    for (const auto& p : points)
        l.InsertLast(GVertex(p[0], p[1], p[2]), 0.0f);
    return l;
}

// Gives segments + 1 evenly spaced vertices, both ends included. At least one segment is needed,
// as zero would divide by zero. The arithmetic is in double because x0 and x1 are, so i / segments
// is never an integer division.
GMultiLine Straight(double x0, double x1, double y, int segments)
{
    GMultiLine l;
    for (int i = 0; i <= segments; ++i)
        l.InsertLast(GVertex(x0 + (x1 - x0) * i / segments, y, 0), 0.0f);
    return l;
}

float ValueAt(const GMultiLine& l, unsigned long i) { return l.GetVertex(i)->color.GetValueF(); }
// Tests against a bound rather than for one exact number; 1e37 is far above any deviation these
// lines can give.
bool HasValue(const GMultiLine& l, unsigned long i) { return ValueAt(l, i) < 1e37f; }

}  // namespace

TEST(CompareInspectPointwise, DeviationAndDirectionFromBToA)
{
    const GMultiLine A = Line({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
    const GMultiLine B = Line({{2, 0, 0}, {1, 0, 0}, {0, 0, 0}});  // opposite order
    GCloud c1(1), c2(1);
    // The caller owns the returned line. A tolerance of 0 sets no limit here, since the deviation
    // of 1 is still valued.
    std::unique_ptr<GMultiLine> r(GMultiLine::CompareInspect(A, B, 0.0f, 1, nullptr, nullptr, &c1, &c2));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->GetNumber(), 3u);
    EXPECT_EQ(r->GetType(), 1);
    for (unsigned long i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(ValueAt(*r, i), 1.0f);
        const GVector3* dir = GMultiLine::AttachedVector(*r->GetVertex(i));
        ASSERT_TRUE(dir);
        // A lies above B, so +y is the direction from B to A; the reverse would give -1.
        EXPECT_NEAR(dir->y, 1.0, 1e-12);
        EXPECT_NEAR(r->GetVertex(i)->x, double(i), 1e-12);  // follows A
    }
    EXPECT_EQ(c1.GetNumber(), 3u);
    EXPECT_EQ(c2.GetNumber(), 3u);
    EXPECT_FLOAT_EQ(c1.GetPoint(0).color.GetValueF(), 2.0f);
    EXPECT_FLOAT_EQ(c2.GetPoint(0).color.GetValueF(), 1.0f);

    // The deviation of 1 passes the tolerance of 0.5, so the vertices lose both value and
    // direction.
    std::unique_ptr<GMultiLine> tight(GMultiLine::CompareInspect(A, B, 0.5f, 1, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(tight);
    for (unsigned long i = 0; i < 3; ++i) {
        EXPECT_FALSE(HasValue(*tight, i));
        EXPECT_EQ(GMultiLine::AttachedVector(*tight->GetVertex(i)), nullptr);
    }
}

TEST(CompareInspectPointwise, DifferentCountsFailThroughTheBuffer)
{
    const GMultiLine A = Line({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
    const GMultiLine B = Line({{0, 0, 0}, {2, 0, 0}});
    // Starts as an empty string, so a positive length proves that a message was written.
    char error[256] = {0};
    EXPECT_EQ(GMultiLine::CompareInspect(A, B, 0.0f, 1, nullptr, error, nullptr, nullptr), nullptr);
    EXPECT_GT(std::strlen(error), 0u);
    // With no buffer to take the message, the same failure is thrown.
    EXPECT_ANY_THROW(GMultiLine::CompareInspect(A, B, 0.0f, 1, nullptr, nullptr, nullptr, nullptr));
}

TEST(CompareInspectFull, OffsetParallelCurvesDeviateByTheOffsetEverywhere)
{
    const GMultiLine A = Straight(0, 10, 2, 10);
    // Seven segments against ten, so the inner vertices of the two lines do not face each other
    // and the values cannot come from pairing by index.
    const GMultiLine B = Straight(0, 10, 0, 7);
    for (long carrier : {1L, 2L}) {
        std::unique_ptr<GMultiLine> r(
            GMultiLine::CompareInspect(A, B, 0.0f, 0, carrier, nullptr, nullptr, nullptr, nullptr, 0.9f));
        ASSERT_TRUE(r) << carrier;
        // B has only 8 vertices, so when it carries the result at least 3 more have to be
        // inserted.
        ASSERT_GE(r->GetNumber(), 11u);
        const double y = carrier == 1 ? 2.0 : 0.0;
        for (unsigned long i = 0; i < r->GetNumber(); ++i) {
            ASSERT_TRUE(HasValue(*r, i)) << carrier << " " << i;
            EXPECT_NEAR(ValueAt(*r, i), 2.0f, 1e-5f);
            EXPECT_NEAR(r->GetVertex(i)->y, y, 1e-9);
            const GVector3* dir = GMultiLine::AttachedVector(*r->GetVertex(i));
            ASSERT_TRUE(dir);
            // The direction runs from B to A whichever line carries the result.
            EXPECT_NEAR(dir->y, 1.0, 1e-9);
        }
        // Every vertex of the carried line appears in the result.
        const GMultiLine& carried = carrier == 1 ? A : B;
        for (unsigned long k = 0; k < carried.GetNumber(); ++k) {
            bool found = false;
            // The bound is on the squared distance, so vertices match within 1e-6.
            for (unsigned long i = 0; i < r->GetNumber() && !found; ++i)
                found = GPointDouble::DistSquare(*r->GetVertex(i), *carried.GetVertex(k)) < 1e-12;
            EXPECT_TRUE(found) << carrier << " vertex " << k;
        }
    }
}

TEST(CompareInspectFull, LongerBPairsWithTheEndOfAUnlessEdgesAreIgnored)
{
    const GMultiLine A = Straight(0, 4, 1, 4);
    const GMultiLine B = Straight(0, 6, 0, 6);
    std::unique_ptr<GMultiLine> r(
        GMultiLine::CompareInspect(A, B, 0.0f, 0, 2, nullptr, nullptr, nullptr, nullptr, 0.9f));
    ASSERT_TRUE(r);
    // B's vertex at x = 6 pairs with A's end (4, 1).
    const unsigned long last = r->GetNumber() - 1;
    EXPECT_NEAR(r->GetVertex(last)->x, 6.0, 1e-9);
    // From (6, 0) to (4, 1) is 2 along x and 1 along y, hence the root of 5, about 2.236.
    EXPECT_NEAR(ValueAt(*r, last), std::sqrt(5.0), 1e-5);

    // The fourth argument, now 1, withholds the value from a vertex that pairs only with the end
    // of the other line.
    std::unique_ptr<GMultiLine> ignored(
        GMultiLine::CompareInspect(A, B, 0.0f, 1, 2, nullptr, nullptr, nullptr, nullptr, 0.9f));
    ASSERT_TRUE(ignored);
    EXPECT_FALSE(HasValue(*ignored, ignored->GetNumber() - 1));
}

TEST(CompareInspectFull, ToleranceSwitchesToNoValueWhereTheDeviationPassesIt)
{
    // The gap grows by 0.22 per unit of x: 0.88 at vertex 4 and 1.1 at vertex 5. The tolerance of
    // 1 is passed between them, at about 4.545, where neither line has a vertex.
    const GMultiLine A = Straight(0, 10, 0, 10);
    GMultiLine Bfine;
    for (int i = 0; i <= 10; ++i)
        Bfine.InsertLast(GVertex(i, 0.22 * i, 0), 0.0f);
    std::unique_ptr<GMultiLine> r(
        GMultiLine::CompareInspect(A, Bfine, 1.0f, 0, 1, nullptr, nullptr, nullptr, nullptr, 0.9f));
    ASSERT_TRUE(r);
    // Valued up to x = 1 / 0.22, no value after.
    double lastValued = -1, firstUnvalued = 1e9;
    for (unsigned long i = 0; i < r->GetNumber(); ++i) {
        const double x = r->GetVertex(i)->x;
        if (HasValue(*r, i)) {
            EXPECT_LE(ValueAt(*r, i), 1.0f + 1e-4f);
            lastValued = std::max(lastValued, x);
        } else {
            firstUnvalued = std::min(firstUnvalued, x);
        }
    }
    // Both limits lie at the same x, so the result needs a valued vertex and one without a value
    // at the switch, not merely the original vertices 4 and 5.
    EXPECT_NEAR(lastValued, 1 / 0.22, 1e-3);
    EXPECT_NEAR(firstUnvalued, 1 / 0.22, 1e-3);
}

TEST(CompareInspectFull, EmptySecondLineGivesNull)
{
    const GMultiLine A = Straight(0, 4, 1, 4);
    const GMultiLine empty;
    // No error buffer is passed, yet the call has to return null and not throw, unlike the count
    // mismatch of the pointwise comparison.
    EXPECT_EQ(GMultiLine::CompareInspect(A, empty, 0.0f, 0, 1, nullptr, nullptr, nullptr, nullptr, 0.9f), nullptr);
}

TEST(CompareInspectFull, LongLinesAreMatchedThroughTheSegmentIndex)
{
    // Above 725 vertices the nearest points of A come from a segment index:
    // the answers are those of the direct search.
    const GMultiLine A = Straight(0, 100, 2, 1000);
    // With 334 vertices B stays below the 725 limit, while A has 1001 and passes it.
    const GMultiLine B = Straight(0, 100, 0, 333);
    std::unique_ptr<GMultiLine> r(
        GMultiLine::CompareInspect(A, B, 0.0f, 0, 1, nullptr, nullptr, nullptr, nullptr, 0.9f));
    ASSERT_TRUE(r);
    EXPECT_GE(r->GetNumber(), 1001u);
    for (unsigned long i = 0; i < r->GetNumber(); ++i) {
        ASSERT_TRUE(HasValue(*r, i)) << i;
        EXPECT_NEAR(ValueAt(*r, i), 2.0f, 1e-5f);
    }
}

TEST(CompareInspectFull, ACrossingBetweenTwoFarVerticesIsFoundAndValued)
{
    // B crosses A (a single segment) between two vertices that both lie 3
    // away: the stretch within the tolerance around the crossing carries
    // values.
    const GMultiLine A = Straight(0, 10, 0, 1);
    // B follows y = x - 5 and crosses A at (5, 0). Looking only at its two vertices, 3 away from
    // A, would find nothing within the tolerance.
    const GMultiLine B = Line({{2, -3, 0}, {8, 3, 0}});
    std::unique_ptr<GMultiLine> r(
        GMultiLine::CompareInspect(A, B, 1.0f, 0, 2, nullptr, nullptr, nullptr, nullptr, 0.9f));
    ASSERT_TRUE(r);
    // The extremes start reversed, so a result without any value fails the checks below.
    double lo = 1e9, hi = -1e9;
    for (unsigned long i = 0; i < r->GetNumber(); ++i)
        if (HasValue(*r, i)) {
            lo = std::min(lo, r->GetVertex(i)->x);
            hi = std::max(hi, r->GetVertex(i)->x);
            EXPECT_LE(ValueAt(*r, i), 1.0f + 1e-4f);
        }
    // The deviation |y| is within 1 for x in [4, 6].
    EXPECT_NEAR(lo, 4.0, 1e-3);
    EXPECT_NEAR(hi, 6.0, 1e-3);
    // The ends keep their place in the result, without a value, outside the stretch from 4 to 6.
    EXPECT_FALSE(HasValue(*r, 0));
    EXPECT_FALSE(HasValue(*r, r->GetNumber() - 1));
}
