// Undercut removal on a tooth-like surface of revolution (a crown
// overhanging its root, open at the root's foot), seen from above, with 1, 2
// and 8 workers: about 500,000 triangles and 100,000 hidden vertices at 500
// rings, a quick 80,000 triangles at 200. No public tool removes undercuts
// this way, so the workers are measured against one worker. A run that
// raises is reported as an error with the exception's text.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "bench/BenchTiming.h"

#include "core/mesh/GPolyhedron.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/meshops/RevolutionTestMesh.h"

namespace {

double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Arguments: workers, rings (around = rings).
void BM_RemoveUnderCut(benchmark::State& state)
{
    const int rings = static_cast<int>(state.range(1));
    topotest::Mesh tooth;
    revolution_test::Revolution(tooth, revolution_test::MushroomProfile(rings + 1), rings);
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(state.range(0)));
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        GPolyhedron work(*tooth.poly);
        const double cpu0 = ProcessCpuSeconds();
        const auto start = BenchClock::now();
        state.ResumeTiming();
        std::string failure;
        try {
            work.RemoveUnderCut(GVector3(0.0, 0.0, -1.0), nullptr, nullptr);
        } catch (const E_Exception& e) {
            failure = std::string("raised: ") + e.m_Message;
        }
        state.PauseTiming();
        wall += Seconds(start);
        cpu += ProcessCpuSeconds() - cpu0;
        state.ResumeTiming();
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    state.counters["triangles"] = static_cast<double>(tooth.poly->m_Triangles.GetCount());
    // The processor time of all threads over the wall time: how many cores
    // the run really had (on a shared machine the workers share one
    // scheduling group's portion).
    state.counters["cores"] = wall > 0.0 ? cpu / wall : 0.0;
    state.counters["load"] = LoadAverage();
}
BENCHMARK(BM_RemoveUnderCut)
    ->Args({1, 200})
    ->Args({2, 200})
    ->Args({8, 200})
    ->Args({1, 500})
    ->Args({2, 500})
    ->Args({8, 500})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
