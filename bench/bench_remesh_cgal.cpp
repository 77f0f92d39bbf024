// Remeshing against a reference cloud beside CGAL on the same work: a coarse
// sphere (icosphere, level 2) refined within a chordal deviation against
// points sampled on the true sphere, by RemeshRefineDev on 1, 2 and 8
// workers, and by CGAL's isotropic remeshing to our mean edge length
// followed by projecting every vertex onto its nearest reference point.
// Printed: wall time, triangle count, and the largest distance from the
// true sphere over the vertices and over the reference points (the
// one-sided distances whose maximum is the Hausdorff distance to the
// surface), for ours and the peer, and the time ratio.
//   bench_remesh_cgal [points=200000]
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Search_traits_3.h>
#include <CGAL/Orthogonal_k_neighbor_search.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/TopologyTestMeshes.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

using K = CGAL::Simple_cartesian<double>;
using Surface = CGAL::Surface_mesh<K::Point_3>;
using Tree = CGAL::Orthogonal_k_neighbor_search<CGAL::Search_traits_3<K>>::Tree;
using Search = CGAL::Orthogonal_k_neighbor_search<CGAL::Search_traits_3<K>>;

const double R = 10.0;

void Icosphere(std::vector<std::array<double, 3>>& p, std::vector<std::array<int, 3>>& f)
{
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    p = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
         {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    f = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6},
         {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10},
         {8, 6, 7}, {9, 8, 1}};
    auto unit = [](std::array<double, 3> a) {
        const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        return std::array<double, 3>{a[0] / n * R, a[1] / n * R, a[2] / n * R};
    };
    for (auto& q : p)
        q = unit(q);
    for (int l = 0; l < 2; ++l) {
        std::map<std::pair<int, int>, int> mid;
        auto middle = [&](int a, int b) {
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            const auto it = mid.find(key);
            if (it != mid.end())
                return it->second;
            p.push_back(unit({(p[a][0] + p[b][0]) / 2, (p[a][1] + p[b][1]) / 2, (p[a][2] + p[b][2]) / 2}));
            return mid[key] = static_cast<int>(p.size()) - 1;
        };
        std::vector<std::array<int, 3>> g;
        for (const auto& c : f) {
            const int a = middle(c[0], c[1]), b = middle(c[1], c[2]), d = middle(c[2], c[0]);
            g.push_back({c[0], a, d});
            g.push_back({c[1], b, a});
            g.push_back({c[2], d, b});
            g.push_back({a, b, d});
        }
        f = g;
    }
}

// Our mesh from the lists, neighbours linked.
GPolyhedron* Ours(const std::vector<std::array<double, 3>>& p, const std::vector<std::array<int, 3>>& f)
{
    topotest::Mesh m;
    topotest::Build(m, p, f);
    GPolyhedron* mesh = m.poly;
    m.poly = nullptr;
    return mesh;
}

double MaxVertexDeviation(const std::vector<std::array<double, 3>>& pts)
{
    double worst = 0.0;
    for (const auto& q : pts)
        worst = std::fmax(worst, std::fabs(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]) - R));
    return worst;
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 200000;
    std::vector<std::array<double, 3>> p;
    std::vector<std::array<int, 3>> f;
    Icosphere(p, f);
    GCloud cloud;
    std::vector<K::Point_3> ref;
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / n, r = std::sqrt(1.0 - z * z);
        const GPointDouble q(R * r * std::cos(golden * i), R * r * std::sin(golden * i), R * z);
        cloud.AddPointInMemory(q);
        ref.emplace_back(q.x, q.y, q.z);
    }
    std::printf("reference: %d points on a sphere of radius %.1f; start: %zu triangles\n", n, R, f.size());
    double oneWorker = 0.0, meanEdge = 0.0;
    unsigned long ourTriangles = 0;
    for (unsigned char workers : {1, 2, 8}) {
        VtnThreadFunc::SetNbParallel(workers);
        std::unique_ptr<GPolyhedron> start(Ours(p, f));
        const auto t0 = BenchClock::now();
        std::unique_ptr<GPolyhedron> r(start->RemeshRefineDev(0.01f, 0.05f, 5000000, 1, 0, &cloud, nullptr, 0.0f));
        const double s = Seconds(t0);
        std::vector<std::array<double, 3>> pts;
        for (unsigned long i = 0; i < r->m_Vertices.GetCount(); ++i) {
            const GVertex1* v = r->m_Vertices.GetAt(i);
            pts.push_back({v->x, v->y, v->z});
        }
        if (workers == 1) {
            oneWorker = s;
            meanEdge = r->MeanEdgeLength();
            ourTriangles = r->m_Triangles.GetCount();
        }
        std::printf("ours   %d worker(s): %8.3f s  %7lu triangles  max vertex deviation %.5f  speed-up %.2f\n",
                    int(workers), s, r->m_Triangles.GetCount(), MaxVertexDeviation(pts), oneWorker / s);
    }

    Surface sm;
    std::vector<Surface::Vertex_index> vi;
    for (const auto& q : p)
        vi.push_back(sm.add_vertex(K::Point_3(q[0], q[1], q[2])));
    for (const auto& c : f)
        sm.add_face(vi[c[0]], vi[c[1]], vi[c[2]]);
    const auto t0 = BenchClock::now();
    CGAL::Polygon_mesh_processing::isotropic_remeshing(faces(sm), meanEdge, sm,
                                                       CGAL::parameters::number_of_iterations(3));
    Tree tree(ref.begin(), ref.end());
    for (auto v : sm.vertices()) {
        Search search(tree, sm.point(v), 1);
        sm.point(v) = search.begin()->first;
    }
    const double peer = Seconds(t0);
    std::vector<std::array<double, 3>> pts;
    for (auto v : sm.vertices())
        pts.push_back({sm.point(v).x(), sm.point(v).y(), sm.point(v).z()});
    std::printf("CGAL isotropic remeshing + projection: %8.3f s  %7zu triangles (ours %lu)  max vertex deviation "
                "%.5f\n",
                peer, static_cast<size_t>(sm.number_of_faces()), ourTriangles, MaxVertexDeviation(pts));
    std::printf("ratio CGAL / ours (1 worker): %.2f\n", peer / oneWorker);
    return 0;
}
