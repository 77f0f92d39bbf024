/*
 * Checks the polylines obtained by cutting a mesh with parallel planes, cylinders and half-planes
 * around an axis, and those outlining it from a viewing direction. The calls return a table, or
 * null when no line results, and a small owner frees the table and its lines at the end of the
 * scope. Spheres and wavy patches give counts, radii, angles and areas that can be computed by
 * hand. Further tests cover levels that run exactly through vertices, series that must keep a
 * common direction, and outlines that must not depend on the number of workers.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

using topotest::Mesh;

// Takes ownership of a returned table, so each table must be held by one Lines only. A null table
// counts as zero lines, but indexing does not test for null, so check Count() first.
struct Lines {
    TableSimpleOf<GMultiLine>* table;
    explicit Lines(TableSimpleOf<GMultiLine>* t) : table(t) {}
    ~Lines()
    {
        if (table) {
            // The polylines go first, because they can only be reached through the table.
            table->DeleteAll();
            delete table;
        }
    }
    unsigned long Count() const { return table ? table->m_Count : 0; }
    GMultiLine* operator[](unsigned long i) const { return table->GetAt(i); }
};

void ExpectNoDuplicatePoints(const GMultiLine& line)
{
    const unsigned long n = line.GetNumber();
    // Writing i + 1 < n rather than i < n - 1 matters for an empty line, where the unsigned n - 1
    // would wrap round. Only neighbours are compared, so the repeated end point of a closed loop
    // is allowed.
    for (unsigned long i = 0; i + 1 < n; ++i)
        EXPECT_GT(GPointDouble::DistSquare(*line.GetVertex(i), *line.GetVertex(i + 1)), 1e-18) << i;
}

}  // namespace

TEST(SectionPlane, SphereGivesClosedLoopsAlsoThroughVertexRows)
{
    Mesh m;
    searchtest::Sphere(m, 19, 32, 2.0);  // ring 10 lies in the plane z = 0
    for (double z : {0.0, 0.55, -1.3}) {
        Lines lines(m.poly->SectionPlane(GVector3(0, 0, 1), GPointDouble(0, 0, z), 1, 1.0, 0, 0, 0, 0.0f, nullptr,
                                         1e-12));
        ASSERT_EQ(lines.Count(), 1u) << z;
        EXPECT_TRUE(lines[0]->IsClosed()) << z;
        ExpectNoDuplicatePoints(*lines[0]);
        for (unsigned long i = 0; i < lines[0]->GetNumber(); ++i)
            EXPECT_NEAR(lines[0]->GetVertex(i)->z, z, 1e-12);
    }
    // Through the vertex row: exactly its 32 vertices, plus the closing one.
    Lines row(m.poly->SectionPlane(GVector3(0, 0, 1), GPointDouble(0, 0, 0), 1, 1.0, 0, 0, 0, 0.0f, nullptr, 1e-12));
    EXPECT_EQ(row[0]->GetNumber(), 33u);
}

TEST(SectionPlane, SeriesCountsAndNegativeStepMirrorTheNormal)
{
    Mesh m;
    searchtest::Sphere(m, 20, 24, 1.0);
    // A count of -1 takes as many levels as the mesh has. From -0.95 to 0.95 in steps of 0.1 that
    // is 20, and the next one, 1.05, is already above the sphere.
    Lines up(m.poly->SectionPlane(GVector3(0, 0, 1), GPointDouble(0, 0, -0.95), -1, 0.1, 0, 0, 0, 0.0f, nullptr,
                                  1e-12));
    EXPECT_EQ(up.Count(), 20u);
    // Turning both the normal and the sign of the step leaves the movement from level to level
    // unchanged, so both series visit the same heights in the same order.
    Lines down(m.poly->SectionPlane(GVector3(0, 0, -1), GPointDouble(0, 0, -0.95), -1, -0.1, 0, 0, 0, 0.0f, nullptr,
                                    1e-12));
    ASSERT_EQ(down.Count(), up.Count());
    for (unsigned long i = 0; i < up.Count(); ++i)
        EXPECT_NEAR(up[i]->GetVertex(0)->z, down[i]->GetVertex(0)->z, 1e-12);
    // No level meets the mesh.
    Lines none(m.poly->SectionPlane(GVector3(0, 0, 1), GPointDouble(0, 0, 3), 1, 1.0, 0, 0, 0, 0.0f, nullptr, 1e-12));
    EXPECT_EQ(none.table, nullptr);
}

TEST(SectionPlane, OpenMeshGivesOpenPolylinesFilteredByLength)
{
    Mesh m;
    searchtest::Waves(m, 10);
    Lines lines(m.poly->SectionPlane(GVector3(1, 0, 0), GPointDouble(4.5, 0, 0), 1, 1.0, 0, 0, 0, 0.0f, nullptr,
                                     1e-12));
    ASSERT_EQ(lines.Count(), 1u);
    EXPECT_FALSE(lines[0]->IsClosed());
    // The line crosses 11 grid lines and 10 cell diagonals, hence 21 points.
    EXPECT_EQ(lines[0]->GetNumber(), 21u);  // 10 cells, each crossed on two edges
    // The 30 is a minimum length. The only line spans a patch 10 wide and is shorter than that, so
    // nothing is left and the result is null.
    Lines dropped(m.poly->SectionPlane(GVector3(1, 0, 0), GPointDouble(4.5, 0, 0), 1, 1.0, 0, 30, 0, 0.0f, nullptr,
                                       1e-12));
    EXPECT_EQ(dropped.table, nullptr);
}

TEST(SectionCylindric, CutsASphereAtTheRadius)
{
    Mesh m;
    searchtest::Sphere(m, 30, 40, 2.0);
    // The third point lies 1 away from the axis and so sets the radius. The cylinder meets the
    // sphere of radius 2 where z is plus or minus sqrt(4 - 1), about 1.732.
    Lines lines(m.poly->SectionCylindric(GPointDouble(0, 0, -5), GPointDouble(0, 0, 5), GPointDouble(1, 0, 0), 1, 1.0,
                                         0, 0, 0, 0.0f, nullptr, 1e-12));
    ASSERT_EQ(lines.Count(), 2u);  // an upper and a lower circle
    for (unsigned long k = 0; k < 2; ++k) {
        EXPECT_TRUE(lines[k]->IsClosed());
        for (unsigned long i = 0; i < lines[k]->GetNumber(); ++i) {
            const GVertex* v = lines[k]->GetVertex(i);
            EXPECT_NEAR(std::hypot(v->x, v->y), 1.0, 1e-9);
        }
    }
}

TEST(SectionRadial, SeriesProduceTheirAngles)
{
    Mesh m;
    searchtest::Sphere(m, 21, 36, 1.0);
    const GPointDouble a(0, 0, -3), b(0, 0, 3), first(1, 0, 0);
    struct Case {
        long count;
        double total;
        std::vector<double> angles;
    } cases[] = {{4, 2 * M_PI, {0, M_PI / 2, M_PI, 3 * M_PI / 2}}, {3, M_PI, {0, M_PI / 2, M_PI}}};
    for (const Case& c : cases) {
        Lines lines(m.poly->SectionRadial(a, b, &first, c.count, c.total, 0, 0, 0, 0.0f, nullptr, 1e-12));
        ASSERT_EQ(lines.Count(), c.angles.size());
        for (size_t k = 0; k < c.angles.size(); ++k) {
            // A meridian half-circle from pole to pole at the angle.
            const GMultiLine& l = *lines[static_cast<unsigned long>(k)];
            EXPECT_FALSE(l.IsClosed());
            // The middle vertex is far from the poles, where x and y are close to zero and the
            // angle would mean nothing.
            const GVertex* mid = l.GetVertex(l.GetNumber() / 2);
            double angle = std::atan2(mid->y, mid->x);
            // atan2 gives -pi / 2 for the half-plane at 3 pi / 2, so negative angles are moved up
            // by a full turn. The small margin keeps an angle of 0 with rounding noise from
            // becoming 2 pi.
            if (angle < -1e-9)
                angle += 2 * M_PI;
            EXPECT_NEAR(angle, c.angles[k], 1e-6) << k;
        }
    }
}

TEST(ContourView, SphereSilhouetteIsOneClosedLoop)
{
    Mesh m;
    searchtest::Sphere(m, 20, 24, 1.0);
    for (const GVector3& d : {GVector3(0, 0, 1), GVector3(1, 0, 0), GVector3(0.3, 0.5, 0.8)}) {
        Lines lines(m.poly->ContourView(d, 0.0f, 0, 0, 2, nullptr, nullptr));
        ASSERT_EQ(lines.Count(), 1u);
        EXPECT_TRUE(lines[0]->IsClosed());
    }
}

// A mesh large enough for the workers to share the faces' sides and the
// parting edges: the silhouette is the same, point for point, on one
// worker and on several.
TEST(ContourView, LargeMeshGivesTheSameSilhouetteOnAnyWorkers)
{
    Mesh m;
    searchtest::Sphere(m, 180, 240, 1.0);
    // 180 rings of 240 points give 2 * 180 * 240 = 86400 triangles. The check stops the test from
    // passing on a mesh too small for the work to be shared.
    ASSERT_GT(m.poly->m_Triangles.GetCount(), 80000ul);
    const GVector3 d(0.3, 0.5, 0.8);
    std::vector<std::vector<GPointDouble>> runs;
    for (const unsigned char workers : {1, 2, 8}) {
        VtnThreadFunc::SetNbParallel(workers);
        Lines lines(m.poly->ContourView(d, 0.0f, 0, 0, 2, nullptr, nullptr));
        ASSERT_EQ(lines.Count(), 1u);
        EXPECT_TRUE(lines[0]->IsClosed());
        runs.emplace_back();
        for (unsigned long i = 0; i < lines[0]->GetNumber(); ++i)
            runs.back().push_back(*lines[0]->GetVertex(i));
    }
    // The worker count is set through a static call and outlasts the loop, so it is put back to 0
    // once the runs are done.
    VtnThreadFunc::SetNbParallel(0);
    // Coordinates are compared with == and no tolerance, so the starting point and the order of
    // the points must also match the run on one worker.
    for (std::size_t k = 1; k < runs.size(); ++k) {
        ASSERT_EQ(runs[k].size(), runs[0].size()) << k;
        for (std::size_t i = 0; i < runs[0].size(); ++i)
            EXPECT_TRUE(runs[k][i].x == runs[0][i].x && runs[k][i].y == runs[0][i].y && runs[k][i].z == runs[0][i].z)
                << k << " " << i;
    }
}

TEST(ContourView, EnvelopeOfSilhouetteAndBorders)
{
    // A sphere seen from above: the envelope is its equator, in the plane
    // through the origin (mode 0) or at the silhouette's own heights.
    {
        Mesh m;
        searchtest::Sphere(m, 20, 24, 1.0, 0.0, 0.0, 3.0);
        for (long mode : {0L, 1L}) {
            Lines lines(m.poly->ContourView(GVector3(0, 0, 1), 0.0f, 0, 0, mode, nullptr, nullptr));
            ASSERT_EQ(lines.Count(), 1u);
            EXPECT_TRUE(lines[0]->IsClosed());
            const double area = lines[0]->GetArea(GVector3(0, 0, 1));
            // A regular polygon of 24 corners in a unit circle has the area 12 * sin(15 degrees),
            // about 3.106, just under pi. An inscribed outline cannot reach pi itself.
            EXPECT_GT(area, 0.95 * M_PI);
            EXPECT_LT(area, M_PI);
            for (unsigned long i = 0; i < lines[0]->GetNumber(); ++i)
                EXPECT_NEAR(lines[0]->GetVertex(i)->z, mode ? 3.0 : 0.0, 0.2);
        }
    }
    // An open wavy patch seen from above has no silhouette: its border is
    // the envelope.
    {
        Mesh m;
        searchtest::Waves(m, 6);
        Lines lines(m.poly->ContourView(GVector3(0, 0, 1), 0.0f, 0, 0, 0, nullptr, nullptr));
        ASSERT_EQ(lines.Count(), 1u);
        // The area is measured along z, so the waves do not count and the 6 by 6 patch gives 36.
        EXPECT_NEAR(lines[0]->GetArea(GVector3(0, 0, 1)), 36.0, 1e-9);
    }
}

TEST(SectionPlane, SeriesLoopsCarryTheNormalAndRunAlike)
{
    Mesh m;
    searchtest::Sphere(m, 20, 24, 1.0);
    // A negative step turns the normal: the loops carry (0, 0, -1).
    Lines lines(m.poly->SectionPlane(GVector3(0, 0, 1), GPointDouble(0, 0, 0.6), 5, -0.3, 0, 0, 0, 0.0f, nullptr,
                                     1e-12));
    ASSERT_EQ(lines.Count(), 5u);
    double area = 0.0;
    for (unsigned long i = 0; i < lines.Count(); ++i) {
        GVector3 n;
        GPointDouble o;
        ASSERT_EQ(lines[i]->GetNormal(n, o), 0) << i;
        EXPECT_EQ(n.z, -1.0) << i;
        // Same turning sense, and each loop starts by the previous one's start.
        const double a = lines[i]->GetArea(GVector3(0, 0, 1));
        if (i > 0) {
            // The areas are signed by turning direction, so a positive product means that two
            // successive loops run the same way.
            EXPECT_GT(a * area, 0.0) << i;
            const GVertex& s = *lines[i]->GetVertex(0);
            const GVertex& p = *lines[i - 1]->GetVertex(0);
            // This is the signed angle between the two starting points seen from the z axis, taken
            // from their cross and dot products. It may be at most one sector, 360 / 24 = 15
            // degrees.
            const double turn = std::atan2(s.x * p.y - s.y * p.x, s.x * p.x + s.y * p.y);
            EXPECT_LT(std::fabs(turn), 2 * M_PI / 24 + 1e-9) << i;
        }
        area = a;
    }
}

TEST(SectionPlane, LongestOptionKeepsTheLargerOfTwoLoops)
{
    Mesh m;
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    // Both spheres are added to the same lists before the build, so one mesh holds two separate
    // bodies.
    searchtest::AddSphere(pts, tris, 12, 16, 1.0);
    searchtest::AddSphere(pts, tris, 12, 16, 2.0, 6.0);
    topotest::Build(m, pts, tris);
    Lines all(m.poly->SectionPlane(GVector3(0, 0, 1), GPointDouble(0, 0, 0.1), 1, 1.0, 0, 0, 0, 0.0f, nullptr, 1e-12));
    ASSERT_EQ(all.Count(), 2u);
    Lines longest(
        m.poly->SectionPlane(GVector3(0, 0, 1), GPointDouble(0, 0, 0.1), 1, 1.0, 0, 0, 2, 0.0f, nullptr, 1e-12));
    ASSERT_EQ(longest.Count(), 1u);
    // The larger sphere is centred at x = 6 with radius 2 and so starts at x = 4, while the
    // smaller one ends at x = 1. Any x above 3 therefore identifies the loop that was kept.
    EXPECT_GT(longest[0]->GetVertex(0)->x, 3.0);
    EXPECT_TRUE(longest[0]->IsClosed());
}

// Levels through the poles of a sphere centred on the first level: the edge
// search closes onto the level within rounding instead of failing, which
// lost every section of the run.
TEST(SectionPlane, ALevelThroughVerticesOfASphereAtTheOriginKeepsEverySection)
{
    topotest::Mesh m;
    searchtest::Sphere(m, 14, 20, 10.0);
    for (double step : {0.5, 1.0}) {
        // The unique_ptr frees only the table, so the polylines are deleted one by one at the end
        // of the loop.
        std::unique_ptr<TableSimpleOf<GMultiLine>> cut(
            m.poly->SectionPlane(GVector3(1, 0, 0), GPointDouble(0, 0, 0), -1, step, 0, 0, 0, 0.0f, nullptr, 0.0));
        ASSERT_NE(cut, nullptr) << step;
        // The series spreads to both sides of the first level, which adds the 1. A step of 1 gives
        // 2 * 9 + 1 = 19 and a step of 0.5 gives 2 * 19 + 1 = 39. Using 9.9 instead of 10 leaves
        // out the levels at the sphere's very ends, where there is no section to cut.
        EXPECT_EQ(cut->m_Count, static_cast<unsigned long>(2 * std::floor(9.9 / step) + 1)) << step;
        for (unsigned long i = 0; i < cut->m_Count; ++i)
            delete cut->GetAt(i);
    }
}
