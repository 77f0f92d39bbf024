// The grid projection of the grid projection command: 1000 x 1000 rays
// along Z onto a closed 2 million-triangle mesh (a sphere), against CGAL's
// AABB tree (first_intersection) on the same rays, building its tree each
// time as ours builds its sections. Ours and CGAL alternate; one line per
// pair with the load average, then the goal (ours 2 times faster).
//   bench_grid_projection_cgal [quick] [pairs=3]
#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

// Predicates are exact while constructed points are rounded doubles. That suffices here, since
// only whether a ray hits is counted and the hit point is never read.
typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
typedef CGAL::Surface_mesh<K::Point_3> Mesh;
typedef CGAL::AABB_face_graph_triangle_primitive<Mesh> Primitive;
typedef CGAL::AABB_traits<K, Primitive> Traits;
typedef CGAL::AABB_tree<Traits> Tree;

}  // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    int pairs = 3;
    // Arguments may come in either order and unknown ones are ignored. "pairs=0" or "pairs=abc"
    // gives 0 from atoi and is raised to 1, so the medians at the end have at least one sample.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "quick"))
            quick = true;
        else if (!std::strncmp(argv[i], "pairs=", 6))
            pairs = std::max(1, std::atoi(argv[i] + 6));
    }
    // A UV sphere of 2 r s triangles; the grid covers its disc.
    const int rings = quick ? 300 : 1000, sectors = quick ? 300 : 1000;
    const int nodes = quick ? 300 : 1000;
    // The grid spans the sphere's diameter: 200 / 1000 = 0.2 between rays, or 200 / 300 = 0.667
    // with quick.
    const double radius = 100.0, step = 2.0 * radius / nodes;
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    searchtest::AddSphere(pts, tris, rings, sectors, radius);
    topotest::Mesh ours;
    topotest::Build(ours, pts, tris);
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm_I(ours.poly);
    Mesh peer;
    // Position i holds the CGAL handle of pts[i], so the corner indices in tris serve both meshes.
    // The vertices must therefore all be added before the first face.
    std::vector<Mesh::Vertex_index> v;
    v.reserve(pts.size());
    for (const auto& p : pts)
        v.push_back(peer.add_vertex(K::Point_3(p[0], p[1], p[2])));
    for (const auto& t : tris)
        peer.add_face(v[size_t(t[0])], v[size_t(t[1])], v[size_t(t[2])]);
    std::printf("grid projection of %d x %d rays onto %zu triangles\n", nodes, nodes, tris.size());

    std::vector<double> oursTimes, peerTimes;
    for (int pair = 0; pair < pairs; ++pair) {
        auto t0 = BenchClock::now();
        long nu = 0, nv = 0;
        GPointDouble origin;
        // These start null so that the count falls back to 0 and the deletes do nothing for an
        // output the call leaves unset.
        GCloud *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
        GMultiLine *e = nullptr, *f = nullptr, *g = nullptr;
        char error[200] = {0};
        const long r = GPolyhedron::GridProjection(meshes, GVector3(1, 0, 0), GVector3(0, 1, 0), step, step, 1, 0.0f,
                                                   nullptr, nu, nv, origin, a, b, c, d, e, f, g, nullptr, error);
        // The clock is read before the results are counted and deleted, so their release is not
        // timed.
        oursTimes.push_back(Seconds(t0));
        const unsigned long oursHits = a ? a->GetNumber() : 0;
        delete a, delete b, delete c, delete d, delete e, delete f, delete g;

        t0 = BenchClock::now();
        Tree tree(faces(peer).first, faces(peer).second, peer);
        tree.accelerate_distance_queries();
        unsigned long peerHits = 0;
        for (int j = 0; j < nodes; ++j)
            for (int i = 0; i < nodes; ++i) {
                // Rays pass through cell centres: with 1000 nodes, x runs from -99.9 to 99.9.
                // Those near the grid's corners miss the disc, so about pi / 4 of them hit, some
                // 785,000 of the million.
                const double x = -radius + (i + 0.5) * step, y = -radius + (j + 0.5) * step;
                // Starting at z = -200, below the sphere's lowest point at -100, keeps the whole
                // mesh ahead of the ray.
                const K::Ray_3 ray(K::Point_3(x, y, -2 * radius), K::Vector_3(0, 0, 1));
                if (tree.first_intersection(ray))
                    ++peerHits;
            }
        peerTimes.push_back(Seconds(t0));
        std::printf("  pair %d: ours %.3f s (%ld, %lu points), CGAL AABB tree %.3f s (%lu hits), ratio %.2f, load "
                    "%.1f\n",
                    pair, oursTimes.back(), r, oursHits, peerTimes.back(), peerHits,
                    peerTimes.back() / oursTimes.back(), LoadAverage());
    }
    // This divides the medians rather than taking the median of the printed ratios. Peer times of
    // 3 s against 1 s give 3.00, which is met. The exit code is 0 either way, so a script has to
    // read the printed line.
    const double ratio = Median(peerTimes) / Median(oursTimes);
    std::printf("goal grid_projection: %.2f %s\n", ratio, ratio >= 2.0 ? "met" : "not met");
    return 0;
}
