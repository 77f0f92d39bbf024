/*
 * Checks plane lines held as a x + b y + c = 0 with one height z, from building them through two
 * points or as a perpendicular to intersecting them and refusing near-parallel pairs.
 */
#include <gtest/gtest.h>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/Line2D.h"

TEST(Line2D, LineThroughTwoPointsAndItsPerpendicular)
{
    const GPointDouble p1(1, 2, 10), p2(4, 6, 20);
    Line2D line;
    line.Init(p1, p2);
    EXPECT_EQ(line.a * p1.x + line.b * p1.y + line.c, 0.0);
    EXPECT_EQ(line.a * p2.x + line.b * p2.y + line.c, 0.0);
    EXPECT_EQ(line.z, 15.0);
    EXPECT_EQ(line.a, -4.0);  // (b, -a) points from p1 to p2
    EXPECT_EQ(line.b, 3.0);

    const GPointDouble p(7, -1, 3);
    Line2D perp;
    perp.InitPerp(p, line);
    EXPECT_EQ(perp.a * p.x + perp.b * p.y + perp.c, 0.0);
    EXPECT_EQ(perp.a * line.a + perp.b * line.b, 0.0);
    EXPECT_EQ(perp.z, 3.0);

    GPointDouble foot;
    // The foot is (1.72, 2.96), reached only up to rounding, and its height is the mean of the two
    // lines' heights, (15 + 3) / 2.
    ASSERT_EQ(Line2D::Intersect(foot, line, perp), 1);
    EXPECT_NEAR(line.a * foot.x + line.b * foot.y + line.c, 0.0, 1e-12);
    EXPECT_NEAR(perp.a * foot.x + perp.b * foot.y + perp.c, 0.0, 1e-12);
    EXPECT_EQ(foot.z, 9.0);
}

TEST(Line2D, ParallelOrNullLinesDoNotIntersect)
{
    Line2D l1{1, 1, 0, 2}, l2{3, 3, 5, 4}, null{0, 0, 1, 0};
    // Determinant over the sum of the coefficients' sizes, 7.5e-13: below
    // the relative tolerance 1e-12.
    Line2D almost{1, 1 + 3e-12, 1, 0};
    const struct {
        Line2D a, b;
    } cases[] = {{l1, l2}, {l1, null}, {null, null}, {l1, almost}};
    for (const auto& c : cases) {
        GPointDouble out(9, 9, 9);
        EXPECT_EQ(Line2D::Intersect(out, c.a, c.b), 0);
        EXPECT_EQ(out.x, 0.0);
        EXPECT_EQ(out.y, 0.0);
        EXPECT_EQ(out.z, (c.a.z + c.b.z) / 2);
    }
    // 1.25e-12: just above it.
    Line2D apart{1, 1 + 5e-12, 1, 0};
    GPointDouble out;
    EXPECT_EQ(Line2D::Intersect(out, l1, apart), 1);
    EXPECT_NEAR(out.x + out.y, 0.0, 1e-3);
    // The two equations leave 5e-12 y = -1. Rounding 1 + 5e-12 to a double can already shift y by
    // about 2e-5 of its size, hence the wide tolerance.
    EXPECT_NEAR(out.y, -2e11, 2e8);
}
