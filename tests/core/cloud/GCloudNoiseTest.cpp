// Noise reduction: the crowding measure per leaf and the split by percent.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

// Points compared on a 1e-4 grid: clouds of other origins round their
// float coordinates differently.
using Key = std::tuple<long long, long long, long long>;

Key KeyOf(const GPointDouble& p)
{
    return {std::llround(p.x * 1e4), std::llround(p.y * 1e4), std::llround(p.z * 1e4)};
}

// A smooth scan of a gently curved sheet, with a share of outliers scattered
// through its bounding box, at least 0.25 off the sheet (a few leaf sizes:
// nearer points cannot be told from the surface at leaf level).
struct NoisyScan {
    explicit NoisyScan(int side, double outlierShare, unsigned seed = 1)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> jitter(-0.002, 0.002);
        auto height = [](double x, double y) { return 0.3 * std::sin(1.5 * x) * std::cos(y); };
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                const double x = 4.0 * i / side + jitter(rng), y = 4.0 * j / side + jitter(rng);
                cloud.AddPointInMemory(GPointDouble(50 + x, -20 + y, 7 + height(x, y)));
            }
        const int outliers = static_cast<int>(outlierShare * side * side);
        std::uniform_real_distribution<double> u(0.0, 4.0), w(-1.0, 1.0);
        while (static_cast<int>(noise.size()) < outliers) {
            const double x = u(rng), y = u(rng), z = w(rng);
            if (std::fabs(z - height(x, y)) < 0.25)
                continue;
            const GPointDouble p(50 + x, -20 + y, 7 + z);
            cloud.AddPointInMemory(p);
            noise.insert(KeyOf(p));
        }
    }

    GCloud cloud;
    std::set<Key> noise;
};

TEST(GCloudNoise, RemovesNearlyAllOfOnePercentOutliersFromASmoothScan)
{
    NoisyScan scan(300, 0.01);
    const unsigned long n = scan.cloud.GetNumber();
    ASSERT_EQ(scan.cloud.NoiseReductionInit(nullptr), 0);
    GCloud* kept = nullptr;
    GCloud* noise = nullptr;
    ASSERT_EQ(scan.cloud.NoiseReductionSplit(80, kept, noise), 0);
    std::unique_ptr<GCloud> k(kept), z(noise);
    EXPECT_EQ(kept->GetNumber() + noise->GetNumber(), n);
    EXPECT_EQ(scan.cloud.GetNumber(), n);
    size_t caught = 0;
    for (unsigned long i = 0; i < noise->GetNumber(); ++i)
        caught += scan.noise.count(KeyOf(noise->GetPoint(i)));
    EXPECT_GE(caught, 0.95 * scan.noise.size());
    // The scan itself stays: few of its points are taken for noise.
    EXPECT_LT(noise->GetNumber() - caught, 0.03 * (n - scan.noise.size()));
}

TEST(GCloudNoise, LeavesMeasuredOnSeveralWorkersOrOneGiveTheSameSplit)
{
    // The second call measures the leaves of the octree the first one built:
    // measured side by side on the workers or on this thread alone, the
    // measures, their largest and so the split must be the same.
    VtnThreadPool::CreateGlobal(4);
    const unsigned before = VtnThreadFunc::GetNbParallel();
    NoisyScan scan(300, 0.01, 3);
    std::vector<std::multiset<Key>> noiseSets;
    std::vector<unsigned long> kepts;
    for (unsigned char workers : {4, 1}) {
        VtnThreadFunc::SetNbParallel(workers);
        ASSERT_EQ(scan.cloud.NoiseReductionInit(nullptr), 0);
        GCloud* kept = nullptr;
        GCloud* noise = nullptr;
        ASSERT_EQ(scan.cloud.NoiseReductionSplit(90, kept, noise), 0);
        std::unique_ptr<GCloud> k(kept), z(noise);
        std::multiset<Key> keys;
        for (unsigned long i = 0; i < noise->GetNumber(); ++i)
            keys.insert(KeyOf(noise->GetPoint(i)));
        noiseSets.push_back(keys);
        kepts.push_back(kept->GetNumber());
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
    EXPECT_GT(noiseSets[0].size(), 500u);
    EXPECT_EQ(kepts[0], kepts[1]);
    EXPECT_TRUE(noiseSets[0] == noiseSets[1]);
}

TEST(GCloudNoise, PercentMovesTheThresholdBetweenTheExtremes)
{
    NoisyScan scan(120, 0.02, 3);
    ASSERT_EQ(scan.cloud.NoiseReductionInit(nullptr), 0);
    unsigned long previous = 0;
    for (const unsigned percent : {0u, 50u, 80u, 100u}) {
        GCloud* kept = nullptr;
        GCloud* noise = nullptr;
        ASSERT_EQ(scan.cloud.NoiseReductionSplit(percent, kept, noise), 0);
        std::unique_ptr<GCloud> k(kept), z(noise);
        EXPECT_GE(noise->GetNumber(), previous) << percent;
        previous = noise->GetNumber();
    }
    // Percent 100 keeps only leaves with at least 0.4 of the largest
    // measure: a good part of the scan goes.
    EXPECT_GT(previous, scan.noise.size());
}

TEST(GCloudNoise, StatusesAndOutputsOfTheTwoCalls)
{
    GCloud one;
    one.AddPointInMemory(GPointDouble(1, 1, 1));
    EXPECT_EQ(one.NoiseReductionInit(nullptr), 1);
    GCloud* kept = reinterpret_cast<GCloud*>(8);
    GCloud* noise = kept;
    EXPECT_EQ(one.NoiseReductionSplit(50, kept, noise), 2);
    EXPECT_EQ(kept, reinterpret_cast<GCloud*>(8));
    GCloud pair;
    pair.AddPointInMemory(GPointDouble(0, 0, 0));
    pair.AddPointInMemory(GPointDouble(1, 0, 0));
    EXPECT_EQ(pair.NoiseReductionSplit(50, kept, noise), 1);

    // A coloured cloud keeps its type and colour words in both outputs.
    GCloud c(2);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 3000; ++i) {
        ColorValue w;
        w.SetValue(0.0f);
        w.SetRGB(static_cast<unsigned char>(i % 200), static_cast<unsigned char>(10), static_cast<unsigned char>(20));
        w.SetValueComp(static_cast<unsigned char>(127));
        c.AddPointInMemory(GPointDoubleCol(GPointDouble(u(rng), u(rng), 0.0), w));
    }
    c.AddPointInMemory(GPointDoubleCol(GPointDouble(0.5, 0.5, 3.0), GCloud::GreyWord()));
    ASSERT_EQ(c.NoiseReductionInit(nullptr), 0);
    ASSERT_EQ(c.NoiseReductionSplit(50, kept, noise), 0);
    std::unique_ptr<GCloud> k(kept), z(noise);
    EXPECT_EQ(kept->GetType(), 2);
    EXPECT_EQ(noise->GetType(), 2);
    ASSERT_GE(noise->GetNumber(), 1u);
    bool lonelyFound = false;
    for (unsigned long i = 0; i < noise->GetNumber(); ++i)
        lonelyFound = lonelyFound || noise->GetPoint(i).z == 3.0;
    EXPECT_TRUE(lonelyFound);
    std::multiset<unsigned long> before, after;
    for (unsigned long i = 0; i < c.GetNumber(); ++i)
        before.insert(c.GetPoint(i).color.GetColorRef());
    for (GCloud* part : {kept, noise})
        for (unsigned long i = 0; i < part->GetNumber(); ++i)
            after.insert(part->GetPoint(i).color.GetColorRef());
    EXPECT_EQ(before, after);
}

TEST(GCloudNoise, AMeasureAddsTheNeighbourLeavesPointsWeightedByTheSideTheyShare)
{
    // A leaf's measure: its points, a third of each face neighbour's, a
    // sixth of each edge neighbour's and an eighth of each corner
    // neighbour's; a neighbour is the list leaf found from the root for the
    // point just across the side, in the cloud's float coordinates.
    NoisyScan scan(150, 0.02);
    ASSERT_EQ(scan.cloud.NoiseReductionInit(nullptr), 0);
    const CloudOctree* octree = scan.cloud.OptimStructSlot(1);
    ASSERT_NE(octree, nullptr);
    const size_t deepest = octree->GetLeafDepths().points.size() - 1;
    auto pointsAt = [&](const GPointDouble& probe) {
        const GPointSimple p(static_cast<float>(probe.x), static_cast<float>(probe.y), static_cast<float>(probe.z));
        GPointDouble c;
        double e = 0.0;
        int level = 0;
        unsigned index = 0;
        const TableSimple* list = CloudOctree::NodeList(octree->FindLeaf(nullptr, p, c, e, level, index, nullptr));
        return list ? static_cast<float>(list->m_Count) : 0.0f;
    };
    size_t measured = 0;
    auto walk = [&](auto&& self, VoxOcUtil3D::Node* n, const GPointDouble& centre, double edge,
                    size_t depth) -> void {
        if (!n)
            return;
        if (n->kind != VoxOcUtil3D::ListLeaf) {
            for (unsigned i = 0; i < 8; ++i)
                self(self, n->children[i], CloudOctreeChildCentre(centre, edge, i), edge * 0.5, depth + 1);
            return;
        }
        if (depth != deepest)
            return;
        const double k = edge / 1.9999;
        float sums[3] = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 26; ++i) {
            const auto& o = CloudOctree::NeighbourDirections[i];
            sums[i < 6 ? 0 : i < 18 ? 1 : 2] +=
                pointsAt(GPointDouble(centre.x + k * o[0], centre.y + k * o[1], centre.z + k * o[2]));
        }
        const float m = static_cast<float>(n->TableB().m_Count) + sums[0] / 3.0f + sums[1] / 6.0f + sums[2] * 0.125f;
        ASSERT_EQ(CloudOctree::NodeNoiseMeasure(n), m) << "leaf at " << centre.x << " " << centre.y << " " << centre.z;
        ++measured;
    };
    walk(walk, octree->m_Root, octree->m_Centre, octree->m_Edge, 0);
    EXPECT_GT(measured, 1000u);
}

TEST(GCloudNoise, WithoutAMaximumEveryPointIsKept)
{
    GCloud c;
    for (int i = 0; i < 100; ++i)
        c.AddPointInMemory(GPointDouble(i * 0.1, 0, 0));
    c.OptimStructEnable(1);
    // No measures were taken: the maximum is the enabled state 0.
    GCloud* kept = nullptr;
    GCloud* noise = nullptr;
    ASSERT_EQ(c.NoiseReductionSplit(100, kept, noise), 0);
    std::unique_ptr<GCloud> k(kept), z(noise);
    EXPECT_EQ(kept->GetNumber(), 100u);
    EXPECT_EQ(noise->GetNumber(), 0u);
}

}  // namespace
