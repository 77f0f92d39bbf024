/*
 * Builds join curves from two end points with their outgoing directions, or from chosen ends of
 * two polylines, and checks them in two ways: through the five control points and through the
 * polylines sampled from them. Expected positions come from plain geometry, such as quarter points
 * of a chord or the tangent of a circle. Sampling has two overloads told apart by argument type, a
 * long for a number of points and a float for a longest step. Input with too few points gives an
 * empty curve whose calls report failure by return value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/polyline/UJoinLine.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"

TEST(UJoinLine, AlignedDirectionsGiveTheChordForAnyShape)
{
    // Both directions lie along the chord, so there is nothing to bend and the shape factor has no
    // effect. The chord runs from x = 1 to 9, so the control points stand at its quarters: 1, 3,
    // 5, 7, 9.
    for (float shape : {0.5f, 1.0f, 2.0f, 3.0f}) {
        GPointDouble a(1, 2, 3), b(9, 2, 3);
        GVector3 da(1, 0, 0), db(-1, 0, 0);
        UJoinLine curve(a, b, da, db, shape);
        ASSERT_EQ(curve.GetCtrlPointNumber(), 5);
        for (long i = 0; i < 5; ++i) {
            GPointDouble p;
            EXPECT_EQ(curve.GetControlPoint(i, p), 0);
            EXPECT_NEAR(p.x, 1.0 + 2.0 * i, 1e-12) << shape;
            EXPECT_EQ(p.y, 2.0);
        }
    }
}

TEST(UJoinLine, PerpendicularDirectionsBulgeOutwards)
{
    GPointDouble a(0, 0, 0), b(10, 10, 0);
    // Each direction points out of its own end: from a along +x, from b along -y. Both lead
    // towards the corner (10, 0), which is the side the curve must bulge to.
    GVector3 da(1, 0, 0), db(0, -1, 0);
    UJoinLine curve(a, b, da, db, 1.0f);
    GPointDouble p1, p2, p3;
    curve.GetControlPoint(1, p1);
    curve.GetControlPoint(2, p2);
    curve.GetControlPoint(3, p3);
    // R = D / sqrt(2) = 10, L = pi R - D: the tangent points a quarter of L out.
    const double d = std::sqrt(200.0), length = 3.14159265 * 10.0 - d;
    // D = 14.14 and L = 31.42 - 14.14 = 17.27, a quarter of which is 4.32: p1.x is about 4.32 and
    // p3.y about 5.68.
    EXPECT_NEAR(p1.x, length / 4.0, 0.05);
    EXPECT_NEAR(p3.y, 10.0 - length / 4.0, 0.05);
    // Beyond the chord's midpoint, towards the corner (10, 0).
    EXPECT_GT(p2.x, 5.0);
    EXPECT_LT(p2.y, 5.0);
}

TEST(UJoinLine, EndsNeverMoveAndSamplingCountsPoints)
{
    GPointDouble a(0, 0, 0), b(4, 0, 0);
    GVector3 da(0, 1, 0), db(0, 1, 0);
    UJoinLine curve(a, b, da, db, 2.0f);
    GPointDouble p(7, 7, 7);
    // Return codes: 2 for the two fixed ends, 1 for an index outside 0 to 4, 0 when the point was
    // moved.
    EXPECT_EQ(curve.SetControlPoint(0, p), 2);
    EXPECT_EQ(curve.SetControlPoint(4, p), 2);
    EXPECT_EQ(curve.SetControlPoint(5, p), 1);
    EXPECT_EQ(curve.SetControlPoint(-1, p), 1);
    EXPECT_EQ(curve.GetControlPoint(5, p), 1);
    EXPECT_EQ(curve.SetControlPoint(2, p), 0);

    struct Case {
        long count;
        unsigned long points;
    } cases[] = {{1, 10}, {2, 2}, {30, 30}};
    // A count of 1 can't hold both ends and falls back to 10 points; 2 gives the ends alone. The
    // ends must still be a and b exactly although the middle control point was moved above.
    for (const Case& c : cases) {
        std::unique_ptr<GMultiLine> line(curve.GetJunctionLine(c.count));
        ASSERT_TRUE(line);
        ASSERT_EQ(line->GetNumber(), c.points) << c.count;
        EXPECT_EQ(*line->GetElm(0), a);
        EXPECT_EQ(*line->GetElm(c.points - 1), b);
    }
}

TEST(UJoinLine, SamplingByStep)
{
    GPointDouble a(0, 0, 0), b(10, 10, 0);
    GVector3 da(1, 0, 0), db(0, -1, 0);
    UJoinLine curve(a, b, da, db, 1.0f);
    std::unique_ptr<GMultiLine> ends(curve.GetJunctionLine(1000.0f));
    ASSERT_TRUE(ends);
    EXPECT_EQ(ends->GetNumber(), 2u);
    std::unique_ptr<GMultiLine> fine(curve.GetJunctionLine(0.5f));
    ASSERT_TRUE(fine);
    // The chord alone, 14.14 long, needs 29 steps of 0.5, and the bulge makes the curve longer
    // still.
    EXPECT_GT(fine->GetNumber(), 30u);
    EXPECT_LE(fine->GetPerimeter() / double(fine->GetNumber() - 1), 0.5);
    EXPECT_EQ(*fine->GetElm(0), a);
    EXPECT_EQ(*fine->GetElm(fine->GetNumber() - 1), b);
    // NaN fails every ordered comparison, so a plain test for step <= 0 would let it through; it
    // has to throw like zero and a negative step.
    for (float bad : {0.0f, -1.0f, std::nanf("")})
        EXPECT_THROW(curve.GetJunctionLine(bad), E_InconsistentValue);
}

TEST(UJoinLine, FromPolylineEnds)
{
    // Two points: the chord is the end direction.
    GMultiLine segment, other, single;
    segment.InsertLast(GPointDouble(0, 0, 0), -1.0f);
    segment.InsertLast(GPointDouble(1, 0, 0), -1.0f);
    other.InsertLast(GPointDouble(5, 0, 0), -1.0f);
    other.InsertLast(GPointDouble(6, 0, 0), -1.0f);
    GVector3 normal(9, 9, 9);
    // The 1 picks the last point of the first polyline and the 0 the first point of the second:
    // the curve runs from x = 1 to x = 5, with control points 1 apart.
    UJoinLine straight(segment, other, 1, 0, 0, &normal, 2.0f);
    ASSERT_EQ(straight.GetCtrlPointNumber(), 5);
    GPointDouble p;
    for (long i = 0; i < 5; ++i) {
        straight.GetControlPoint(i, p);
        EXPECT_NEAR(p.x, 1.0 + i, 1e-9);
        EXPECT_NEAR(p.y, 0.0, 1e-9);
    }
    // A quarter circle of radius 10 ending at (0, 10): the curve leaves
    // along the circle's tangent (-1, 0), not along the last chord.
    GMultiLine arc;
    // Ten points 10 degrees apart. The last chord is 5 degrees off the tangent, which would give a
    // ratio of about 0.087 below instead of less than 1e-5.
    for (int i = 0; i <= 9; ++i) {
        const double a = M_PI / 2 * i / 9;
        arc.InsertLast(GPointDouble(10 * std::cos(a), 10 * std::sin(a), 0), -1.0f);
    }
    GMultiLine target;
    target.InsertLast(GPointDouble(-5, 5, 0), -1.0f);
    target.InsertLast(GPointDouble(-5, 0, 0), -1.0f);
    UJoinLine bend(arc, target, 1, 0, 0, nullptr, 1.0f);
    GPointDouble p0, p1;
    bend.GetControlPoint(0, p0);
    bend.GetControlPoint(1, p1);
    const GVector3 leave = p1 - p0;
    // The circle through the end points is fitted to the absolute accuracy.
    EXPECT_LT(std::fabs(leave.y) / leave.Norm(), 1e-5);
    EXPECT_LT(leave.x, 0.0);
    // Fewer than two points: an empty curve, the normal untouched.
    single.InsertLast(GPointDouble(0, 0, 0), -1.0f);
    // Set again because the same vector was handed to the first curve, which may have written to
    // it.
    normal = GVector3(9, 9, 9);
    UJoinLine empty(single, other, 0, 0, 0, &normal, 2.0f);
    EXPECT_EQ(empty.GetCtrlPointNumber(), 0);
    EXPECT_EQ(empty.GetControlPoint(0, p), 1);
    EXPECT_EQ(empty.GetJunctionLine(10L), nullptr);
    EXPECT_EQ(empty.GetJunctionLine(1.0f), nullptr);
    EXPECT_EQ(normal.x, 9.0);
}
