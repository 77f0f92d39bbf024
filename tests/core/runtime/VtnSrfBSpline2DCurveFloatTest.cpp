#include <gtest/gtest.h>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/VtnSrfBSpline2DCurveFloat.h"

TEST(VtnSrfBSpline2DCurveFloat, ParameterCurveOfALatticeAxisIsMonotoneAndSymmetric)
{
    // Control points (i / (n - 1), 0) with clamped uniform knots: the curve
    // that maps a lattice parameter to its normalised position runs from 0
    // to 1, increasing, symmetric about the middle; y and z stay 0.
    const float ctrl[] = {0.0f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.75f, 0.0f, 1.0f, 0.0f};
    const VtnSrfBSpline2DCurveFloat curve(5, ctrl, 3, false, true);
    GPointSimple p(9.0f, 9.0f, 9.0f);
    float previous = -1.0f;
    for (int step = 0; step <= 20; ++step) {
        const float t = static_cast<float>(step) / 20.0f;
        curve.Point(t, p);
        EXPECT_GT(p.x, previous);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
        GPointSimple mirror;
        curve.Point(1.0f - t, mirror);
        EXPECT_NEAR(p.x + mirror.x, 1.0f, 1e-6f);
        previous = p.x;
    }
    curve.Point(0.0f, p);
    EXPECT_EQ(p.x, 0.0f);
    curve.Point(1.0f, p);
    EXPECT_EQ(p.x, 1.0f);
}

TEST(VtnSrfBSpline2DCurveFloat, OpenLoopClosesOnItsFirstPoint)
{
    const float ctrl[] = {1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, -1.0f};
    const VtnSrfBSpline2DCurveFloat curve(4, ctrl, 2, true, true);
    GPointSimple a, b;
    curve.Point(0.0f, a);
    curve.Point(1.0f, b);
    EXPECT_EQ(a.x, 1.0f);
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_NEAR(b.x, 1.0f, 1e-6f);
    EXPECT_NEAR(b.y, 0.0f, 1e-6f);
    EXPECT_THROW(VtnSrfBSpline2DCurveFloat(2, ctrl, 2, false, true), E_InconsistentValue);
}
