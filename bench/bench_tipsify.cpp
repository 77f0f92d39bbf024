// Vertex-cache ordering of a 5-million-triangle closed surface: the whole
// display-table build of GPolyhedron::Tipsify (crease test, angle-weighted
// normals, ordering, 16-bit tables) against meshopt_optimizeVertexCache on
// the same triangles as a flat index array (its most favourable input).
// The triangles are shuffled, as a scan reader would leave them. The
// counters give each side's 16-entry FIFO miss ratio and a hash of our
// tables (equal hashes: byte-identical tables); the alternated run times
// both sides in turn and gives the medians and their ratio. The two-step
// run times the first tables a large mesh's first picture waits for (not
// yet ordered) and the ordering that follows on a worker.
//   bench_tipsify [--millions=m] [benchmark options]   (default 5 million)
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/TipsifyOrdering.h"
#include "core/mesh/VtnGlSet.h"
#include "core/mesh/VtnGlTable.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

// About 1582 x 1581 quads of a torus by default: 2.5 million vertices, 5
// million triangles; --millions scales both sides.
int RingSteps = 1582;
int TubeSteps = 1581;

struct Surface {
    std::vector<unsigned> indices;
    size_t vertexCount = 0;
    GPolyhedron* mesh = nullptr;

    Surface()
    {
        const double pi = 3.14159265358979323846;
        std::vector<GVertex1*> v;
        mesh = new GPolyhedron;
        for (int j = 0; j < TubeSteps; ++j)
            for (int i = 0; i < RingSteps; ++i) {
                const double a = 2 * pi * i / RingSteps, b = 2 * pi * j / TubeSteps;
                const double r = 3.0 + std::cos(b);
                v.push_back(new GVertex1(r * std::cos(a), r * std::sin(a), std::sin(b)));
                mesh->RegisterVertex(v.back());
            }
        vertexCount = v.size();
        auto id = [](int i, int j) { return unsigned((j % TubeSteps) * RingSteps + (i % RingSteps)); };
        std::vector<std::array<unsigned, 3>> tris;
        for (int j = 0; j < TubeSteps; ++j)
            for (int i = 0; i < RingSteps; ++i) {
                tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
                tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
            }
        std::mt19937 rng(7);
        std::shuffle(tris.begin(), tris.end(), rng);
        std::unordered_map<uint64_t, GTriangle1*> edges;
        edges.reserve(tris.size() * 3);
        for (const auto& c : tris) {
            indices.insert(indices.end(), c.begin(), c.end());
            auto* t = new GTriangle1(mesh, v[c[0]], v[c[1]], v[c[2]]);
            mesh->RegisterTriangle(t);
            for (GVertex1* corner : t->m_Vertex)
                corner->m_Triangle = t;
            for (int e = 0; e < 3; ++e) {
                const uint64_t a = c[e], b = c[(e + 1) % 3];
                auto other = edges.find((b << 32) | a);
                if (other != edges.end()) {
                    t->LinkNeighbour(e, other->second, true, 1);
                    edges.erase(other);
                } else {
                    edges[(a << 32) | b] = t;
                }
            }
        }
    }
    ~Surface() { delete mesh; }
};

Surface& Data()
{
    static Surface surface;
    return surface;
}

// FNV-1a over every array of every table, in table order.
uint64_t TablesHash(const VtnGlSet& set)
{
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n && b; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    for (unsigned long t = 0; t < set.m_Count; ++t) {
        const VtnGlTable* table = set.GetAt(t);
        add(&table->m_NbTriangles, sizeof table->m_NbTriangles);
        add(&table->m_NbVertices, sizeof table->m_NbVertices);
        add(table->m_Indices, 6 * size_t(table->m_NbTriangles));
        add(table->m_Positions, 12 * size_t(table->m_NbVertices));
        add(table->m_Normals, 6 * size_t(table->m_NbVertices));
    }
    return h;
}

void BM_Tipsify(benchmark::State& state)
{
    Surface& s = Data();
    double missRatio = 0.0;
    uint64_t hash = 0;
    for (auto _ : state) {
        VtnGlSet set;
        if (s.mesh->Tipsify(set, 0.0f, 0, nullptr, nullptr, nullptr, nullptr) != 0)
            state.SkipWithError("Tipsify failed");
        state.PauseTiming();
        std::vector<unsigned> flat;
        unsigned base = 0;
        for (unsigned long t = 0; t < set.m_Count; ++t) {
            const VtnGlTable* table = set.GetAt(t);
            for (unsigned k = 0; k < 3 * table->m_NbTriangles; ++k)
                flat.push_back(base + table->m_Indices[k]);
            base += table->m_NbVertices;
        }
        missRatio = meshopt_analyzeVertexCache(flat.data(), flat.size(), base, 16, 0, 0).acmr;
        hash = TablesHash(set);
        set.Delete();
        state.ResumeTiming();
    }
    state.counters["acmr16"] = missRatio;
    std::printf("tables hash %016llx\n", static_cast<unsigned long long>(hash));
}
BENCHMARK(BM_Tipsify)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MeshoptOptimizeVertexCache(benchmark::State& state)
{
    Surface& s = Data();
    std::vector<unsigned> out(s.indices.size());
    for (auto _ : state) {
        meshopt_optimizeVertexCache(out.data(), s.indices.data(), s.indices.size(), s.vertexCount);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["acmr16"] = meshopt_analyzeVertexCache(out.data(), out.size(), s.vertexCount, 16, 0, 0).acmr;
}
BENCHMARK(BM_MeshoptOptimizeVertexCache)->Unit(benchmark::kMillisecond)->Iterations(3);

// The build in two steps a large mesh's first picture uses: the tables not
// yet ordered (what the picture waits for), then the ordering (on a
// worker afterwards); the ordered tables must hash as Tipsify's.
void BM_TwoSteps(benchmark::State& state)
{
    Surface& s = Data();
    std::vector<double> first, ordering;
    uint64_t hash = 0, firstHash = 0;
    for (auto _ : state) {
        auto t0 = BenchClock::now();
        VtnGlSet unordered, ordered;
        std::unique_ptr<TipsifyOrdering> rest;
        if (TipsifyOrdering::First(*s.mesh, unordered, 0.0f, 0, nullptr, nullptr, nullptr, rest) != 0 || !rest)
            state.SkipWithError("first step failed");
        first.push_back(Seconds(t0));
        t0 = BenchClock::now();
        if (rest && rest->Run(ordered, nullptr, nullptr) != 0)
            state.SkipWithError("ordering failed");
        ordering.push_back(Seconds(t0));
        hash = TablesHash(ordered);
        firstHash = TablesHash(unordered);
        unordered.Delete();
        ordered.Delete();
    }
    state.counters["first_s"] = Median(first);
    state.counters["ordering_s"] = Median(ordering);
    state.counters["load"] = LoadAverage();
    // The first tables once more on one worker, untimed: the same hash.
    const unsigned workers = VtnThreadFunc::GetNbParallel();
    VtnThreadFunc::SetNbParallel(1);
    uint64_t oneWorkerHash = 0;
    {
        VtnGlSet unordered;
        std::unique_ptr<TipsifyOrdering> rest;
        if (TipsifyOrdering::First(*s.mesh, unordered, 0.0f, 0, nullptr, nullptr, nullptr, rest) == 0)
            oneWorkerHash = TablesHash(unordered);
        unordered.Delete();
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
    std::printf("ordered tables hash %016llx; first tables hash %016llx on %u workers, %016llx on one\n",
                static_cast<unsigned long long>(hash), static_cast<unsigned long long>(firstHash), workers,
                static_cast<unsigned long long>(oneWorkerHash));
}
BENCHMARK(BM_TwoSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both sides in turn, each iteration: our time over meshoptimizer's.
void BM_Alternated(benchmark::State& state)
{
    Surface& s = Data();
    std::vector<unsigned> out(s.indices.size());
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        auto t0 = BenchClock::now();
        VtnGlSet set;
        if (s.mesh->Tipsify(set, 0.0f, 0, nullptr, nullptr, nullptr, nullptr) != 0)
            state.SkipWithError("Tipsify failed");
        ours.push_back(Seconds(t0));
        set.Delete();
        t0 = BenchClock::now();
        meshopt_optimizeVertexCache(out.data(), s.indices.data(), s.indices.size(), s.vertexCount);
        benchmark::DoNotOptimize(out.data());
        theirs.push_back(Seconds(t0));
    }
    state.counters["ours_s"] = Median(ours);
    state.counters["meshopt_s"] = Median(theirs);
    state.counters["ratio"] = Median(ours) / Median(theirs);
    state.counters["load"] = LoadAverage();
}
BENCHMARK(BM_Alternated)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--millions=", 0) != 0)
            continue;
        const double scale = std::sqrt(std::max(0.01, std::atof(arg.c_str() + 11)) / 5.0);
        RingSteps = std::max(3, int(1582 * scale));
        TubeSteps = std::max(3, int(1581 * scale));
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        break;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
