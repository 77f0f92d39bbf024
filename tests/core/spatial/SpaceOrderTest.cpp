#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "core/spatial/SpaceOrder.h"

namespace {

std::vector<uint32_t> Order(const std::vector<GPointDouble>& pts)
{
    return SpaceOrder::ZOrder(pts.data(), pts.size());
}

// The box of the finite points, and its largest extent.
double FiniteBox(const std::vector<GPointDouble>& pts, double lo[3], double hi[3])
{
    for (int a = 0; a < 3; ++a) {
        lo[a] = 1e300;
        hi[a] = -1e300;
    }
    for (const GPointDouble& p : pts) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        const double c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

// The order a stable sort of the positions by key gives, expected of
// order() on one worker and on four.
template <class Key, class Make>
void ExpectKeyOrderOnWorkers(const std::vector<GPointDouble>& pts, const Key& key, const Make& order)
{
    std::vector<uint32_t> expected(pts.size());
    std::iota(expected.begin(), expected.end(), 0u);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](uint32_t a, uint32_t b) { return key(pts[a]) < key(pts[b]); });
    VtnThreadPool::CreateGlobal(4);
    const unsigned before = VtnThreadFunc::GetNbParallel();
    for (unsigned char workers : {1, 4}) {
        VtnThreadFunc::SetNbParallel(workers);
        EXPECT_EQ(order(), expected) << int(workers) << " workers";
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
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

// Enough points for the ordering to be shared out among the workers in
// buckets: the order must be the one of the cells' Z keys, worked out here
// bit by bit, ties in their given order, on one worker and on four.
TEST(SpaceOrder, ManyPointsOnWorkersFollowTheCellKeys)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-3.0, 5.0);
    std::vector<GPointDouble> pts;
    for (int i = 0; i < 300000; ++i) {
        if (i % 50 == 7 && !pts.empty()) {
            pts.push_back(pts[rng() % pts.size()]);  // a point again, later
        } else if (i % 10007 == 3) {
            pts.emplace_back(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0);
        } else {
            // Flat in z, as a scan often is: the keys' top bits then repeat.
            pts.emplace_back(u(rng), 0.5 * u(rng), 1.0 + 1e-3 * u(rng));
        }
    }
    double lo[3], hi[3];
    const double extent = FiniteBox(pts, lo, hi);
    auto key = [&](const GPointDouble& p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return ~uint64_t{0};
        const double c[3] = {p.x, p.y, p.z};
        uint64_t k = 0;
        for (int a = 0; a < 3; ++a) {
            const auto cell = static_cast<uint64_t>(std::clamp((c[a] - lo[a]) * (2097151.0 / extent), 0.0, 2097151.0));
            for (int bit = 0; bit < 21; ++bit)
                k |= ((cell >> bit) & 1u) << (3 * bit + 2 - a);
        }
        return k;
    };
    ExpectKeyOrderOnWorkers(pts, key, [&] { return Order(pts); });
}

TEST(SpaceOrder, CellOrderGroupsByOctantsWithNonFinitePointsLast)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<GPointDouble> pts;
        int bits;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {{}, 1, {}},
        {{{2, 3, 4}}, 3, {0}},
        // One cell per octant of the box [0, 4]^3: the octants along the
        // curve, the points of one octant (0 and 5, 1 and 4) in their order,
        // whatever their order inside it; the upper bound falls in the last
        // cell, the NaN after every cell.
        {{{3, 3, 3}, {1, 1, 3}, {nan, 0, 0}, {3, 0, 0}, {0, 0, 2.5}, {4, 4, 4}, {0.5, 0.5, 0.5}},
         1,
         {6, 1, 4, 3, 0, 5, 2}},
        // Bits out of range are taken as the nearest allowed: 0 as 1.
        {{{4, 4, 4}, {0, 0, 0}}, 0, {1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpaceOrder::CellOrder(c.pts.data(), c.pts.size(), c.bits), c.expected)
            << c.pts.size() << " points, " << c.bits << " bits";
}

// Enough points for several chunks on the workers: the order of the cells'
// keys worked out here bit by bit, ties in their given order.
TEST(SpaceOrder, CellOrderOnWorkersFollowsTheCellKeys)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-2.0, 6.0);
    std::vector<GPointDouble> pts;
    for (int i = 0; i < 200000; ++i) {
        if (i % 9973 == 5)
            pts.emplace_back(0.0, std::numeric_limits<double>::infinity(), 0.0);
        else
            pts.emplace_back(u(rng), u(rng), 0.25 * u(rng));
    }
    constexpr int Bits = 5;
    double lo[3], hi[3];
    const double extent = FiniteBox(pts, lo, hi);
    auto key = [&](const GPointDouble& p) {
        if (!std::isfinite(p.y))
            return ~uint32_t{0};
        const double c[3] = {p.x, p.y, p.z};
        uint32_t k = 0;
        for (int a = 0; a < 3; ++a) {
            const auto cell = static_cast<uint32_t>(
                std::clamp((c[a] - lo[a]) * ((1 << Bits) / extent), 0.0, double((1 << Bits) - 1)));
            for (int bit = 0; bit < Bits; ++bit)
                k |= ((cell >> bit) & 1u) << (3 * bit + 2 - a);
        }
        return k;
    };
    ExpectKeyOrderOnWorkers(pts, key, [&] { return SpaceOrder::CellOrder(pts.data(), pts.size(), Bits); });
}
