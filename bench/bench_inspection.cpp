// Inspection mapping of measured clouds against a reference mesh (mode 2,
// each point its signed deviation) beside Open3D 0.16's RaycastingScene
// signed distance and CGAL's AABB tree distances (signed by the nearest
// face's normal), on 1 and 8 workers.
//
//   bench_inspection [quick]    quick: the 1e6-point cases alone
//   bench_inspection phases     ours alone on the 2M-triangle references and
//                               1e6 points, 8 workers: the search build, the
//                               whole inspection and the freeing of the
//                               search, five runs each (for profiles)
//
// References: a sphere of radius 50 and a torus (radii 50 and 15), of 0.2
// and 2 million triangles, without vertex normals (flat projections, the
// distance every program computes). Measured points: on the analytic
// surface, moved along its normal by 0.1 sin 3 theta (theta around the
// axis), 1 and 10 million of them. Error: the largest gap between a
// program's signed distance and that offset (the facets' sagitta is in
// every program's figure), beside the largest gap of the unsigned values
// and the count of points given the wrong sign. Times include building each
// program's search
// structure. Each case prints one line per program; then
//   goal <mesh> <triangles> <points>: ours <s>, open3d <s>, cgal <s>,
//     ratio <r> (needs 2 and no larger error): met|not met
// on 8 workers, the ratio the smaller of the two speed-ups over the peers.
#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#ifdef VTN_BENCH_OPEN3D
#include <open3d/core/Tensor.h>
#include <open3d/t/geometry/RaycastingScene.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchCgalMesh.h"
#include "bench/BenchTiming.h"
#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// An analytic surface: point and unit normal at parameters (u, v) in
// [0, 1)^2, with theta the angle around z.
struct Shape {
    const char* name;
    bool torus;
    void At(double u, double v, double p[3], double n[3], double& theta) const
    {
        theta = 2 * Pi * u;
        if (!torus) {
            const double phi = std::acos(1 - 2 * v);  // uniform on the sphere
            n[0] = std::sin(phi) * std::cos(theta);
            n[1] = std::sin(phi) * std::sin(theta);
            n[2] = std::cos(phi);
            for (int k = 0; k < 3; ++k)
                p[k] = 50 * n[k];
            return;
        }
        const double psi = 2 * Pi * v;
        n[0] = std::cos(psi) * std::cos(theta);
        n[1] = std::cos(psi) * std::sin(theta);
        n[2] = std::sin(psi);
        p[0] = (50 + 15 * std::cos(psi)) * std::cos(theta);
        p[1] = (50 + 15 * std::cos(psi)) * std::sin(theta);
        p[2] = 15 * std::sin(psi);
    }
};

struct Mesh {
    std::vector<double> xyz;
    std::vector<uint32_t> tri;
};

// A UV mesh of about the given number of triangles, outward.
Mesh MakeMesh(const Shape& s, long triangles)
{
    Mesh m;
    if (!s.torus) {
        const int rings = std::max(3, int(std::sqrt(triangles / 3.2)));
        const int sectors = std::max(3, int(triangles / (2.0 * (rings - 1))));
        m.xyz = {0, 0, 50};
        for (int i = 1; i < rings; ++i)
            for (int j = 0; j < sectors; ++j) {
                const double th = Pi * i / rings, ph = 2 * Pi * j / sectors;
                m.xyz.insert(m.xyz.end(), {50 * std::sin(th) * std::cos(ph), 50 * std::sin(th) * std::sin(ph),
                                           50 * std::cos(th)});
            }
        m.xyz.insert(m.xyz.end(), {0, 0, -50});
        const uint32_t south = uint32_t(m.xyz.size() / 3 - 1);
        auto at = [&](int i, int j) { return uint32_t(1 + (i - 1) * sectors + (j % sectors)); };
        for (int j = 0; j < sectors; ++j) {
            m.tri.insert(m.tri.end(), {0, at(1, j), at(1, j + 1)});
            for (int i = 1; i + 1 < rings; ++i) {
                m.tri.insert(m.tri.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                m.tri.insert(m.tri.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
            }
            m.tri.insert(m.tri.end(), {at(rings - 1, j), south, at(rings - 1, j + 1)});
        }
        return m;
    }
    const int nu = std::max(3, int(std::sqrt(triangles / 2.0 * 50 / 15)));
    const int nv = std::max(3, int(triangles / (2.0 * nu)));
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            double p[3], n[3], theta;
            s.At(double(i) / nu, double(j) / nv, p, n, theta);
            m.xyz.insert(m.xyz.end(), {p[0], p[1], p[2]});
        }
    auto id = [&](int i, int j) { return uint32_t((i % nu) * nv + (j % nv)); };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            m.tri.insert(m.tri.end(), {id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            m.tri.insert(m.tri.end(), {id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    return m;
}

// Our mesh of the arrays; the inspection without the border flag needs no
// neighbour links.
std::unique_ptr<GPolyhedron> OurMesh(const Mesh& m)
{
    auto poly = std::make_unique<GPolyhedron>();
    std::vector<GVertex1*> v;
    for (size_t i = 0; i < m.xyz.size(); i += 3) {
        v.push_back(new GVertex1(m.xyz[i], m.xyz[i + 1], m.xyz[i + 2]));
        poly->RegisterVertex(v.back());
    }
    for (size_t i = 0; i < m.tri.size(); i += 3) {
        auto* t = new GTriangle1(poly.get(), v[m.tri[i]], v[m.tri[i + 1]], v[m.tri[i + 2]]);
        poly->RegisterTriangle(t);
        for (GVertex1* c : t->m_Vertex)
            c->m_Triangle = t;
    }
    return poly;
}

struct Points {
    GCloud cloud;
    std::vector<float> xyz;       // the cloud's points as stored, for the peers
    std::vector<double> offset;   // the known signed offset of each
};

void MakePoints(const Shape& s, unsigned long n, Points& out)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> offsets;
    for (unsigned long k = 0; k < n; ++k) {
        double p[3], nn[3], theta;
        s.At(u(rng), u(rng), p, nn, theta);
        const double o = 0.1 * std::sin(3 * theta);
        out.cloud.AddPointInMemory(GPointDouble(p[0] + o * nn[0], p[1] + o * nn[1], p[2] + o * nn[2]));
        out.offset.push_back(o);
    }
    out.xyz.resize(3 * n);
    for (unsigned long k = 0; k < n; ++k) {
        const GPointDouble q = out.cloud.GetPoint(k);
        out.xyz[3 * k] = float(q.x);
        out.xyz[3 * k + 1] = float(q.y);
        out.xyz[3 * k + 2] = float(q.z);
    }
}

struct Run {
    double seconds = 0;
    double error = 0;
    long flipped = 0;  // points whose sign came out wrong
    double unsignedError = 0;  // the largest gap of |distance| to |offset|
};

double MaxError(const std::vector<float>& signedDistance, const std::vector<double>& offset, Run& run)
{
    double e = 0, u = 0;
    long wrong = 0;
    for (size_t i = 0; i < offset.size(); ++i) {
        const double gap = std::fabs(double(signedDistance[i]) - offset[i]);
        e = std::max(e, gap);
        u = std::max(u, std::fabs(std::fabs(double(signedDistance[i])) - std::fabs(offset[i])));
        wrong += gap > 0.05;
    }
    run.flipped = wrong;
    run.unsignedError = u;
    return e;
}

// The part of ours that builds the search structure, for the report.
double OursBuild(GPolyhedron& mesh, unsigned workers)
{
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
    const auto start = BenchClock::now();
    GTriangle1SearchOctree search;
    search.BuildOverBox(&mesh, nullptr);
    search.Pack();
    return Seconds(start);
}

Run Ours(GPolyhedron& mesh, Points& pts, unsigned workers)
{
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
    const auto start = BenchClock::now();
    std::unique_ptr<GComp> r(
        GSurf::CompareInspect(&mesh, &pts.cloud, 0, 0, 0, 2, nullptr, nullptr, nullptr, nullptr, 0));
    Run run;
    run.seconds = Seconds(start);
    auto* out = dynamic_cast<GCloud*>(r.get());
    std::vector<float> d(pts.offset.size(), 1e30f);
    if (out)
        for (unsigned long i = 0; i < out->GetNumber() && i < d.size(); ++i)
            d[i] = out->GetPoint(i).color.GetValueF();
    run.error = MaxError(d, pts.offset, run);
    return run;
}

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<K::Point_3>;
using Primitive = CGAL::AABB_face_graph_triangle_primitive<SurfaceMesh>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

Run Cgal(const Mesh& m, const Points& pts, unsigned workers)
{
    SurfaceMesh sm;
    std::vector<SurfaceMesh::Vertex_index> v;
    for (size_t i = 0; i < m.xyz.size(); i += 3)
        v.push_back(sm.add_vertex(K::Point_3(m.xyz[i], m.xyz[i + 1], m.xyz[i + 2])));
    for (size_t i = 0; i < m.tri.size(); i += 3)
        sm.add_face(v[m.tri[i]], v[m.tri[i + 1]], v[m.tri[i + 2]]);
    const auto start = BenchClock::now();
    Tree tree(faces(sm).first, faces(sm).second, sm);
    tree.accelerate_distance_queries();
    const size_t n = pts.offset.size();
    std::vector<float> d(n);
    auto slice = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const K::Point_3 p(pts.xyz[3 * i], pts.xyz[3 * i + 1], pts.xyz[3 * i + 2]);
            const auto hit = tree.closest_point_and_primitive(p);
            const auto h = halfedge(hit.second, sm);
            const K::Point_3 &a = sm.point(source(h, sm)), &b = sm.point(target(h, sm)),
                             &c = sm.point(target(next(h, sm), sm));
            const K::Vector_3 normal = CGAL::cross_product(b - a, c - a);
            const double dist = std::sqrt(CGAL::squared_distance(p, hit.first));
            d[i] = float((p - hit.first) * normal < 0 ? -dist : dist);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back(slice, n * w / workers, n * (w + 1) / workers);
    for (auto& t : threads)
        t.join();
    Run run;
    run.seconds = Seconds(start);
    run.error = MaxError(d, pts.offset, run);
    return run;
}

#ifdef VTN_BENCH_OPEN3D
Run Open3d(const Mesh& m, const Points& pts, unsigned workers)
{
    namespace o3 = open3d;
    std::vector<float> xyz(m.xyz.begin(), m.xyz.end());
    const auto start = BenchClock::now();
    o3::t::geometry::RaycastingScene scene(workers);
    o3::core::Tensor vertices(xyz, {int64_t(xyz.size() / 3), 3}, o3::core::Float32);
    o3::core::Tensor triangles(m.tri, {int64_t(m.tri.size() / 3), 3}, o3::core::UInt32);
    scene.AddTriangles(vertices, triangles);
    o3::core::Tensor queries(pts.xyz, {int64_t(pts.offset.size()), 3}, o3::core::Float32);
    const o3::core::Tensor result = scene.ComputeSignedDistance(queries, int(workers));
    Run run;
    run.seconds = Seconds(start);
    const float* p = result.GetDataPtr<float>();
    run.error = MaxError(std::vector<float>(p, p + pts.offset.size()), pts.offset, run);
    return run;
}
#endif

}  // namespace

// The phases of ours, five runs each, on 8 workers.
int Phases()
{
    const Shape shapes[] = {{"sphere", false}, {"torus", true}};
    VtnThreadFunc::SetNbParallel(8);
    for (const Shape& shape : shapes) {
        const Mesh mesh = MakeMesh(shape, 2000000);
        auto ours = OurMesh(mesh);
        Points pts;
        MakePoints(shape, 1000000, pts);
        for (int run = 0; run < 5; ++run) {
            auto start = BenchClock::now();
            auto search = std::make_unique<GTriangle1SearchOctree>();
            search->BuildOverBox(ours.get(), nullptr);
            const double build = Seconds(start);
            start = BenchClock::now();
            search.reset();
            const double freed = Seconds(start);
            const Run whole = Ours(*ours, pts, 8);
            std::printf("%s %zu triangles: build %.3f s, free %.3f s, inspection %.3f s (error %.6f, load %.2f)\n",
                        shape.name, mesh.tri.size() / 3, build, freed, whole.seconds, whole.error, LoadAverage());
            std::fflush(stdout);
        }
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "phases") == 0)
        return Phases();
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    const Shape shapes[] = {{"sphere", false}, {"torus", true}};
    const long triangleCounts[] = {200000, 2000000};
    std::vector<unsigned long> pointCounts = {1000000};
    if (!quick)
        pointCounts.push_back(10000000);
    const unsigned before = VtnThreadFunc::GetNbParallel();
    std::vector<std::string> goals;
    for (unsigned long points : pointCounts)
        for (const Shape& shape : shapes)
            for (long triangles : triangleCounts) {
                const Mesh mesh = MakeMesh(shape, triangles);
                auto ours = OurMesh(mesh);
                Points pts;
                MakePoints(shape, points, pts);
                const long tcount = long(mesh.tri.size() / 3);
                Run o[2], c[2], d[2];
                const unsigned workerCounts[2] = {1, 8};
                for (int w = 0; w < 2; ++w) {
                    // Ours and the peers alternate.
                    o[w] = Ours(*ours, pts, workerCounts[w]);
#ifdef VTN_BENCH_OPEN3D
                    d[w] = Open3d(mesh, pts, workerCounts[w]);
#endif
                    c[w] = Cgal(mesh, pts, workerCounts[w]);
                }
                std::printf("%s %ld triangles, %lu points:\n", shape.name, tcount, points);
                const char* names[3] = {"ours", "open3d", "cgal"};
                const Run* runs[3] = {o, d, c};
                std::printf("  ours' search structure: 1 worker %.3f s, 8 workers %.3f s\n", OursBuild(*ours, 1),
                            OursBuild(*ours, 8));
                for (int k = 0; k < 3; ++k)
                    std::printf("  %-6s 1 worker %.3f s, 8 workers %.3f s, speed-up %.2f, max error %.6f (unsigned "
                                "%.6f), wrong sign %ld\n",
                                names[k], runs[k][0].seconds, runs[k][1].seconds,
                                runs[k][1].seconds > 0 ? runs[k][0].seconds / runs[k][1].seconds : 0.0,
                                runs[k][1].error, runs[k][1].unsignedError, runs[k][1].flipped);
                std::fflush(stdout);
                double ratio = c[1].seconds / o[1].seconds;
                bool errorOk = o[1].error <= c[1].error + 1e-6;
#ifdef VTN_BENCH_OPEN3D
                ratio = std::min(ratio, d[1].seconds / o[1].seconds);
                errorOk = errorOk && o[1].error <= d[1].error + 1e-6;
#endif
                char line[400];
                std::snprintf(line, sizeof line,
                              "goal %s %ld %lu: ours %.3f s, open3d %.3f s, cgal %.3f s, ratio %.2f (needs 2 and no "
                              "larger error): %s (load %.2f)",
                              shape.name, tcount, points, o[1].seconds, d[1].seconds, c[1].seconds, ratio,
                              ratio >= 2 && errorOk ? "met" : "not met", LoadAverage());
                goals.push_back(line);
            }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
    for (const std::string& g : goals)
        std::printf("%s\n", g.c_str());
    return 0;
}
