// Best-fit transform on 10^6 point pairs: Matrix3x4::InitBestAlign on
// tables of pooled points against Eigen's umeyama on contiguous 3 x N
// matrices (its most favourable input).
#include <benchmark/benchmark.h>

#include <Eigen/Geometry>
#include <random>
#include <vector>

#include "core/runtime/Matrix3x4.h"

namespace {

// Both libraries' containers are filled with the same synthetic pairs, and only the fitting calls
// are timed. The first benchmark to run builds the data through Data() and the later ones reuse
// it. The fitted transforms go to DoNotOptimize and are not compared with the one that made the
// pairs, so the figures tell speed alone.
const int PairCount = 1000000;

struct Pairs {
    TableSimpleOf<GPointDouble> target{PairCount};
    TableSimpleOf<GPointDouble> source{PairCount};
    Eigen::Matrix3Xd eigenTarget{3, PairCount};
    Eigen::Matrix3Xd eigenSource{3, PairCount};

    Pairs()
    {
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> d(-100.0, 100.0);
        std::normal_distribution<double> noise(0.0, 0.01);
        Matrix3x3 r;
        r.InitRot(0.3, -0.4, 1.1, 0, 0);
        const Matrix3x4 m(r, GVector3(10.0, -20.0, 5.0));
        for (int i = 0; i < PairCount; ++i) {
            GPointDouble* s = new GPointDouble(d(rng), d(rng), d(rng));
            const GPointDouble im = m * *s;
            GPointDouble* t = new GPointDouble(im.x + noise(rng), im.y + noise(rng), im.z + noise(rng));
            // Row i of both tables and column i of both matrices must hold the same pair, as the
            // fits match points by index.
            source.RecordNewElm_I(s);
            target.RecordNewElm_I(t);
            eigenSource.col(i) << s->x, s->y, s->z;
            eigenTarget.col(i) << t->x, t->y, t->z;
        }
    }
    ~Pairs()
    {
        // Frees the points the constructor allocated with new.
        target.DeleteAll();
        source.DeleteAll();
    }
};

Pairs& Data()
{
    static Pairs pairs;
    return pairs;
}

void BM_InitBestAlign(benchmark::State& state)
{
    // Fetched before the loop, so that building the pairs on first use is not timed.
    Pairs& p = Data();
    const long mode = state.range(0);
    for (auto _ : state) {
        Matrix3x4 m;
        benchmark::DoNotOptimize(m.InitBestAlign(p.target, p.source, mode));
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations() * PairCount);
}
BENCHMARK(BM_InitBestAlign)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_EigenUmeyama(benchmark::State& state)
{
    Pairs& p = Data();
    const bool scaling = state.range(0) != 0;
    for (auto _ : state) {
        // Umeyama takes the source first, the reverse of InitBestAlign's order above.
        Eigen::Matrix4d m = Eigen::umeyama(p.eigenSource, p.eigenTarget, scaling);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations() * PairCount);
}
BENCHMARK(BM_EigenUmeyama)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
