/*
 * Checks the five control points of a junction curve between two ends with given directions, and
 * the polyline sampled from it. The control point calls return 0 on success, 1 for an index
 * outside 0 to 4, and 2 for an attempt to move an end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/polyline/UJoinLine.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"

TEST(UJoinLine, AlignedDirectionsGiveTheChordForAnyShape)
{
    for (float shape : {0.5f, 1.0f, 2.0f, 3.0f}) {
        GPointDouble a(1, 2, 3), b(9, 2, 3);
        GVector3 da(1, 0, 0), db(-1, 0, 0);
        UJoinLine curve(a, b, da, db, shape);
        ASSERT_EQ(curve.GetCtrlPointNumber(), 5);
        for (long i = 0; i < 5; ++i) {
            GPointDouble p;
            EXPECT_EQ(curve.GetControlPoint(i, p), 0);
            // The points split the chord of length 8 into quarters, at x = 1, 3, 5, 7 and 9.
            EXPECT_NEAR(p.x, 1.0 + 2.0 * i, 1e-12) << shape;
            EXPECT_EQ(p.y, 2.0);
        }
    }
}

TEST(UJoinLine, PerpendicularDirectionsBulgeOutwards)
{
    GPointDouble a(0, 0, 0), b(10, 10, 0);
    GVector3 da(1, 0, 0), db(0, -1, 0);
    UJoinLine curve(a, b, da, db, 1.0f);
    GPointDouble p1, p2, p3;
    curve.GetControlPoint(1, p1);
    curve.GetControlPoint(2, p2);
    curve.GetControlPoint(3, p3);
    // R = D / sqrt(2) = 10, L = pi R - D: the tangent points a quarter of L out.
    const double d = std::sqrt(200.0), length = 3.14159265 * 10.0 - d;
    // Here length is about 31.416 - 14.142 = 17.274, so p1.x is near 4.32 and p3.y near 5.68.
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
    for (const Case& c : cases) {
        std::unique_ptr<GMultiLine> line(curve.GetJunctionLine(c.count));
        ASSERT_TRUE(line);
        ASSERT_EQ(line->GetNumber(), c.points) << c.count;
        // Exact equality on purpose: the sampled line must begin and finish on the given ends,
        // even after control point 2 was moved.
        EXPECT_EQ(*line->GetElm(0), a);
        EXPECT_EQ(*line->GetElm(c.points - 1), b);
    }
}
