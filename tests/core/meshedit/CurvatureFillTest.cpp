/*
 * Punches holes into spheres and grids, closes them and checks how the patches are refined to
 * follow the surrounding curvature. Refinement is reached in two ways: through a non-zero last
 * argument of FillOrSmoothHoles, or by filling with 0 and giving the new triangles to
 * CurvatureFillPatch. The second way relies on new triangles being appended to m_Triangles, so
 * that a count taken before the fill marks where the patch begins. The results are judged by
 * volume, distance from the sphere, free edges and Integrity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MeshEditTestMeshes.h"
#include "core/runtime/TableSimple.h"

using meshedit_test::FreeEdges;
using meshedit_test::Integrity;

namespace {

// The cells removed, then the vertices left without a triangle.
void RemoveCellList(topotest::Mesh& m, int n, const std::vector<std::pair<int, int>>& cells)
{
    for (auto [i, j] : cells)
        meshedit_test::RemoveCells(m, n, {{i, j}});
    m.poly->UpdateTriUsing(1);
}

// Figures for one filled sphere. The defaults of integrity and closed describe a failure, so a
// result returned early makes the caller's checks fail.
struct CapResult {
    double volume = 0.0;
    double radialError = 0.0;  // largest |1 - |p|| over the patches
    long integrity = 1;
    long closed = 0;
    unsigned long triangles = 0;
};

// Cuts a cap of 10 degrees around each dodecahedron axis out of a unit sphere, fills the holes
// with the given curvature and measures the patches.
CapResult FillCaps(float curvature)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 5);
    const auto axes = meshedit_test::DodecahedronAxes();
    for (const GVector3& a : axes)
        meshedit_test::PunchCap(m, a, 10.0 * M_PI / 180.0);
    const unsigned long kept = m.poly->m_Triangles.GetCount();
    std::vector<const GTriangle1*> old;
    for (unsigned long i = 0; i < kept; ++i)
        old.push_back(m.poly->m_Triangles.GetAt(i));
    CapResult r;
    // The third argument limits the number of border edges of a hole; this value lets the caps
    // through.
    if (m.poly->FillOrSmoothHoles(-1.0, -1.0f, 999999, 1, nullptr, nullptr, curvature) != 0)
        return r;
    r.closed = m.poly->IsClosed();
    r.integrity = Integrity(*m.poly);
    r.volume = meshedit_test::SignedVolume(*m.poly);
    r.triangles = m.poly->m_Triangles.GetCount();
    // Patch triangles: those whose centroid lies inside a cap. Their corners
    // and centroids measure how far the patch strays from the sphere.
    const double capCos = std::cos(10.5 * M_PI / 180.0);
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.poly->m_Triangles.GetAt(i);
        const GPointDouble c = (*t->m_Vertex[0] + *t->m_Vertex[1] + *t->m_Vertex[2]) * (1.0 / 3.0);
        const GVector3 cv(c.x, c.y, c.z);
        bool inCap = false;
        // Compares the angle to the axis through the dot product, scaled by both lengths so that
        // neither vector needs normalising. The limit of 10.5 degrees is slightly wider than the
        // cut.
        for (const GVector3& a : axes)
            inCap = inCap || cv * a > capCos * cv.Norm() * a.Norm();
        if (!inCap)
            continue;
        // The centroid counts as well as the corners, since a flat facet dips below the sphere
        // even when its corners lie on it.
        r.radialError = std::max(r.radialError, std::fabs(1.0 - cv.Norm()));
        for (const GVertex1* v : t->m_Vertex)
            r.radialError = std::max(r.radialError, std::fabs(1.0 - GVector3(v->x, v->y, v->z).Norm()));
    }
    return r;
}

}  // namespace

TEST(CurvatureFillPatch, SphereCapsFollowTheSphere)
{
    topotest::Mesh whole;
    meshedit_test::Icosphere(whole, 5);
    // The volume of the faceted sphere is the reference, not the exact 4/3 pi, so the error of the
    // faceting does not enter the comparison.
    const double volume = meshedit_test::SignedVolume(*whole.poly);
    const CapResult flat = FillCaps(0.0f);
    const CapResult curved = FillCaps(1.0f);
    ASSERT_EQ(flat.closed, 1);
    ASSERT_EQ(curved.closed, 1);
    EXPECT_EQ(curved.integrity, 0);
    EXPECT_GT(curved.triangles, flat.triangles);
    EXPECT_NEAR(curved.volume, volume, 0.01 * volume);
    // The flat fill must stray from the sphere at all, or the ratio below would say nothing.
    EXPECT_GT(flat.radialError, 0.0);
    EXPECT_LE(curved.radialError, 0.5 * flat.radialError) << flat.radialError;
}

TEST(CurvatureFillPatch, RefinementOnlyAddsPointsAndKeepsTheBorder)
{
    topotest::Mesh m;
    topotest::Grid(m, 12);
    // A square hole of 4 x 4 cells in the middle, closed flat first.
    std::vector<std::pair<int, int>> cells;
    for (int j = 4; j < 8; ++j)
        for (int i = 4; i < 8; ++i)
            cells.emplace_back(i, j);
    RemoveCellList(m, 12, cells);
    const long outerFree = 4 * 12;
    // 48 edges around the grid and 16 around the hole.
    ASSERT_EQ(FreeEdges(*m.poly), outerFree + 16);
    const unsigned long nv = m.poly->m_Vertices.GetCount();
    // Lift the hole's rim so the surface around it is curved, not flat.
    for (unsigned long i = 0; i < nv; ++i) {
        GVertex1* v = m.poly->m_Vertices.GetAt(i);
        // A paraboloid centred on the middle of the hole. A corner of the hole such as (4, 4) is
        // lifted by 0.05 * (4 + 4) = 0.4.
        v->z = 0.05 * ((v->x - 6) * (v->x - 6) + (v->y - 6) * (v->y - 6));
    }
    const unsigned long before = m.poly->m_Triangles.GetCount();
    // Only the inner loop (16 edges; the outer border has 48).
    ASSERT_EQ(m.poly->FillOrSmoothHoles(-1.0, -1.0f, 16, 1, nullptr, nullptr, 0.0f), 0);
    const unsigned long flat = m.poly->m_Triangles.GetCount() - before;
    // A loop of 16 edges closed without new vertices takes 16 - 2 = 14 triangles.
    ASSERT_EQ(flat, 14u);
    TableSimple made;
    for (unsigned long i = before; i < m.poly->m_Triangles.GetCount(); ++i)
        made.RecordNewElm_I(m.poly->m_Triangles.GetAt(i));
    EXPECT_EQ(GPolyhedron::CurvatureFillPatch(m.poly, &made, 0.001f, nullptr, nullptr, nullptr), 0);
    // The call empties the table it was given, so the refined triangles have to be found again by
    // their index.
    EXPECT_EQ(made.m_Count, 0u);
    EXPECT_GT(m.poly->m_Vertices.GetCount(), nv);
    EXPECT_GT(m.poly->m_Triangles.GetCount() - before, flat);
    // No free edge besides the outer border means that the refined patch still meets the rim of
    // the hole edge to edge.
    EXPECT_EQ(FreeEdges(*m.poly), outerFree);
    EXPECT_EQ(Integrity(*m.poly), 0);
    // No new edge longer than the mean border edge (1) by much.
    for (unsigned long i = before; i < m.poly->m_Triangles.GetCount(); ++i)
        EXPECT_LE(m.poly->m_Triangles.GetAt(i)->GetMaxSquareEdge(), 1.7 * 1.7);
}

TEST(CurvatureFillPatch, FlatSurroundingsGiveAFlatPatch)
{
    topotest::Mesh m;
    topotest::Grid(m, 10);
    std::vector<std::pair<int, int>> cells;
    // The hole is 3 by 4 cells and has 14 border edges. The limit of 20 below admits it and keeps
    // out the outer border with its 40.
    for (int j = 3; j < 7; ++j)
        for (int i = 3; i < 6; ++i)
            cells.emplace_back(i, j);
    RemoveCellList(m, 10, cells);
    const unsigned long nt = m.poly->m_Triangles.GetCount();
    ASSERT_EQ(m.poly->FillOrSmoothHoles(-1.0, -1.0f, 20, 1, nullptr, nullptr, 2.0f), 0);
    // The flat fill alone would add 14 - 2 = 12 triangles, so more than that proves that
    // refinement took place.
    EXPECT_GT(m.poly->m_Triangles.GetCount(), nt + 12);
    EXPECT_EQ(FreeEdges(*m.poly), 40);
    EXPECT_EQ(Integrity(*m.poly), 0);
    // Even with a curvature of 2 the new points must stay in the plane, because the surroundings
    // have no slope to carry on.
    for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i)
        EXPECT_NEAR(m.poly->m_Vertices.GetAt(i)->z, 0.0, 1e-9);
}

TEST(CurvatureFillPatch, SeveralPatchesInOneCall)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 3);
    const double volume = meshedit_test::SignedVolume(*m.poly);
    meshedit_test::PunchCap(m, GVector3(0, 0, 1), 0.4);
    meshedit_test::PunchCap(m, GVector3(0, 0, -1), 0.4);
    const unsigned long before = m.poly->m_Triangles.GetCount();
    ASSERT_EQ(m.poly->FillOrSmoothHoles(-1.0, -1.0f, 999999, 1, nullptr, nullptr, 0.0f), 0);
    TableSimple made;
    // Both patches go into one table, although they lie on opposite sides of the sphere and share
    // no border.
    for (unsigned long i = before; i < m.poly->m_Triangles.GetCount(); ++i)
        made.RecordNewElm_I(m.poly->m_Triangles.GetAt(i));
    // Volume with flat caps, the yardstick for how much of the loss the refinement wins back.
    const double flatVolume = meshedit_test::SignedVolume(*m.poly);
    EXPECT_EQ(GPolyhedron::CurvatureFillPatch(m.poly, &made, 1.0f, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(m.poly->IsClosed(), 1);
    EXPECT_EQ(Integrity(*m.poly), 0);
    // Both caps bulge back towards the sphere.
    EXPECT_LT(std::fabs(meshedit_test::SignedVolume(*m.poly) - volume), 0.5 * std::fabs(flatVolume - volume));
}
