// Reduction to a deviation: every initial vertex position stays within the
// deviation of the result, flat regions go and curved ones stay.
#include <gtest/gtest.h>

#include <CGAL/Polygon_mesh_processing/distance.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../meshedit/MeshEditTestMeshes.h"
#include "MeshReduceTestUtil.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"

using meshedit_test::Integrity;

namespace {

// The largest distance from the input's vertices to the result, by CGAL.
double LargestVertexDistance(const GPolyhedron& input, const GPolyhedron& result)
{
    reduce_test::Surface sm;
    // A result that cannot be converted gives 1e30, so the upper bound tested against it fails.
    if (!reduce_test::ToSurface(result, sm))
        return 1e30;
    std::vector<reduce_test::K::Point_3> points;
    for (unsigned long i = 0; i < input.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = input.m_Vertices.GetAt(i);
        points.emplace_back(v->x, v->y, v->z);
    }
    // One-way measure: only the input's vertices are projected on the result, not points inside
    // its triangles.
    return CGAL::Polygon_mesh_processing::max_distance_to_triangle_mesh<CGAL::Sequential_tag>(points, sm);
}

bool NoWorkLinks(const GPolyhedron& poly)
{
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i)
        if (poly.m_Vertices.GetAt(i)->m_WorkPtr)
            return false;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i)
        if (poly.m_Triangles.GetAt(i)->m_Link)
            return false;
    return true;
}

}  // namespace

TEST(GPolyhedronReduceDeviation, DeviationZeroEmptiesAFlatGridAndKeepsASphere)
{
    topotest::Mesh grid;
    topotest::Grid(grid, 199);  // 200 x 200 points
    const auto borders = reduce_test::FreeEdgeSet(*grid.poly);
    float mean = -1.0f, max = -1.0f;
    EXPECT_EQ(grid.poly->ReduceDeviation(0.0f, 0, &mean, &max, nullptr, nullptr, nullptr), 0);
    // Of the 200 x 200 points, 4 * 199 = 796 lie on the border and 198 * 198 = 39204 inside. Fewer
    // than 39204 / 50 = 784 inner ones may remain.
    const long interiorLeft = long(grid.poly->m_Vertices.GetCount()) - 796;
    EXPECT_LT(interiorLeft, 198 * 198 / 50) << grid.poly->m_Vertices.GetCount();
    EXPECT_EQ(reduce_test::FreeEdgeSet(*grid.poly), borders);
    EXPECT_EQ(Integrity(*grid.poly), 0);
    // max is a squared distance, so it is held against the squared accuracy.
    EXPECT_LE(max, Util1::AbsoluteAccuracyGetSquare());
    EXPECT_TRUE(NoWorkLinks(*grid.poly));

    topotest::Mesh sphere;
    meshedit_test::Icosphere(sphere, 4);
    const auto n = sphere.poly->m_Vertices.GetCount();
    EXPECT_EQ(sphere.poly->ReduceDeviation(0.0f, 0, &mean, &max, nullptr, nullptr, nullptr), 0);
    // Level 4 has 2562 vertices and n / 100 is 25, so more than 2537 must survive: on a curved
    // surface hardly any vertex can go at zero deviation.
    EXPECT_GT(sphere.poly->m_Vertices.GetCount(), n - n / 100);
    EXPECT_EQ(sphere.poly->IsClosed(), 1);
}

TEST(GPolyhedronReduceDeviation, ReportedMaximumBoundsTheDistanceAndCgalAgrees)
{
    const double e = 0.001;  // the radius is 1
    for (unsigned long flags : {0x10ul, 0x11ul, 0x12ul, 0x13ul}) {
        SCOPED_TRACE(flags);
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 5);
        // ReduceDeviation changes the mesh in place, so the copy to measure against has to be
        // taken first.
        std::unique_ptr<GPolyhedron> input(GPolyhedron::Copy(*m.poly));
        float mean = -1.0f, max = -1.0f;
        Thermometer thermo(100, VtnString("test"), nullptr, nullptr, true);
        EXPECT_EQ(m.poly->ReduceDeviation(float(e), flags, &mean, &max, &thermo, nullptr, nullptr), 0);
        EXPECT_LT(m.poly->m_Vertices.GetCount(), input->m_Vertices.GetCount() * 9 / 10);
        EXPECT_EQ(m.poly->IsClosed(), 1);
        EXPECT_EQ(Integrity(*m.poly), 0);
        const double accuracy = Util1::AbsoluteAccuracyGet();
        // For e = 0.001 the squared maximum is about 1e-6, hence the root before comparing.
        EXPECT_LE(std::sqrt(max), e + accuracy);
        EXPECT_LE(mean, max);
        EXPECT_LE(LargestVertexDistance(*input, *m.poly), e + accuracy + 1e-9);
        // The deviation bounds the distance at the input's vertices only; points between them may
        // lie farther off, so the whole surface gets twice the room.
        EXPECT_LT(reduce_test::Hausdorff(*input, *m.poly), 2.0 * e);
        EXPECT_TRUE(reduce_test::AdmeshManifold(*m.poly, true));
    }
}

TEST(GPolyhedronReduceDeviation, BordersStayUnlessAllowed)
{
    auto curvedGrid = [](topotest::Mesh& m) {
        topotest::Grid(m, 30);
        // A saddle centred on (15, 15): the middle of the side x = 30 rises to 0.002 * 225 = 0.45
        // while the corners stay at 0.
        for (GVertex1* v : m.v)
            v->z = 0.002 * ((v->x - 15) * (v->x - 15) - (v->y - 15) * (v->y - 15));
    };
    topotest::Mesh kept;
    curvedGrid(kept);
    const auto borders = reduce_test::FreeEdgeSet(*kept.poly);
    EXPECT_EQ(kept.poly->ReduceDeviation(0.05f, 0x10, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_LT(kept.poly->m_Vertices.GetCount(), 31u * 31u / 2);
    EXPECT_EQ(reduce_test::FreeEdgeSet(*kept.poly), borders);

    topotest::Mesh loose;
    curvedGrid(loose);
    // Bit 0x4 is the only change from the call above, and it lets border edges go: fewer than the
    // initial 4 * 30 = 120 remain.
    EXPECT_EQ(loose.poly->ReduceDeviation(0.05f, 0x14, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_LT(reduce_test::FreeEdgeSet(*loose.poly).size(), borders.size());
    EXPECT_EQ(Integrity(*loose.poly), 0);
}

TEST(GPolyhedronReduceDeviation, SharpEdgesKeepTheirOwnSmallerBound)
{
    // A roof: two planes meeting at a 90 degree ridge along y. Collapses
    // across the ridge must keep the sharp deviation.
    topotest::Mesh m;
    topotest::Grid(m, 20);
    for (GVertex1* v : m.v)
        v->z = -std::fabs(v->x - 10.0);
    std::unique_ptr<GPolyhedron> input(GPolyhedron::Copy(*m.poly));
    // The ridge's 90 degrees exceed sharpAngle, so the sharp deviation of 0 governs there, while
    // the flat sides fall under the general 0.5.
    float sharpDeviation = 0.0f, sharpAngle = 30.0f, max = -1.0f;
    EXPECT_EQ(m.poly->ReduceDeviation(0.5f, 0x11, nullptr, &max, nullptr, &sharpDeviation, &sharpAngle), 0);
    EXPECT_LT(m.poly->m_Vertices.GetCount(), 21u * 21u / 2);
    // Every ridge point is still on the surface.
    reduce_test::Surface sm;
    ASSERT_TRUE(reduce_test::ToSurface(*m.poly, sm));
    std::vector<reduce_test::K::Point_3> ridge;
    for (int j = 0; j <= 20; ++j)
        ridge.emplace_back(10.0, double(j), 0.0);
    // A collapse cutting the ridge under the general bound could leave these points up to 0.5 off,
    // far beyond 1e-4.
    EXPECT_LT(CGAL::Polygon_mesh_processing::max_distance_to_triangle_mesh<CGAL::Sequential_tag>(ridge, sm), 1e-4);
    EXPECT_EQ(Integrity(*m.poly), 0);
}

TEST(GPolyhedronReduceDeviation, NothingRemovedReportsZeroesAndAnEmptyMeshLosesItsVertices)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 1);
    float mean = -1.0f, max = -1.0f;
    // The return value is a status, not a count: it is 0 here with nothing removed, and 0 in the
    // first test when most of the grid went.
    EXPECT_EQ(m.poly->ReduceDeviation(0.0f, 0, &mean, &max, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), 42u);
    EXPECT_LT(mean, 1e-20f);  // each point lies on its own triangle
    EXPECT_LT(max, 1e-20f);

    GPolyhedron loose;
    // This vertex belongs to no triangle, so it is dropped, and with nothing to measure both
    // outputs are exactly 0.
    loose.RegisterVertex(new GVertex1(1.0, 2.0, 3.0));
    EXPECT_EQ(loose.ReduceDeviation(0.1f, 0, &mean, &max, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(loose.m_Vertices.GetCount(), 0u);
    EXPECT_EQ(mean, 0.0f);
    EXPECT_EQ(max, 0.0f);
}
