#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

// The sampled points, owned and released by the test.
std::vector<std::unique_ptr<GPointDouble>> Take(TableSimpleOf<GPointDouble>& t)
{
    std::vector<std::unique_ptr<GPointDouble>> points;
    for (unsigned long i = 0; i < t.m_Count; ++i)
        points.emplace_back(t.GetAt(i));
    t.m_Count = 0;
    return points;
}

TEST(Util1CircleSample, StepsAroundTheCircleInItsPlaneAndCloseOnTheFirstPoint)
{
    const GPointDouble centre(1, 2, 3);
    const GVector3 axis(0, 0, 2);
    const GPointDouble start(5, 2, 7);  // projects to (5, 2, 3): direction +X
    TableSimpleOf<GPointDouble> out;
    char error[200] = "";
    ASSERT_EQ(Util1::CircleSample(centre, axis, 2.0, 0.0f, 36.0f, &start, out, error), 0);
    auto points = Take(out);
    ASSERT_EQ(points.size(), 11u);
    EXPECT_NEAR(points[0]->x, 3.0, 1e-12);
    EXPECT_NEAR(points[0]->y, 2.0, 1e-12);
    for (const auto& p : points) {
        EXPECT_NEAR(std::hypot(p->x - 1, p->y - 2), 2.0, 1e-9);
        EXPECT_NEAR(p->z, 3.0, 1e-12);
    }
    EXPECT_NEAR(points[10]->x, points[0]->x, 1e-9);
    EXPECT_NEAR(points[10]->y, points[0]->y, 1e-9);
    // Counter-clockwise about +Z: the second point is 36 degrees on.
    EXPECT_NEAR(points[1]->x, 1 + 2 * std::cos(36 * M_PI / 180), 1e-9);
    EXPECT_NEAR(points[1]->y, 2 + 2 * std::sin(36 * M_PI / 180), 1e-9);
}

TEST(Util1CircleSample, StartAngleTurnsTheFirstPointAndOneDegreeGives360Points)
{
    TableSimpleOf<GPointDouble> out;
    const GPointDouble start(1, 0, 0);
    ASSERT_EQ(Util1::CircleSample(GPointDouble(), GVector3(0, 0, 1), 1.0, 90.0f, 1.0f, &start, out, nullptr), 0);
    auto points = Take(out);
    EXPECT_EQ(points.size(), 360u);
    EXPECT_NEAR(points[0]->x, 0.0, 1e-9);
    EXPECT_NEAR(points[0]->y, 1.0, 1e-9);
}

TEST(Util1CircleSample, DegenerateInput)
{
    TableSimpleOf<GPointDouble> out;
    char error[200] = "";
    // A null axis: nothing sampled.
    EXPECT_EQ(Util1::CircleSample(GPointDouble(), GVector3(0, 0, 0), 1.0, 0.0f, 36.0f, nullptr, out, error), 1);
    EXPECT_EQ(out.m_Count, 0u);
    // Equal components without a start point: the direction lies on the axis,
    // so every sample is the centre.
    ASSERT_EQ(Util1::CircleSample(GPointDouble(4, 5, 6), GVector3(1, 1, 1), 3.0, 0.0f, 36.0f, nullptr, out, error), 0);
    auto points = Take(out);
    ASSERT_EQ(points.size(), 11u);
    for (const auto& p : points)
        EXPECT_NEAR(GPointDouble::Distance(*p, GPointDouble(4, 5, 6)), 0.0, 1e-12);
    // Steps that could never reach a full turn end after the first point.
    for (float step : {0.0f, -5.0f, NAN, 1e-30f}) {
        ASSERT_EQ(Util1::CircleSample(GPointDouble(), GVector3(0, 0, 1), 1.0, 0.0f, step, nullptr, out, error), 0);
        EXPECT_LE(Take(out).size(), 1u) << step;
    }
}

}  // namespace
