/*
 * Checks the ToothContour operations on ellipses, whose sizes and positions are easy to work out:
 * resampling to 100 points, matching the vertex order of two contours, averaging them, pulling
 * vertices inwards and shrinking to a wanted area. A contour is closed by repeating its first
 * vertex at the end, so 99 distinct points make 100 vertices. Resampling, alignment and pulling
 * change the contour in place, while MiddleContour and ShrinkToArea hand out a new one that the
 * test has to delete.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/meshlines/ToothContour.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"

namespace {

// A closed ellipse of n distinct points about (cx, cy) at height z, turning
// counter-clockwise seen from +z (clockwise when reversed).
GMultiLine Ellipse(unsigned n, double a, double b, double cx = 0.0, double cy = 0.0, double z = 0.0,
                   double phase = 0.0)
{
    GMultiLine l;
    for (unsigned k = 0; k < n; ++k) {
        // k stops at n - 1 because k = n would give the first point again. Close() adds that copy
        // instead, so n = 20 gives 21 vertices.
        const double t = phase + 2.0 * M_PI * k / n;
        l.InsertLast(GPointDouble(cx + a * std::cos(t), cy + b * std::sin(t), z), -1.0f);
    }
    l.Close();
    return l;
}

// Leaves z out, so contours at different heights, or on a slope, are compared as seen along z.
double Distance2D(const GPointDouble& p, const GPointDouble& q)
{
    return std::hypot(p.x - q.x, p.y - q.y);
}

const GVector3 Z(0.0, 0.0, 1.0);

}  // namespace

TEST(ToothContour, ResampleAcrossSpacesPointsEquallyOnThePlaneContour)
{
    GMultiLine l = Ellipse(37, 3.0, 2.0);
    ASSERT_EQ(ToothContour::ResampleAcross(l, Z), 0);
    ASSERT_EQ(l.GetNumber(), 100u);
    EXPECT_TRUE(l.IsClosed());
    // 100 vertices bound 99 segments, the last of them ending in the closing copy. The 2 percent
    // allowed below covers steps that cut across a corner of the 37-sided polygon.
    const double step = l.GetPerimeter() / 99.0;
    GMultiLine original = Ellipse(37, 3.0, 2.0);
    for (unsigned long k = 0; k + 1 < l.GetNumber(); ++k) {
        EXPECT_NEAR(GPointDouble::Distance(*l.GetVertex(k), *l.GetVertex(k + 1)), step, 0.02 * step) << k;
        // The distance to a fresh copy of the input shows that new points lie on its straight
        // segments, not on a curve fitted through its corners.
        double d = 0.0;
        original.GetClosestProjPoint(*l.GetVertex(k), nullptr, 0.0, &d, nullptr);
        EXPECT_LT(d, 1e-12) << "point " << k << " left the contour";
    }
}

TEST(ToothContour, ResampleAcrossSpacesAsSeenAlongTheDirectionAndKeepsHeights)
{
    // A contour on a slope z = x: seen along z its points are equally spaced,
    // in space they stay on the slope.
    GMultiLine l = Ellipse(40, 2.0, 2.0);
    // The loop also reaches the closing copy at index 40, so the first and last vertex get the
    // same height and the contour stays closed.
    for (unsigned long k = 0; k < l.GetNumber(); ++k)
        l.GetVertex(k)->z = l.GetVertex(k)->x;
    ASSERT_EQ(ToothContour::ResampleAcross(l, Z), 0);
    ASSERT_EQ(l.GetNumber(), 100u);
    double lo = 1e9, hi = 0.0;
    for (unsigned long k = 0; k + 1 < l.GetNumber(); ++k) {
        const double d = Distance2D(*l.GetVertex(k), *l.GetVertex(k + 1));
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        EXPECT_NEAR(l.GetVertex(k)->z, l.GetVertex(k)->x, 1e-9);
    }
    // Only the spread of the steps is tested, since equal steps seen along z are unequal in space:
    // the slope stretches those along x by sqrt 2 and leaves those along y as they are.
    EXPECT_LT(hi - lo, 0.02 * hi);
}

// The resampling of closed polylines sometimes returns one vertex more than
// asked (the refit curve left open short of its start); contours must still
// get exactly 100.
TEST(ToothContour, ResampleClosedGivesExactlyTheCountForCoarsePolygons)
{
    // n runs 5, 8, ... 77 with three widths each, 75 polygons in all. The small wave in z keeps
    // them from being plane.
    for (int n = 5; n < 80; n += 3)
        for (double a : {1.0, 2.5, 7.1}) {
            GMultiLine l;
            for (int k = 0; k < n; ++k) {
                const double t = 2 * M_PI * k / n;
                l.InsertLast(GPointDouble(a * std::cos(t), 1.7 * std::sin(t), 0.1 * std::sin(3 * t)), -1.0f);
            }
            l.Close();
            ASSERT_EQ(ToothContour::ResampleClosed(l, 100), 0) << n << " " << a;
            ASSERT_EQ(l.GetNumber(), 100u) << n << " " << a;
            EXPECT_TRUE(l.IsClosed());
            EXPECT_EQ(*l.GetVertex(0), *l.GetVertex(99));
        }
}

TEST(ToothContour, ResampleAcrossRefusesWhatItCannotSample)
{
    GMultiLine two;
    two.InsertLast(GPointDouble(0, 0, 0), -1.0f);
    two.InsertLast(GPointDouble(1, 0, 0), -1.0f);
    // A refusal returns 1 and must leave the vertex count as it was, for a line of two points as
    // well as for a direction without length.
    EXPECT_EQ(ToothContour::ResampleAcross(two, Z), 1);
    EXPECT_EQ(two.GetNumber(), 2u);
    GMultiLine l = Ellipse(20, 1.0, 1.0);
    EXPECT_EQ(ToothContour::ResampleAcross(l, GVector3(0, 0, 0)), 1);
    EXPECT_EQ(l.GetNumber(), 21u);
}

// A reference of 100 vertices and the same contour restarted at each offset,
// reversed or not, lower along z: alignment brings vertex k back across
// from vertex k, whichever way the strip between them is cut.
TEST(ToothContour, AlignContourRestoresVertexCorrespondence)
{
    GMultiLine reference = Ellipse(99, 3.0, 2.0);
    ASSERT_EQ(reference.GetNumber(), 100u);
    for (bool reversed : {false, true})
        for (long offset : {0L, 1L, 17L, 50L, 98L}) {
            // The contour is the reference enlarged by 5 percent (3.15 = 3 * 1.05, 2.1 = 2 *
            // 1.05), so equal indices mean equal angles although no two vertices coincide across
            // z.
            GMultiLine contour = Ellipse(99, 3.15, 2.1, 0.0, 0.0, -1.5);
            if (reversed)
                contour.Reverse();
            // Offsets 0 and 98 are the first and last of the 99 distinct points. 1 and 98 lie one
            // step to either side of the right start, where an error of one vertex would show.
            contour.ChangeStart(offset);
            ASSERT_EQ(ToothContour::AlignContour(reference, contour, &Z), 0) << reversed << " " << offset;
            GMultiLine expected = Ellipse(99, 3.15, 2.1, 0.0, 0.0, -1.5);
            for (unsigned long k = 0; k < 100; ++k)
                ASSERT_LT(Distance2D(*contour.GetVertex(k), *expected.GetVertex(k)), 1e-9)
                    << "reversed " << reversed << " offset " << offset << " vertex " << k;
        }
}

TEST(ToothContour, AlignContourLeavesOtherCountsUnchanged)
{
    GMultiLine reference = Ellipse(99, 3.0, 2.0);
    for (unsigned n : {98u, 100u}) {  // 99 and 101 vertices with the closing copy
        GMultiLine contour = Ellipse(n, 3.0, 2.0, 0, 0, -1.0);
        // Reversed on purpose: had the contour been aligned despite its count, its order would
        // have turned back and the comparison below would fail.
        contour.Reverse();
        const GMultiLine before(contour);
        EXPECT_EQ(ToothContour::AlignContour(reference, contour, &Z), 1);
        ASSERT_EQ(contour.GetNumber(), before.GetNumber());
        for (unsigned long k = 0; k < contour.GetNumber(); ++k)
            EXPECT_EQ(*contour.GetVertex(k), *before.GetVertex(k));
    }
}

TEST(ToothContour, MiddleContourLiesHalfwayBetweenAlignedContours)
{
    GMultiLine first = Ellipse(99, 2.0, 2.0, 0, 0, 0.0);
    // Start and direction both differ from the first contour, so averaging by raw index would pull
    // points towards the centre. Well paired, the radius is (2 + 4) / 2 = 3 and the height (0 + 2)
    // / 2 = 1. The phase 0.3 is about 4.7 steps of 2 pi / 99, so the angles never match exactly,
    // and the tolerance of 0.1 leaves room for that.
    GMultiLine second = Ellipse(99, 4.0, 4.0, 0, 0, 2.0, 0.3);
    second.Reverse();
    GMultiLine* middle = nullptr;
    ASSERT_EQ(ToothContour::MiddleContour(first, second, Z, middle), 0);
    std::unique_ptr<GMultiLine> owned(middle);
    ASSERT_EQ(middle->GetNumber(), 100u);
    EXPECT_TRUE(middle->IsClosed());
    for (unsigned long k = 0; k < 100; ++k) {
        const GVertex& v = *middle->GetVertex(k);
        EXPECT_NEAR(std::hypot(v.x, v.y), 3.0, 0.1) << k;
        EXPECT_NEAR(v.z, 1.0, 1e-9);
    }
}

TEST(ToothContour, PullInsideLeavesAContourInsideTheOutlineAlone)
{
    const GMultiLine outline = Ellipse(99, 4.0, 4.0);
    GMultiLine contour = Ellipse(99, 2.0, 2.0);
    const GMultiLine before(contour);
    EXPECT_EQ(ToothContour::PullInside(outline, contour, Z), 0);
    for (unsigned long k = 0; k < contour.GetNumber(); ++k)
        EXPECT_EQ(*contour.GetVertex(k), *before.GetVertex(k));
}

TEST(ToothContour, PullInsideMovesOutsideVerticesInwards)
{
    // The outline is a disc of radius 2; the contour bulges out by 0.3 on
    // one side.
    const GMultiLine outline = Ellipse(99, 2.0, 2.0);
    // Centre 0.15 and half axis 2.15 put the right end at x = 2.3 and the left end at -2.0, which
    // just touches the outline.
    GMultiLine contour = Ellipse(99, 2.15, 1.8, 0.15);
    double before = 0.0;
    for (unsigned long k = 0; k < contour.GetNumber(); ++k)
        before = std::max(before, std::hypot(contour.GetVertex(k)->x, contour.GetVertex(k)->y));
    ASSERT_GT(before, 2.2);
    EXPECT_EQ(ToothContour::PullInside(outline, contour, Z), 1);
    for (unsigned long k = 0; k < contour.GetNumber(); ++k)
        EXPECT_LE(std::hypot(contour.GetVertex(k)->x, contour.GetVertex(k)->y), 2.0 + 1e-3) << k;
    // Vertex 0 is the one furthest out, so it has moved, and its closing copy must have moved with
    // it.
    EXPECT_EQ(*contour.GetVertex(0), *contour.GetVertex(contour.GetNumber() - 1));
    GMultiLine flat;
    EXPECT_EQ(ToothContour::PullInside(flat, contour, Z), 2);
}

TEST(ToothContour, PullFarInwardMovesOnlyTheFarPart)
{
    GMultiLine contour = Ellipse(99, 3.0, 1.0);
    const GMultiLine before(contour);
    EXPECT_EQ(ToothContour::PullFarInward(0.7f, GPointDouble(0, 0, 0), contour, Z), 1);
    // The ends of the long axis come in, the flanks stay.
    EXPECT_LT(std::fabs(contour.GetVertex(0)->x), 3.0 - 0.01);
    // Vertex 25 of 99 sits at about 91 degrees, next to the end of the short axis and so among the
    // vertices nearest the centre. It must stay exactly equal.
    const GVertex& flank = *contour.GetVertex(25);
    EXPECT_EQ(flank, *before.GetVertex(25));
    // With the whole range as the fraction no vertex lies beyond it.
    GMultiLine same = Ellipse(99, 3.0, 1.0);
    EXPECT_EQ(ToothContour::PullFarInward(1.0f, GPointDouble(0, 0, 0), same, Z), 0);
    EXPECT_EQ(*same.GetVertex(0), *before.GetVertex(0));
}

TEST(ToothContour, ShrinkToAreaStopsJustAboveTheWantedArea)
{
    const GMultiLine start = Ellipse(99, 3.0, 2.0);
    const double startArea = std::fabs(start.GetArea(Z));
    float area = 12.0f;
    GMultiLine* result = nullptr;
    // area goes in as the wanted value and comes back as the area reached. The start has about
    // 18.8 (pi * 3 * 2), and the result must end between 12 and 13.
    ASSERT_EQ(ToothContour::ShrinkToArea(area, start, result, Z, nullptr, GPointDouble(0, 0, 0)), 0);
    std::unique_ptr<GMultiLine> owned(result);
    EXPECT_GE(area, 12.0f);
    EXPECT_LT(area, 13.0f);
    EXPECT_LT(area, startArea);
    EXPECT_NEAR(std::fabs(result->GetArea(Z)), area, 1e-3);
    EXPECT_EQ(result->GetNumber(), 100u);
}

TEST(ToothContour, ShrinkToAreaAboveTheStartGivesACopy)
{
    const GMultiLine start = Ellipse(99, 1.0, 1.0);
    // The unit circle has an area of about 3.14, already below 10. The call then returns 1 and
    // leaves area alone, but it still allocates a contour the caller must delete.
    float area = 10.0f;
    GMultiLine* result = nullptr;
    EXPECT_EQ(ToothContour::ShrinkToArea(area, start, result, Z, nullptr, GPointDouble(0, 0, 0)), 1);
    std::unique_ptr<GMultiLine> owned(result);
    EXPECT_EQ(area, 10.0f);
    ASSERT_EQ(result->GetNumber(), start.GetNumber());
    for (unsigned long k = 0; k < start.GetNumber(); ++k)
        EXPECT_EQ(*result->GetVertex(k), *start.GetVertex(k));
}
