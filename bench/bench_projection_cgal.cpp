// The projection run onto a mesh (the cloud part of the projection command:
// an empty copy of the source cloud filled with the nearest points of the
// mesh, wrapped in its display component) on a 2 million-triangle scan, 10
// million cloud points, against CGAL's AABB_tree closest_point on the same
// points with 8 workers (the tree built in the run, as ours builds its
// search). Ours and the peer alternated:
//   goal projection: ours <s>, cgal <s>, ratio <r> (needs 1.5): met|not met (load <l>)
#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "bench/BenchCgalMesh.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWavyGrid.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "scene/components/DCloud.h"

namespace {

using K = CGAL::Simple_cartesian<double>;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
using Primitive = CGAL::AABB_face_graph_triangle_primitive<Mesh>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

// What the command does per cloud: an empty copy of the source (type and
// range kept), the projection into it, the component around it.
DCloud* ProjectionRun(DCloud& source, const GPolyhedron& mesh)
{
    auto* cloud = new GCloud(source.m_Entity->GetType());
    float lo = 0.0f, hi = 0.0f;
    source.m_Entity->GetGradientRange(lo, hi);
    cloud->SetGradientRange(lo, hi);
    auto* copy = new DCloud(cloud);
    static_cast<DAspect&>(*copy) = static_cast<const DAspect&>(source);
    char error[256] = {0};
    if (source.m_Entity->ProjectOnPoly(mesh, copy->m_Entity, nullptr, error) != 0)
        std::printf("projection failed: %s\n", error);
    return copy;
}

}  // namespace

int main(int argc, char** argv)
{
    const int side = argc > 1 ? std::atoi(argv[1]) : 1000;
    const long points = argc > 2 ? std::atol(argv[2]) : 10000000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 2;
    const unsigned workers = 8;
    std::unique_ptr<GPolyhedron> mesh(WavyScan(side));
    Mesh peerMesh;
    ToSurfaceMesh(*mesh, peerMesh);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> xy(-5.0, 105.0), z(-8.0, 8.0);
    DCloud source(new GCloud(0));
    std::vector<K::Point_3> queries;
    queries.reserve(size_t(points));
    for (long i = 0; i < points; ++i) {
        const double x = xy(rng), y = xy(rng), h = z(rng);
        source.m_Entity->AddPointInMemory(GPointSimple(GPointDouble(x, y, h)));
        const GPointDoubleCol p = source.m_Entity->GetPoint(static_cast<unsigned long>(i));
        queries.emplace_back(p.x, p.y, p.z);  // the same (stored) points
    }
    std::printf("projection of %ld points onto %lu triangles, cgal on %u workers\n", points,
                mesh->m_Triangles.GetCount(), workers);

    std::vector<double> ours, peer;
    double maxGap = -1e300;
    for (int round = 0; round < rounds; ++round) {
        auto t0 = BenchClock::now();
        std::unique_ptr<DCloud> result(ProjectionRun(source, *mesh));
        ours.push_back(Seconds(t0));

        t0 = BenchClock::now();
        std::vector<K::Point_3> nearest(queries.size());
        {
            Tree tree(faces(peerMesh).first, faces(peerMesh).second, peerMesh);
            tree.accelerate_distance_queries();
            std::vector<std::thread> pool;
            const size_t chunk = (queries.size() + workers - 1) / workers;
            for (unsigned w = 0; w < workers; ++w)
                pool.emplace_back([&, w] {
                    const size_t end = std::min(queries.size(), (w + 1) * chunk);
                    for (size_t i = w * chunk; i < end; ++i)
                        nearest[i] = tree.closest_point(queries[i]);
                });
            for (std::thread& t : pool)
                t.join();
        }
        peer.push_back(Seconds(t0));
        if (round == 0) {
            // Both find points as near (a point about as far from two slopes
            // may get either; the cloud keeps single precision).
            const unsigned long n = result->m_Entity->GetNumber();
            for (unsigned long i = 0; i < n && i < queries.size(); i += 997) {
                const GPointDoubleCol p = result->m_Entity->GetPoint(i);
                const double mine = std::sqrt(CGAL::squared_distance(queries[i], K::Point_3(p.x, p.y, p.z)));
                const double theirs = std::sqrt(CGAL::squared_distance(queries[i], nearest[i]));
                maxGap = std::max(maxGap, mine - theirs);
            }
            std::printf("ours %lu points; largest excess of our distance over cgal's on a sample: %.2e\n", n, maxGap);
        }
    }
    const double o = Median(ours), c = Median(peer);
    const double ratio = o > 0.0 ? c / o : 0.0;
    std::printf("goal projection: ours %.3f s, cgal %.3f s, ratio %.2f (needs 1.5): %s (load %.2f)\n", o, c, ratio,
                ratio >= 1.5 ? "met" : "not met", LoadAverage());
    return 0;
}
