// Tolerance remeshing: a coarse mesh meets a dense cloud of the same
// surface, and the points left too far from it are inserted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnString.h"

namespace {

// Meshes are given back through Destroy(), not delete, also when a failed ASSERT or an exception
// leaves a test early.
struct MeshDeleter {
    void operator()(GPolyhedron* m) const { m->Destroy(); }
};
typedef std::unique_ptr<GPolyhedron, MeshDeleter> MeshPtr;

// Points on a spiral from pole to pole: equal steps in z cut the sphere into bands of equal area,
// and the golden-angle turn keeps successive points from lining up.
std::vector<GPointDouble> Sphere(int n, double radius)
{
    std::vector<GPointDouble> out;
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        // The half step keeps r above zero at both ends: for n = 400 the first z is 0.9975 and r
        // about 0.07, so no point falls on a pole.
        const double z = 1.0 - 2.0 * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - z * z);
        out.emplace_back(radius * r * std::cos(golden * i), radius * r * std::sin(golden * i), radius * z);
    }
    return out;
}

std::unique_ptr<GCloud> Cloud(const std::vector<GPointDouble>& pts)
{
    std::unique_ptr<GCloud> c(new GCloud);
    for (const GPointDouble& p : pts)
        c->AddPointInMemory(p);
    return c;
}

// With 400 points on radius 10 the edges are about 1.9 long, so the flat triangles sag up to
// roughly 0.06 below the sphere: more than the 0.02 tolerance, far less than 5.
MeshPtr CoarseSphere()
{
    auto cloud = Cloud(Sphere(400, 10));
    return MeshPtr(GPolyhedron::Direct3DMesh(*cloud, 0, 0, 0, 2, -1, nullptr, nullptr));
}

// The octree is built afresh on each call, so the count reflects the mesh as it stands after any
// insertion.
long FarPoints(GPolyhedron& m, const std::vector<GPointDouble>& pts, double tolerance)
{
    GTriangle1SearchOctree search(&m, nullptr);
    long far = 0;
    for (const GPointDouble& p : pts) {
        long region;
        // A point for which the search writes no distance keeps 1e300 and counts as far.
        double d2 = 1e300;
        search.FindNearest(p, 0.0f, &region, &d2, 1e30);
        // Distances are compared squared; the factor leaves 0.005% of slack on the distance
        // itself, for rounding at the limit.
        if (d2 > tolerance * tolerance * 1.0001)
            ++far;
    }
    return far;
}

}  // namespace

TEST(Tolerance3DMesh, DenseCloudBringsACoarseSphereWithinTheTolerance)
{
    // Radial noise: an insertion may move the surface away from points
    // handled before, which the second pass then inserts.
    std::vector<GPointDouble> dense = Sphere(20000, 10);
    std::mt19937 rng(4);
    std::normal_distribution<double> noise(0.0, 0.003);
    for (GPointDouble& p : dense) {
        // The deviation is 0.003 * 10 = 0.03 along the radius, so about half the points lie more
        // than 0.02 off the clean sphere.
        const double k = 1 + noise(rng);
        p = GPointDouble(p.x * k, p.y * k, p.z * k);
    }
    auto cloud = Cloud(dense);
    const float tolerance = 0.02f;
    // Tolerance3DMesh changes the mesh it is given, so each pass count needs its own, built from
    // the same points.
    MeshPtr once = CoarseSphere(), twice = CoarseSphere();
    ASSERT_NE(once, nullptr);
    const long before = FarPoints(*once, dense, tolerance);
    EXPECT_EQ(GPolyhedron::Tolerance3DMesh(*cloud, tolerance, 1e30f, 1.0f, 1, 0, 0, 0, 1, *once, nullptr, nullptr),
              0);
    EXPECT_EQ(GPolyhedron::Tolerance3DMesh(*cloud, tolerance, 1e30f, 1.0f, 1, 0, 0, 0, 2, *twice, nullptr, nullptr),
              0);
    const long afterOne = FarPoints(*once, dense, tolerance), afterTwo = FarPoints(*twice, dense, tolerance);
    EXPECT_GT(before, 10000);
    // The bounds chain through integer division: with all 20,000 points far at first, at most
    // 3,999 may remain after one pass and 798 after two. An afterOne below 5 would make the second
    // bound 0, which no count can meet.
    EXPECT_LT(afterOne, before / 5);
    // A second pass inserts most of the points that the first left far.
    EXPECT_LT(afterTwo, afterOne / 5);
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    EXPECT_EQ(twice->BadIntegrity(nullptr, text, nullptr, 1), 0) << text;
    EXPECT_EQ(twice->IsClosed(), 1);
}

TEST(Tolerance3DMesh, LargeToleranceOrMaxDistanceInsertNothing)
{
    const std::vector<GPointDouble> dense = Sphere(5000, 10);
    auto cloud = Cloud(dense);
    MeshPtr m = CoarseSphere();
    const unsigned long v = m->m_Vertices.GetCount();
    EXPECT_EQ(GPolyhedron::Tolerance3DMesh(*cloud, 5.0f, 1e30f, 1.0f, 1, 0, 0, 0, 1, *m, nullptr, nullptr), 0);
    EXPECT_EQ(m->m_Vertices.GetCount(), v);
    // Points of a sphere 3 units larger are beyond a maximum distance of 1.
    auto outer = Cloud(Sphere(5000, 13));
    // Tolerance 0 rules out no point here, so only the maximum distance can keep the mesh
    // unchanged.
    EXPECT_EQ(GPolyhedron::Tolerance3DMesh(*outer, 0.0f, 1.0f, 1.0f, 1, 0, 0, 0, 1, *m, nullptr, nullptr), 0);
    EXPECT_EQ(m->m_Vertices.GetCount(), v);
}

TEST(Tolerance3DMesh, BorderModeTwoChoosesOnlyBorderPoints)
{
    // A closed mesh has no border: nothing is chosen.
    auto cloud = Cloud(Sphere(5000, 10));
    MeshPtr m = CoarseSphere();
    const unsigned long v = m->m_Vertices.GetCount();
    EXPECT_EQ(GPolyhedron::Tolerance3DMesh(*cloud, 0.02f, 1e30f, 1.0f, 1, 2, 0, 0, 1, *m, nullptr, nullptr), 0);
    EXPECT_EQ(m->m_Vertices.GetCount(), v);
    // Only the border mode differs from the call above, which shows that the mode, not a lack of
    // far points, held the insertions back.
    EXPECT_EQ(GPolyhedron::Tolerance3DMesh(*cloud, 0.02f, 1e30f, 1.0f, 1, 0, 0, 0, 1, *m, nullptr, nullptr), 0);
    EXPECT_GT(m->m_Vertices.GetCount(), v + 1000);
}

TEST(Tolerance3DMesh, CancelWithABufferReportsEscapeAndLeavesASoundMesh)
{
    auto cloud = Cloud(Sphere(5000, 10));
    MeshPtr m = CoarseSphere();
    Thermometer root(100, VtnString(""), nullptr, [](Thermometer&) {}, false);
    // The cancel is pending before the run starts, so the outcome does not depend on timing. It is
    // not set again for the second run below, which relies on it too.
    root.m_Cancel = 1;
    char error[200] = "";
    const long r = GPolyhedron::Tolerance3DMesh(*cloud, 0.02f, 1e30f, 1.0f, 1, 0, 0, 0, 1, *m, &root, error);
    EXPECT_TRUE(r == 1 || r == 2) << r;
    EXPECT_STREQ(error, "Escape! An interruption request has been thrown!");
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    EXPECT_EQ(m->BadIntegrity(nullptr, text, nullptr, 1), 0) << text;
    // Without a buffer the cancel goes on up.
    MeshPtr n = CoarseSphere();
    // This run gets a fresh mesh, as the cancelled one may already have altered m.
    EXPECT_THROW(GPolyhedron::Tolerance3DMesh(*cloud, 0.02f, 1e30f, 1.0f, 1, 0, 0, 0, 1, *n, &root, nullptr),
                 E_Escape);
}
