#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/geomkit/GkBoxDistance.h"

using namespace geomkit;

namespace {

const AxisBox kUnitCube = {{0, 0, 0}, {1, 1, 1}};

}  // namespace

TEST(BoxDistance, KnownCases)
{
    const double inside[] = {0.5, -0.5, 0.2};
    const double corner[] = {2, 3, -1};
    EXPECT_EQ(SquareDistPointBox(inside, kUnitCube), 0.0);
    EXPECT_DOUBLE_EQ(SquareDistPointBox(corner, kUnitCube), 1.0 + 4.0);

    // A segment crossing the box, one stopping short of it, one parallel to a face.
    const double a[] = {-3, 0, 0}, b[] = {3, 0.5, 0};
    EXPECT_EQ(SquareDistSegmentBox(a, b, kUnitCube), 0.0);
    const double c[] = {-5, 0, 0}, d[] = {-2, 0, 0};
    double t = -1;
    EXPECT_DOUBLE_EQ(SquareDistSegmentBox(c, d, kUnitCube, &t), 1.0);
    EXPECT_DOUBLE_EQ(t, 1.0);
    const double e[] = {-5, 3, 0}, f[] = {5, 3, 0};
    EXPECT_DOUBLE_EQ(SquareDistSegmentBox(e, f, kUnitCube), 4.0);

    // The same short segment as an infinite line passes through the box.
    const double dir[] = {3, 0, 0};
    EXPECT_EQ(SquareDistLineBox(c, dir, kUnitCube), 0.0);
    // A line skew to an edge: x = 2, z = 2 + s, y = s; nearest to the edge
    // (x = 1, z = 1) where the offset is (1, 1 + s) with |1 + s| minimal.
    const double o[] = {2, 0, 2}, skew[] = {0, 1, 1};
    EXPECT_DOUBLE_EQ(SquareDistLineBox(o, skew, kUnitCube, &t), 1.0);
    EXPECT_NEAR(t, -1.0, 1e-12);
    // A zero direction is the point itself; so is a zero-length segment.
    const double none[] = {0, 0, 0};
    EXPECT_DOUBLE_EQ(SquareDistLineBox(corner, none, kUnitCube), 5.0);
    EXPECT_DOUBLE_EQ(SquareDistSegmentBox(corner, corner, kUnitCube), 5.0);
}

TEST(BoxDistance, AgreesWithBruteForceSampling)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> coord(-4.0, 4.0);
    std::uniform_real_distribution<double> half(0.0, 2.0);
    const int steps = 4000;
    for (int round = 0; round < 300; ++round) {
        AxisBox box = {{coord(rng), coord(rng), coord(rng)}, {half(rng), half(rng), half(rng)}};
        if (round % 10 == 0)
            box.extent[round % 3] = 0.0;  // flat boxes, as a cell of one plane would be
        const double p0[] = {coord(rng), coord(rng), coord(rng)};
        const double p1[] = {coord(rng), coord(rng), coord(rng)};
        const double dir[] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);

        // Segment: sampled on [0, 1]. Line: the box and the origin lie
        // within 20 of each other, so its nearest point has |t| <= 40 / len.
        for (int line = 0; line < 2; ++line) {
            const double range = line ? 40.0 / len : 1.0;
            const double lo = line ? -range : 0.0;
            double sampled = 1e300;
            for (int k = 0; k <= steps; ++k) {
                const double t = lo + (range - lo) * k / steps;
                const double p[] = {p0[0] + t * dir[0], p0[1] + t * dir[1], p0[2] + t * dir[2]};
                sampled = std::min(sampled, SquareDistPointBox(p, box));
            }
            double t = 0;
            const double exact = line ? SquareDistLineBox(p0, dir, box, &t)
                                      : SquareDistSegmentBox(p0, p1, box, &t);
            const double atT[] = {p0[0] + t * dir[0], p0[1] + t * dir[1], p0[2] + t * dir[2]};
            EXPECT_NEAR(SquareDistPointBox(atT, box), exact, 1e-9);
            EXPECT_LE(exact, sampled + 1e-12);
            // Between samples the distance moves by at most half a step's length.
            const double slack = (range - lo) * len / steps / 2;
            EXPECT_LE(std::sqrt(sampled) - std::sqrt(exact), slack + 1e-12)
                << "round " << round << (line ? " line" : " segment");
        }
    }
}
