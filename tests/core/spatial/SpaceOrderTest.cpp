#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/spatial/SpaceOrder.h"

namespace {

std::vector<uint32_t> Order(const std::vector<GPointDouble>& pts)
{
    return SpaceOrder::ZOrder(pts.data(), pts.size());
}

}  // namespace

TEST(SpaceOrder, FollowsTheZCurveWithNonFinitePointsLast)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The unit cube's corners out of order, a corner twice, points whose
    // order is set by a lower bit of one axis against a higher one of
    // another, and points that are not finite.
    const std::vector<GPointDouble> pts = {
        {1, 1, 1}, {nan, 0, 0}, {0, 0, 1},    {1, 0, 0}, {0, 1, 1},      {0, 0, 0},
        {1, 1, 0}, {0, 1, 0},   {0, 0, 1},    {1, 0, 1}, {0, inf, 0},    {0.25, 0, 0},
        {0, 0, 0.75}, {0.3, 0.3, 0.3},
    };
    // The first halves first, x before y before z: (0.25, 0, 0) parts from
    // the origin at the third level, (0.3, 0.3, 0.3) at the second, and
    // (0, 0, 0.75) in the upper half of z comes before (0, 0, 1), which is
    // in the upper half of that half too.
    const std::vector<uint32_t> expected = {5, 11, 13, 12, 2, 8, 7, 4, 3, 9, 6, 0, 1, 10};
    EXPECT_EQ(Order(pts), expected);
}

TEST(SpaceOrder, HandlesEmptyFlatAndNonFiniteSets)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<GPointDouble> pts;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{{2, 3, 4}}, {0}},
        // One point three times: their order stays.
        {{{2, 3, 4}, {2, 3, 4}, {2, 3, 4}}, {0, 1, 2}},
        {{{nan, 0, 0}, {0, nan, 0}}, {0, 1}},
        // A flat set: z plays no part.
        {{{1, 1, 5}, {0, 1, 5}, {1, 0, 5}, {0, 0, 5}}, {3, 1, 2, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Order(c.pts), c.expected) << c.pts.size() << " points";
}
