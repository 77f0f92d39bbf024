// Timed comparison of the mesh search structures with CGAL on a scan-like
// mesh whose triangles and vertices are shuffled, as a scan reader leaves
// them: build of the nearest-triangle octree against CGAL's AABB tree with
// distance acceleration, nearest-triangle queries on 8 threads near the
// surface and ten edges away from it (both sides alternated, medians of the
// pairs; ours through the octree's many-point query, which takes the
// points in space order, and one by one in the given order; CGAL one query
// after another per thread, in the given order and again in that space
// order), rays per second of the visible part of a mesh against
// first_intersection, and plane sections at 1000 levels against
// Polygon_mesh_slicer. Our build is timed with the packed layer the
// many-point queries read (GTriangle1SearchOctree::Pack), unless pack is 0.
//   bench_mesh_search_cgal [quads across=1024] [quads along=640] [pairs=3]
//                          [section triangles=2000000, 0: none] [queries=1000000]
//                          [pack=1] [lean=0] [workers=8]
// lean 1 keeps only the builds and the many-point query against CGAL given
// the points in the same space order, for more pairs in a short run, and
// prints the processor time of both sides' queries too. lean 2
// times, for growing numbers of points, the many-point query on the octree
// as built against packing it first and querying the pack (the packing
// counted): from how many points a caller should pack. workers sets our
// side's worker count for the queries (the builds keep 8, CGAL's queries 8
// threads): the answers' fingerprints must not depend on it.
#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "bench/BenchCgalMesh.h"
#include "bench/BenchTiming.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "core/runtime/VtnThreadQueue.h"
#include "core/spatial/SpaceOrder.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<K::Point_3>;
using Primitive = CGAL::AABB_face_graph_triangle_primitive<SurfaceMesh>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

// A scan-like patch of nx x ny quads 0.1 apart: a height field with bumps
// and fine noise. With shuffle the vertices and triangles are stored in a
// random order.
void ScanPatch(topotest::Mesh& m, int nx, int ny, unsigned seed, bool shuffle)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<std::array<double, 3>> pts;
    pts.reserve(size_t(nx + 1) * (ny + 1));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = i * 0.1, y = j * 0.1;
            pts.push_back({x, y, 2.0 * std::sin(0.05 * x) * std::cos(0.07 * y) + 0.3 * std::sin(1.3 * x + 0.4 * y) + noise(rng)});
        }
    std::vector<int> place(pts.size());
    std::iota(place.begin(), place.end(), 0);
    if (shuffle) {
        std::shuffle(place.begin(), place.end(), rng);
        std::vector<std::array<double, 3>> moved(pts.size());
        for (size_t k = 0; k < pts.size(); ++k)
            moved[place[k]] = pts[k];
        pts.swap(moved);
    }
    std::vector<topotest::Tri> tris;
    tris.reserve(size_t(2) * nx * ny);
    auto id = [&](int i, int j) { return place[j * (nx + 1) + i]; };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    if (shuffle)
        std::shuffle(tris.begin(), tris.end(), rng);
    topotest::Build(m, pts, tris);
}

class QueryTask : public VtnThreadFunc {
public:
    QueryTask(GTriangle1SearchOctree& o, const std::vector<GPointDouble>& p, size_t a, size_t b, double& sum,
              std::vector<long>& found)
        : VtnThreadFunc(0.0f, nullptr), octree(o), pts(p), first(a), last(b), total(sum), triangles(found)
    {
    }
    void Run() override
    {
        double s = 0.0;
        for (size_t i = first; i < last; ++i) {
            double sq = 0.0;
            long region = 0;
            const GTriangle1* t = octree.FindNearest(pts[i], 0.0f, &region, &sq, 1e17);
            triangles[i] = t ? static_cast<long>(t->m_Index) : -1;
            s += sq;
        }
        total = s;
    }
    GTriangle1SearchOctree& octree;
    const std::vector<GPointDouble>& pts;
    size_t first, last;
    double& total;
    std::vector<long>& triangles;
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

// Points around random vertices: offsets of the given spread on each axis,
// or at exactly the given distance in a random direction.
std::vector<GPointDouble> Queries(const GPolyhedron& mesh, size_t n, double spread, double distance, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<unsigned long> pick(0, mesh.m_Vertices.GetCount() - 1);
    std::normal_distribution<double> off(0.0, 1.0);
    std::vector<GPointDouble> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const GVertex1* v = mesh.m_Vertices.GetAt(pick(rng));
        double d[3] = {off(rng), off(rng), off(rng)};
        double scale = spread;
        if (distance > 0.0)
            scale = distance / std::max(1e-12, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
        out.emplace_back(v->x + scale * d[0], v->y + scale * d[1], v->z + scale * d[2]);
    }
    return out;
}

// Seconds of the queries on our octree over 8 workers, one by one in the
// given order, each worker an eighth of the points; the sum of the squared
// distances and the triangles found.
double OurQueriesInOrder(GTriangle1SearchOctree& octree, const std::vector<GPointDouble>& q, double& sum,
                         std::vector<long>& found)
{
    const unsigned threads = 8;
    const size_t nq = q.size();
    found.assign(nq, -1);
    std::vector<double> sums(threads, 0.0);
    const auto t0 = BenchClock::now();
    VtnThreadQueue queue;
    std::vector<std::unique_ptr<QueryTask>> tasks;
    for (unsigned k = 0; k < threads; ++k) {
        tasks.push_back(
            std::make_unique<QueryTask>(octree, q, nq * k / threads, nq * (k + 1) / threads, sums[k], found));
        queue.Submit(tasks.back().get());
    }
    queue.Wait(-1, 1);
    const double s = Seconds(t0);
    sum = std::accumulate(sums.begin(), sums.end(), 0.0);
    return s;
}

// A fingerprint of the answers: triangles, regions and distances.
uint64_t AnswerFingerprint(const std::vector<GTriangle1*>& triangles, const std::vector<long>& regions,
                           const std::vector<double>& squared)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (size_t i = 0; i < triangles.size(); ++i) {
        uint64_t bits = 0;
        std::memcpy(&bits, &squared[i], sizeof bits);
        mix(triangles[i] ? triangles[i]->m_Index : ~0ull);
        mix(static_cast<uint64_t>(regions[i]));
        mix(bits);
    }
    return h;
}

// Seconds of the octree's many-point query (space order on the workers,
// the ordering included); the sum is taken as in OurQueriesInOrder, and
// answers gets the fingerprint of every answer.
double OurQueries(GTriangle1SearchOctree& octree, const std::vector<GPointDouble>& q, double& sum,
                  std::vector<long>& found, uint64_t& answers, std::vector<double>& each)
{
    const unsigned threads = 8;
    const size_t nq = q.size();
    std::vector<GTriangle1*> triangles(nq, nullptr);
    std::vector<long> regions(nq, 0);
    std::vector<double> squared(nq, 0.0);
    const auto t0 = BenchClock::now();
    octree.FindNearestMany(q.data(), nq, 0.0f, 1e17, triangles.data(), regions.data(), squared.data());
    const double s = Seconds(t0);
    found.assign(nq, -1);
    for (size_t i = 0; i < nq; ++i)
        found[i] = triangles[i] ? static_cast<long>(triangles[i]->m_Index) : -1;
    answers = AnswerFingerprint(triangles, regions, squared);
    each = squared;
    sum = 0.0;
    for (unsigned k = 0; k < threads; ++k)
        sum += std::accumulate(squared.begin() + nq * k / threads, squared.begin() + nq * (k + 1) / threads, 0.0);
    return s;
}

// With each given, each query's squared distance is kept in it.
double CgalQueries(const Tree& tree, const std::vector<GPointDouble>& q, double& sum,
                   std::vector<double>* each = nullptr)
{
    if (each)
        each->assign(q.size(), 0.0);
    const unsigned threads = 8;
    const size_t nq = q.size();
    std::vector<double> cs(threads, 0.0);
    const auto t0 = BenchClock::now();
    OnThreads(threads, nq, [&](size_t a, size_t b) {
        double s = 0.0;
        for (size_t i = a; i < b; ++i) {
            const K::Point_3 p(q[i].x, q[i].y, q[i].z);
            const double d = CGAL::squared_distance(tree.closest_point_and_primitive(p).first, p);
            if (each)
                (*each)[i] = d;
            s += d;
        }
        cs[a * threads / nq] = s;
    });
    const double secs = Seconds(t0);
    sum = std::accumulate(cs.begin(), cs.end(), 0.0);
    return secs;
}

// A fingerprint of the triangles found, to compare runs of the program.
uint64_t Fingerprint(const std::vector<long>& found)
{
    uint64_t h = 1469598103934665603ull;
    for (long t : found)
        h = (h ^ static_cast<uint64_t>(t)) * 1099511628211ull;
    return h;
}

// Seconds of FindNearestMany over the first n points, on a fresh octree of
// the mesh, packed first (the packing counted) or not; the answers'
// fingerprint goes to answers.
double ManyOnFreshOctree(GPolyhedron* mesh, const std::vector<GPointDouble>& q, size_t n, bool pack, uint64_t& answers)
{
    GTriangle1SearchOctree octree(mesh, nullptr);
    std::vector<GTriangle1*> triangles(n, nullptr);
    std::vector<long> regions(n, 0);
    std::vector<double> squared(n, 0.0);
    const auto t0 = BenchClock::now();
    if (pack)
        octree.Pack();
    octree.FindNearestMany(q.data(), n, 0.0f, 1e17, triangles.data(), regions.data(), squared.data());
    const double s = Seconds(t0);
    answers = AnswerFingerprint(triangles, regions, squared);
    return s;
}

void PackCrossover(topotest::Mesh& m, const std::vector<GPointDouble>& nearQ, const std::vector<GPointDouble>& farQ,
                   int pairs)
{
    for (const auto* q : {&nearQ, &farQ}) {
        for (const size_t n : {q->size() / 64, q->size() / 16, q->size() / 4, q->size()}) {
            std::vector<double> plain, packed;
            uint64_t a = 0, b = 0;
            for (int pr = 0; pr < pairs; ++pr) {
                plain.push_back(ManyOnFreshOctree(m.poly, *q, n, false, a));
                packed.push_back(ManyOnFreshOctree(m.poly, *q, n, true, b));
            }
            std::printf("%s, %zu points: octree as built %.3f s, packed first %.3f s (packing counted): %.2fx%s\n",
                        q == &nearQ ? "near" : "far", n, Median(plain), Median(packed), Median(plain) / Median(packed),
                        a == b ? "" : " ANSWERS DIFFER");
        }
    }
    std::printf("(medians of %d alternated pairs; load average %.1f)\n", pairs, LoadAverage());
}

}  // namespace

int main(int argc, char** argv)
{
    const int nx = argc > 1 ? std::atoi(argv[1]) : 1024;
    const int ny = argc > 2 ? std::atoi(argv[2]) : 640;
    const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const long sectionTriangles = argc > 4 ? std::atol(argv[4]) : 2000000;
    const bool pack = argc > 6 ? std::atoi(argv[6]) != 0 : true;
    const bool lean = argc > 7 && std::atoi(argv[7]) != 0;
    const auto ourWorkers = static_cast<unsigned char>(argc > 8 ? std::clamp(std::atoi(argv[8]), 1, 8) : 8);
    VtnThreadPool::CreateGlobal(8);

    topotest::Mesh m;
    auto t0 = BenchClock::now();
    ScanPatch(m, nx, ny, 1, true);
    std::printf("mesh: %lu shuffled triangles, %lu vertices (made in %.2f s), load average %.1f\n",
                m.poly->m_Triangles.GetCount(), m.poly->m_Vertices.GetCount(), Seconds(t0), LoadAverage());

    const size_t nq = argc > 5 ? std::max(1l, std::atol(argv[5])) : 1000000;
    // The edges are 0.1 long: near the surface within about half an edge,
    // and ten edges away.
    const std::vector<GPointDouble> nearQ = Queries(*m.poly, nq, 0.05, 0.0, 2);
    const std::vector<GPointDouble> farQ = Queries(*m.poly, nq, 0.0, 1.0, 3);

    if (argc > 7 && std::atoi(argv[7]) == 2) {
        PackCrossover(m, nearQ, farQ, pairs);
        return 0;
    }
    for (unsigned char workers : {1, 2}) {
        if (lean)
            break;
        VtnThreadFunc::SetNbParallel(workers);
        t0 = BenchClock::now();
        GTriangle1SearchOctree octree(m.poly, nullptr);
        std::printf("octree build, %u worker(s): %.3f s\n", workers, Seconds(t0));
    }
    VtnThreadFunc::SetNbParallel(8);
    SurfaceMesh cm;
    ToSurfaceMesh(*m.poly, cm);

    // The queries in the space order the many-point query takes them in,
    // given to CGAL already ordered.
    std::vector<GPointDouble> nearSorted, farSorted;
    for (const uint32_t i : SpaceOrder::ZOrder(nearQ.data(), nq))
        nearSorted.push_back(nearQ[i]);
    for (const uint32_t i : SpaceOrder::ZOrder(farQ.data(), nq))
        farSorted.push_back(farQ[i]);

    std::vector<double> ourBuild, ourPack, theirBuild, ourNear, theirNear, ourFar, theirFar;
    uint64_t answersNear = 0, answersFar = 0;
    std::vector<double> ourEach[2], theirEach[2];
    size_t packBytes = 0;
    std::vector<double> ourNearOne, ourFarOne, theirNearSorted, theirFarSorted;
    double sums[4] = {0, 0, 0, 0};
    double spare[4] = {0, 0, 0, 0};
    std::vector<long> foundNear, foundFar, foundNearOne, foundFarOne;
    // Processor seconds (all threads) of ours and CGAL's, near then far:
    // steadier than the wall time on a loaded machine.
    std::vector<double> processor[4];
    for (int pr = 0; pr < pairs; ++pr) {
        VtnThreadFunc::SetNbParallel(8);
        t0 = BenchClock::now();
        auto octree = std::make_unique<GTriangle1SearchOctree>(m.poly, nullptr);
        const double built = Seconds(t0);
        if (pack) {
            octree->Pack();
            packBytes = octree->PackedBytes();
        }
        ourBuild.push_back(Seconds(t0));
        ourPack.push_back(ourBuild.back() - built);
        t0 = BenchClock::now();
        Tree tree(faces(cm).first, faces(cm).second, cm);
        tree.build();
        tree.accelerate_distance_queries();
        theirBuild.push_back(Seconds(t0));
        VtnThreadFunc::SetNbParallel(ourWorkers);
        double cpu = ProcessCpuSeconds();
        auto cpuSince = [&cpu](std::vector<double>& into) {
            const double now = ProcessCpuSeconds();
            into.push_back(now - cpu);
            cpu = now;
        };
        ourNear.push_back(OurQueries(*octree, nearQ, sums[0], foundNear, answersNear, ourEach[0]));
        cpuSince(processor[0]);
        if (lean) {
            theirNearSorted.push_back(CgalQueries(tree, nearSorted, sums[1], &theirEach[0]));
            cpuSince(processor[1]);
            ourFar.push_back(OurQueries(*octree, farQ, sums[2], foundFar, answersFar, ourEach[1]));
            cpuSince(processor[2]);
            theirFarSorted.push_back(CgalQueries(tree, farSorted, sums[3], &theirEach[1]));
            cpuSince(processor[3]);
            continue;
        }
        theirNear.push_back(CgalQueries(tree, nearQ, sums[1], &theirEach[0]));
        ourNearOne.push_back(OurQueriesInOrder(*octree, nearQ, spare[0], foundNearOne));
        theirNearSorted.push_back(CgalQueries(tree, nearSorted, spare[1]));
        ourFar.push_back(OurQueries(*octree, farQ, sums[2], foundFar, answersFar, ourEach[1]));
        theirFar.push_back(CgalQueries(tree, farQ, sums[3], &theirEach[1]));
        ourFarOne.push_back(OurQueriesInOrder(*octree, farQ, spare[2], foundFarOne));
        theirFarSorted.push_back(CgalQueries(tree, farSorted, spare[3]));
    }
    const double ob = Median(ourBuild), tb = Median(theirBuild);
    std::printf("build, 8 workers: ours %.3f s (packed layer %.3f s, %zu MB), CGAL AABB tree with distance "
                "acceleration %.3f s: %.2fx\n",
                ob, Median(ourPack), packBytes >> 20, tb, tb / ob);
    const double on = Median(ourNear), tn = Median(theirNear), of = Median(ourFar), tf = Median(theirFar);
    if (lean) {
        // CGAL's distances came in space order: compared as sums only.
        std::printf("many-point query against CGAL given the same space order, 8 threads: near %.0f against %.0f "
                    "q/s: %.2fx; far %.0f against %.0f q/s: %.2fx (sums %.9g vs %.9g and %.9g vs %.9g; triangles "
                    "%016llx and %016llx; answers %016llx and %016llx)\n",
                    nq / on, nq / Median(theirNearSorted), Median(theirNearSorted) / on, nq / of,
                    nq / Median(theirFarSorted), Median(theirFarSorted) / of, sums[0], sums[1], sums[2], sums[3],
                    static_cast<unsigned long long>(Fingerprint(foundNear)),
                    static_cast<unsigned long long>(Fingerprint(foundFar)),
                    static_cast<unsigned long long>(answersNear), static_cast<unsigned long long>(answersFar));
        std::printf("processor seconds: near ours %.3f, CGAL %.3f (%.2fx); far ours %.3f, CGAL %.3f (%.2fx)\n",
                    Median(processor[0]), Median(processor[1]), Median(processor[1]) / Median(processor[0]),
                    Median(processor[2]), Median(processor[3]), Median(processor[3]) / Median(processor[2]));
        std::printf("(medians of %d alternated pairs; load average %.1f; peak memory %ld MB)\n", pairs, LoadAverage(),
                    PeakMegabytes());
        return 0;
    }
    std::printf("nearest, near the surface, 8 threads: ours %.0f q/s, CGAL %.0f q/s: %.2fx "
                "(sums of squared distances %.9g vs %.9g, triangles %016llx)\n",
                nq / on, nq / tn, tn / on, sums[0], sums[1], static_cast<unsigned long long>(Fingerprint(foundNear)));
    std::printf("nearest, ten edges away, 8 threads: ours %.0f q/s, CGAL %.0f q/s: %.2fx "
                "(sums of squared distances %.9g vs %.9g, triangles %016llx)\n",
                nq / of, nq / tf, tf / of, sums[2], sums[3], static_cast<unsigned long long>(Fingerprint(foundFar)));
    // Our distances are rounded to float: each must agree with CGAL's
    // within that rounding.
    size_t differ[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
        for (size_t i = 0; i < nq; ++i)
            if (!(std::fabs(ourEach[k][i] - theirEach[k][i]) <= 1e-6 * theirEach[k][i] + 1e-12))
                ++differ[k];
    std::printf("  answers (triangle, region, distance) near %016llx, far %016llx; distances unlike CGAL's: "
                "%zu near, %zu far\n",
                static_cast<unsigned long long>(answersNear), static_cast<unsigned long long>(answersFar), differ[0],
                differ[1]);
    std::printf("one by one in the given order, each thread an eighth: ours %.0f and %.0f q/s (triangles %016llx "
                "and %016llx, sums %.9g and %.9g); CGAL given the points in space order %.0f and %.0f q/s; "
                "the many-point query against it: %.2fx near, %.2fx far\n",
                nq / Median(ourNearOne), nq / Median(ourFarOne),
                static_cast<unsigned long long>(Fingerprint(foundNearOne)),
                static_cast<unsigned long long>(Fingerprint(foundFarOne)), spare[0], spare[2],
                nq / Median(theirNearSorted), nq / Median(theirFarSorted), Median(theirNearSorted) / on,
                Median(theirFarSorted) / of);
    std::printf("(medians of %d alternated pairs; load average %.1f; peak memory %ld MB)\n", pairs, LoadAverage(),
                PeakMegabytes());
    if (sectionTriangles <= 0)
        return 0;
    Tree tree(faces(cm).first, faces(cm).second, cm);
    tree.build();

    // Visible part seen from above: one ray per vertex.
    m.poly->OptimStruct(1, 0, nullptr);
    const double view[3] = {0.1, 0.2, -1.0};
    TableSimpleOf<GVertex1> visible;
    t0 = BenchClock::now();
    GPolyhedron::GetVisiblePart(m.poly, nullptr, nullptr, nullptr, view, 0, nullptr, &visible, nullptr, 0);
    const double ours = Seconds(t0);
    const size_t nv = m.poly->m_Vertices.GetCount();
    std::atomic<size_t> seen{0};
    const K::Vector_3 back(-view[0], -view[1], -view[2]);
    t0 = BenchClock::now();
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
    const int bigSide = static_cast<int>(std::sqrt(sectionTriangles / 2.0));
    ScanPatch(big, bigSide, bigSide, 3, false);
    GPointDouble lo, hi;
    big.poly->GetBoundingBox(lo, hi, 0);
    const double step = (hi.x - lo.x) / 1001.0;
    t0 = BenchClock::now();
    TableSimpleOf<GMultiLine>* lines = big.poly->SectionPlane(GVector3(1, 0, 0), GPointDouble(lo.x + step, 0, 0), 1000,
                                                              step, 0, 0, 0, 0.0f, nullptr, 1e-12);
    const double oursSec = Seconds(t0);
    const unsigned long ourCount = lines ? lines->m_Count : 0;
    if (lines) {
        lines->DeleteAll();
        delete lines;
    }
    SurfaceMesh bm;
    ToSurfaceMesh(*big.poly, bm);
    t0 = BenchClock::now();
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
