/*
 * Checks the squared distance from a point to a segment, first on cases worked by hand and then
 * against dense sampling of random segments.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/runtime/Dist.h"
#include "core/runtime/GPointDouble.h"

TEST(Dist, PointToSegment)
{
    const GPointDouble a(0, 0, 0), b(10, 0, 0);
    struct Case {
        GPointDouble p;
        double square;
    } cases[] = {
        {{-3, 4, 0}, 25},   // before a
        {{13, 0, 4}, 25},   // beyond b
        {{5, 3, 4}, 25},    // beside the segment
        {{0, 2, 0}, 4},     // level with a
        {{7, 0, 0}, 0},     // on it
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Dist::SquareDistPtSeg3D(c.p, a, b), c.square, 1e-12) << c.p.x;
    // A segment shorter than the absolute accuracy is its first end.
    EXPECT_EQ(Dist::SquareDistPtSeg3D(GPointDouble(3, 4, 0), a, GPointDouble(1e-6, 0, 0)), 25);
    EXPECT_EQ(Dist::DistPoints3D(GPointDouble(1, 2, 2), a), 3);
    EXPECT_EQ(Dist::SquareDistPoints3D(GPointDouble(1, 2, 2), a), 9);
}

TEST(Dist, PointToSegmentAgreesWithSampling)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int i = 0; i < 200; ++i) {
        const GPointDouble p(u(random), u(random), u(random));
        const GPointDouble a(u(random), u(random), u(random));
        const GPointDouble b(u(random), u(random), u(random));
        double best = 1e300;
        for (int k = 0; k <= 4000; ++k) {
            const double t = k / 4000.0;
            best = std::min(best, GPointDouble::DistSquare(p, a + (b - a) * t));
        }
        const double d = Dist::SquareDistPtSeg3D(p, a, b);
        // The samples lie on the segment, so none can be nearer than the true minimum; the margin
        // covers rounding.
        EXPECT_LE(d, best + 1e-9);
        // Both ends are sampled and a segment is at most 34.7 long, so some sample lies within
        // 34.7 / 8000 = 0.0043 of the nearest point and adds less than 2e-5 to the square.
        EXPECT_NEAR(d, best, 1e-3 * (1 + best));
    }
}
