// Timed comparison of the mesh search structures with CGAL on scan-like
// meshes: build of the nearest-triangle octree (1, 2 and 8 workers) against
// CGAL's AABB tree, nearest-point queries per second, rays per second of the
// visible part of a mesh against first_intersection, and plane sections at
// 1000 levels against Polygon_mesh_slicer.
//   bench_mesh_search_cgal [triangles=1000000] [section triangles=2000000]
#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "core/runtime/VtnThreadQueue.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<K::Point_3>;
using Primitive = CGAL::AABB_face_graph_triangle_primitive<SurfaceMesh>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a)
{
    return std::chrono::duration<double>(Clock::now() - a).count();
}

// A scan-like patch: a height field with bumps and fine noise.
void ScanPatch(topotest::Mesh& m, int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<std::array<double, 3>> pts;
    pts.reserve(size_t(n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = i * 0.1, y = j * 0.1;
            pts.push_back({x, y, 2.0 * std::sin(0.05 * x) * std::cos(0.07 * y) + 0.3 * std::sin(1.3 * x + 0.4 * y) + noise(rng)});
        }
    std::vector<topotest::Tri> tris;
    tris.reserve(size_t(2) * n * n);
    auto id = [n](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    topotest::Build(m, pts, tris);
}

SurfaceMesh ToCgal(const GPolyhedron& mesh)
{
    SurfaceMesh out;
    std::vector<SurfaceMesh::Vertex_index> map;
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = mesh.m_Vertices.GetAt(i);
        map.push_back(out.add_vertex(K::Point_3(v->x, v->y, v->z)));
    }
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        out.add_face(map[t->m_Vertex[0]->m_Index], map[t->m_Vertex[1]->m_Index], map[t->m_Vertex[2]->m_Index]);
    }
    return out;
}

class QueryTask : public VtnThreadFunc {
public:
    QueryTask(GTriangle1SearchOctree& o, const std::vector<GPointDouble>& p, size_t a, size_t b, double& sum)
        : VtnThreadFunc(0.0f, nullptr), octree(o), pts(p), first(a), last(b), total(sum)
    {
    }
    void Run() override
    {
        double s = 0.0;
        for (size_t i = first; i < last; ++i) {
            double sq = 0.0;
            long region = 0;
            octree.FindNearest(pts[i], 0.0f, &region, &sq, 1e17);
            s += sq;
        }
        total = s;
    }
    GTriangle1SearchOctree& octree;
    const std::vector<GPointDouble>& pts;
    size_t first, last;
    double& total;
};

template <class F>
void OnThreads(unsigned n, size_t count, F f)
{
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < n; ++k)
        threads.emplace_back([&, k] { f(count * k / n, count * (k + 1) / n); });
    for (auto& t : threads)
        t.join();
}

}  // namespace

int main(int argc, char** argv)
{
    const long triangles = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long sectionTriangles = argc > 2 ? std::atol(argv[2]) : 2000000;
    VtnThreadPool::CreateGlobal(8);
    const int side = static_cast<int>(std::sqrt(triangles / 2.0));

    topotest::Mesh m;
    auto t0 = Clock::now();
    ScanPatch(m, side, 1);
    std::printf("mesh: %lu triangles, %lu vertices (made in %.2f s)\n", m.poly->m_Triangles.GetCount(),
                m.poly->m_Vertices.GetCount(), Seconds(t0));

    const size_t nq = 1000000;
    std::vector<GPointDouble> queries;
    {
        std::mt19937 rng(2);
        std::uniform_int_distribution<unsigned long> pick(0, m.poly->m_Vertices.GetCount() - 1);
        std::normal_distribution<double> off(0.0, 0.05);
        for (size_t i = 0; i < nq; ++i) {
            const GVertex1* v = m.poly->m_Vertices.GetAt(pick(rng));
            queries.emplace_back(v->x + off(rng), v->y + off(rng), v->z + off(rng));
        }
    }

    // Octree builds.
    for (unsigned char workers : {1, 2, 8}) {
        VtnThreadFunc::SetNbParallel(workers);
        t0 = Clock::now();
        GTriangle1SearchOctree octree(m.poly, nullptr);
        std::printf("octree build, %u worker(s): %.3f s\n", workers, Seconds(t0));
    }
    SurfaceMesh cm = ToCgal(*m.poly);
    t0 = Clock::now();
    Tree tree(faces(cm).first, faces(cm).second, cm);
    tree.build();
    tree.accelerate_distance_queries();
    std::printf("CGAL AABB tree build (with distance acceleration): %.3f s\n", Seconds(t0));

    // Nearest-point queries.
    VtnThreadFunc::SetNbParallel(8);
    GTriangle1SearchOctree octree(m.poly, nullptr);
    for (unsigned threads : {1u, 8u}) {
        std::vector<double> sums(threads, 0.0);
        t0 = Clock::now();
        if (threads == 1) {
            QueryTask task(octree, queries, 0, nq, sums[0]);
            task.Run();
        } else {
            VtnThreadQueue queue;
            std::vector<std::unique_ptr<QueryTask>> tasks;
            for (unsigned k = 0; k < threads; ++k) {
                tasks.push_back(std::make_unique<QueryTask>(octree, queries, nq * k / threads, nq * (k + 1) / threads,
                                                            sums[k]));
                queue.Submit(tasks.back().get());
            }
            queue.Wait(-1, 1);
        }
        const double ours = Seconds(t0);
        std::vector<double> cs(threads, 0.0);
        t0 = Clock::now();
        OnThreads(threads, nq, [&](size_t a, size_t b) {
            double s = 0.0;
            for (size_t i = a; i < b; ++i) {
                const auto r = tree.closest_point_and_primitive(K::Point_3(queries[i].x, queries[i].y, queries[i].z));
                s += CGAL::squared_distance(r.first, K::Point_3(queries[i].x, queries[i].y, queries[i].z));
            }
            cs[a * threads / nq] = s;
        });
        const double theirs = Seconds(t0);
        double so = 0, st = 0;
        for (double v : sums)
            so += v;
        for (double v : cs)
            st += v;
        std::printf("nearest, %u thread(s): ours %.0f q/s, CGAL %.0f q/s (sum of squared distances %.6g vs %.6g)\n",
                    threads, nq / ours, nq / theirs, so, st);
    }

    // Visible part seen from above: one ray per vertex.
    m.poly->OptimStruct(1, 0, nullptr);
    const double view[3] = {0.1, 0.2, -1.0};
    TableSimpleOf<GVertex1> visible;
    t0 = Clock::now();
    GPolyhedron::GetVisiblePart(m.poly, nullptr, nullptr, nullptr, view, 0, nullptr, &visible, nullptr, 0);
    const double ours = Seconds(t0);
    const size_t nv = m.poly->m_Vertices.GetCount();
    std::atomic<size_t> seen{0};
    const K::Vector_3 back(-view[0], -view[1], -view[2]);
    t0 = Clock::now();
    OnThreads(8, nv, [&](size_t a, size_t b) {
        size_t s = 0;
        for (size_t i = a; i < b; ++i) {
            const GVertex1* v = m.poly->m_Vertices.GetAt(i);
            // Started just off the surface so that the vertex's own faces do
            // not count as the first hit.
            const K::Point_3 p(v->x - 1e-6 * view[0], v->y - 1e-6 * view[1], v->z - 1e-6 * view[2]);
            if (!tree.first_intersection(K::Ray_3(p, back)))
                ++s;
        }
        seen += s;
    });
    const double theirs = Seconds(t0);
    std::printf("visible part, 8 threads: ours %.0f rays/s (%lu visible), CGAL first_intersection %.0f rays/s (%zu)\n",
                nv / ours, visible.m_Count, nv / theirs, seen.load());

    // Plane sections at 1000 levels of a larger mesh.
    topotest::Mesh big;
    ScanPatch(big, static_cast<int>(std::sqrt(sectionTriangles / 2.0)), 3);
    GPointDouble lo, hi;
    big.poly->GetBoundingBox(lo, hi, 0);
    const double step = (hi.x - lo.x) / 1001.0;
    t0 = Clock::now();
    TableSimpleOf<GMultiLine>* lines = big.poly->SectionPlane(GVector3(1, 0, 0), GPointDouble(lo.x + step, 0, 0), 1000,
                                                              step, 0, 0, 0, 0.0f, nullptr, 1e-12);
    const double oursSec = Seconds(t0);
    const unsigned long ourCount = lines ? lines->m_Count : 0;
    if (lines) {
        lines->DeleteAll();
        delete lines;
    }
    SurfaceMesh bm = ToCgal(*big.poly);
    t0 = Clock::now();
    CGAL::Polygon_mesh_slicer<SurfaceMesh, K> slicer(bm);
    size_t theirCount = 0;
    for (int k = 0; k < 1000; ++k) {
        std::vector<std::vector<K::Point_3>> out;
        slicer(K::Plane_3(1, 0, 0, -(lo.x + step * (k + 1))), std::back_inserter(out));
        theirCount += out.size();
    }
    const double theirsSec = Seconds(t0);
    std::printf("sections of %lu triangles at 1000 levels: ours %.3f s (%lu polylines), CGAL slicer %.3f s (%zu)\n",
                big.poly->m_Triangles.GetCount(), oursSec, ourCount, theirsSec, theirCount);
    return 0;
}
