#include <gtest/gtest.h>

#include <cmath>

#include "core/runtime/Cmp.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Util1.h"

namespace {

// Puts the process-wide tolerances back to their defaults after each test.
class Tolerances : public ::testing::Test {
protected:
    void TearDown() override
    {
        Util1::AbsoluteAccuracySet(1e-5f);
        Util1::RelativeAccuracySet(1e-12f);
        Util1::RelativeAccuracyFloatSet(1e-5f);
        Util1::NullThresholdSet(1e-100);
        Util1::NullThresholdFloatSet(1e-30f);
    }
};

}  // namespace

TEST_F(Tolerances, DefaultsHoldBeforeAnySetter)
{
    EXPECT_EQ(Util1::AbsoluteAccuracyGet(), 1e-5f);
    EXPECT_EQ(Util1::AbsoluteAccuracyGetSquare(), 1e-5f * 1e-5f);
    EXPECT_EQ(Util1::RelativeAccuracyGet(), 1e-12f);
    EXPECT_EQ(Util1::RelativeAccuracyFloatGet(), 1e-5f);
    EXPECT_EQ(Util1::NullThresholdGet(), 1e-100);
    EXPECT_EQ(Util1::NullThresholdFloatGet(), 1e-30f);
}

TEST_F(Tolerances, AbsoluteAccuracyIgnoresValuesNotAboveZeroAndKeepsItsSquare)
{
    Util1::AbsoluteAccuracySet(0.0f);
    Util1::AbsoluteAccuracySet(-1.0f);
    EXPECT_EQ(Util1::AbsoluteAccuracyGet(), 1e-5f);
    Util1::AbsoluteAccuracySet(0.001f);
    EXPECT_EQ(Util1::AbsoluteAccuracyGet(), 0.001f);
    EXPECT_EQ(Util1::AbsoluteAccuracyGetSquare(), 0.001f * 0.001f);
    EXPECT_FLOAT_EQ(Util1::AbsoluteAccuracyGetSquare(), 1e-6f);
}

TEST_F(Tolerances, RelativeComparisonOfScalars)
{
    EXPECT_EQ(Cmp::EqualR(1.0, 1.0 + 1e-13), 1);
    EXPECT_EQ(Cmp::EqualR(1.0, 1.0 + 1e-10), 0);
    EXPECT_EQ(Cmp::EqualR(1e-101, -1e-101), 1);  // difference below the null threshold
    EXPECT_EQ(Cmp::EqualR(1e-80, -1e-80), 0);    // sum below the null threshold
    EXPECT_EQ(Cmp::EqualR(1.0, 1.1, 0.1f), 1);
    EXPECT_EQ(Cmp::EqualR(1.0f, 1.000001f), 1);  // the float default is 1e-5
    EXPECT_EQ(Cmp::EqualR(1.0f, 1.001f), 0);
    EXPECT_EQ(Cmp::EqualR(1e-31f, -1e-31f), 1);
    EXPECT_EQ(Cmp::EqualR(1e-20f, -1e-20f), 0);

    Util1::RelativeAccuracySet(1e-3f);
    EXPECT_EQ(Cmp::EqualR(1.0, 1.0001), 1);
}

TEST_F(Tolerances, RelativeComparisonOfPointsScalesByTheFirst)
{
    EXPECT_EQ(Cmp::EqualR(GPointDouble(0, 0, 0), GPointDouble(0, 0, 0)), 1);
    EXPECT_EQ(Cmp::EqualR(GPointDouble(0, 0, 0), GPointDouble(0, 1e-200, 0)), 0);
    EXPECT_EQ(Cmp::EqualR(GPointDouble(1000, -2, 3), GPointDouble(1000, -2, 3 + 1e-10)), 1);
    EXPECT_EQ(Cmp::EqualR(GPointDouble(1000, -2, 3), GPointDouble(1000, -2, 3 + 1e-6)), 0);
    EXPECT_EQ(Cmp::EqualR(GVector3(-4, 0, 0), GVector3(-4, 0.04, 0), 0.02f), 1);
    EXPECT_EQ(Cmp::EqualR(GVector3(-4, 0, 0), GVector3(-4, 0.1, 0), 0.02f), 0);

    // With no relative tolerance at all the absolute accuracy stands in.
    Util1::RelativeAccuracySet(0.0f);
    EXPECT_EQ(Cmp::EqualR(GVector3(1, 0, 0), GVector3(1, 5e-6, 0)), 1);
    EXPECT_EQ(Cmp::EqualR(GVector3(1, 0, 0), GVector3(1, 5e-5, 0)), 0);
}

TEST_F(Tolerances, RelativeComparisonOfAPointWithItself)
{
    // Equal coordinates are equal under any positive tolerance; a point with
    // an infinite or NaN coordinate is never equal to anything, itself
    // included, and nothing is equal under a negative tolerance.
    const double inf = HUGE_VAL, nan = std::nan("");
    const struct {
        GPointDouble p;
        float rel;
        long expected;
    } cases[] = {
        {GPointDouble(1000, -2, 3), 0.0f, 1},   {GPointDouble(-0.0, 0, 1e-300), 0.0f, 1},
        {GPointDouble(5, 5, 5), 1e-30f, 1},     {GPointDouble(5, 5, 5), -1.0f, 0},
        {GPointDouble(inf, 0, 0), 0.0f, 0},     {GPointDouble(1, nan, 0), 0.0f, 0},
        {GPointDouble(-inf, 1, 2), 0.5f, 0},
    };
    for (const auto& c : cases) {
        const GPointDouble copy = c.p;
        EXPECT_EQ(Cmp::EqualR(c.p, copy, c.rel), c.expected) << c.p.x << " " << c.p.y << " " << c.p.z << " " << c.rel;
    }
    // The global tolerance too: a negative one makes every comparison fail.
    Util1::RelativeAccuracySet(-1e-12f);
    EXPECT_EQ(Cmp::EqualR(GPointDouble(1, 2, 3), GPointDouble(1, 2, 3)), 0);
}

TEST(Cmp, EqualAUsesTheAbsoluteAccuracy)
{
    const GPointDouble a(1, 2, 3);
    EXPECT_EQ(Cmp::EqualA(a, GPointDouble(1, 2, 3 + 9e-6)), 1);
    EXPECT_EQ(Cmp::EqualA(a, GPointDouble(1, 2, 3 + 1.1e-5)), 0);
    EXPECT_EQ(Cmp::EqualA(a, GPointDouble(1.5, 2, 3), 0.6f), 1);
    EXPECT_EQ(Cmp::EqualA2D(a, GPointDouble(1, 2, 300)), 1);
    EXPECT_EQ(Cmp::EqualA2D(a, GPointDouble(1, 2.001, 3)), 0);
    EXPECT_EQ(Cmp::EqualA(5.0, 5.0 + 9e-6), 1);
    EXPECT_EQ(Cmp::EqualA(5.0, 5.0 + 2e-5), 0);
    EXPECT_EQ(Cmp::EqualA(5.0, 5.5, 1.0f), 1);
}

TEST(Cmp, AlignedPoints)
{
    const GPointDouble a(0, 0, 0), b(1, 1, 1), c(3, 3, 3);
    EXPECT_EQ(Cmp::Aligned3D(a, b, c), 1);
    EXPECT_EQ(Cmp::Aligned3D(a, b, GPointDouble(3, 3, 3.001)), 0);
    EXPECT_EQ(Cmp::Aligned3D(a, b, GPointDouble(3, 3, 3.001), 1e-6f), 1);
    EXPECT_EQ(Cmp::Aligned3D(a, a, GPointDouble(5, -2, 1)), 1);  // coincident ends
    EXPECT_EQ(Cmp::Aligned3D(a, b, GPointDouble(-2, -2, -2)), 1); // c behind a

    EXPECT_EQ(Cmp::Aligned2D(a, GPointDouble(1, 1, 5), GPointDouble(3, 3, -9)), 1);
    EXPECT_EQ(Cmp::Aligned2D(a, GPointDouble(1, 1, 0), GPointDouble(3, 3.1, 0)), 0);
    EXPECT_EQ(Cmp::Aligned2D(a, GPointDouble(1, 1, 0), GPointDouble(1, 1, 7)), 1);
    // Seen from a, b lies almost along ac, but at c the angle is a right
    // one: only the planar test looks there.
    const GPointDouble far(1000, 0, 0), beside(1000, 1, 0);
    EXPECT_EQ(Cmp::Aligned3D(a, beside, far, 1e-5f), 1);
    EXPECT_EQ(Cmp::Aligned2D(a, beside, far, 1e-5f), 0);
}
