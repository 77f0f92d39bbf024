// Reduction to a wanted count and the point spacing estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GPointSimpleCol.h"

namespace {

// A wavy height field of n x n points, spacing s, around (100, 200, 300).
void FillSurface(GCloud& c, int n, double s)
{
    // The height depends on the offsets x and y alone, so a caller that repeats the formula, as
    // the denser patch below does, puts its points on the same surface.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = i * s, y = j * s;
            c.AddPointInMemory(GPointDouble(100 + x, 200 + y, 300 + 0.2 * std::sin(x) * std::cos(0.7 * y)));
        }
}

TEST(GCloudReduce, NothingToDoWithTooFewPointsOrEnoughWanted)
{
    GCloud one;
    one.AddPointInMemory(GPointDouble(1, 2, 3));
    // A bogus non-null address that is never dereferenced: the check below passes if Reduce writes
    // nullptr over it even when it has nothing to do.
    GCloud* out = reinterpret_cast<GCloud*>(1);
    EXPECT_EQ(one.Reduce(0, out), 1);
    EXPECT_EQ(out, nullptr);

    GCloud c;
    FillSurface(c, 20, 0.1);
    EXPECT_EQ(c.Reduce(400, out), 1);
    EXPECT_EQ(c.Reduce(5000, out), 1);
    EXPECT_EQ(out, nullptr);
}

TEST(GCloudReduce, ReachesTheWantedCountWhenTheLoopConverges)
{
    GCloud c;
    FillSurface(c, 150, 0.05);
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(0.0, 2.0);
    // A denser patch, so that leaves lie at several depths.
    for (int i = 0; i < 8000; ++i) {
        // 1 + 0.3 * u spans 1 to 1.6, which packs 8000 points into 0.36 square units, about 22 000
        // per unit against the grid's 400.
        const double x = 1 + 0.3 * u(rng), y = 1 + 0.3 * u(rng);
        c.AddPointInMemory(GPointDouble(100 + x, 200 + y, 300 + 0.2 * std::sin(x) * std::cos(0.7 * y)));
    }
    const unsigned long n = c.GetNumber();
    int exact = 0;
    for (const unsigned long wanted : {n / 2, n / 5, n / 10, n / 40, 1000ul}) {
        GCloud* out = nullptr;
        ASSERT_EQ(c.Reduce(wanted, out), 0);
        std::unique_ptr<GCloud> owned(out);
        ASSERT_NE(out, nullptr);
        exact += out->GetNumber() == wanted;
        EXPECT_NEAR(static_cast<double>(out->GetNumber()), static_cast<double>(wanted), 0.02 * wanted);
        EXPECT_EQ(out->m_Header.m_Origin.x, c.m_Header.m_Origin.x);
        EXPECT_EQ(out->m_Header.m_Origin.z, c.m_Header.m_Origin.z);
    }
    // One of the five targets may miss its exact count, and then by no more than 2 percent, which
    // is 20 points for a target of 1000.
    EXPECT_GE(exact, 4);
    EXPECT_EQ(c.GetNumber(), n);
}

TEST(GCloudReduce, EvensOutTheSurfaceDensity)
{
    GCloud c;
    FillSurface(c, 100, 0.05);
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // The unit patch starts with these 20 000 points plus about 20 x 20 of the grid, roughly 0.68
    // of all 30 000, on about 1/25 of the area. The bound of 0.45 below therefore fails if Reduce
    // thins dense and sparse regions at the same rate.
    for (int i = 0; i < 20000; ++i)
        c.AddPointInMemory(GPointDouble(100 + u(rng), 200 + u(rng), 300));
    GCloud* out = nullptr;
    ASSERT_EQ(c.Reduce(5000, out), 0);
    std::unique_ptr<GCloud> owned(out);
    // The dense quarter held 21 000 of 30 000 points; reduced, its share
    // comes close to its share of the area.
    unsigned long dense = 0;
    for (unsigned long i = 0; i < out->GetNumber(); ++i) {
        const GPointDouble p = out->GetPoint(i);
        dense += p.x < 101 && p.y < 201;
    }
    EXPECT_LT(static_cast<double>(dense) / out->GetNumber(), 0.45);
}

TEST(GCloudReduce, HalfOfOneDepthTakesEverySecondPointOfTheWalk)
{
    GCloud c(2);
    // A regular grid whose spacing is a sixteenth of the root cell's edge
    // (the edge is the cell size, half the accuracy, times a power of two),
    // so that every leaf at depth 3 holds 2 x 2 x 2 points.
    const float s = 0.65536f;
    // 16 * 0.65536 is 10.48576, the expected edge, and three halvings give cells of 2 * s. The
    // 4096 points thus fill 512 leaves of 8.
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            for (int k = 0; k < 16; ++k) {
                ColorValue w;
                w.SetValue(0.0f);
                w.SetRGB(static_cast<unsigned char>(i * 16), static_cast<unsigned char>(j), static_cast<unsigned char>(7));
                w.SetValueComp(static_cast<unsigned char>(127));
                c.AddPointInMemory(GPointSimpleCol(s * i, s * j, s * k, w));
            }
    c.OptimStructEnable(1);
    const CloudOctree* o = c.OptimStructGet();
    const CloudOctree::LeafDepths d = o->GetLeafDepths();
    int depths = 0;
    for (unsigned long n : d.points)
        depths += n != 0;
    // This and the next assertion guard the set-up: with leaves at several depths, or another
    // edge, the rule of every second point need not hold.
    ASSERT_EQ(depths, 1);
    ASSERT_DOUBLE_EQ(o->m_Edge, 16.0 * s);
    std::vector<GPointSimpleCol> walk;
    o->ForEachPoint([&](GPointSimple* p) { walk.push_back(*static_cast<GPointSimpleCol*>(p)); });
    GCloud* out = nullptr;
    ASSERT_EQ(c.Reduce(c.GetNumber() / 2, out), 0);
    std::unique_ptr<GCloud> owned(out);
    ASSERT_EQ(out->GetNumber(), walk.size() / 2);
    EXPECT_EQ(out->GetType(), 2);
    for (unsigned long i = 0; i < out->GetNumber(); ++i) {
        const auto* p = static_cast<GPointSimpleCol*>(out->GetPointPtr(i));
        // The second point of each pair is kept: output 0 is walk[1] and output 2047 is
        // walk[4095]. Coordinates are compared exactly, because kept points must come through
        // unchanged.
        const GPointSimpleCol& e = walk[2 * i + 1];
        ASSERT_EQ(p->x, e.x);
        ASSERT_EQ(p->y, e.y);
        ASSERT_EQ(p->z, e.z);
        ASSERT_EQ(p->color.GetColorRef(), e.color.GetColorRef());
    }
}

TEST(GCloudReduce, AKeptCountOfZeroEndsTheLoopInsteadOfDividingByIt)
{
    GCloud c;
    FillSurface(c, 60, 0.05);
    // With targets this small a pass may keep nothing. Reduce must still return 0 and a cloud,
    // possibly an empty one, and the finite check catches coordinates spoilt by a division by
    // zero.
    for (const unsigned long wanted : {0ul, 1ul, 2ul}) {
        GCloud* out = nullptr;
        ASSERT_EQ(c.Reduce(wanted, out), 0) << wanted;
        std::unique_ptr<GCloud> owned(out);
        ASSERT_NE(out, nullptr);
        EXPECT_LE(out->GetNumber(), 10ul) << wanted;
        for (unsigned long i = 0; i < out->GetNumber(); ++i)
            EXPECT_TRUE(std::isfinite(out->GetPoint(i).x));
    }
}

TEST(GCloudMeanDistance, EstimatesTheGridSpacingOfASurface)
{
    GCloud one;
    one.AddPointInMemory(GPointDouble(1, 2, 3));
    EXPECT_EQ(one.GetMeanDistance(), 1.0f);
    for (const double s : {0.01, 0.2}) {
        GCloud c;
        FillSurface(c, 120, s);
        const float d = c.GetMeanDistance();
        // The estimate may lie between 0.6 and 1.6 times the grid spacing: for 0.2 that is 0.12 to
        // 0.32.
        EXPECT_GT(d, 0.6 * s);
        EXPECT_LT(d, 1.6 * s);
    }
}

}  // namespace
