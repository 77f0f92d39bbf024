// 3D meshing of unorganised clouds: the run's derived settings, and meshes
// of synthetic and real clouds checked by their invariants (never by
// comparing meshes, which depend on insertion order and rounding).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshing/Direct3DMeshSettings.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableSimple.h"

namespace {

// Builds small and synthetic clouds and checks what 3D meshing derives and produces from them. The
// settings tests feed a cloud's header to Compute and compare the numbers, while the mesh tests
// run the whole process and look at invariants of the result. For the sphere, FibonacciSphere
// supplies evenly spread points and CountEdges reduces the triangles to edge counts, from which
// closedness, orientation and the Euler number follow. The cloud is owned by the test, and a mesh
// is released through Destroy().
std::unique_ptr<GCloud> MakeCloud(const std::vector<GPointDouble>& points)
{
    std::unique_ptr<GCloud> cloud(new GCloud);
    for (const GPointDouble& p : points)
        cloud->AddPointInMemory(p);
    return cloud;
}

// Cuts the sphere into n slices of equal height, which have equal area, and puts one point at the
// middle height of each slice. With n = 4 the heights are 0.75, 0.25, -0.25 and -0.75. The half
// step keeps points off the poles, where r would be zero.
std::vector<GPointDouble> FibonacciSphere(int n, double radius, const GPointDouble& centre)
{
    std::vector<GPointDouble> out;
    // The golden angle, about 2.4 radians: successive points turn by it, so they do not line up in
    // columns.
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
// Counts directed edges, so a properly shared edge appears once each way. Two triangles sharing
// one edge give six directed edges, four without a reverse: borderEdges is 4 and edges is 5.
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
        // Three triangles on one edge must use some direction twice, so this test also catches
        // edges used more than twice.
        if (n > 1)
            ++s.badEdges;
        const bool reverse = directed.count({e.second, e.first}) != 0;
        if (!reverse)
            ++s.borderEdges;
        // An edge present both ways is counted from one of its two entries, chosen by address; a
        // border edge has a single entry.
        if (!reverse || e.first < e.second)
            ++s.edges;
    }
    return s;
}

}  // namespace

TEST(Direct3DMeshSettings, SizeZeroOnAnExtentOfFiftyGivesAllPointsAtHalfAUnit)
{
    auto cloud = MakeCloud({{0, 0, 0}, {50, 10, 5}, {20, 20, 20}});
    // The extents are 50, 20 and 20, and the expected 0.5 is a hundredth of the largest.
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
    // The box is held in shifted coordinates; taking the shift off gives the cloud's own. Here 0 -
    // 5 - 1 = -6 and 10 + 5 + 1 = 16: half the extent and one unit on each side.
    const GPointDouble lo = s.lower - s.shift;
    const GPointDouble hi = s.upper - s.shift;
    EXPECT_NEAR(lo.x, -6, 1e-5);
    EXPECT_NEAR(lo.z, -6, 1e-5);
    EXPECT_NEAR(hi.y, 16, 1e-5);
    EXPECT_GE(s.radius2, (s.upper - s.lower).SquareNorm());
    // A planar cloud still gets a box of volume.
    auto flat = MakeCloud({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    const Direct3DMeshSettings f = Direct3DMeshSettings::Compute(flat->m_Header, 0, 0, 0);
    // With no extent in z only the unit on each side is left, hence 2.
    EXPECT_NEAR(f.upper.z - f.lower.z, 2.0, 1e-9);
}

TEST(Direct3DMesh, OneOrTwoPointsGiveNoMesh)
{
    // Fewer than three points cannot form a triangle; the answer is a null pointer, not an empty
    // mesh.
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
    // Euler's formula for a closed surface without handles, as for a tetrahedron: 4 - 6 + 4 = 2. A
    // second separate shell or a tunnel would change the sum, which the border count alone would
    // miss.
    EXPECT_EQ(v - e.edges + f, 2);
    // Up to about a thousand of the 20000 points may be left out, so the exact count is not fixed.
    EXPECT_GT(v, 19000);
    for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i)
        ASSERT_NEAR((*mesh->m_Vertices[i] - centre).Norm(), radius, radius * 0.01);
}
