// One step of a control-point drag (Stretch, called at every mouse move) on
// a long polyline, and the undo of the whole drag.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "core/polyline/GMultiLine.h"
#include "core/meshlines/VtnStretchMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"

namespace {

GMultiLine* Wave(long vertices)
{
    auto* l = new GMultiLine;
    for (long i = 0; i < vertices; ++i)
        l->InsertLast(GPointDouble(0.01 * i, std::sin(0.001 * i), 0.0), 0.0f);
    return l;
}

// The stretcher of one wave line with 20 evenly spaced control points, and
// the position of the middle one.
struct WaveStretcher {
    std::unique_ptr<GMultiLine> line;
    std::unique_ptr<VtnStretchMultiLine> stretcher;
    GPointDouble pick;
    explicit WaveStretcher(long vertices) : line(Wave(vertices))
    {
        TableSimpleOf<GMultiLine> lines;
        lines.RecordNewElm_I(line.get());
        stretcher = std::make_unique<VtnStretchMultiLine>(lines, nullptr);
        stretcher->CtrlPntEvenlySpaced(20, false);
        TableSimpleOf<GVertex>* controls = stretcher->CtrlPntGet();
        pick = *controls->GetAt(10);
        controls->DeleteAll();
        delete controls;
    }
};

void BM_StretchDragStep(benchmark::State& state)
{
    WaveStretcher w(state.range(0));
    VtnStretchMultiLine& s = *w.stretcher;
    s.CtrlPntState(&w.pick, VtnStretchMultiLine::Select);
    GVector3 step(0.0, 1e-4, 1e-4);
    s.Stretch(step, 1, false);  // the first move of a drag saves the line
    for (auto _ : state)
        s.Stretch(step, 1, false);
    state.SetItemsProcessed(state.iterations() * state.range(0) / 10);
}
BENCHMARK(BM_StretchDragStep)->Arg(10000)->Arg(200000)->Unit(benchmark::kMicrosecond);

void BM_StretchDragAndUndo(benchmark::State& state)
{
    WaveStretcher w(state.range(0));
    VtnStretchMultiLine& s = *w.stretcher;
    GVector3 step(0.0, 1e-4, 1e-4);
    for (auto _ : state) {
        s.CtrlPntState(&w.pick, VtnStretchMultiLine::Select);
        s.Stretch(step, 1, false);
        s.Restore(1);
    }
}
BENCHMARK(BM_StretchDragAndUndo)->Arg(10000)->Arg(200000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
