/*
 * Evaluates one five-point polygon as an open curve and as a closed loop, then checks refused
 * constructor arguments and where the objects get their memory. The cases share only the constant
 * polygon and a comparison by coordinate within a tolerance. Points come back through the second
 * argument of Point.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/runtime/BlockPool.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnSrfBSpline3DCurve.h"

namespace {

const GPointDouble kPolygon[] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 2}, {5, -1, 0}};

void ExpectPoint(const GPointDouble& got, const GPointDouble& want, double tol = 1e-12)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

TEST(VtnSrfBSpline3DCurve, OpenCurveRunsFromFirstToLastControlPoint)
{
    const VtnSrfBSpline3DCurve curve(5, kPolygon, 3, false, true);
    GPointDouble p;
    curve.Point(0.0, p);
    ExpectPoint(p, kPolygon[0]);
    curve.Point(1.0, p);
    ExpectPoint(p, kPolygon[4]);
    curve.Point(2.0, p);  // clamped
    ExpectPoint(p, kPolygon[4]);
}

TEST(VtnSrfBSpline3DCurve, PeriodicLoopClosesAndFollowsItsMovedControlPoint)
{
    VtnSrfBSpline3DCurve curve(5, kPolygon, 3, true, false);
    GPointDouble a, b;
    curve.Point(0.0, a);
    curve.Point(1.0, b);
    ExpectPoint(a, b);

    // Control point 0 moves from (0, 0, 0) to (10, 10, 10), which must pull the seam along;
    // reading parameter 1 again shows that the loop stays closed after the edit.
    curve.SetControlPoint(0, GPointDouble(10, 10, 10));
    GPointDouble moved;
    curve.Point(0.0, moved);
    EXPECT_GT(moved.x, a.x);
    curve.Point(1.0, b);
    ExpectPoint(moved, b);
    // Five points have indices 0 to 4, so 5 is the first one refused.
    EXPECT_THROW(curve.SetControlPoint(5, a), E_InconsistentValue);
}

TEST(VtnSrfBSpline3DCurve, ArgumentsTheKitRefusesRaiseInconsistentValue)
{
    // Degree 3 needs at least 3 + 1 = 4 control points.
    EXPECT_THROW(VtnSrfBSpline3DCurve(3, kPolygon, 3, false, true), E_InconsistentValue);
    EXPECT_THROW(VtnSrfBSpline3DCurve(5, kPolygon, 0, false, true), E_InconsistentValue);
    EXPECT_THROW(VtnSrfBSpline3DCurve(-5, kPolygon, 2, false, true), E_InconsistentValue);
    EXPECT_THROW(VtnSrfBSpline3DCurve(5, nullptr, 2, false, true), E_InconsistentValue);
}

TEST(VtnSrfBSpline3DCurve, ObjectsComeFromTheSizeClassPools)
{
    BlockPool* pool = BlockPoolForSize(sizeof(VtnSrfBSpline3DCurve));
    ASSERT_NE(pool, nullptr);
    std::unique_ptr<VtnSrfBSpline3DCurve> curve(new VtnSrfBSpline3DCurve(5, kPolygon, 2, false, true));
    EXPECT_TRUE(pool->Contains(curve.get()));
    // Read while the first curve still holds its block, so only the failed construction could
    // change the count.
    const unsigned long used = pool->GetUsedCount();
    // A constructor that throws gives its block back.
    EXPECT_THROW(new VtnSrfBSpline3DCurve(1, kPolygon, 2, false, true), E_InconsistentValue);
    EXPECT_EQ(pool->GetUsedCount(), used);
}
