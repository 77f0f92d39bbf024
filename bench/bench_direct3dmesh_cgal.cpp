// 3D meshing of unorganised clouds against CGAL on the same points: wall
// time of Direct3DMesh and of CGAL's advancing-front surface reconstruction,
// the Delaunay phase alone against Delaunay_triangulation_3 (points per
// second), location-walk fallbacks, non-manifold edges, and the RMS and
// Hausdorff distances from the points to each mesh.
//   bench_direct3dmesh_cgal [points=100000] [pairs=3] [file.xyz ...]
//   (VTN_BENCH_WORKERS=n sets the number of workers; VTN_BENCH_OURS_ONLY=1
//   runs Direct3DMesh alone, for profiles; VTN_BENCH_INPUT=name runs only the
//   input of that name; VTN_BENCH_QUALITY=1 adds border loops, the integrity
//   check and the smallest angles)
// Inputs: a sphere, a torus and a bumpy sphere (clean and with noise of 0.1
// of the mean spacing, fixed seeds), then every file given (x y z per line).
// Built with Open3D (libopen3d-dev), it also times Open3D's ball pivoting
// with what it needs timed in: the normals (30 nearest neighbours, oriented
// consistently over 10-neighbour tangent planes) and the ball radii (1.5,
// 3 and 6 times the mean nearest-neighbour distance).
#include <CGAL/Advancing_front_surface_reconstruction.h>
#include <CGAL/Delaunay_triangulation_3.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

std::vector<GPointDouble> Torus(int n, double big, double small)
{
    std::vector<GPointDouble> out;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> unit(0, 1);
    while (static_cast<int>(out.size()) < n) {
        // Uniform on the surface: accept the tube angle by its area weight.
        const double u = 2 * M_PI * unit(rng), v = 2 * M_PI * unit(rng);
        if (unit(rng) * (big + small) > big + small * std::cos(v))
            continue;
        out.emplace_back((big + small * std::cos(v)) * std::cos(u), (big + small * std::cos(v)) * std::sin(u),
                         small * std::sin(v));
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
    std::map<std::pair<const void*, const void*>, int> directed;
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.m_Triangles[i];
        for (int k = 0; k < 3; ++k)
            ++directed[{t->m_Vertex[k], t->m_Vertex[(k + 1) % 3]}];
    }
    std::map<const void*, const void*> parent;
    auto find = [&](const void* v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    for (const auto& [e, n] : directed) {
        if (directed.count({e.second, e.first}))
            continue;
        for (const void* v : {e.first, e.second})
            if (!parent.count(v))
                parent[v] = v;
        parent[find(e.first)] = find(e.second);
    }
    loops = 0;
    for (const auto& [v, p] : parent)
        if (v == p)
            ++loops;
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

void Report(const char* method, const std::string& input, double seconds, GPolyhedron* m,
            const std::vector<GPointDouble>& pts)
{
    if (!m) {
        std::printf("%-24s %-10s %8.2f s  no mesh\n", input.c_str(), method, seconds);
        return;
    }
    double rms = 0, hausdorff = 0;
    Distances(*m, pts, rms, hausdorff);
    std::printf("%-24s %-10s %8.2f s  %9lu triangles  non-manifold %5ld  rms %.4g  hausdorff %.4g  peak %ld MB\n",
                input.c_str(), method, seconds, m->m_Triangles.GetCount(), NonManifoldEdges(*m), rms, hausdorff,
                PeakMegabytes());
    if (std::getenv("VTN_BENCH_QUALITY")) {
        long loops = 0, integrity = 0;
        double minAngle = 0, meanMin = 0;
        Quality(*m, loops, integrity, minAngle, meanMin);
        std::printf("%-24s %-10s border loops %ld  integrity %ld  smallest angle %.4g  mean smallest angle %.4g\n",
                    input.c_str(), method, loops, integrity, minAngle, meanMin);
    }
}

void Run(const Input& in)
{
    const std::vector<GPointDouble>& pts = in.points;
    // Delaunay phase alone: every point offered, against CGAL's insertion.
    if (!g_OursOnly) {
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
    // Ours and the advancing front alternated, so that both see the same
    // load; medians of the pairs.
    std::vector<double> ours, theirs, pivots;
    MeshPtr mine, peer, pivoted;
    GVoro3D::ResetWalkCounters();
    unsigned long long print = 0;
    bool same = true;
    for (int k = 0; k < g_Pairs; ++k) {
        {
            GCloud cloud;
            for (const GPointDouble& p : pts)
                cloud.AddPointInMemory(p);
            const auto start = BenchClock::now();
            MeshPtr m(GPolyhedron::Direct3DMesh(cloud, 0, 0, 0, 0, -1, nullptr, nullptr));
            ours.push_back(Seconds(start));
            const unsigned long long f = m ? topotest::Fingerprint(*m) : 0;
            same = same && (k == 0 || f == print);
            print = f;
            mine = std::move(m);
        }
        if (!g_OursOnly) {
            std::vector<K::Point_3> cp;
            for (const GPointDouble& p : pts)
                cp.emplace_back(p.x, p.y, p.z);
            std::vector<std::array<std::size_t, 3>> facets;
            const auto start = BenchClock::now();
            CGAL::advancing_front_surface_reconstruction(cp.begin(), cp.end(), std::back_inserter(facets));
            theirs.push_back(Seconds(start));
            peer = MeshFromFacets(pts, facets);
        }
#ifdef VTN_BENCH_OPEN3D
        if (!g_OursOnly) {
            const auto start = BenchClock::now();
            MeshPtr m = BallPivoting(pts);
            pivots.push_back(Seconds(start));
            pivoted = std::move(m);
        }
#endif
    }
    Report("Direct3D", in.name, Median(ours), mine.get(), pts);
    // The walks of Direct3DMesh itself (points in the octree's order).
    const GVoro3D::WalkCounters w = GVoro3D::GetWalkCounters();
    std::printf("%-24s Direct3D   walks %llu, steps per walk %.1f, fallbacks %llu\n", in.name.c_str(), w.walks,
                w.walks ? static_cast<double>(w.steps) / static_cast<double>(w.walks) : 0.0, w.fallbacks);
    if (g_OursOnly) {
        std::printf("%-24s mesh fingerprint %016llx%s\n", in.name.c_str(), print, same ? "" : " (differs between runs)");
        return;
    }
    Report("CGAL-AFSR", in.name, Median(theirs), peer.get(), pts);
    std::printf("%-24s ratio ours/CGAL %.2f (medians of %d pairs, load %.1f); mesh fingerprint %016llx%s\n",
                in.name.c_str(), Median(ours) / Median(theirs), g_Pairs, LoadAverage(), print,
                same ? "" : " (differs between runs)");
    if (!pivots.empty()) {
        Report("Open3D-BPA", in.name, Median(pivots), pivoted.get(), pts);
        std::printf("%-24s ratio ours/ball pivoting %.2f\n", in.name.c_str(), Median(ours) / Median(pivots));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::vector<Input> inputs;
    const std::vector<GPointDouble> sphere = Sphere(n, 10, 0), torus = Torus(n, 10, 3), bumpy = Sphere(n, 10, 0.1);
    // Mean spacing of n points on the surface, from the area.
    auto spacing = [n](double area) { return std::sqrt(area / n); };
    inputs.push_back({"sphere", sphere});
    inputs.push_back({"sphere+noise", Noisy(sphere, 0.1 * spacing(4 * M_PI * 100), 7)});
    inputs.push_back({"torus", torus});
    inputs.push_back({"torus+noise", Noisy(torus, 0.1 * spacing(4 * M_PI * M_PI * 30), 8)});
    inputs.push_back({"bumpy", bumpy});
    inputs.push_back({"bumpy+noise", Noisy(bumpy, 0.1 * spacing(4 * M_PI * 100), 9)});
    if (const char* w = std::getenv("VTN_BENCH_WORKERS"))
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(std::atoi(w)));
    if (const char* only = std::getenv("VTN_BENCH_OURS_ONLY"))
        g_OursOnly = std::atoi(only) != 0;
    if (argc > 2)
        g_Pairs = std::max(1, std::atoi(argv[2]));
    for (int i = 3; i < argc; ++i)
        inputs.push_back({argv[i], ReadXyz(argv[i])});
    const char* input = std::getenv("VTN_BENCH_INPUT");
    for (const Input& in : inputs)
        if (!input || in.name == input)
            Run(in);
    return 0;
}
