// 3D meshing of unorganised clouds against CGAL on the same points: wall
// time of Direct3DMesh (hole detection, on 8 workers unless
// VTN_BENCH_WORKERS says otherwise) and of CGAL's advancing-front surface
// reconstruction (default parameters, one thread), with, for each, border
// loops, non-manifold edges, points left out, the RMS and Hausdorff
// distances from the points to the mesh and the peak memory; and the
// Delaunay phase alone against Delaunay_triangulation_3 (points per second).
// Every method runs in a process of its own (the program started afresh),
// so that its peak resident memory is its own.
//   bench_direct3dmesh_cgal [quick] [points=100000] [pairs=3] [file.xyz ...]
//   (VTN_BENCH_OURS_ONLY=1 runs Direct3DMesh alone, in this process, for
//   profiles; VTN_BENCH_INPUT=name runs only the input of that name;
//   VTN_BENCH_QUALITY=1 adds the integrity check and the smallest angles;
//   VTN_BENCH_DATA=folder is where CGAL's point files and the npm bunny are
//   looked for, by default the build tree's testdata)
// Inputs: a sphere, a torus and a bumpy sphere (clean and with noise of 0.1
// of the mean spacing, fixed seeds) of the given size, uniformly random
// spheres of 1 M and 5 M points (100,000 with quick), CGAL's kitten, oni and
// sphere_20k (in its file order and shuffled) and the npm bunny's vertices
// when found, then every file given (x y z per line). The last lines are the
// goals against CGAL: speed at least 1.5 times its on the random spheres and
// the scans, border loops no more than its on every input, no non-manifold
// edge, peak memory no more than its.
// Built with Open3D (libopen3d-dev), it also times Open3D's ball pivoting
// with what it needs timed in: the normals (30 nearest neighbours, oriented
// consistently over 10-neighbour tangent planes) and the ball radii (1.5,
// 3 and 6 times the mean nearest-neighbour distance).
#include <CGAL/Advancing_front_surface_reconstruction.h>
#include <CGAL/Delaunay_triangulation_3.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifdef VTN_BENCH_OPEN3D
#include <open3d/geometry/KDTreeSearchParam.h>
#include <open3d/geometry/PointCloud.h>
#include <open3d/geometry/TriangleMesh.h>
#include <open3d/utility/Logging.h>
#endif

#include "bench/BenchChildProcess.h"
#include "bench/BenchTiming.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/meshing/Direct3DMeshSettings.h"
#include "core/meshing/GVoro3D.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/mesh/TopologyTestMeshes.h"
#include "tests/core/meshedit/MeshEditTestMeshes.h"
#include "tests/core/meshing/MeshingTestClouds.h"

namespace {

int g_Pairs = 3;
bool g_OursOnly = false;

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

struct Input {
    std::string name;
    std::vector<GPointDouble> points;
};

std::vector<GPointDouble> Sphere(int n, double radius, double bumps)
{
    std::vector<GPointDouble> out;
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - z * z);
        const double a = golden * i;
        const double x = r * std::cos(a), y = r * std::sin(a);
        const double k = radius * (1 + bumps * std::sin(5 * x) * std::sin(5 * y) * std::sin(5 * z));
        out.emplace_back(k * x, k * y, k * z);
    }
    return out;
}

std::vector<GPointDouble> Noisy(std::vector<GPointDouble> pts, double sigma, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (GPointDouble& p : pts)
        p = GPointDouble(p.x + noise(rng), p.y + noise(rng), p.z + noise(rng));
    return pts;
}

std::vector<GPointDouble> ReadXyz(const std::string& path)
{
    std::vector<GPointDouble> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream is(line);
        double x, y, z;
        if (is >> x >> y >> z)
            out.emplace_back(x, y, z);
    }
    return out;
}

struct MeshDeleter {
    void operator()(GPolyhedron* m) const { m->Destroy(); }
};
using MeshPtr = std::unique_ptr<GPolyhedron, MeshDeleter>;

MeshPtr MeshFromFacets(const std::vector<GPointDouble>& pts, const std::vector<std::array<std::size_t, 3>>& facets)
{
    MeshPtr m(new GPolyhedron);
    std::vector<GVertex1*> v(pts.size(), nullptr);
    for (const auto& f : facets) {
        for (std::size_t k : f)
            if (!v[k]) {
                v[k] = new GVertex1(pts[k]);
                m->RegisterVertex(v[k]);
            }
        GTriangle1* t = new GTriangle1(m.get(), v[f[0]], v[f[1]], v[f[2]]);
        m->RegisterTriangle(t);
        for (std::size_t k : f)
            v[k]->m_Triangle = t;
    }
    return m;
}

#ifdef VTN_BENCH_OPEN3D
// Ball pivoting on the points, normals and radii included.
MeshPtr BallPivoting(const std::vector<GPointDouble>& pts)
{
    open3d::geometry::PointCloud cloud;
    cloud.points_.reserve(pts.size());
    for (const GPointDouble& p : pts)
        cloud.points_.emplace_back(p.x, p.y, p.z);
    cloud.EstimateNormals(open3d::geometry::KDTreeSearchParamKNN(30));
    cloud.OrientNormalsConsistentTangentPlane(10);
    const std::vector<double> nearest = cloud.ComputeNearestNeighborDistance();
    double mean = 0;
    for (double d : nearest)
        mean += d;
    mean /= static_cast<double>(std::max<std::size_t>(1, nearest.size()));
    const auto mesh =
        open3d::geometry::TriangleMesh::CreateFromPointCloudBallPivoting(cloud, {1.5 * mean, 3 * mean, 6 * mean});
    std::vector<GPointDouble> vertices;
    vertices.reserve(mesh->vertices_.size());
    for (const Eigen::Vector3d& v : mesh->vertices_)
        vertices.emplace_back(v.x(), v.y(), v.z());
    std::vector<std::array<std::size_t, 3>> facets;
    facets.reserve(mesh->triangles_.size());
    for (const Eigen::Vector3i& t : mesh->triangles_)
        facets.push_back({static_cast<std::size_t>(t[0]), static_cast<std::size_t>(t[1]),
                          static_cast<std::size_t>(t[2])});
    return MeshFromFacets(vertices, facets);
}
#endif

// Edges used by more than two triangles, or twice the same way.
long NonManifoldEdges(const GPolyhedron& m)
{
    std::map<std::pair<const void*, const void*>, int> undirected, directed;
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.m_Triangles[i];
        for (int k = 0; k < 3; ++k) {
            const void* a = t->m_Vertex[k];
            const void* b = t->m_Vertex[(k + 1) % 3];
            ++directed[{a, b}];
            ++undirected[{std::min(a, b), std::max(a, b)}];
        }
    }
    long bad = 0;
    for (const auto& [e, n] : undirected)
        if (n > 2)
            ++bad;
    for (const auto& [e, n] : directed)
        if (n > 1)
            ++bad;
    return bad;
}

// Border loops (components of the edges used once), the integrity check's
// count and the triangles' smallest angles: the smallest of all and the mean
// of each triangle's smallest, in degrees.
void Quality(const GPolyhedron& m, long& loops, long& integrity, double& minAngle, double& meanMin)
{
    loops = topotest::BorderComponents(m);
    integrity = m.BadIntegrity(nullptr, nullptr, nullptr, 0);
    minAngle = 180;
    double sum = 0;
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.m_Triangles[i];
        double smallest = 180;
        for (int k = 0; k < 3; ++k) {
            const GVector3 a = *t->m_Vertex[(k + 1) % 3] - *t->m_Vertex[k];
            const GVector3 b = *t->m_Vertex[(k + 2) % 3] - *t->m_Vertex[k];
            const double c = (a * b) / std::sqrt(a.SquareNorm() * b.SquareNorm());
            smallest = std::min(smallest, std::acos(std::max(-1.0, std::min(1.0, c))) * 180 / M_PI);
        }
        minAngle = std::min(minAngle, smallest);
        sum += smallest;
    }
    meanMin = m.m_Triangles.GetCount() ? sum / static_cast<double>(m.m_Triangles.GetCount()) : 0;
}

void Distances(GPolyhedron& m, const std::vector<GPointDouble>& pts, double& rms, double& hausdorff)
{
    GTriangle1SearchOctree search(&m, nullptr);
    double sum = 0;
    hausdorff = 0;
    for (const GPointDouble& p : pts) {
        long region;
        double d2 = 1e300;
        search.FindNearest(p, 0.0f, &region, &d2, 1e30);
        sum += d2;
        hausdorff = std::max(hausdorff, std::sqrt(d2));
    }
    rms = std::sqrt(sum / static_cast<double>(pts.size()));
}

// What a child process sends back about one method on one input.
struct Outcome {
    double seconds = 0;
    unsigned long triangles = 0;
    long loops = 0, nonManifold = 0, leftOut = 0, integrity = 0;
    double rms = 0, hausdorff = 0, minAngle = 0, meanMin = 0;
    unsigned long long fingerprint = 0;
    bool mesh = false;
};

// The Delaunay phase runs in a child too: the parent never holds an input,
// whose pages a child would count in its peak.
enum Method { Ours = 0, Cgal = 1, Pivoting = 2, Delaunay = 3 };
const char* const MethodName[] = {"Direct3D", "CGAL-AFSR", "Open3D-BPA"};

// The measures of a mesh made of the points in the given time.
Outcome Measure(GPolyhedron* m, const std::vector<GPointDouble>& pts, double seconds)
{
    Outcome o;
    o.seconds = seconds;
    if (!m) {
        o.leftOut = static_cast<long>(pts.size());
        return o;
    }
    o.mesh = true;
    o.triangles = m->m_Triangles.GetCount();
    o.nonManifold = NonManifoldEdges(*m);
    o.leftOut = static_cast<long>(pts.size()) - static_cast<long>(m->m_Vertices.GetCount());
    Distances(*m, pts, o.rms, o.hausdorff);
    Quality(*m, o.loops, o.integrity, o.minAngle, o.meanMin);
    o.fingerprint = topotest::Fingerprint(*m);
    return o;
}

Outcome RunMethod(Method method, const std::vector<GPointDouble>& pts)
{
    if (method == Ours) {
        GCloud cloud;
        for (const GPointDouble& p : pts)
            cloud.AddPointInMemory(p);
        const auto start = BenchClock::now();
        MeshPtr m(GPolyhedron::Direct3DMesh(cloud, 0, 0, 0, 0, -1, nullptr, nullptr));
        return Measure(m.get(), pts, Seconds(start));
    }
    if (method == Cgal) {
        std::vector<K::Point_3> cp;
        cp.reserve(pts.size());
        for (const GPointDouble& p : pts)
            cp.emplace_back(p.x, p.y, p.z);
        std::vector<std::array<std::size_t, 3>> facets;
        const auto start = BenchClock::now();
        CGAL::advancing_front_surface_reconstruction(cp.begin(), cp.end(), std::back_inserter(facets));
        const double seconds = Seconds(start);
        MeshPtr m = MeshFromFacets(pts, facets);
        return Measure(m.get(), pts, seconds);
    }
#ifdef VTN_BENCH_OPEN3D
    const auto start = BenchClock::now();
    MeshPtr m = BallPivoting(pts);
    return Measure(m.get(), pts, Seconds(start));
#else
    return Outcome{};
#endif
}

// Runs the method on input `index` in the program started afresh (its own
// worker pool and its own peak memory); false when the child failed.
bool RunInChild(Method method, std::size_t index, char** argv, Outcome& out, long& peakMegabytes)
{
    long peakKiB = 0;
    const bool ok = RunChildProcess(
        [&](int fd) {
            const std::string child =
                std::to_string(int(method)) + ":" + std::to_string(index) + ":" + std::to_string(fd);
            setenv("VTN_BENCH_CHILD", child.c_str(), 1);
            execv("/proc/self/exe", argv);
        },
        &out, sizeof out, peakKiB);
    peakMegabytes = peakKiB / 1024;
    return ok;
}

void Report(Method method, const std::string& input, const Outcome& o, long peak)
{
    if (!o.mesh) {
        std::printf("%-24s %-10s %8.2f s  no mesh\n", input.c_str(), MethodName[method], o.seconds);
        return;
    }
    std::printf("%-24s %-10s %8.2f s  %9lu triangles  border loops %4ld  non-manifold %4ld  left out %5ld  "
                "rms %.4g  hausdorff %.4g  peak %ld MB\n",
                input.c_str(), MethodName[method], o.seconds, o.triangles, o.loops, o.nonManifold, o.leftOut, o.rms,
                o.hausdorff, peak);
    if (std::getenv("VTN_BENCH_QUALITY"))
        std::printf("%-24s %-10s integrity %ld  smallest angle %.4g  mean smallest angle %.4g\n", input.c_str(),
                    MethodName[method], o.integrity, o.minAngle, o.meanMin);
}

void DelaunayPhase(const Input& in)
{
    const std::vector<GPointDouble>& pts = in.points;
    GCloud cloud;
    for (const GPointDouble& p : pts)
        cloud.AddPointInMemory(p);
    const Direct3DMeshSettings s = Direct3DMeshSettings::Compute(cloud.m_Header, 0, 0, 0);
    GVoro3D::ResetWalkCounters();
    const auto start = BenchClock::now();
    GVoro3D voro(s.lower.x, s.lower.y, s.lower.z, s.upper.x, s.upper.y, s.upper.z, s.radius2 * 1.00000001);
    for (const GPointDouble& p : pts)
        voro.OfferPoint(p + s.shift, 0, 0, 0);
    const double ours = Seconds(start);
    const GVoro3D::WalkCounters w = GVoro3D::GetWalkCounters();
    std::vector<K::Point_3> cp;
    cp.reserve(pts.size());
    for (const GPointDouble& p : pts)
        cp.emplace_back(p.x, p.y, p.z);
    const auto cstart = BenchClock::now();
    CGAL::Delaunay_triangulation_3<K> dt(cp.begin(), cp.end());
    const double theirs = Seconds(cstart);
    std::printf("%-24s delaunay   ours %.0f points/s, CGAL %.0f points/s; walks %llu, steps %llu, "
                "fallbacks %llu\n",
                in.name.c_str(), pts.size() / ours, pts.size() / theirs, w.walks, w.steps, w.fallbacks);
}

struct Goals {
    std::vector<std::string> lines;
    void Add(const std::string& name, const std::string& ratio, bool met)
    {
        lines.push_back("goal " + name + ": " + ratio + (met ? " met" : " not met"));
    }
};

// Runs every method on the input, alternated, and adds its goals.
void Run(const std::string& name, std::size_t index, char** argv, bool speedGoal, Goals& goals)
{
    {
        Outcome none;
        long peak = 0;
        if (!RunInChild(Delaunay, index, argv, none, peak))
            std::printf("%-24s delaunay   failed\n", name.c_str());
    }
    std::vector<Method> methods = {Ours, Cgal};
#ifdef VTN_BENCH_OPEN3D
    methods.push_back(Pivoting);
#endif
    std::map<Method, std::vector<double>> times;
    std::map<Method, Outcome> last;
    std::map<Method, long> peaks;
    bool same = true;
    for (int k = 0; k < g_Pairs; ++k)
        for (Method m : methods) {
            Outcome o;
            long peak = 0;
            if (!RunInChild(m, index, argv, o, peak)) {
                std::printf("%-24s %-10s failed\n", name.c_str(), MethodName[m]);
                continue;
            }
            if (m == Ours && k > 0)
                same = same && o.fingerprint == last[Ours].fingerprint;
            times[m].push_back(o.seconds);
            last[m] = o;
            peaks[m] = std::max(peaks[m], peak);
        }
    for (Method m : methods)
        if (last.count(m)) {
            Outcome o = last[m];
            o.seconds = Median(times[m]);
            Report(m, name, o, peaks[m]);
        }
    if (!last.count(Ours) || !last.count(Cgal))
        return;
    const Outcome& ours = last[Ours];
    const Outcome& cgal = last[Cgal];
    const double speed = Median(times[Cgal]) / std::max(1e-9, Median(times[Ours]));
    std::printf("%-24s speed ours/CGAL %.2fx (medians of %d runs, load %.1f); mesh fingerprint %016llx%s\n",
                name.c_str(), speed, g_Pairs, LoadAverage(), ours.fingerprint,
                same ? "" : " (differs between runs)");
    char text[64];
    if (speedGoal) {
        std::snprintf(text, sizeof text, "%.2f", speed);
        goals.Add("speed " + name, text, speed >= 1.5);
    }
    std::snprintf(text, sizeof text, "%ld/%ld", ours.loops, cgal.loops);
    goals.Add("border loops " + name, text, ours.mesh && ours.loops <= cgal.loops);
    std::snprintf(text, sizeof text, "%ld", ours.nonManifold);
    goals.Add("non-manifold " + name, text, ours.mesh && ours.nonManifold == 0);
    const double memory = static_cast<double>(peaks[Ours]) / std::max(1L, peaks[Cgal]);
    std::snprintf(text, sizeof text, "%.2f", memory);
    goals.Add("memory " + name, text, memory <= 1.0);
}

// A uniformly random sphere of radius 10 (fixed seed).
std::vector<GPointDouble> RandomSphere(int n)
{
    std::vector<GPointDouble> out;
    out.reserve(static_cast<std::size_t>(n));
    std::mt19937 rng(3);
    std::normal_distribution<double> g(0.0, 1.0);
    while (static_cast<int>(out.size()) < n) {
        const double x = g(rng), y = g(rng), z = g(rng);
        const double r = std::sqrt(x * x + y * y + z * z);
        if (r > 1e-9)
            out.emplace_back(10 * x / r, 10 * y / r, 10 * z / r);
    }
    return out;
}

std::filesystem::path DataFolder()
{
    if (const char* d = std::getenv("VTN_BENCH_DATA"))
        return d;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return exe.parent_path().parent_path() / "testdata";
}

// An input by name, made when asked for (a child makes only its own, so
// that its peak memory holds no other), with whether it carries a speed
// goal.
struct Source {
    std::string name;
    bool speedGoal;
    std::function<std::vector<GPointDouble>()> make;
};

std::vector<Source> Sources(int n, bool quick, int argc, char** argv, int firstFile, bool child)
{
    std::vector<Source> sources;
    // Mean spacing of n points on the surface, from the area.
    const double sphereNoise = 0.1 * std::sqrt(4 * M_PI * 100 / n);
    const double torusNoise = 0.1 * std::sqrt(4 * M_PI * M_PI * 30 / n);
    sources.push_back({"sphere", false, [n] { return Sphere(n, 10, 0); }});
    sources.push_back({"sphere+noise", false, [=] { return Noisy(Sphere(n, 10, 0), sphereNoise, 7); }});
    sources.push_back({"torus", false, [n] { return meshing_test::RandomTorus(n); }});
    sources.push_back({"torus+noise", false, [=] { return Noisy(meshing_test::RandomTorus(n), torusNoise, 8); }});
    sources.push_back({"bumpy", false, [n] { return Sphere(n, 10, 0.1); }});
    sources.push_back({"bumpy+noise", false, [=] { return Noisy(Sphere(n, 10, 0.1), sphereNoise, 9); }});
    if (quick) {
        sources.push_back({"random sphere 100k", true, [] { return RandomSphere(100000); }});
    } else {
        sources.push_back({"random sphere 1M", true, [] { return RandomSphere(1000000); }});
        sources.push_back({"random sphere 5M", true, [] { return RandomSphere(5000000); }});
    }
    const std::filesystem::path data = DataFolder();
    for (const char* name : {"kitten.xyz", "oni.pwn", "sphere_20k.xyz"}) {
        const std::string path = (data / name).string();
        if (!std::filesystem::exists(path)) {
            if (!child)
                std::printf("%s not found in %s: left out\n", name, data.string().c_str());
            continue;
        }
        sources.push_back({name, true, [path] { return ReadXyz(path); }});
        if (std::string(name) == "sphere_20k.xyz")
            sources.push_back({"sphere_20k shuffled", false, [path] {
                                   std::vector<GPointDouble> pts = ReadXyz(path);
                                   std::shuffle(pts.begin(), pts.end(), std::mt19937(11));
                                   return pts;
                               }});
    }
    const std::filesystem::path bunny = data / "bunny" / "index.js";
    if (std::filesystem::exists(bunny)) {
        sources.push_back({"npm bunny", false, [bunny] {
                               std::vector<double> xyz;
                               std::vector<int32_t> cells;
                               std::vector<GPointDouble> pts;
                               if (meshedit_test::ReadBunnyModule(bunny, xyz, cells))
                                   for (std::size_t i = 0; i + 2 < xyz.size(); i += 3)
                                       pts.emplace_back(xyz[i], xyz[i + 1], xyz[i + 2]);
                               return pts;
                           }});
    } else if (!child) {
        std::printf("the npm bunny (bunny/index.js) was not found in %s: left out\n", data.string().c_str());
    }
    for (int i = firstFile; i < argc; ++i) {
        const std::string path = argv[i];
        sources.push_back({path, false, [path] { return ReadXyz(path); }});
    }
    return sources;
}

}  // namespace

int main(int argc, char** argv)
{
    int at = 1;
    const bool quick = argc > 1 && std::string(argv[1]) == "quick";
    if (quick)
        ++at;
    const int n = argc > at ? std::atoi(argv[at]) : (quick ? 30000 : 100000);
    if (argc > at + 1)
        g_Pairs = std::max(1, std::atoi(argv[at + 1]));
    else if (quick)
        g_Pairs = 1;
    VtnThreadFunc::SetNbParallel(8);
    if (const char* w = std::getenv("VTN_BENCH_WORKERS"))
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(std::atoi(w)));
    if (const char* only = std::getenv("VTN_BENCH_OURS_ONLY"))
        g_OursOnly = std::atoi(only) != 0;
    const char* child = std::getenv("VTN_BENCH_CHILD");
    const std::vector<Source> sources = Sources(n, quick, argc, argv, at + 2, child != nullptr);
    if (child) {
        int method = 0, fd = -1;
        std::size_t index = 0;
        if (std::sscanf(child, "%d:%zu:%d", &method, &index, &fd) != 3 || index >= sources.size())
            return 2;
        Outcome o;
        if (method == Delaunay)
            DelaunayPhase({sources[index].name, sources[index].make()});
        else
            o = RunMethod(static_cast<Method>(method), sources[index].make());
        std::fflush(nullptr);
        const bool sent = write(fd, &o, sizeof o) == static_cast<ssize_t>(sizeof o);
        close(fd);
        return sent ? 0 : 3;
    }
    const char* input = std::getenv("VTN_BENCH_INPUT");
    Goals goals;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (input && sources[i].name != input)
            continue;
        if (g_OursOnly) {
            const Outcome o = RunMethod(Ours, sources[i].make());
            Report(Ours, sources[i].name, o, PeakMegabytes());
            std::printf("%-24s mesh fingerprint %016llx\n", sources[i].name.c_str(), o.fingerprint);
            continue;
        }
        Run(sources[i].name, i, argv, sources[i].speedGoal, goals);
    }
    for (const std::string& line : goals.lines)
        std::printf("%s\n", line.c_str());
    return 0;
}
