// Subdivision to an edge length against CGAL's split_long_edges.
//
// The same wavy height field of about a million triangles (cells of side 1,
// two triangles each) is refined until no edge is longer than half the cell
// side: GPolyhedron::SubdivisPoly (border split, no constraints) against
// Polygon_mesh_processing::split_long_edges on a Surface_mesh. Prints the
// times, the triangle counts, the longest edge left and the ratio.
//   bench_subdivision_cgal [cells per side=707] [size=0.5] [pairs=3] [ours]
// With "ours" only our subdivision runs (for profiling), and nothing is
// compared.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

double Height(double x, double y) { return 0.3 * std::sin(0.05 * x) * std::cos(0.07 * y); }

GPolyhedron* OurGrid(int n)
{
    auto* mesh = new GPolyhedron();
    std::vector<GVertex1*> v;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            v.push_back(new GVertex1(i, j, Height(i, j)));
            mesh->RegisterVertex(v.back());
        }
    auto id = [n](int i, int j) { return j * (n + 1) + i; };
    // Cell (i, j): lower triangle 2c, upper 2c + 1; links set directly.
    std::vector<GTriangle1*> t;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            t.push_back(new GTriangle1(mesh, v[id(i, j)], v[id(i + 1, j)], v[id(i + 1, j + 1)]));
            t.push_back(new GTriangle1(mesh, v[id(i, j)], v[id(i + 1, j + 1)], v[id(i, j + 1)]));
        }
    auto cell = [n](int i, int j) { return 2 * (j * n + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            GTriangle1* lo = t[cell(i, j)];
            GTriangle1* up = t[cell(i, j) + 1];
            lo->m_Neighbour[0] = j > 0 ? t[cell(i, j - 1) + 1] : nullptr;
            lo->m_Neighbour[1] = i + 1 < n ? t[cell(i + 1, j) + 1] : nullptr;
            lo->m_Neighbour[2] = up;
            up->m_Neighbour[0] = lo;
            up->m_Neighbour[1] = j + 1 < n ? t[cell(i, j + 1)] : nullptr;
            up->m_Neighbour[2] = i > 0 ? t[cell(i - 1, j)] : nullptr;
        }
    for (GTriangle1* tri : t) {
        mesh->RegisterTriangle(tri);
        for (GVertex1* c : tri->m_Vertex)
            c->m_Triangle = tri;
    }
    return mesh;
}

void CgalGrid(int n, SurfaceMesh& mesh)
{
    std::vector<SurfaceMesh::Vertex_index> v;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            v.push_back(mesh.add_vertex(K::Point_3(i, j, Height(i, j))));
    auto id = [n](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            mesh.add_face(v[id(i, j)], v[id(i + 1, j)], v[id(i + 1, j + 1)]);
            mesh.add_face(v[id(i, j)], v[id(i + 1, j + 1)], v[id(i, j + 1)]);
        }
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 707;
    const double size = argc > 2 ? std::atof(argv[2]) : 0.5;
    const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const bool oursOnly = argc > 4 && std::strcmp(argv[4], "ours") == 0;
    std::printf("grid %d x %d: %lu triangles, size %.3f, %d alternated pairs\n", n, n,
                2ul * static_cast<unsigned long>(n) * static_cast<unsigned long>(n), size, pairs);

    // Ours and the peer alternate, so that both meet the same machine load.
    // CPU seconds of the whole process as well: on a loaded machine they
    // vary less than the wall-clock ones.
    std::vector<double> oursTimes, peerTimes, oursCpu, peerCpu;
    for (int pair = 0; pair < pairs; ++pair) {
        GPolyhedron* ours = OurGrid(n);
        auto start = BenchClock::now();
        double cpu = ProcessCpuSeconds();
        ours->SubdivisPoly(static_cast<float>(size), 1, 0.0f, nullptr, nullptr);
        oursTimes.push_back(Seconds(start));
        oursCpu.push_back(ProcessCpuSeconds() - cpu);
        double oursLongest = 0.0;
        for (unsigned long i = 0; i < ours->m_Triangles.GetCount(); ++i)
            oursLongest = std::max(oursLongest, std::sqrt(ours->m_Triangles.GetAt(i)->GetMaxSquareEdge()));
        std::printf("SubdivisPoly:     %8.3f s, cpu %.3f s, %9lu triangles, longest edge %.4f, peak %ld MB, "
                    "fingerprint %016llx\n",
                    oursTimes.back(), oursCpu.back(), ours->m_Triangles.GetCount(), oursLongest, PeakMegabytes(),
                    topotest::Fingerprint(*ours));
        delete ours;
        if (oursOnly)
            continue;

        SurfaceMesh peer;
        CgalGrid(n, peer);
        start = BenchClock::now();
        cpu = ProcessCpuSeconds();
        PMP::split_long_edges(edges(peer), size, peer);
        peerTimes.push_back(Seconds(start));
        peerCpu.push_back(ProcessCpuSeconds() - cpu);
        double peerLongest = 0.0;
        for (auto e : edges(peer))
            peerLongest = std::max(peerLongest, std::sqrt(CGAL::to_double(CGAL::squared_distance(
                                                    peer.point(source(e, peer)), peer.point(target(e, peer))))));
        std::printf("split_long_edges: %8.3f s, cpu %.3f s, %9zu triangles, longest edge %.4f, peak %ld MB (whole run)\n",
                    peerTimes.back(), peerCpu.back(), static_cast<size_t>(peer.number_of_faces()), peerLongest, PeakMegabytes());
        std::fflush(stdout);
    }
    if (oursOnly) {
        std::printf("median: ours %.3f s, cpu %.3f s, load average %.1f\n", Median(oursTimes), Median(oursCpu),
                    LoadAverage());
        return 0;
    }
    const double oursMedian = Median(oursTimes), peerMedian = Median(peerTimes);
    std::printf("median: ours %.3f s, CGAL %.3f s, ratio (CGAL / ours) %.2f, load average %.1f\n", oursMedian,
                peerMedian, peerMedian / std::max(oursMedian, 1e-9), LoadAverage());
    std::printf("cpu medians: ours %.3f s, CGAL %.3f s, ratio %.2f\n", Median(oursCpu), Median(peerCpu),
                Median(peerCpu) / std::max(Median(oursCpu), 1e-9));
    return 0;
}
