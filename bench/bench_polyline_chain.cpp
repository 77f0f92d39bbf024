// Chaining: loose segments of a few long loops joined by their ends (as the
// pieces of a plane section come), and cloud points ordered into a
// polyline by nearest-neighbour growth (quadratic by design).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"

namespace {

// n segments over 4 loops, shuffled, every other one reversed.
void LooseSegments(TableSimpleOf<GMultiLine>& out, long n)
{
    // Integer division: 10000 gives 2500 segments per loop, but a count that is no multiple of 4
    // would make fewer than n.
    const long perLoop = n / 4;
    std::vector<GMultiLine*> lines;
    for (int loop = 0; loop < 4; ++loop)
        for (long i = 0; i < perLoop; ++i) {
            auto at = [&](long k) {
                // The modulo closes the loop exactly: with 2500 per loop, k = 2500 gives angle 0
                // again and so the very same coordinates as k = 0, where the sine of a full turn
                // would be slightly off.
                const double a = 2 * M_PI * double(k % perLoop) / perLoop;
                return GVertex(10 * std::cos(a), 10 * std::sin(a), loop * 3.0);
            };
            auto* l = new GMultiLine();
            const bool flip = i % 2 != 0;
            l->InsertLast(at(flip ? i + 1 : i), 0.0f);
            l->InsertLast(at(flip ? i : i + 1), 0.0f);
            lines.push_back(l);
        }
    // Neighbours in a loop end up far apart in the table, in the same order on every run.
    std::shuffle(lines.begin(), lines.end(), std::mt19937(5));
    for (GMultiLine* l : lines)
        out.RecordNewElm_I(l);
}

void BM_ChainSegments(benchmark::State& state)
{
    TableSimpleOf<GMultiLine> in;
    LooseSegments(in, state.range(0));
    // Each iteration chains the same table, and freeing the result is part of the measured time.
    for (auto _ : state) {
        TableSimpleOf<GMultiLine>* r = GMultiLine::Chain(in, 0.0f);
        benchmark::DoNotOptimize(r);
        GMultiLine::DestroyTable(r, 1);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The input table is a local object, hence 0 here and not the 1 used for the returned table.
    GMultiLine::DestroyTable(&in, 0);
}
BENCHMARK(BM_ChainSegments)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ChainCloudPoints(benchmark::State& state)
{
    const long n = state.range(0);
    std::vector<GPointDouble> pts;
    for (long i = 0; i < n; ++i) {
        const double a = 2 * M_PI * double(i) / n;
        // One closed curve, its width rippled by the sine of 5a; at a = 0 the point is (50, 0, 0).
        pts.emplace_back(50 * std::cos(a) * (1 + 0.3 * std::sin(5 * a)), 50 * std::sin(a), 0.0);
    }
    // Takes away the order along the curve, which the chaining has to find again.
    std::shuffle(pts.begin(), pts.end(), std::mt19937(3));
    GCloud cloud(0);
    for (const GPointDouble& p : pts)
        cloud.AddPointInMemory(p);
    const short mode = static_cast<short>(state.range(1));
    for (auto _ : state) {
        TableSimpleOf<GMultiLine>* r = cloud.Chain(2, 0.0f, false, mode, 1.0f);
        benchmark::DoNotOptimize(r);
        GMultiLine::DestroyTable(r, 1);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
// Each pair is the point count, then the mode passed to Chain. From 2000 to 10000 points,
// quadratic growth means about 25 times the time.
BENCHMARK(BM_ChainCloudPoints)->Args({2000, 0})->Args({2000, 2})->Args({10000, 0})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
