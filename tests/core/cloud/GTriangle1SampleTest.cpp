#include <gtest/gtest.h>

#include <cmath>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

std::vector<GPointDouble> Points(GCloud& cloud)
{
    std::vector<GPointDouble> out;
    for (unsigned long i = 0; i < cloud.GetNumber(); ++i) {
        const GPointDoubleCol p = cloud.GetPoint(i);
        out.emplace_back(p.x, p.y, p.z);
    }
    return out;
}

bool Contains(const std::vector<GPointDouble>& points, double x, double y, double z)
{
    for (const GPointDouble& p : points)
        if (std::fabs(p.x - x) < 1e-5 && std::fabs(p.y - y) < 1e-5 && std::fabs(p.z - z) < 1e-5)
            return true;
    return false;
}

}  // namespace

TEST(GTriangle1Sample, SpacingAndSubdivisionDecideThePoints)
{
    GPointDouble a(0, 0, 0), b(2, 0, 0), c(1, std::sqrt(3.0), 0);
    struct Case {
        const char* name;
        float spacing;
        short corners;
        unsigned long expected;
    };
    const Case cases[] = {
        {"spacing beyond the longest edge, corners", 2.5f, 1, 3},
        {"spacing beyond the longest edge, no corners", 2.5f, 0, 0},
        // The four half-size triangles have edges shorter than the spacing.
        {"side 2 at spacing 1.5: corners and midpoints", 1.5f, 1, 6},
        {"spacing 0: corners only", 0.0f, 1, 3},
    };
    for (const Case& k : cases) {
        GCloud cloud;
        GTriangle1::Sample(&a, &b, &c, k.spacing, cloud, k.corners, 0.0f, nullptr);
        EXPECT_EQ(cloud.GetNumber(), k.expected) << k.name;
    }
    GCloud cloud;
    GTriangle1::Sample(&a, &b, &c, 1.5f, cloud, 1, 0.0f, nullptr);
    const std::vector<GPointDouble> p = Points(cloud);
    EXPECT_TRUE(Contains(p, 1, 0, 0));
    EXPECT_TRUE(Contains(p, 1.5, std::sqrt(3.0) / 2, 0));
    EXPECT_TRUE(Contains(p, 0.5, std::sqrt(3.0) / 2, 0));
}

TEST(GTriangle1Sample, SegmentsAndThinTrianglesGiveEvenlySpacedInnerPoints)
{
    GPointDouble s(0, 0, 0), t(1, 0, 0);
    GCloud segment;
    GTriangle1::Sample(&s, nullptr, &t, 0.3f, segment, 0, 0.0f, nullptr);
    // The smallest k with k x 0.3 >= 1 is 4: inner points at 1/4, 2/4, 3/4.
    const std::vector<GPointDouble> inner = Points(segment);
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_TRUE(Contains(inner, 0.25, 0, 0));
    EXPECT_TRUE(Contains(inner, 0.75, 0, 0));

    GPointDouble apex(0.5, 0.01, 0);
    GCloud thin;
    GTriangle1::Sample(&s, &t, &apex, 0.3f, thin, 0, 0.0f, nullptr);
    EXPECT_EQ(Points(thin).size(), 3u) << "sampled along its longest edge only";
}

TEST(GTriangle1Sample, NormalsBendThePointsOntoTheCurvedPatchAndOffsetMovesThem)
{
    // Three points of the unit sphere with their radial normals: the patch
    // bulges outwards, so sampled points lie farther from the centre than
    // the flat triangle's.
    GPointDouble p[3] = {GPointDouble(1, 0, 0), GPointDouble(0, 1, 0), GPointDouble(0, 0, 1)};
    GVector3 n[3] = {GVector3(1, 0, 0), GVector3(0, 1, 0), GVector3(0, 0, 1)};
    GCloud curved, flat;
    GTriangle1::Sample(&p[0], &p[1], &p[2], 0.3f, curved, 0, 0.0f, n);
    GTriangle1::Sample(&p[0], &p[1], &p[2], 0.3f, flat, 0, 0.0f, nullptr);
    ASSERT_GT(curved.GetNumber(), 0u);
    ASSERT_GT(flat.GetNumber(), 0u);
    double curvedMean = 0, flatMean = 0;
    for (const GPointDouble& q : Points(curved))
        curvedMean += std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    for (const GPointDouble& q : Points(flat))
        flatMean += std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    EXPECT_GT(curvedMean / double(curved.GetNumber()), flatMean / double(flat.GetNumber()) + 0.05);
    EXPECT_NEAR(curvedMean / double(curved.GetNumber()), 1.0, 0.05);

    GPointDouble a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    GCloud moved;
    GTriangle1::Sample(&a, &b, &c, 10.0f, moved, 1, 0.5f, nullptr);
    for (const GPointDouble& q : Points(moved))
        EXPECT_NEAR(q.z, 0.5, 1e-6);
}

TEST(GTriangle1Sample, TheMemberFormAddsTheFreeEdges)
{
    topotest::Mesh one;
    topotest::Build(one, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
    GCloud cloud;
    one.t[0]->Sample(1.5f, cloud, 1, 0.0f);
    // Three corners; the right angle lies within the spacing of the
    // hypotenuse, so the triangle is thin: one inner point on the
    // hypotenuse. Then the three free edges as segments (2, 2.83 and 2 at
    // spacing 1.5): one inner point each.
    EXPECT_EQ(cloud.GetNumber(), 7u);
}

TEST(GPolyhedronSample, KeepsEachPointOnceAndAddsEveryVertex)
{
    topotest::Mesh grid;
    topotest::Grid(grid, 3);
    GCloud cloud;
    grid.poly->Sample(0.4f, cloud);
    const std::vector<GPointDouble> p = Points(cloud);
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = i + 1; j < p.size(); ++j)
            ASSERT_GT((p[i] - p[j]).SquareNorm(), 1e-10) << i << " " << j;
    for (GVertex1* v : grid.v)
        EXPECT_TRUE(Contains(p, v->x, v->y, v->z));
    // Every point of the grid lies within the spacing of a sample.
    for (double x = 0; x <= 3; x += 0.1)
        for (double y = 0; y <= 3; y += 0.1) {
            double best = 1e9;
            for (const GPointDouble& q : p)
                best = std::min(best, (q.x - x) * (q.x - x) + (q.y - y) * (q.y - y));
            EXPECT_LT(best, 0.4 * 0.4) << x << "," << y;
        }
}
