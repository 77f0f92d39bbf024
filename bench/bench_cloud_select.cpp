// Cloud octree searches: nearest point (SelPrcPnt) and points in a sphere
// (SelPrcSph) over a 1 million point scan-like cloud (a noisy wavy sheet),
// against a KD-tree (nanoflann) on the same points and queries.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <nanoflann.hpp>
#include <random>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/spatial/SelPrcPnt.h"
#include "core/spatial/SelPrcSph.h"
#include "core/spatial/SelectHit.h"
#include "core/runtime/TableCluster.h"

namespace {

// Dataset adaptor whose member names nanoflann requires. The tree keeps a reference to this
// object, so it must outlive the tree, and xyz must not change once the index is built.
struct Points {
    std::vector<float> xyz;
    size_t kdtree_get_point_count() const { return xyz.size() / 3; }
    float kdtree_get_pt(size_t i, size_t d) const { return xyz[3 * i + d]; }
    template <class B>
    bool kdtree_get_bbox(B&) const
    {
        // False tells nanoflann to compute the bounding box itself from the points.
        return false;
    }
};
// The L2 metric works in squared distances, which matters for the radius given to radiusSearch.
typedef nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Points>, Points, 3> Tree;

// The tree is declared after points, so it is destroyed before the data it refers to.
struct Data {
    Data()
    {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> u(0.0f, 100.0f);
        std::normal_distribution<float> noise(0.0f, 0.02f);
        for (int i = 0; i < 1000000; ++i) {
            const float x = u(rng), y = u(rng);
            const float z = 3.0f * std::sin(x * 0.1f) * std::cos(y * 0.1f) + noise(rng);
            cloud.AddPointInMemory(GPointSimple(x, y, z));
            points.xyz.insert(points.xyz.end(), {x, y, z});
        }
        for (int i = 0; i < 100000; ++i) {
            const float x = u(rng), y = u(rng);
            // The offset is 5 times the noise, a standard deviation of 0.1 against the sheet's
            // 0.02, so queries lie near the surface but mostly not on it.
            queries.emplace_back(x, y, 3.0f * std::sin(x * 0.1f) * std::cos(y * 0.1f) + 0.5f * noise(rng) * 10.0f);
        }
        // Both indexes are built only after the last point is in, and the root cell is taken once
        // here for the benchmarks to copy.
        cloud.OptimStructEnable(1);
        cloud.OptimStructGet()->RootCell(root);
        tree = std::make_unique<Tree>(3, points, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        tree->buildIndex();
    }
    GCloud cloud;
    Points points;
    std::vector<GPointSimple> queries;
    VoxOcUtil3D::Cell root;
    std::unique_ptr<Tree> tree;
};

Data& Shared()
{
    // Built on the first call, which each benchmark makes before its timed loop, and then reused
    // by later runs, so the set-up is not in the measured times.
    static Data d;
    return d;
}

void BM_NearestOctree(benchmark::State& state)
{
    Data& d = Shared();
    size_t i = 0;
    for (auto _ : state) {
        // The index wraps after 100000 queries and starts from 0 in each run, so the octree and
        // the KD-tree get the same queries in the same order.
        const GPointSimple& q = d.queries[i++ % d.queries.size()];
        SelPrcPnt proc(GPointDouble(q), 1e30f, 0.0f);
        SelectHit best{nullptr, 0.0f};
        // Each search starts from its own copy, so nothing done to the cell carries over to the
        // next query.
        VoxOcUtil3D::Cell root = d.root;
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best);
        // Keeps the compiler from dropping a search whose result is otherwise unused.
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NearestOctree);

void BM_NearestKdTree(benchmark::State& state)
{
    Data& d = Shared();
    size_t i = 0;
    for (auto _ : state) {
        const GPointSimple& q = d.queries[i++ % d.queries.size()];
        const float p[3] = {q.x, q.y, q.z};
        uint32_t index = 0;
        float dist = 0.0f;
        d.tree->knnSearch(p, 1, &index, &dist);
        benchmark::DoNotOptimize(index);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NearestKdTree);

void BM_SphereOctree(benchmark::State& state)
{
    Data& d = Shared();
    size_t i = 0;
    TableCluster hits(sizeof(SelectHit), 4096);
    for (auto _ : state) {
        const GPointSimple& q = d.queries[i++ % d.queries.size()];
        // Emptied for each query, so the count is that of one sphere.
        hits.Clear();
        SelPrcSph proc(0.5f, q);
        VoxOcUtil3D::Cell root = d.root;
        VoxOcUtil3D::Explore(&root, &proc, &hits, nullptr, nullptr);
        benchmark::DoNotOptimize(hits.GetCount());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SphereOctree);

void BM_SphereKdTree(benchmark::State& state)
{
    Data& d = Shared();
    size_t i = 0;
    std::vector<std::pair<uint32_t, float>> found;
    // With the default parameters radiusSearch also sorts its matches by distance, and that time
    // is part of the result.
    const nanoflann::SearchParams params;
    for (auto _ : state) {
        const GPointSimple& q = d.queries[i++ % d.queries.size()];
        const float p[3] = {q.x, q.y, q.z};
        found.clear();
        // The radius is given squared: 0.5 * 0.5 = 0.25 matches the 0.5 passed to SelPrcSph.
        d.tree->radiusSearch(p, 0.25f, found, params);
        benchmark::DoNotOptimize(found.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SphereKdTree);

}  // namespace

BENCHMARK_MAIN();
