#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/runtime/KeepNumberChars.h"
#include "core/runtime/VectorAngle.h"

TEST(PseudoAngle2D, QuarterTurnsAndTheirNeighbours)
{
    const double c45 = std::cos(M_PI / 4);
    struct Case {
        double ux, uy, vx, vy, expected;
    };
    const Case cases[] = {
        {1, 0, 1, 0, 0.0},
        {1, 0, 0, 1, 1.0},
        {1, 0, -1, 0, 2.0},
        {1, 0, 0, -1, 3.0},
        {1, 0, 1, 1, 1.0 - c45},
        {1, 0, -1, 1, 1.0 + c45},
        {1, 0, -1, -1, 3.0 - c45},
        {1, 0, 1, -1, 3.0 + c45},
        {0, 2, -5, 0, 1.0},   // lengths do not matter
        {1, 0, 1, -1e-20, 0.0}, // a sine below the tolerance counts as none
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PseudoAngle2D(c.ux, c.uy, c.vx, c.vy), c.expected, 1e-12)
            << "(" << c.ux << "," << c.uy << ") to (" << c.vx << "," << c.vy << ")";
}

TEST(PseudoAngle2D, GrowsWithTheOrientedAngleAndStaysBelowFour)
{
    double previous = -1.0;
    for (int degree = 0; degree < 360; ++degree) {
        const double a = degree * M_PI / 180.0;
        const double value = PseudoAngle2D(2.0, 0.0, std::cos(a), std::sin(a));
        EXPECT_GT(value, previous) << degree;
        EXPECT_LT(value, 4.0) << degree;
        previous = value;
    }
}

TEST(PseudoAngle3D, TakesTheSenseFromTheAxisAfterProjecting)
{
    const GVector3 up(0, 0, 1);
    const GVector3 down(0, 0, -1);
    // The z components vanish in the projection onto the plane normal to z.
    const GVector3 u(1, 0, 5);
    const GVector3 v(0, 1, -3);
    EXPECT_NEAR(PseudoAngle3D(up, u, v), 1.0, 1e-12);
    EXPECT_NEAR(PseudoAngle3D(down, u, v), 3.0, 1e-12);
    EXPECT_NEAR(PseudoAngle3D(up, u, GVector3(-2, 0, 7)), 2.0, 1e-12);
    EXPECT_NEAR(PseudoAngle3D(up, u, GVector3(3, 0, -1)), 0.0, 1e-12);
    EXPECT_NEAR(PseudoAngle3D(GVector3(0, 0, 10), GVector3(1, 0, 0), GVector3(1, 1, 0)),
                1.0 - std::cos(M_PI / 4), 1e-12);
}

TEST(VectorCosAngle, IsClampedAndOneForNullVectors)
{
    EXPECT_DOUBLE_EQ(VectorCosAngle(GVector3(1, 0, 0), GVector3(0, 3, 0)), 0.0);
    EXPECT_DOUBLE_EQ(VectorCosAngle(GVector3(1, 1, 0), GVector3(-2, -2, 0)), -1.0);
    EXPECT_LE(VectorCosAngle(GVector3(0.1, 0.7, 0.3), GVector3(0.1, 0.7, 0.3)), 1.0);
    EXPECT_DOUBLE_EQ(VectorCosAngle(GVector3(0, 0, 0), GVector3(-1, 0, 0)), 1.0);
    EXPECT_DOUBLE_EQ(VectorCosAngle(GVector3(-1, 0, 0), GVector3(1e-60, 0, 0)), 1.0);
    EXPECT_DOUBLE_EQ(VectorAngle(GVector3(1, 0, 0), GVector3(0, 0, -4)), M_PI / 2);
    EXPECT_DOUBLE_EQ(VectorAngle(GVector3(1, 0, 0), GVector3(-1, 0, 0)), M_PI);
}

// The ranking of the 3D hole filler trusts these bounds to order corners
// without arc cosines: a bound that misses the sum by one rounding would
// change which corner is cut. Swept over every cosine, dense near -1 and 1
// where the arc cosine is steepest.
TEST(AngleSumBounds, HoldTheSumOfTheArcCosinesOverEveryCosine)
{
    std::vector<double> cosines = {-1.0, -0.0, 0.0, 1.0, std::nextafter(1.0, 0.0), std::nextafter(-1.0, 0.0)};
    for (int i = 0; i <= 200000; ++i)
        cosines.push_back(-1.0 + 2.0 * i / 200000.0);
    for (int k = 1; k <= 60; ++k) {
        cosines.push_back(1.0 - std::ldexp(1.0, -k));
        cosines.push_back(-1.0 + std::ldexp(1.0, -k));
    }
    for (const double c : cosines) {
        const double angles[3] = {c, 0.3, -0.7};
        double low = 0.0, high = 0.0;
        AngleSumBounds(angles, low, high);
        const double sum = std::acos(c) + std::acos(0.3) + std::acos(-0.7);
        ASSERT_LT(low, sum) << c;
        ASSERT_GT(high, sum) << c;
        ASSERT_LT(high - low, 1e-6) << c;
    }
    const double nan[3] = {std::nan(""), 0.0, 0.0};
    double low = 0.0, high = 0.0;
    AngleSumBounds(nan, low, high);
    EXPECT_FALSE(low < 1.0 || low > 1.0 || high < 1.0 || high > 1.0);
}

// The filler ranks corners that fail the angle criterion by these bounds and
// takes the exact value only when the bounds of two corners overlap: a bound
// that misses the value would change which corner the fallback cuts. Swept
// over angles on both sides of 170 degrees for each of the three, where the
// value takes its factors, and up to 180 degrees, where it falls to 0.
TEST(AngleSumFailBounds, HoldTheValueOfEveryCornerTheyCallFailing)
{
    std::vector<double> angles;  // degrees
    for (int i = 0; i <= 400; ++i)
        angles.push_back(100.0 + 80.0 * i / 400.0);
    for (int k = 1; k <= 40; ++k) {
        angles.push_back(180.0 - std::ldexp(1.0, -k));
        angles.push_back(170.0 + std::ldexp(1.0, -k));
        angles.push_back(170.0 - std::ldexp(1.0, -k));
    }
    const double small[] = {0.0, 2.0, 30.0, 90.0};
    std::vector<double> cosines;
    for (const double a : angles)
        cosines.push_back(std::cos(a * M_PI / 180.0));
    for (const double a : small)
        cosines.push_back(std::cos(a * M_PI / 180.0));
    cosines.push_back(-1.0);
    int decided = 0;
    for (const double c0 : cosines)
        for (const double c1 : {1.0, std::cos(0.1), std::cos(3.0), -1.0, std::cos(175.0 * M_PI / 180.0)})
            for (const double c2 : {1.0, std::cos(0.05), std::cos(2.99), std::cos(171.0 * M_PI / 180.0)}) {
                const double c[3] = {c0, c1, c2};
                double low = 0.0, high = 0.0, value = 0.0;
                const int passes = AngleSumFromCosines(c, value);
                if (!AngleSumFailBounds(c, low, high))
                    continue;
                ++decided;
                ASSERT_EQ(passes, 0) << c0 << " " << c1 << " " << c2;
                ASSERT_GT(low, 0.0) << c0 << " " << c1 << " " << c2;
                ASSERT_LE(low, value) << c0 << " " << c1 << " " << c2;
                ASSERT_GE(high, value) << c0 << " " << c1 << " " << c2;
            }
    // Most failing corners are ranked without an arc cosine.
    EXPECT_GT(decided, 5000);
    // A nearly straight corner, one whose sum alone fails and one folded
    // against a neighbour are all told apart from passing ones.
    for (const double a : {175.0, 150.0, 120.0}) {
        const double c[3] = {std::cos(a * M_PI / 180.0), std::cos(a > 160.0 ? 0.02 : 0.3),
                             a < 130.0 ? std::cos(175.0 * M_PI / 180.0) : std::cos(0.4)};
        double low = 0.0, high = 0.0;
        EXPECT_TRUE(AngleSumFailBounds(c, low, high)) << a;
    }
    const double passing[3] = {std::cos(100.0 * M_PI / 180.0), std::cos(0.1), std::cos(0.1)};
    const double straight[3] = {-1.0, 1.0, 1.0};  // a value of exactly 0
    const double nan[3] = {std::nan(""), 0.0, 0.0};
    double low = 0.0, high = 0.0;
    EXPECT_FALSE(AngleSumFailBounds(passing, low, high));
    EXPECT_FALSE(AngleSumFailBounds(straight, low, high));
    EXPECT_FALSE(AngleSumFailBounds(nan, low, high));
}

// The swap search stores edge values through this shortcut and must get the
// very floats std::acos gives: over dense and random cosines of the series'
// range, its ends, cosines whose arc cosine lies within a rounding of a
// float's midpoint (where only std::acos can decide), and those outside
// the range or not a number. A series term off by its last digits changes
// some of the floats near the range's low end.
TEST(AcosPlusToFloat, GivesTheFloatOfTheArcCosineSum)
{
    std::vector<double> cosines = {0.875, std::nextafter(0.875, 0.0), std::nextafter(0.875, 1.0), 1.0,
                                   std::nextafter(1.0, 0.0), -1.0, 0.0, 0.5, std::nan("")};
    for (int i = 0; i <= 400000; ++i)
        cosines.push_back(0.875 + 0.125 * i / 400000.0);
    std::mt19937_64 random(25);
    std::uniform_real_distribution<double> nearOne(0.875, 1.0);
    for (int i = 0; i < 400000; ++i)
        cosines.push_back(nearOne(random));
    for (int k = 1; k <= 52; ++k)
        cosines.push_back(1.0 - std::ldexp(1.0, -k));
    // Arc cosines at a float's midpoint, give or take a rounding.
    for (float f = 1e-6f; f < 0.5f; f *= 1.37f) {
        const double mid = 0.5 * (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1.0f)));
        for (double step = -4.0; step <= 4.0; step += 1.0)
            cosines.push_back(std::cos(mid) + step * std::ldexp(1.0, -53));
    }
    const double adds[] = {0.0, 1e-7, 0.0137, 0.04, 0.0600001, 1.0, -0.01};
    for (const double c : cosines)
        for (const double add : adds) {
            const float want = static_cast<float>(std::acos(c) + add);
            const float got = AcosPlusToFloat(c, add);
            if (std::isnan(want))
                ASSERT_TRUE(std::isnan(got)) << c;
            else
                ASSERT_EQ(got, want) << std::hexfloat << c << " + " << add;
        }
}

TEST(KeepNumberChars, BlanksEverythingButNumberCharacters)
{
    char line[] = "v 1.5e+3,-2\t(x)E7;";
    KeepNumberChars(line);
    EXPECT_STREQ(line, "  1.5e+3 -2    E7 ");
    KeepNumberChars(nullptr);
}
