// Undercut removal on a tooth-like surface of revolution (a crown
// overhanging its root, open at the root's foot), seen from above: about
// 500,000 triangles and 100,000 hidden vertices at 500 rings, a quick 80,000
// triangles at 200. No public tool removes undercuts this way, so the
// workers are measured against one worker: rounds of 1, 2 and 8 workers in
// turn, medians, the ratio of 1 to 8 and the load average. A run that raises
// is reported with the exception's text.
//   bench_undercut [rings [rounds]]              (500 rings, 3 rounds)
//   bench_undercut fingerprint rings workers...  the result's fingerprint
//   bench_undercut quality rings [workers]       the vertex-by-vertex scan and
//       the windowed pass side by side: vertices left, spikes left, integrity,
//       free edges, triangles of no area, and how far every vertex of the
//       tooth lies from the result (the largest and the root mean square)
// A last argument "windowed" runs the spike pass in windows, "scan" vertex by
// vertex (GPCritere::SpikePassMode); without one the undercut removal
// chooses.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"

#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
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

// The spike pass's own rule (the decision of type 2) over a finished mesh,
// on records made anew from the triangle table: how many vertices still
// classify as spikes. The pass ends with none by its own records; on the
// collapsed rim some criteria (the neighbours' plane of nearly collinear
// points) follow the order of a record's lists, so records made anew may
// find a few.
unsigned long SpikesLeft(GPolyhedron& mesh)
{
    mesh.DecimationTriangleReset();
    mesh.DecimationDataInit(-1.0);
    unsigned long n = 0;
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i)
        n += GPCritere::ClassifyPoint(mesh.m_Vertices.GetAt(i), 2, 0.0) == 1 ? 1 : 0;
    GPCritere::FinFonction(mesh);
    return n;
}

void Quality(const GPolyhedron& tooth, int workers)
{
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
    for (const bool windowed : {false, true}) {
        GPCritere::SetSpikePassMode(windowed ? GPCritere::SpikePassMode::Windowed : GPCritere::SpikePassMode::Scan);
        GPolyhedron work(tooth);
        try {
            work.RemoveUnderCut(GVector3(0.0, 0.0, -1.0), nullptr, nullptr);
        } catch (const E_Exception& e) {
            std::printf("  %s: raised %s\n", windowed ? "windowed" : "scan", e.m_Message);
            continue;
        }
        char text[GPolyhedron::BadIntegrityTextSize] = {};
        const long integrity = work.BadIntegrity(nullptr, text, nullptr, 0);
        unsigned long freeEdges = 0, flat = 0;
        for (unsigned long i = 0; i < work.m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = work.m_Triangles.GetAt(i);
            for (const GTriangle1* nb : t->m_Neighbour)
                freeEdges += nb ? 0 : 1;
            flat += t->GetSurface() < 1e-12 ? 1 : 0;
        }
        const unsigned long long fingerprint = topotest::Fingerprint(work);
        const unsigned long vertices = work.m_Vertices.GetCount();
        double worst = 0.0, sum = 0.0;
        {
            GPolyhedron result(work);
            GTriangle1SearchOctree octree(&result, nullptr);
            const unsigned long n = tooth.m_Vertices.GetCount();
            for (unsigned long i = 0; i < n; ++i) {
                long region = 0;
                double squared = 0.0;
                octree.FindNearest(*tooth.m_Vertices.GetAt(i), 0.0f, &region, &squared, 1e17);
                worst = std::max(worst, squared);
                sum += squared;
            }
            sum /= static_cast<double>(n);
        }
        const unsigned long spikes = SpikesLeft(work);
        std::printf("  %-8s %lu vertices, %lu spikes by new records, integrity %ld, %lu free edges, "
                    "%lu triangles of no area, distance max %.6g rms %.6g, fingerprint %016llx\n",
                    windowed ? "windowed" : "scan", vertices, spikes, integrity, freeEdges, flat, std::sqrt(worst),
                    std::sqrt(sum), fingerprint);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (const char* mode : {"windowed", "scan"})
        if (argc > 1 && std::string(argv[argc - 1]) == mode) {
            GPCritere::SetSpikePassMode(mode[0] == 'w' ? GPCritere::SpikePassMode::Windowed
                                                       : GPCritere::SpikePassMode::Scan);
            --argc;
        }
    const bool fingerprint = argc > 1 && std::string(argv[1]) == "fingerprint";
    const bool quality = argc > 1 && std::string(argv[1]) == "quality";
    const int first = fingerprint || quality ? 2 : 1;
    const int rings = argc > first ? std::atoi(argv[first]) : 500;
    topotest::Mesh tooth;
    revolution_test::Revolution(tooth, revolution_test::MushroomProfile(rings + 1), rings);
    std::printf("tooth of %d rings: %lu triangles, load %.1f\n", rings, tooth.poly->m_Triangles.GetCount(),
                LoadAverage());
    if (quality) {
        Quality(*tooth.poly, argc > first + 1 ? std::atoi(argv[first + 1]) : 8);
        return 0;
    }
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
