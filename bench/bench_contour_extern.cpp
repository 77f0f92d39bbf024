// External contour of many overlapping polygons and offset of a long
// contour.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"

namespace {

// count star-shaped polygons of 12 corners scattered over a square whose
// side grows with the count, so that about half of the area is covered.
void RandomPolygons(TableSimpleOf<GMultiLine>& lines, int count)
{
    // The fixed seed gives the same polygons each time the same count is asked for, so timings of
    // separate runs can be compared.
    std::mt19937 rng(42);
    // The area is 4 square units per polygon at every size: 100 polygons get a side of 20, 10000 a
    // side of 200. The overlap therefore stays alike while the count grows.
    const double side = std::sqrt(static_cast<double>(count)) * 2.0;
    std::uniform_real_distribution<double> centre(0.0, side), radius(0.3, 1.2), share(0.0, 1.0);
    for (int k = 0; k < count; ++k) {
        auto* line = new GMultiLine();
        const double cx = centre(rng), cy = centre(rng);
        for (int i = 0; i < 12; ++i) {
            // Corners are 30 degrees apart and shifted by at most 0.4 of that, so corner i lies
            // between 30i and 30i + 12 degrees. The angles keep rising with gaps of at least 18
            // degrees, which keeps the outline from crossing itself whatever the radii.
            const double a = 6.283185307179586 * (i + 0.4 * share(rng)) / 12.0, r = radius(rng);
            line->InsertLast(GPointDouble(cx + r * std::cos(a), cy + r * std::sin(a), 0.0), -1.0f);
        }
        line->Close();
        lines.RecordNewElm_I(line);
    }
}

void BM_ContourExtern(benchmark::State& state)
{
    TableSimpleOf<GMultiLine> lines;
    RandomPolygons(lines, static_cast<int>(state.range(0)));
    const GVector3 up(0.0, 0.0, 1.0);
    for (auto _ : state) {
        TableSimpleOf<GMultiLine>* out = GMultiLine::ContourExtern(lines, &up, nullptr, 1, nullptr, nullptr);
        benchmark::DoNotOptimize(out);
        // This stands inside the timed loop, so the figure includes releasing the result.
        GMultiLine::DestroyTable(out, 1);
    }
    // An item is one input corner, 12 per polygon.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 12);
    GMultiLine::DestroyTable(&lines, 0);
}
BENCHMARK(BM_ContourExtern)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ContourOffset(benchmark::State& state)
{
    // A wavy closed contour, concave in places.
    GMultiLine line;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n, r = 50.0 + 5.0 * std::sin(12.0 * a);
        line.InsertLast(GPointDouble(r * std::cos(a), r * std::sin(a), 0.0), -1.0f);
    }
    line.Close();
    const GVector3 up(0.0, 0.0, 1.0);
    for (auto _ : state) {
        // Starts as null in each iteration, so the delete below does nothing when no contour is
        // handed back.
        GMultiLine* out = nullptr;
        line.ContourOffset(out, &up, GPointDouble(0.0, 0.0, 0.0), 0, 2.0f, nullptr, 0.03f);
        benchmark::DoNotOptimize(out);
        delete out;
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ContourOffset)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
