// Triangle shape statistics and the projection of a cloud on a mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshing/GPolyhedron2.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

struct MeshDeleter {
    void operator()(GPolyhedron* m) const { m->Destroy(); }
};
typedef std::unique_ptr<GPolyhedron, MeshDeleter> MeshPtr;

// Triangles given by corner triples; neighbours are not needed here.
MeshPtr MakeMesh(const std::vector<GPointDouble>& corners, const std::vector<std::array<int, 3>>& faces)
{
    MeshPtr m(new GPolyhedron);
    std::vector<GVertex1*> v;
    for (const GPointDouble& p : corners) {
        v.push_back(new GVertex1(p));
        m->RegisterVertex(v.back());
    }
    for (const auto& f : faces) {
        GTriangle1* t = new GTriangle1(m.get(), v[f[0]], v[f[1]], v[f[2]]);
        m->RegisterTriangle(t);
        for (int k : f)
            v[k]->m_Triangle = t;
    }
    return m;
}

}  // namespace

TEST(RenderEquilateral, EquilateralTrianglesGiveTwoAndNoDeviation)
{
    const double h = std::sqrt(3.0) / 2;
    MeshPtr m = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0.5, h, 0}, {1.5, h, 0}}, {{{0, 1, 2}}, {{1, 3, 2}}});
    GCloud cloud;
    double mn, mx, mean, dev;
    long count;
    GPolyhedron2::RenderEquilateral(cloud, 0, 2.0 + 1e-9, mn, mx, mean, dev, count, *m, nullptr);
    EXPECT_NEAR(mn, 2, 1e-9);
    EXPECT_NEAR(mx, 2, 1e-9);
    EXPECT_NEAR(mean, 2, 1e-9);
    EXPECT_NEAR(dev, 0, 1e-6);
    EXPECT_EQ(count, 0);
}

TEST(RenderEquilateral, DeviationIsThePopulationStandardDeviation)
{
    // An equilateral triangle (2) and a right isosceles one (1 + sqrt 2).
    const double h = std::sqrt(3.0) / 2;
    MeshPtr m = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0.5, h, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                         {{{0, 1, 2}}, {{3, 4, 5}}});
    GCloud cloud;
    double mn, mx, mean, dev;
    long count;
    GPolyhedron2::RenderEquilateral(cloud, 0, 2.1, mn, mx, mean, dev, count, *m, nullptr);
    const double q = 1 + std::sqrt(2.0);
    EXPECT_NEAR(mn, 2, 1e-9);
    EXPECT_NEAR(mx, q, 1e-9);
    EXPECT_NEAR(mean, (2 + q) / 2, 1e-9);
    EXPECT_NEAR(dev, (q - 2) / 2, 1e-9);
    EXPECT_EQ(count, 1);
}

TEST(RenderEquilateral, MeshWithoutTrianglesGivesZeros)
{
    GPolyhedron* m = new GPolyhedron;
    GCloud cloud;
    double mn = -1, mx = -1, mean = -1, dev = -1;
    long count = -1;
    GPolyhedron2::RenderEquilateral(cloud, 0, 2, mn, mx, mean, dev, count, *m, nullptr);
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(mean, 0);
    EXPECT_EQ(dev, 0);
    EXPECT_EQ(count, 0);
    m->Destroy();
}

TEST(GCloudProjectOnPoly, PointsSnapToFaceEdgeAndVertex)
{
    MeshPtr m = MakeMesh({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{{0, 1, 2}}});
    GCloud cloud;
    cloud.AddPointInMemory(GPointDouble(1, 1, 3));    // over the face
    cloud.AddPointInMemory(GPointDouble(2, -1, 0.5)); // beside edge 0
    cloud.AddPointInMemory(GPointDouble(-1, -1, 1));  // beyond vertex 0
    GCloud out;
    char error[200] = {};
    ASSERT_EQ(cloud.ProjectOnPoly(*m, &out, nullptr, error), 0) << error;
    ASSERT_EQ(out.GetNumber(), 3u);
    const GPointDoubleCol a = out.GetPoint(0), b = out.GetPoint(1), c = out.GetPoint(2);
    EXPECT_NEAR(a.x, 1, 1e-5);
    EXPECT_NEAR(a.y, 1, 1e-5);
    EXPECT_NEAR(a.z, 0, 1e-5);
    EXPECT_NEAR(b.x, 2, 1e-5);
    EXPECT_NEAR(b.y, 0, 1e-5);
    EXPECT_NEAR(b.z, 0, 1e-5);
    EXPECT_NEAR(c.x, 0, 1e-5);
    EXPECT_NEAR(c.y, 0, 1e-5);
    // In place, the cloud's own points move.
    ASSERT_EQ(cloud.ProjectOnPoly(*m, nullptr, nullptr, error), 0) << error;
    EXPECT_NEAR(cloud.GetPoint(0).z, 0, 1e-5);
    EXPECT_NEAR(cloud.GetPoint(1).y, 0, 1e-5);
}

TEST(GCloudProjectOnPoly, ALargeCloudGoesWhereEachPointsOwnQueryTakesIt)
{
    // Enough points for the blocks to be searched on the workers in space
    // order and on the packed octree, among them grid corners and edge
    // middles equally near several triangles, and points off the mesh's
    // sides: every output point, and
    // every point moved in place, is the nearest point of the triangle a
    // query of that point alone finds, at the distance it finds.
    VtnThreadPool::CreateGlobal(2);
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    VtnThreadFunc::SetNbParallel(4);
    topotest::Mesh m;
    searchtest::Waves(m, 40);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-2.0, 42.0), h(-3.0, 3.0);
    GCloud cloud;
    for (int i = 0; i < 7000; ++i)
        cloud.AddPointInMemory(GPointDouble(u(rng), u(rng), h(rng)));
    for (int j = 0; j <= 40; j += 4)
        for (int i = 0; i <= 40; i += 4) {
            cloud.AddPointInMemory(GPointDouble(i, j, 1.0));
            cloud.AddPointInMemory(GPointDouble(i + 0.5, j, -1.0));
        }
    const unsigned long n = cloud.GetNumber();
    GTriangle1SearchOctree octree(m.poly, nullptr);
    std::vector<GPointDouble> given(n);
    std::vector<GTriangle1*> alone(n);
    std::vector<double> squared(n);
    for (unsigned long i = 0; i < n; ++i) {
        const GPointDoubleCol p = cloud.GetPoint(i);
        given[i] = GPointDouble(p.x, p.y, p.z);
        long region = -1;
        alone[i] = octree.FindNearest(given[i], 0.0f, &region, &squared[i], 1e17);
        ASSERT_NE(alone[i], nullptr);
    }
    // The clouds keep their points in single precision.
    auto expectAlone = [&](GCloud& c) {
        for (unsigned long i = 0; i < n; ++i) {
            const GPointDoubleCol q = c.GetPoint(i);
            const GPointDouble at(q.x, q.y, q.z);
            signed char region = -1;
            GVector3 normal;
            ASSERT_NEAR(alone[i]->SquareDistPtTri(at, region, normal, 1e37f), 0.0, 1e-9) << "point " << i;
            ASSERT_NEAR(GPointDouble::DistSquare(at, given[i]), squared[i], 1e-4 * (1.0 + squared[i]))
                << "point " << i;
        }
    };
    GCloud out;
    char error[200] = {};
    ASSERT_EQ(cloud.ProjectOnPoly(*m.poly, &out, nullptr, error), 0) << error;
    ASSERT_EQ(out.GetNumber(), n);
    expectAlone(out);
    ASSERT_EQ(cloud.ProjectOnPoly(*m.poly, nullptr, nullptr, error), 0) << error;
    expectAlone(cloud);
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}
