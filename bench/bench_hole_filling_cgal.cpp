// Hole filling and smoothing against CGAL's polygon mesh processing.
//
// Holes: a sphere of about a million triangles with 50 holes of 10 to about
// 2,000 edges, and mech-holes-shark.off (from the test data, when present).
// Every hole is filled flat (FillOrSmoothHoles, curvature 0) against
// triangulate_hole, and with curvature 1.0 against
// triangulate_refine_and_fair_hole: time, the smallest angle of the new
// triangles, and on the sphere the largest distance of the patches (their
// vertices and triangle centres) to the true sphere.
//
// Smoothing: the sphere with 1 % radial noise, 10 iterations of Smoothing
// (mode 1) against angle_and_area_smoothing: time per iteration, noise left
// (spread of the radial distances) and volume lost, and against OpenMesh's
// JacobiLaplaceSmootherT when OpenMesh is installed (libopenmesh-dev).
// Ours and the peers run alternately, pair after pair, and the medians are
// compared, so that a change of the machine's load touches both sides.
//   bench_hole_filling_cgal [level=8] [holes=50] [pairs=3] [what=all] [smallest=10]
// smallest: the border length, in edges, of the smallest cap punched; 500
// gives only large holes (e.g. `8 6 5 flat 500`: holes above 500 edges).
// what: all, flat, curvature or smoothing (one comparison only), or
// laplace (smoothing against OpenMesh alone, without CGAL's slow smoothing).
// With "fingerprints" first, it times nothing and prints the fingerprint of
// every result instead (filling flat, with curvature, under a limit length
// and a wall thickness; smoothing in both modes, with the swap search and
// with crease refinement) for each level that follows, so that a change
// meant to keep the results can be checked against the build before it:
//   bench_hole_filling_cgal fingerprints 5 6 7
// With "ours" first, it runs only our side of one comparison, repeated, so
// that a profiler sees nothing else (what: flat, curvature or smoothing):
//   bench_hole_filling_cgal ours smoothing 7 [repeats=5] [holes=50] [smallest=10]
// (for smoothing the last argument is the number of iterations, 10 unless
// given: 0 times the set-up and the release alone; smallest as above, for
// flat and curvature).
// VTN_BENCH_WORKERS=n sets the number of workers.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/angle_and_area_smoothing.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>

#if __has_include(<OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>) && defined(VTN_BENCH_OPENMESH)
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Smoother/JacobiLaplaceSmootherT.hh>
#define VTN_HAVE_OPENMESH 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchCgalMesh.h"
#include "bench/BenchTiming.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/meshedit/MeshEditTestMeshes.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

struct Patch {
    double seconds = 0.0;
    double smallestAngle = 180.0;  // degrees
    double radialError = 0.0;      // on the unit sphere
    size_t triangles = 0;
    unsigned long long fingerprint = 0;  // ours only: of the whole filled mesh
};

double SmallestAngle(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c)
{
    const GPointDouble* p[3] = {&a, &b, &c};
    double best = 180.0;
    for (int k = 0; k < 3; ++k) {
        const GVector3 u = *p[(k + 1) % 3] - *p[k], v = *p[(k + 2) % 3] - *p[k];
        const double d = std::sqrt(u.SquareNorm() * v.SquareNorm());
        if (d > 0.0)
            best = std::min(best, std::acos(std::clamp(u * v / d, -1.0, 1.0)) * 180.0 / M_PI);
    }
    return best;
}

double RadialError(const GPointDouble& p)
{
    return std::fabs(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - 1.0);
}

// Caps of growing size around random axes: from `smallest` (10 unless
// given) to about 2,000 border edges.
void PunchHoles(topotest::Mesh& m, int holes, double edge, double smallest = 10.0)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> g(0.0, 1.0);
    for (int h = 0; h < holes; ++h) {
        const double edges = smallest * std::pow(2000.0 / smallest, h / double(std::max(1, holes - 1)));
        // A cap of angular radius r has a border of about 2 pi r / edge edges.
        const double r = std::min(0.6, edges * edge / (2.0 * M_PI));
        GVector3 axis(g(rng), g(rng), g(rng));
        axis.SetNormed();
        meshedit_test::PunchCap(m, axis, r);
    }
}

Patch OursFill(GPolyhedron& mesh, float curvature, bool sphere)
{
    const unsigned long before = mesh.m_Triangles.GetCount();
    Patch r;
    const auto start = BenchClock::now();
    mesh.FillOrSmoothHoles(-1.0, -1.0f, 999999999ul, 1, nullptr, nullptr, curvature);
    r.seconds = Seconds(start);
    // The new triangles are appended after the mesh's own.
    for (unsigned long i = before; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        r.smallestAngle = std::min(r.smallestAngle, SmallestAngle(*t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2]));
        if (sphere) {
            const GPointDouble c = (*t->m_Vertex[0] + *t->m_Vertex[1] + *t->m_Vertex[2]) * (1.0 / 3.0);
            r.radialError = std::max({r.radialError, RadialError(c), RadialError(*t->m_Vertex[0])});
        }
        ++r.triangles;
    }
    r.fingerprint = topotest::Fingerprint(mesh);
    return r;
}

Patch CgalFill(SurfaceMesh& sm, bool fair, bool sphere)
{
    // Finding the holes is inside the timer, as it is inside ours.
    const auto start = BenchClock::now();
    std::vector<SurfaceMesh::Halfedge_index> borders;
    PMP::extract_boundary_cycles(sm, std::back_inserter(borders));
    // The sphere's holes only: its largest border is none (it is closed
    // apart from the holes); on a scanned part every border is a hole too.
    Patch r;
    std::vector<SurfaceMesh::Face_index> faces;
    std::vector<SurfaceMesh::Vertex_index> vertices;
    for (auto h : borders) {
        if (fair)
            PMP::triangulate_refine_and_fair_hole(sm, h, std::back_inserter(faces), std::back_inserter(vertices));
        else
            PMP::triangulate_hole(sm, h, std::back_inserter(faces));
    }
    r.seconds = Seconds(start);
    for (auto f : faces) {
        GPointDouble p[3];
        int k = 0;
        for (auto v : CGAL::vertices_around_face(sm.halfedge(f), sm)) {
            const auto& q = sm.point(v);
            if (k < 3)
                p[k++] = GPointDouble(q.x(), q.y(), q.z());
        }
        r.smallestAngle = std::min(r.smallestAngle, SmallestAngle(p[0], p[1], p[2]));
        if (sphere)
            r.radialError = std::max({r.radialError, RadialError((p[0] + p[1] + p[2]) * (1.0 / 3.0)), RadialError(p[0])});
        ++r.triangles;
    }
    return r;
}

int g_Pairs = 3;
std::string g_What = "all";

bool Wanted(const std::string& what)
{
    return g_What == "all" || g_What == what || (what == "smoothing" && g_What == "laplace");
}

void Report(const char* what, const Patch& p, bool sphere)
{
    std::printf("  %-44s %9.4f s  %8zu triangles  smallest angle %6.2f deg", what, p.seconds, p.triangles,
                p.smallestAngle);
    if (sphere)
        std::printf("  max distance to the sphere %.5f", p.radialError);
    if (p.fingerprint)
        std::printf("  mesh %016llx", p.fingerprint);
    std::printf("\n");
}

void CompareHoles(topotest::Mesh& m, bool sphere)
{
    for (int fair = 0; fair < 2; ++fair) {
        if (!Wanted(fair ? "curvature" : "flat"))
            continue;
        Patch a, b;
        std::vector<double> ours, peer;
        for (int pair = 0; pair < g_Pairs; ++pair) {
            GPolyhedron copy(*m.poly);
            a = OursFill(copy, fair ? 1.0f : 0.0f, sphere);
            ours.push_back(a.seconds);
            SurfaceMesh sm;
            ToSurfaceMesh(*m.poly, sm);
            b = CgalFill(sm, fair != 0, sphere);
            peer.push_back(b.seconds);
        }
        a.seconds = Median(ours);
        b.seconds = Median(peer);
        Report(fair ? "curvature filling (FillOrSmoothHoles 1.0)" : "flat filling (FillOrSmoothHoles)", a, sphere);
        Report(fair ? "CGAL triangulate_refine_and_fair_hole" : "CGAL triangulate_hole", b, sphere);
        std::printf("  speed-up %.1fx (medians of %d pairs)\n", b.seconds / std::max(a.seconds, 1e-9), g_Pairs);
    }
}

std::filesystem::path TestData(const char* name)
{
    std::vector<std::filesystem::path> dirs;
    if (const char* env = std::getenv("VTN_TEST_DATA"))
        dirs.emplace_back(env);
    dirs.emplace_back("testdata");
    dirs.emplace_back("../testdata");
    dirs.emplace_back("build/testdata");
    for (const auto& d : dirs)
        if (std::filesystem::exists(d / name))
            return d / name;
    return {};
}

bool ReadOff(const std::filesystem::path& file, topotest::Mesh& m)
{
    std::ifstream in(file);
    std::string magic;
    size_t nv = 0, nf = 0, ne = 0;
    if (!(in >> magic >> nv >> nf >> ne) || magic != "OFF")
        return false;
    std::vector<std::array<double, 3>> p(nv);
    for (auto& q : p)
        in >> q[0] >> q[1] >> q[2];
    std::vector<topotest::Tri> f;
    for (size_t i = 0; i < nf; ++i) {
        int n = 0, a, b, c;
        in >> n >> a >> b >> c;
        if (n == 3)
            f.push_back({a, b, c});
        for (int k = 3; k < n; ++k)
            in >> a;
    }
    if (!in)
        return false;
    topotest::Build(m, p, f);
    return true;
}

// The unit sphere with 1 % radial noise.
void NoisySphere(topotest::Mesh& m, int level)
{
    meshedit_test::Icosphere(m, level);
    std::mt19937 rng(3);
    std::normal_distribution<double> g(0.0, 0.01);
    for (GVertex1* v : m.v) {
        const double s = 1.0 + g(rng);
        v->x *= s;
        v->y *= s;
        v->z *= s;
    }
}

void CompareSmoothing(int level)
{
    topotest::Mesh m;
    NoisySphere(m, level);
    auto spread = [](auto points) {
        double sum = 0.0, sum2 = 0.0;
        size_t n = 0;
        for (const auto& p : points) {
            const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            sum += r;
            sum2 += r * r;
            ++n;
        }
        const double mean = sum / n;
        return std::sqrt(std::max(0.0, sum2 / n - mean * mean));
    };
    auto ourPoints = [](const GPolyhedron& p) {
        std::vector<std::array<double, 3>> out;
        for (unsigned long i = 0; i < p.m_Vertices.GetCount(); ++i) {
            const GVertex1* v = p.m_Vertices.GetAt(i);
            out.push_back({v->x, v->y, v->z});
        }
        return out;
    };
    const double volume = meshedit_test::SignedVolume(*m.poly);
    const double noise = spread(ourPoints(*m.poly));
    const GPolyhedron noisy(*m.poly);

    // Ours and OpenMesh's Laplace smoother alternately, from the same noisy
    // mesh each time; CGAL's smoothing, much slower, once.
    std::vector<double> ours;
    double oursNoise = 0.0, oursLost = 0.0;
#ifdef VTN_HAVE_OPENMESH
    using OMesh = OpenMesh::TriMesh_ArrayKernelT<>;
    std::vector<double> openmesh;
    double omNoise = 0.0, omLost = 0.0;
#endif
    for (int pair = 0; pair < g_Pairs; ++pair) {
        GPolyhedron copy(noisy);
        auto start = BenchClock::now();
        GPolyhedron::Smoothing(copy, 0.0f, 10, 1, 0.0, -1, 0.0, nullptr, 0.0f, 0.0f);
        ours.push_back(Seconds(start) / 10.0);
        oursNoise = spread(ourPoints(copy));
        oursLost = 100.0 * (volume - meshedit_test::SignedVolume(copy)) / volume;
#ifdef VTN_HAVE_OPENMESH
        OMesh om;
        std::vector<OMesh::VertexHandle> handles;
        for (unsigned long i = 0; i < noisy.m_Vertices.GetCount(); ++i) {
            const GVertex1* v = noisy.m_Vertices.GetAt(i);
            handles.push_back(om.add_vertex(OMesh::Point(float(v->x), float(v->y), float(v->z))));
        }
        for (unsigned long i = 0; i < noisy.m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = noisy.m_Triangles.GetAt(i);
            om.add_face(handles[t->m_Vertex[0]->m_Index], handles[t->m_Vertex[1]->m_Index],
                        handles[t->m_Vertex[2]->m_Index]);
        }
        om.request_face_normals();
        om.request_vertex_normals();
        om.update_normals();
        OpenMesh::Smoother::JacobiLaplaceSmootherT<OMesh> smoother(om);
        smoother.initialize(OpenMesh::Smoother::JacobiLaplaceSmootherT<OMesh>::Tangential_and_Normal,
                            OpenMesh::Smoother::JacobiLaplaceSmootherT<OMesh>::C0);
        start = BenchClock::now();
        smoother.smooth(10);
        openmesh.push_back(Seconds(start) / 10.0);
        std::vector<std::array<double, 3>> omPts;
        for (auto v : om.vertices()) {
            const auto& q = om.point(v);
            omPts.push_back({q[0], q[1], q[2]});
        }
        double omVolume = 0.0;
        for (auto f : om.faces()) {
            std::array<OMesh::Point, 3> c;
            int k = 0;
            for (auto v : om.fv_range(f))
                if (k < 3)
                    c[k++] = om.point(v);
            omVolume += double(OpenMesh::dot(OpenMesh::cross(c[0], c[1]), c[2])) / 6.0;
        }
        omNoise = spread(omPts);
        omLost = 100.0 * (volume - omVolume) / volume;
#endif
    }
    std::printf("  %-44s %9.4f s/iteration  noise %.5f -> %.5f  volume lost %.3f %%\n", "Smoothing (mode 1)",
                Median(ours), noise, oursNoise, oursLost);

    // CGAL's smoothing, much slower, once (not with "laplace").
    if (g_What != "laplace") {
        SurfaceMesh sm;
        ToSurfaceMesh(noisy, sm);
        auto start = BenchClock::now();
        PMP::angle_and_area_smoothing(sm, CGAL::parameters::number_of_iterations(10));
        const double cgal = Seconds(start) / 10.0;
        std::vector<std::array<double, 3>> pts;
        double cgalVolume = 0.0;
        for (auto v : sm.vertices()) {
            const auto& q = sm.point(v);
            pts.push_back({q.x(), q.y(), q.z()});
        }
        for (auto f : sm.faces()) {
            std::array<K::Point_3, 3> c;
            int k = 0;
            for (auto v : CGAL::vertices_around_face(sm.halfedge(f), sm))
                c[k++] = sm.point(v);
            cgalVolume += CGAL::scalar_product(CGAL::cross_product(c[0] - CGAL::ORIGIN, c[1] - CGAL::ORIGIN),
                                               c[2] - CGAL::ORIGIN) / 6.0;
        }
        std::printf("  %-44s %9.4f s/iteration  noise %.5f -> %.5f  volume lost %.3f %%\n",
                    "CGAL angle_and_area_smoothing", cgal, noise, spread(pts), 100.0 * (volume - cgalVolume) / volume);
    }
#ifdef VTN_HAVE_OPENMESH
    std::printf("  %-44s %9.4f s/iteration  noise %.5f -> %.5f  volume lost %.3f %%\n",
                "OpenMesh JacobiLaplaceSmootherT", Median(openmesh), noise, omNoise, omLost);
    std::printf("  per iteration: %.2fx OpenMesh's time (medians of %d pairs)\n",
                Median(ours) / std::max(Median(openmesh), 1e-12), g_Pairs);
#else
    std::printf("  OpenMesh JacobiLaplaceSmootherT: not measured (libopenmesh-dev not installed)\n");
#endif
}

void PrintFingerprints(int level)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, level);
    const double edge = 1.05 / std::pow(2.0, level);
    PunchHoles(m, 50, edge);
    struct Fill {
        const char* what;
        double wall;
        float limit;
        unsigned char flags;
        float curvature;
    };
    const Fill fills[] = {{"flat", -1.0, -1.0f, 1, 0.0f},
                          {"curvature 1.0", -1.0, -1.0f, 1, 1.0f},
                          {"limit length 3 edges", -1.0, float(3.0 * edge), 0, 0.0f},
                          {"wall 2 edges", 2.0 * edge, -1.0f, 1, 0.0f}};
    for (const Fill& f : fills) {
        GPolyhedron copy(*m.poly);
        copy.FillOrSmoothHoles(f.wall, f.limit, 999999999ul, f.flags, nullptr, nullptr, f.curvature);
        std::printf("level %d  fill %-22s %016llx  %lu triangles\n", level, f.what, topotest::Fingerprint(copy),
                    copy.m_Triangles.GetCount());
    }

    topotest::Mesh s;
    NoisySphere(s, level);
    struct Smooth {
        const char* what;
        long mode;
        long budget;
        float smooth, sharp;
    };
    const Smooth smooths[] = {{"mode 1", 1, -1, 0.0f, 0.0f},
                              {"mode 2", 2, -1, 0.0f, 0.0f},
                              {"mode 1 swaps", 1, 2, 0.0f, 0.0f},
                              {"mode 2 swaps", 2, 2, 0.0f, 0.0f},
                              {"mode 1 creases", 1, -1, 10.0f, 150.0f},
                              {"mode 2 swaps creases", 2, 2, 10.0f, 150.0f}};
    for (const Smooth& c : smooths) {
        GPolyhedron copy(*s.poly);
        GPolyhedron::Smoothing(copy, 0.0f, 10, c.mode, 0.01, c.budget, 0.0, nullptr, c.smooth, c.sharp);
        std::printf("level %d  smoothing %-22s %016llx  %lu triangles\n", level, c.what, topotest::Fingerprint(copy),
                    copy.m_Triangles.GetCount());
    }
}

// Our side alone, for a profiler.
void RunOurs(const std::string& what, int level, int repeats, int holes, double smallest)
{
    topotest::Mesh m;
    if (what == "smoothing") {
        NoisySphere(m, level);
    } else {
        meshedit_test::Icosphere(m, level);
        PunchHoles(m, holes, 1.05 / std::pow(2.0, level), smallest);
    }
    std::vector<double> seconds;
    unsigned long long fingerprint = 0;
    for (int i = 0; i < repeats; ++i) {
        GPolyhedron copy(*m.poly);
        const auto start = BenchClock::now();
        if (what == "smoothing")
            GPolyhedron::Smoothing(copy, 0.0f, static_cast<unsigned int>(holes), 1, 0.0, -1, 0.0, nullptr, 0.0f, 0.0f);
        else
            copy.FillOrSmoothHoles(-1.0, -1.0f, 999999999ul, 1, nullptr, nullptr, what == "curvature" ? 1.0f : 0.0f);
        seconds.push_back(Seconds(start));
        if (i + 1 == repeats)
            fingerprint = topotest::Fingerprint(copy);
    }
    std::printf("%s, level %d: median %.5f s a call (%d calls), mesh %016llx\n", what.c_str(), level, Median(seconds),
                repeats, fingerprint);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (const char* w = std::getenv("VTN_BENCH_WORKERS"))
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(std::atoi(w)));
    if (argc > 3 && std::string(argv[1]) == "ours") {
        RunOurs(argv[2], std::atoi(argv[3]), argc > 4 ? std::max(1, std::atoi(argv[4])) : 5,
                argc > 5 ? std::atoi(argv[5]) : std::string(argv[2]) == "smoothing" ? 10 : 50,
                argc > 6 ? std::max(3.0, std::atof(argv[6])) : 10.0);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "fingerprints") {
        for (int a = 2; a < argc; ++a)
            PrintFingerprints(std::atoi(argv[a]));
        return 0;
    }
    const int level = argc > 1 ? std::atoi(argv[1]) : 8;
    const int holes = argc > 2 ? std::atoi(argv[2]) : 50;
    g_Pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    if (argc > 4)
        g_What = argv[4];
    const double smallest = argc > 5 ? std::max(3.0, std::atof(argv[5])) : 10.0;
    std::printf("load average %.1f\n", LoadAverage());
    if (Wanted("flat") || Wanted("curvature")) {
        topotest::Mesh m;
        meshedit_test::Icosphere(m, level);
        const double edge = 1.05 / std::pow(2.0, level);  // about the icosphere's edge, in radians
        PunchHoles(m, holes, edge, smallest);
        std::unique_ptr<TableSimpleOf<GMultiLine>, void (*)(TableSimpleOf<GMultiLine>*)> loops(
            m.poly->ContourPolyhedron(), [](TableSimpleOf<GMultiLine>* t) { GMultiLine::DestroyTable(t, 1); });
        std::printf("Sphere of %lu triangles with %lu holes of %lu to %lu edges:\n", m.poly->m_Triangles.GetCount(),
                    loops ? loops->m_Count : 0ul, loops ? loops->GetAt(loops->m_Count - 1)->GetNumber() - 1 : 0ul,
                    loops ? loops->GetAt(0)->GetNumber() - 1 : 0ul);
        CompareHoles(m, true);
    }
    const auto shark = TestData("mech-holes-shark.off");
    topotest::Mesh s;
    if (!Wanted("flat") && !Wanted("curvature")) {
    } else if (!shark.empty() && ReadOff(shark, s)) {
        std::printf("mech-holes-shark.off, %lu triangles:\n", s.poly->m_Triangles.GetCount());
        CompareHoles(s, false);
    } else {
        std::printf("mech-holes-shark.off not found (set VTN_TEST_DATA): skipped\n");
    }
    if (Wanted("smoothing")) {
        std::printf("Noisy sphere, level %d:\n", level);
        CompareSmoothing(level);
    }
    std::printf("load average at the end %.1f\n", LoadAverage());
    return 0;
}
