// Undercut removal on a tooth-like surface of revolution (a crown
// overhanging its root, open at the root's foot), seen from above: about
// 500,000 triangles and 100,000 hidden vertices at 500 rings, a quick 80,000
// triangles at 200. No public tool removes undercuts this way, so the
// workers are measured against one worker: rounds of 1, 2 and 8 workers in
// turn, medians, the ratio of 1 to 8 and the load average. A run that raises
// is reported with the exception's text.
//   bench_undercut [rings [rounds]]              (500 rings, 3 rounds)
//   bench_undercut fingerprint rings workers...  the result's fingerprint
// A last argument "windowed" runs the spike pass in windows
// (GPCritere::SetWindowedSpikes): another mesh, the same on any workers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"

#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/meshops/RevolutionTestMesh.h"

namespace {

struct Outcome {
    double wall = 0.0;
    double cpu = 0.0;
    unsigned long long fingerprint = 0;
    unsigned long vertices = 0;
    unsigned long triangles = 0;
    std::string failure;
};

Outcome RunOnce(const GPolyhedron& tooth, int workers)
{
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
    Outcome o;
    GPolyhedron work(tooth);
    const double cpu0 = ProcessCpuSeconds();
    const auto start = BenchClock::now();
    try {
        work.RemoveUnderCut(GVector3(0.0, 0.0, -1.0), nullptr, nullptr);
    } catch (const E_Exception& e) {
        o.failure = std::string("raised: ") + e.m_Message;
    }
    o.wall = Seconds(start);
    o.cpu = ProcessCpuSeconds() - cpu0;
    o.fingerprint = topotest::Fingerprint(work);
    o.vertices = work.m_Vertices.GetCount();
    o.triangles = work.m_Triangles.GetCount();
    return o;
}

void Print(int workers, const Outcome& o)
{
    // The processor time over the wall time: how many cores the run really
    // had on the shared machine.
    std::printf("  %d worker(s): %.2f s (cores %.2f), %lu vertices, %lu triangles, fingerprint %016llx%s%s, load %.1f\n",
                workers, o.wall, o.wall > 0.0 ? o.cpu / o.wall : 0.0, o.vertices, o.triangles, o.fingerprint,
                o.failure.empty() ? "" : " ", o.failure.c_str(), LoadAverage());
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 1 && std::string(argv[argc - 1]) == "windowed") {
        GPCritere::SetWindowedSpikes(true);
        --argc;
    }
    const bool fingerprint = argc > 1 && std::string(argv[1]) == "fingerprint";
    const int first = fingerprint ? 2 : 1;
    const int rings = argc > first ? std::atoi(argv[first]) : 500;
    topotest::Mesh tooth;
    revolution_test::Revolution(tooth, revolution_test::MushroomProfile(rings + 1), rings);
    std::printf("tooth of %d rings: %lu triangles, load %.1f\n", rings, tooth.poly->m_Triangles.GetCount(),
                LoadAverage());
    if (fingerprint) {
        for (int a = first + 1; a < argc; ++a) {
            const int workers = std::atoi(argv[a]);
            Print(workers, RunOnce(*tooth.poly, workers));
        }
        return 0;
    }
    const int rounds = argc > first + 1 ? std::max(1, std::atoi(argv[first + 1])) : 3;
    const int counts[] = {1, 2, 8};
    std::vector<double> times[3];
    std::vector<double> loads;
    for (int r = 0; r < rounds; ++r) {
        std::printf("round %d\n", r + 1);
        for (int k = 0; k < 3; ++k) {
            const Outcome o = RunOnce(*tooth.poly, counts[k]);
            Print(counts[k], o);
            if (!o.failure.empty())
                return 1;
            times[k].push_back(o.wall);
            loads.push_back(LoadAverage());
        }
    }
    const double one = Median(times[0]), two = Median(times[1]), eight = Median(times[2]);
    std::printf("medians of %d rounds: 1 worker %.2f s, 2 workers %.2f s, 8 workers %.2f s; "
                "1 worker / 8 workers %.2f (goal 5); load %.1f to %.1f\n",
                rounds, one, two, eight, eight > 0.0 ? one / eight : 0.0,
                *std::min_element(loads.begin(), loads.end()), *std::max_element(loads.begin(), loads.end()));
    return 0;
}
