// 3D meshing of unorganised clouds: the run's derived settings, and meshes
// of synthetic and real clouds checked by their invariants (never against
// meshes made elsewhere, which depend on insertion order and rounding; only
// runs of this process on the same cloud are compared).
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshing/Direct3DMeshSettings.h"
#include "core/meshing/GVoro3D.h"
#include "core/meshing/GVoroTriSet.h"
#include "core/runtime/E_Exception.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnString.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/mesh/TopologyTestMeshes.h"
#include "tests/core/meshing/MeshingTestClouds.h"

namespace {

std::unique_ptr<GCloud> MakeCloud(const std::vector<GPointDouble>& points)
{
    std::unique_ptr<GCloud> cloud(new GCloud);
    for (const GPointDouble& p : points)
        cloud->AddPointInMemory(p);
    return cloud;
}

std::vector<GPointDouble> FibonacciSphere(int n, double radius, const GPointDouble& centre)
{
    std::vector<GPointDouble> out;
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - z * z);
        const double a = golden * i;
        out.emplace_back(centre.x + radius * r * std::cos(a), centre.y + radius * r * std::sin(a),
                         centre.z + radius * z);
    }
    return out;
}

struct MeshDeleter {
    void operator()(GPolyhedron* m) const { m->Destroy(); }
};
typedef std::unique_ptr<GPolyhedron, MeshDeleter> MeshPtr;

// Edges used once (border) or twice in opposite directions; no edge is
// used twice the same way or more than twice.
struct EdgeStats {
    long borderEdges = 0, badEdges = 0, edges = 0;
};
EdgeStats CountEdges(const GPolyhedron& m)
{
    std::map<std::pair<const void*, const void*>, int> directed;
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.m_Triangles[i];
        for (int k = 0; k < 3; ++k)
            ++directed[{t->m_Vertex[k], t->m_Vertex[(k + 1) % 3]}];
    }
    EdgeStats s;
    for (const auto& [e, n] : directed) {
        if (n > 1)
            ++s.badEdges;
        const bool reverse = directed.count({e.second, e.first}) != 0;
        if (!reverse)
            ++s.borderEdges;
        if (!reverse || e.first < e.second)
            ++s.edges;
    }
    return s;
}

long BorderLoops(const GPolyhedron& m)
{
    std::unique_ptr<TableSimpleOf<GMultiLine>> loops(m.ContourPolyhedron());
    if (!loops)
        return 0;
    const long n = static_cast<long>(loops->m_Count);
    for (unsigned long i = 0; i < loops->m_Count; ++i)
        delete loops->GetAt(i);
    return n;
}

// A sound, consistently oriented 2-manifold: integrity, and every edge used
// once or twice in opposite directions.
void ExpectOrientedManifold(const GPolyhedron& m)
{
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    EXPECT_EQ(m.BadIntegrity(nullptr, text, nullptr, 1), 0) << text;
    EXPECT_EQ(CountEdges(m).badEdges, 0);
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

std::vector<GPointDouble> ReadXyzGz(const std::string& path)
{
    std::vector<GPointDouble> out;
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in)
        return out;
    char line[512];
    while (gzgets(in, line, sizeof line)) {
        double x, y, z;
        if (std::sscanf(line, "%lf %lf %lf", &x, &y, &z) == 3)
            out.emplace_back(x, y, z);
    }
    gzclose(in);
    return out;
}

// Mean distance from each point to its nearest other point (a grid of cells
// of the given side keeps it linear).
double MeanSpacing(const std::vector<GPointDouble>& pts, double cell)
{
    std::map<std::array<long, 3>, std::vector<int>> grid;
    auto key = [&](const GPointDouble& p) {
        return std::array<long, 3>{std::lround(std::floor(p.x / cell)), std::lround(std::floor(p.y / cell)),
                                   std::lround(std::floor(p.z / cell))};
    };
    for (int i = 0; i < static_cast<int>(pts.size()); ++i)
        grid[key(pts[i])].push_back(i);
    double sum = 0;
    for (int i = 0; i < static_cast<int>(pts.size()); ++i) {
        const auto k = key(pts[i]);
        double best = 1e300;
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy)
                for (long dz = -1; dz <= 1; ++dz) {
                    auto it = grid.find({k[0] + dx, k[1] + dy, k[2] + dz});
                    if (it == grid.end())
                        continue;
                    for (int j : it->second)
                        if (j != i)
                            best = std::min(best, (pts[j] - pts[i]).SquareNorm());
                }
        sum += std::sqrt(best);
    }
    return sum / pts.size();
}

// The largest distance from a cloud point to the mesh.
double PointsToMesh(GPolyhedron& m, const std::vector<GPointDouble>& pts)
{
    GTriangle1SearchOctree search(&m, nullptr);
    double worst = 0;
    for (const GPointDouble& p : pts) {
        long region;
        double d2 = 1e300;
        search.FindNearest(p, 0.0f, &region, &d2, 1e30);
        worst = std::max(worst, std::sqrt(d2));
    }
    return worst;
}

// A point cloud of CGAL's data (Debian's libcgal-dev), which ./test.sh
// unpacks into the build tree; empty when it is not there.
std::vector<GPointDouble> CgalPoints(const char* name)
{
    namespace fs = std::filesystem;
    const fs::path dirs[] = {fs::current_path() / "testdata", fs::current_path().parent_path() / "testdata",
                             fs::path(VTN_SOURCE_DIR) / "build" / "testdata"};
    for (const fs::path& d : dirs)
        if (fs::exists(d / name))
            return ReadXyz((d / name).string());
    return {};
}

}  // namespace

TEST(Direct3DMeshSettings, SizeZeroOnAnExtentOfFiftyGivesAllPointsAtHalfAUnit)
{
    auto cloud = MakeCloud({{0, 0, 0}, {50, 10, 5}, {20, 20, 20}});
    const Direct3DMeshSettings s = Direct3DMeshSettings::Compute(cloud->m_Header, 0, 0, 0);
    EXPECT_NEAR(s.size, 0.5, 1e-6);
    EXPECT_TRUE(s.allPoints);
    EXPECT_EQ(s.spacing2, 0.0);
    const Direct3DMeshSettings r = Direct3DMeshSettings::Compute(cloud->m_Header, 0.2f, 0, 2.0);
    EXPECT_FALSE(r.allPoints);
    EXPECT_DOUBLE_EQ(r.spacing2, 1.0);
    EXPECT_NEAR(r.minFace2, 0.01, 1e-8);
}

TEST(Direct3DMeshSettings, CloudBoxGrowsByItsExtentAndOneUnit)
{
    auto cloud = MakeCloud({{0, 0, 0}, {10, 10, 10}, {3, 4, 5}});
    const Direct3DMeshSettings s = Direct3DMeshSettings::Compute(cloud->m_Header, 0, 0, 0);
    const GPointDouble lo = s.lower - s.shift;
    const GPointDouble hi = s.upper - s.shift;
    EXPECT_NEAR(lo.x, -6, 1e-5);
    EXPECT_NEAR(lo.z, -6, 1e-5);
    EXPECT_NEAR(hi.y, 16, 1e-5);
    EXPECT_GE(s.radius2, (s.upper - s.lower).SquareNorm());
    // A planar cloud still gets a box of volume.
    auto flat = MakeCloud({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    const Direct3DMeshSettings f = Direct3DMeshSettings::Compute(flat->m_Header, 0, 0, 0);
    EXPECT_NEAR(f.upper.z - f.lower.z, 2.0, 1e-9);
}

TEST(Direct3DMesh, OneOrTwoPointsGiveNoMesh)
{
    auto one = MakeCloud({{1, 2, 3}});
    EXPECT_EQ(GPolyhedron::Direct3DMesh(*one, 0, 0, 0, 0, -1, nullptr, nullptr), nullptr);
    auto two = MakeCloud({{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(GPolyhedron::Direct3DMesh(*two, 0, 0, 0, 0, -1, nullptr, nullptr), nullptr);
}

TEST(Direct3DMesh, SphereGivesAClosedOrientedManifoldOnTheSphere)
{
    const GPointDouble centre(3, -2, 5);
    const double radius = 10;
    auto cloud = MakeCloud(FibonacciSphere(20000, radius, centre));
    MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 2, -1, nullptr, nullptr));
    ASSERT_NE(mesh, nullptr);
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    EXPECT_EQ(mesh->BadIntegrity(nullptr, text, nullptr, 1), 0) << text;
    const EdgeStats e = CountEdges(*mesh);
    EXPECT_EQ(e.badEdges, 0);
    EXPECT_EQ(e.borderEdges, 0);
    const long v = static_cast<long>(mesh->m_Vertices.GetCount());
    const long f = static_cast<long>(mesh->m_Triangles.GetCount());
    EXPECT_EQ(v - e.edges + f, 2);
    EXPECT_GT(v, 19000);
    for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i)
        ASSERT_NEAR((*mesh->m_Vertices[i] - centre).Norm(), radius, radius * 0.01);
}

TEST(Direct3DMesh, BunnyScanGivesAnOrientedManifoldNearItsPoints)
{
    const std::vector<GPointDouble> pts = ReadXyz(std::string(VTN_SOURCE_DIR) + "/tests/data/cloud/bunny-closed.xyz");
    ASSERT_EQ(pts.size(), 4000u);
    auto cloud = MakeCloud(pts);
    MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 2, -1, nullptr, nullptr));
    ASSERT_NE(mesh, nullptr);
    ExpectOrientedManifold(*mesh);
    const double spacing = MeanSpacing(pts, 0.05);
    EXPECT_LE(PointsToMesh(*mesh, pts), 2 * spacing) << "mean spacing " << spacing;
}

TEST(Direct3DMesh, BunnyScanWithEveryHoleFilledIsClosed)
{
    const std::vector<GPointDouble> pts = ReadXyz(std::string(VTN_SOURCE_DIR) + "/tests/data/cloud/bunny-closed.xyz");
    auto cloud = MakeCloud(pts);
    MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 2, -1, nullptr, nullptr));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(BorderLoops(*mesh), 0);
    ExpectOrientedManifold(*mesh);
    EXPECT_EQ(CountEdges(*mesh).borderEdges, 0);
    EXPECT_EQ(mesh->GetNumberOfPieces(), 1);
    // No vertex where two closed fans touch: the sparse scan's fills had
    // closed two fans at one point on their own.
    EXPECT_EQ(mesh->ManifoldCheck(nullptr, true, nullptr), 0);
}

// Every vertex of two scanned objects: closed, consistently oriented, one
// piece, and no point farther from the mesh than twice the mean spacing.
TEST(Direct3DMesh, WholeScansGiveClosedManifoldsNearTheirPoints)
{
    for (const char* name : {"bunny-all.xyz.gz", "armadillo-all.xyz.gz"}) {
        SCOPED_TRACE(name);
        const std::vector<GPointDouble> pts = ReadXyzGz(std::string(VTN_SOURCE_DIR) + "/tests/data/cloud/" + name);
        ASSERT_GT(pts.size(), 20000u);
        auto cloud = MakeCloud(pts);
        MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 2, -1, nullptr, nullptr));
        ASSERT_NE(mesh, nullptr);
        ExpectOrientedManifold(*mesh);
        EXPECT_EQ(CountEdges(*mesh).borderEdges, 0);
        EXPECT_EQ(mesh->GetNumberOfPieces(), 1);
        GPointDouble lo, hi;
        mesh->GetBoundingBox(lo, hi, 1);
        const double spacing = MeanSpacing(pts, (hi - lo).Norm() / 100);
        EXPECT_LE(PointsToMesh(*mesh, pts), 2 * spacing) << "mean spacing " << spacing;
    }
}

// With a deviation, points near the faces of their cells are left out of
// the Delaunay phase; the deviation pass then adds the points that lie
// farther than the deviation from the mesh. It is one pass: an insertion
// may move the surface away from points met before, so a few stay far.
TEST(Direct3DMesh, DeviationPassBringsThePointsWithinTheDeviation)
{
    std::vector<GPointDouble> pts = FibonacciSphere(20000, 10, GPointDouble(0, 0, 0));
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (GPointDouble& p : pts) {
        const double k = 1 + noise(rng) / 10;
        p = GPointDouble(p.x * k, p.y * k, p.z * k);
    }
    const float deviation = 0.03f;
    auto cloud = MakeCloud(pts);
    MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, deviation, 0, 0, 2, -1, nullptr, nullptr));
    ASSERT_NE(mesh, nullptr);
    ExpectOrientedManifold(*mesh);
    GTriangle1SearchOctree search(mesh.get(), nullptr);
    long far = 0;
    for (const GPointDouble& p : pts) {
        long region;
        double d2 = 1e300;
        search.FindNearest(p, 0.0f, &region, &d2, 1e30);
        if (d2 > static_cast<double>(deviation) * deviation * 1.0001)
            ++far;
    }
    EXPECT_LT(mesh->m_Vertices.GetCount(), pts.size());
    EXPECT_LT(far, static_cast<long>(pts.size() / 20)) << mesh->m_Vertices.GetCount() << " vertices";
}

TEST(Direct3DMesh, OpenHeightFieldKeepsOnlyItsOuterBorder)
{
    std::vector<GPointDouble> pts;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j) {
            const double x = i * 0.25 + jitter(rng), y = j * 0.25 + jitter(rng);
            pts.emplace_back(x, y, 0.5 * std::sin(x) * std::cos(y));
        }
    auto cloud = MakeCloud(pts);
    MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 1, -1, nullptr, nullptr));
    ASSERT_NE(mesh, nullptr);
    ExpectOrientedManifold(*mesh);
    EXPECT_EQ(BorderLoops(*mesh), 1);
    EXPECT_GT(mesh->m_Triangles.GetCount(), 6000u);
}

// A thick shell of scattered points: a unit sphere whose radii vary by a
// fifth, about twice the spacing of its points. On the cloud of 800 the
// growth closes a spike at a tip that has a fan elsewhere, which its turn
// does not reach: the tip is pinched, and the fans it does not reach are
// taken away and grown again. What is grown again must still give a sound
// mesh, with the small holes filled and, closed, with every hole filled.
// On the clouds of 100 two sheets of the shell touch at border vertices:
// a fill closes one sheet's fan around such a vertex while the other's
// still borders a hole, and a later fill of that hole must not cut a
// corner over an edge of the closed fan.
TEST(Direct3DMesh, APinchedPointIsGrownAgainIntoAManifold)
{
    struct Case {
        int points;
        unsigned seed;
        std::vector<long> holeModes;
    };
    const Case cases[] = {{800, 47, {0, 2}}, {100, 22, {1}}, {100, 23, {2}}};
    for (const Case& c : cases) {
        std::vector<GPointDouble> pts = FibonacciSphere(c.points, 1, GPointDouble(0, 0, 0));
        std::mt19937 rng(c.seed);
        std::normal_distribution<double> noise(0.0, 0.2);
        for (GPointDouble& p : pts) {
            const double k = 1 + noise(rng);
            p = GPointDouble(p.x * k, p.y * k, p.z * k);
        }
        for (long holeMode : c.holeModes) {
            SCOPED_TRACE(::testing::Message() << c.points << " points, seed " << c.seed << ", hole mode " << holeMode);
            auto cloud = MakeCloud(pts);
            MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, holeMode, -1, nullptr, nullptr));
            ASSERT_NE(mesh, nullptr);
            ExpectOrientedManifold(*mesh);
            if (holeMode == 2) {
                EXPECT_EQ(CountEdges(*mesh).borderEdges, 0);
                EXPECT_EQ(mesh->ManifoldCheck(nullptr, true, nullptr), 0);
            }
        }
    }
}

TEST(Direct3DMesh, FarOriginComesBackInWorldCoordinates)
{
    const GPointDouble centre(1e6, -2e6, 5e5);
    auto cloud = MakeCloud(FibonacciSphere(3000, 5, centre));
    MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 2, -1, nullptr, nullptr));
    ASSERT_NE(mesh, nullptr);
    ExpectOrientedManifold(*mesh);
    for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i)
        ASSERT_NEAR((*mesh->m_Vertices[i] - centre).Norm(), 5, 0.05);
}

TEST(Direct3DMesh, TwoBlobsGiveTwoPiecesLargerFirst)
{
    std::vector<GPointDouble> pts = FibonacciSphere(1500, 3, GPointDouble(0, 0, 0));
    const std::vector<GPointDouble> big = FibonacciSphere(4000, 5, GPointDouble(30, 0, 0));
    pts.insert(pts.end(), big.begin(), big.end());
    auto cloud = MakeCloud(pts);
    TableSimpleOf<GPolyhedron> pieces;
    GPolyhedron* first = GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 2, -1, nullptr, &pieces);
    ASSERT_EQ(pieces.m_Count, 2u);
    EXPECT_EQ(first, pieces.GetAt(0));
    EXPECT_GT(pieces.GetAt(0)->m_Triangles.GetCount(), pieces.GetAt(1)->m_Triangles.GetCount());
    GPointDouble lo, hi;
    pieces.GetAt(0)->GetBoundingBox(lo, hi, 1);
    EXPECT_GT(lo.x, 20);
    for (unsigned long i = 0; i < pieces.m_Count; ++i)
        pieces.GetAt(i)->Destroy();
}

TEST(Direct3DMesh, CancelRaisesEscape)
{
    auto cloud = MakeCloud(FibonacciSphere(2000, 5, GPointDouble(0, 0, 0)));
    Thermometer root(100, VtnString(""), nullptr, [](Thermometer&) {}, false);
    root.m_Cancel = 1;
    EXPECT_THROW(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 2, -1, &root, nullptr), E_Escape);
}

TEST(Direct3DMesh, NonFinitePointsAreSkippedAndAnInfiniteBoxIsRefused)
{
    std::vector<GPointDouble> pts = FibonacciSphere(2000, 5, GPointDouble(0, 0, 0));
    pts.emplace_back(NAN, 1, 2);
    auto cloud = MakeCloud(pts);
    MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 2, -1, nullptr, nullptr));
    ASSERT_NE(mesh, nullptr);
    ExpectOrientedManifold(*mesh);
    cloud->AddPointInMemory(GPointDouble(INFINITY, 0, 0));
    if (!std::isfinite(cloud->m_Header.GetUpperPoint().x)) {
        EXPECT_THROW(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 2, -1, nullptr, nullptr), E_InconsistentValue);
    }
}

TEST(Direct3DMesh, RunsOnFourThreadsGiveTheMeshesEachGivesAlone)
{
    const std::vector<GPointDouble> pts = FibonacciSphere(5000, 5, GPointDouble(1, 2, 3));
    const double sizes[4] = {-1, 0.5, 0.8, 1.5};
    auto signature = [&](double triangleSize) {
        auto cloud = MakeCloud(pts);
        MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 0, triangleSize, nullptr, nullptr));
        double sum = 0;
        for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i)
            for (const GVertex1* v : mesh->m_Triangles[i]->m_Vertex)
                sum += v->x * 3 + v->y * 5 + v->z * 7;
        return std::make_pair(mesh->m_Triangles.GetCount(), sum);
    };
    std::pair<unsigned long, double> alone[4], together[4];
    for (int i = 0; i < 4; ++i)
        alone[i] = signature(sizes[i]);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i]() { together[i] = signature(sizes[i]); });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(together[i].first, alone[i].first) << sizes[i];
        EXPECT_EQ(together[i].second, alone[i].second) << sizes[i];
    }
}

namespace {
// Points on a torus about Z (major radius R, minor r), in a grid of angles.
std::vector<GPointDouble> TorusGrid(int major, int minor, double R, double r, const GPointDouble& centre)
{
    std::vector<GPointDouble> out;
    for (int i = 0; i < major; ++i)
        for (int j = 0; j < minor; ++j) {
            const double u = 2 * M_PI * (i + 0.5 * (j % 2)) / major, v = 2 * M_PI * j / minor;
            out.emplace_back(centre.x + (R + r * std::cos(v)) * std::cos(u),
                             centre.y + (R + r * std::cos(v)) * std::sin(u), centre.z + r * std::sin(v));
        }
    return out;
}
}  // namespace

// Work shared with the workers must not change the mesh: the point octree
// is filled in parts (above 9,999 points), whose walk order decides the
// mesh, and the growth's stars are made by whichever side claims them first
// (the workers while the growth runs, or the growth itself). A noisy sphere,
// a torus grid (whose cospherical points make large stars) and a noisy scan
// give the same mesh, triangle for triangle, on 1, 2 and 8 workers.
TEST(Direct3DMesh, TheMeshIsTheSameOnOneAndSeveralWorkers)
{
    std::vector<GPointDouble> noisy = FibonacciSphere(12000, 5, GPointDouble(1, 2, 3));
    std::mt19937 rng(4);
    std::normal_distribution<double> noise(0.0, 0.01);
    for (GPointDouble& p : noisy)
        p = GPointDouble(p.x + noise(rng), p.y + noise(rng), p.z + noise(rng));
    struct Case {
        const char* what;
        std::vector<GPointDouble> points;
        unsigned long minTriangles;
    };
    std::vector<Case> cases = {{"noisy sphere", noisy, 20000},
                               {"torus grid", TorusGrid(180, 45, 10, 2.5, GPointDouble(-4, 7, 2)), 14000}};
    // A noisy scan in its file order, whose growth saves and retries fans.
    if (std::vector<GPointDouble> scan = CgalPoints("sphere_20k.xyz"); !scan.empty())
        cases.push_back({"sphere_20k.xyz", std::move(scan), 38000});
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned long long first = 0;
        for (unsigned char workers : {1, 2, 8}) {
            VtnThreadFunc::SetNbParallel(workers);
            auto cloud = MakeCloud(c.points);
            MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 0, -1, nullptr, nullptr));
            ASSERT_NE(mesh, nullptr);
            EXPECT_GT(mesh->m_Triangles.GetCount(), c.minTriangles);
            const unsigned long long print = topotest::Fingerprint(*mesh);
            if (workers == 1)
                first = print;
            else
                EXPECT_EQ(print, first) << int(workers) << " workers";
        }
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

TEST(NormalTableGetPoly, SampledSurfacesGiveOrientedMeshesAroundTheSolidAndKeepTheMeshedLeaves)
{
    const GPointDouble centre(-4, 7, 2);
    const double R = 10, r = 2.5;
    struct Case {
        const char* what;
        std::vector<GPointDouble> points;
        double size;
        double expectedVolume;
        bool closed;
        std::function<double(const GPointDouble&)> distance;
    };
    const Case cases[] = {
        {"sphere", FibonacciSphere(12000, R, centre), 1.0, 4.0 / 3 * M_PI * R * R * R, true,
         [&](const GPointDouble& p) { return std::fabs((p - centre).Norm() - R); }},
        {"torus", TorusGrid(360, 90, R, r, centre), 0.8, 2 * M_PI * M_PI * R * r * r, false,
         [&](const GPointDouble& p) {
             const GVector3 d = p - centre;
             return std::fabs(std::hypot(std::hypot(d.x, d.y) - R, d.z) - r);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cloud = MakeCloud(c.points);
        cloud->NormalTableCreate(static_cast<float>(c.size));
        ASSERT_NE(cloud->NormalTableGet(), nullptr);
        MeshPtr mesh(cloud->NormalTableGetPoly(nullptr));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(cloud->NormalTableGet(), nullptr);
        ExpectOrientedManifold(*mesh);
        // Only holes of up to five edges are filled at this size: the sphere
        // closes, the torus keeps a few small gaps where its tube bends.
        const EdgeStats e = CountEdges(*mesh);
        EXPECT_LE(e.borderEdges, c.closed ? 0 : e.edges / 100);
        // Consistently oriented and closed around the solid's volume (the
        // side the triangles face follows the growth's first seed).
        // GetVolume gives 0 for a mesh with gaps: the tetrahedra sum about
        // the origin stands for it here.
        double volume = 0.0;
        for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = mesh->m_Triangles.GetAt(i);
            const GVector3 a(t->m_Vertex[0]->x, t->m_Vertex[0]->y, t->m_Vertex[0]->z);
            const GVector3 b(t->m_Vertex[1]->x, t->m_Vertex[1]->y, t->m_Vertex[1]->z);
            const GVector3 d(t->m_Vertex[2]->x, t->m_Vertex[2]->y, t->m_Vertex[2]->z);
            volume += (a ^ b) * d / 6.0;
        }
        if (c.closed) {
            EXPECT_NEAR(mesh->GetVolume(nullptr), volume, 1e-6 * c.expectedVolume);
        }
        EXPECT_NEAR(std::fabs(volume), c.expectedVolume, c.expectedVolume * 0.03);
        for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i)
            ASSERT_LT(c.distance(*mesh->m_Vertices[i]), 1e-4);
        // The cloud keeps points of the meshed leaves, each once, all of
        // them on the surface and near the mesh.
        const unsigned long n = cloud->GetNumber();
        EXPECT_GT(n, mesh->m_Vertices.GetCount());
        EXPECT_LE(n, c.points.size());
        std::set<std::array<double, 3>> seen;
        std::vector<GPointDouble> kept;
        for (unsigned long i = 0; i < n; ++i) {
            const GPointDoubleCol p = cloud->GetPoint(i);
            EXPECT_TRUE(seen.insert({p.x, p.y, p.z}).second) << "point kept twice";
            kept.emplace_back(p.x, p.y, p.z);
        }
        EXPECT_LT(PointsToMesh(*mesh, kept), c.size);
        EXPECT_NEAR(cloud->m_Header.m_Origin.x, MakeCloud(c.points)->m_Header.m_Origin.x, 1e-9);
    }
    // Without a normal table: no mesh, the cloud unchanged.
    auto plain = MakeCloud(FibonacciSphere(500, 3, centre));
    EXPECT_EQ(plain->NormalTableGetPoly(nullptr), nullptr);
    EXPECT_EQ(plain->GetNumber(), 500u);
}

namespace {
// The growth steps of one triangle building on the cloud's points, offered
// as Direct3DMesh offers them (in the point octree's walk order, deferred
// points once more), and the most the build allows.
std::pair<long, long> GrowthSteps(const std::vector<GPointDouble>& pts)
{
    auto cloud = MakeCloud(pts);
    const Direct3DMeshSettings s = Direct3DMeshSettings::Compute(cloud->m_Header, 0, 0, 0);
    GVoro3D voro(s.lower.x, s.lower.y, s.lower.z, s.upper.x, s.upper.y, s.upper.z, s.radius2 * 1.00000001);
    std::unique_ptr<CloudOctree> octree(cloud->BuildOctree(s.size, 20, 4, 1, 0.0, nullptr, nullptr));
    octree->SortLeafPoints();
    GPointDouble p;
    GVector3 normal;
    std::vector<GPointDouble> deferred;
    while (cloud->GetNeighbourPoint(*octree, 1, p, normal))
        if (voro.OfferPoint(p + s.shift, s.minFace2, 0, s.spacing2) == GVoro3D::Deferred)
            deferred.push_back(p);
    for (const GPointDouble& q : deferred)
        voro.OfferPoint(q + s.shift, s.minFace2, 0, s.spacing2);
    std::unique_ptr<GVoroTriSet> set(voro.BuildTriangles(0, -1.0, nullptr));
    return {set->m_Steps, set->m_StepLimit};
}
}  // namespace

// CGAL's noisy sphere scan, in its file order, made the growth swing for
// ever between two fans at one border point (smoothing the point's normal
// by the cone of its triangles moved it between two normals, and so the
// fan saved at one step never passed its test at the next). Every build
// now ends, on the file, the file less its first line and a part of it,
// in a few steps a point: far below the cap, which is a guard only.
TEST(Direct3DMesh, TheGrowthOfANoisyScanEndsInAFewStepsAPoint)
{
    const std::vector<GPointDouble> pts = CgalPoints("sphere_20k.xyz");
    if (pts.empty())
        GTEST_SKIP() << "sphere_20k.xyz of libcgal-dev is not unpacked";
    const std::vector<GPointDouble> lessFirst(pts.begin() + 1, pts.end());
    const std::vector<GPointDouble> part(pts.begin(), pts.begin() + 3000);
    for (const auto* cloud : {&pts, &lessFirst, &part}) {
        SCOPED_TRACE(cloud->size());
        const auto [steps, limit] = GrowthSteps(*cloud);
        EXPECT_GT(steps, static_cast<long>(cloud->size()));
        EXPECT_LE(steps, limit);
        EXPECT_LT(steps, 8 * static_cast<long>(cloud->size()));
    }
}

// Clouds that span no surface give no mesh, and end at once: none or too
// few points, a line, ten million copies of one point; a cloud on a plane
// and a cloud whose every point comes twice give the mesh their points
// span.
TEST(Direct3DMesh, DegenerateCloudsGiveNoMeshOrTheSurfaceTheySpan)
{
    std::vector<GPointDouble> line, plane, twice;
    for (int i = 0; i < 1000; ++i)
        line.emplace_back(i * 0.1, i * 0.2, 1);
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j)
            plane.emplace_back(i, j, 0);
    for (const GPointDouble& p : FibonacciSphere(3000, 5, GPointDouble(0, 0, 0))) {
        twice.push_back(p);
        twice.push_back(p);
    }
    struct Case {
        const char* what;
        std::vector<GPointDouble> points;
        long loops;  // -1: no mesh
        unsigned long vertices;
    };
    const Case cases[] = {
        {"no point", {}, -1, 0},
        {"three points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, -1, 0},
        {"four points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, -1, 0},
        {"a line", line, -1, 0},
        {"one point a thousand times", std::vector<GPointDouble>(1000, GPointDouble(1, 2, 3)), -1, 0},
        {"a plane", plane, 1, 2500},
        {"every point twice", twice, 0, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cloud = MakeCloud(c.points);
        MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 0, -1, nullptr, nullptr));
        if (c.loops < 0) {
            EXPECT_EQ(mesh, nullptr);
            continue;
        }
        ASSERT_NE(mesh, nullptr);
        ExpectOrientedManifold(*mesh);
        EXPECT_EQ(BorderLoops(*mesh), c.loops);
        EXPECT_EQ(mesh->m_Vertices.GetCount(), c.vertices);
    }
    GCloud same;
    for (long i = 0; i < 10000000; ++i)
        same.AddPointInMemory(GPointDouble(1, 2, 3));
    EXPECT_EQ(GPolyhedron::Direct3DMesh(same, 0, 0, 0, 0, -1, nullptr, nullptr), nullptr);
}

// With hole detection only, a clean scan (CGAL's kitten, its mesh's
// vertices) and 30,000 random points on a torus are closed as CGAL's
// advancing front closes them: it leaves no border on either (counted once
// with bench_direct3dmesh_cgal, default parameters). Triangles of the
// kitten's surface that are no faces of the cells left holes of three edges
// that no fan could close, touching in twos and threes at vertices.
TEST(Direct3DMesh, HoleDetectionClosesACleanScanAndATorusAsTheAdvancingFrontDoes)
{
    const std::vector<GPointDouble> torus = meshing_test::RandomTorus(30000);
    struct Case {
        const char* what;
        std::vector<GPointDouble> points;
        long advancingFrontLoops;
    };
    std::vector<Case> cases = {{"torus", torus, 0}};
    if (std::vector<GPointDouble> kitten = CgalPoints("kitten.xyz"); !kitten.empty())
        cases.push_back({"kitten.xyz", std::move(kitten), 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cloud = MakeCloud(c.points);
        MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 0, -1, nullptr, nullptr));
        ASSERT_NE(mesh, nullptr);
        ExpectOrientedManifold(*mesh);
        EXPECT_LE(BorderLoops(*mesh), c.advancingFrontLoops);
        // A few of the random points are left out of the surface.
        EXPECT_GE(mesh->m_Vertices.GetCount() * 1000, c.points.size() * 999);
    }
}
// The same scan, meshed in its file order and shuffled on one worker: each
// ends (well inside the test's time limit, the file taking some seconds),
// is a sound manifold, and leaves as many holes as the other, within 10 %.
// The points are offered in the octree's walk, each leaf's points in
// coordinate order: a shuffle moves the stored points by their float
// rounding only (the cloud's origin is the mean of its first points), and
// the mesh comes out the same. Offered in the cloud's order within each
// leaf, the loops of eight shuffles came out 16 % below to 7 % above the
// file order's.
TEST(Direct3DMesh, ANoisyScanMeshesAsWellInFileOrderAsShuffled)
{
    const std::vector<GPointDouble> pts = CgalPoints("sphere_20k.xyz");
    if (pts.empty())
        GTEST_SKIP() << "sphere_20k.xyz of libcgal-dev is not unpacked";
    std::vector<GPointDouble> shuffled = pts;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    VtnThreadFunc::SetNbParallel(1);
    long loops[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        auto cloud = MakeCloud(k == 0 ? pts : shuffled);
        MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 0, -1, nullptr, nullptr));
        ASSERT_NE(mesh, nullptr);
        ExpectOrientedManifold(*mesh);
        EXPECT_GT(mesh->m_Vertices.GetCount(), pts.size() * 9 / 10);
        loops[k] = BorderLoops(*mesh);
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
    EXPECT_LE(std::abs(loops[1] - loops[0]) * 10, loops[0]) << loops[0] << " and " << loops[1] << " loops";
}

// The cap of a hole that stands across the normals of its rim: a tube with
// a flat bottom whose top end has no point inside its rim. The growth
// closes fans by each centre's own normal, which at the rim is the wall's,
// square to the cap; the cap's faces are met from either side by chance
// and no fan closed (each case left the top open).
TEST(Direct3DMesh, ATubeEndWithoutInnerPointsIsCappedAcrossItsRim)
{
    struct Case {
        int perRing, rings;
        double rise;  // ring spacing along the axis, in spacings round it
    };
    for (const Case& c : {Case{8, 12, 0.9}, Case{12, 12, 0.5}, Case{6, 20, 0.3}}) {
        SCOPED_TRACE(c.perRing);
        std::vector<GPointDouble> pts;
        const double step = 2 * M_PI / c.perRing;
        for (int i = 0; i < c.rings; ++i)
            for (int j = 0; j < c.perRing; ++j) {
                const double a = step * (j + 0.5 * (i % 2));
                pts.emplace_back(std::cos(a), std::sin(a), i * step * c.rise);
            }
        const double inner = 1 - step / 2;
        for (double x = -1 + step / 2; x < 1; x += step)
            for (double y = -1 + step / 2; y < 1; y += step)
                if (x * x + y * y < inner * inner)
                    pts.emplace_back(x, y, -step * 0.05);
        auto cloud = MakeCloud(pts);
        MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 0, -1, nullptr, nullptr));
        ASSERT_NE(mesh, nullptr);
        ExpectOrientedManifold(*mesh);
        EXPECT_EQ(BorderLoops(*mesh), 0);
        EXPECT_EQ(mesh->m_Vertices.GetCount(), pts.size());
    }
}

// CGAL's oni (1,435 points of a scanned figure): its advancing front leaves
// 4 border loops (bench_direct3dmesh_cgal, default parameters, counted
// once), and so does ours. The end of a leg, whose cap stands across its
// rim's normals, is closed; so is a hole of five edges on a sharp rim whose
// every cap needed an edge the surface had already (each of its diagonals
// but two is an edge of two triangles, and each fan of the hole takes one
// of them): it left a fifth loop until the triangles at one of its points
// were taken away and grown again from the hole's side. The holes beside
// the pinched rings at the top of the head differ from the front's.
TEST(Direct3DMesh, OniLeavesNoMoreBorderLoopsThanTheAdvancingFront)
{
    const std::vector<GPointDouble> pts = CgalPoints("oni.pwn");
    if (pts.empty())
        GTEST_SKIP() << "oni.pwn of libcgal-dev is not unpacked";
    auto cloud = MakeCloud(pts);
    MeshPtr mesh(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 0, -1, nullptr, nullptr));
    ASSERT_NE(mesh, nullptr);
    ExpectOrientedManifold(*mesh);
    const long advancingFront = 4;
    EXPECT_LE(topotest::BorderComponents(*mesh), advancingFront);
    EXPECT_EQ(mesh->m_Vertices.GetCount(), pts.size());
}
