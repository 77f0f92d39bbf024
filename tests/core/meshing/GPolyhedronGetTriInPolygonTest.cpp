/*
 * Checks which triangles a line or lasso, projected along a view direction, selects from a list of
 * meshes. One test cuts a grid with an open line, one puts a lasso around a whole sphere, and one
 * compares a concave lasso with a separate point-in-polygon rule. Each call reports through an out
 * pointer that starts as null, stays null when nothing matches, and otherwise holds a list the
 * test deletes.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/LassoPolygon.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

using topotest::Mesh;

// Even-odd rule in the xy plane: the reference the selection is held to.
bool InsideXY(const std::vector<std::array<double, 2>>& poly, double x, double y)
{
    bool in = false;
    // j trails i by one and starts at the last point, which closes the polygon. With no points the
    // loop does not run and the answer is false.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const auto& a = poly[i];
        const auto& b = poly[j];
        // Counts the edges crossed by a ray towards larger x; an odd number means inside. A level
        // edge fails the first test, so the division never meets zero. In the U below, (4, 1)
        // crosses only x = 7.5 and is inside, while (4, 4) crosses x = 5.5 and x = 7.5 and is
        // outside.
        if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0])
            in = !in;
    }
    return in;
}

}  // namespace

TEST(GetTriInPolygon, CuttingLineSelectsOnlyTrianglesItCuts)
{
    Mesh m;
    topotest::Grid(m, 4);
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm_I(m.poly);
    GMultiLine cut;
    // Two points make an open line. Its height of 3 does not matter, since the view runs straight
    // down z.
    cut.InsertLast(GVertex(0.3, 0.5, 3), 0.0f);
    cut.InsertLast(GVertex(1.6, 0.5, 3), 0.0f);
    TableSimpleOf<GTriangle1>* out = nullptr;
    ASSERT_EQ(GPolyhedron::GetTriInPolygon(meshes, cut, GVector3(0, 0, -1), out, 0, 0, nullptr, nullptr, nullptr), 0);
    ASSERT_NE(out, nullptr);
    // The segment y = 0.5 from x = 0.3 to 1.6 crosses the diagonals of cells
    // (0, 0) and (1, 0) and the edge x = 1 between them; not its extension.
    for (unsigned long i = 0; i < out->m_Count; ++i)
        for (GVertex1* v : out->GetAt(i)->m_Vertex)
            EXPECT_LE(v->x, 2.0);
    // The diagonals are met at x = 0.5 and x = 1.5, both within the line, so both triangles of two
    // cells count: 2 x 2 = 4.
    EXPECT_EQ(out->m_Count, 4u);
    delete out;
}

TEST(GetTriInPolygon, PolygonKindsAndVisibility)
{
    Mesh m;
    searchtest::Sphere(m, 12, 16, 1.0);
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm_I(m.poly);
    // The square reaches 2 each way around a sphere of radius 1, so every corner falls inside and
    // kind 5 must return the whole mesh.
    auto lasso = LassoPolygon({{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, 5.0, false);
    TableSimpleOf<GTriangle1>* all = nullptr;
    TableSimpleOf<GTriangle1>* front = nullptr;
    TableSimpleOf<GTriangle1>* outside = nullptr;
    ASSERT_EQ(GPolyhedron::GetTriInPolygon(meshes, *lasso, GVector3(0, 0, -1), all, 0, 5, nullptr, nullptr, nullptr), 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->m_Count, m.poly->m_Triangles.GetCount());
    ASSERT_EQ(GPolyhedron::GetTriInPolygon(meshes, *lasso, GVector3(0, 0, -1), front, 2, 5, nullptr, nullptr, nullptr), 0);
    ASSERT_NE(front, nullptr);
    EXPECT_LT(front->m_Count, all->m_Count);
    // The view runs along -z, so a triangle that faces the viewer has a normal with a negative
    // product with it.
    for (unsigned long i = 0; i < front->m_Count; ++i)
        EXPECT_LT(front->GetAt(i)->GetNormal(0) * GVector3(0, 0, -1), 0.0);
    ASSERT_EQ(GPolyhedron::GetTriInPolygon(meshes, *lasso, GVector3(0, 0, -1), outside, 0, 2, nullptr, nullptr, nullptr), 0);
    // No triangle has all corners outside the square, so there is no list to delete here.
    EXPECT_EQ(outside, nullptr);
    delete all;
    delete front;
}

// A concave lasso: a U over an 8 x 8 grid, its notch inside the polygon's
// box. The polygon's triangulation along the view tells the notch's vertices
// from the arms', whichever way the polygon runs.
TEST(GetTriInPolygon, ConcavePolygonLeavesItsNotchOut)
{
    // The lasso runs on half units and the grid vertices on whole ones, so no vertex lies on its
    // outline, where the two inside rules might disagree.
    const std::vector<std::array<double, 2>> u = {{0.5, 0.5}, {7.5, 0.5}, {7.5, 7.5}, {5.5, 7.5},
                                                  {5.5, 2.5}, {2.5, 2.5}, {2.5, 7.5}, {0.5, 7.5}};
    for (bool reversed : {false, true}) {
        Mesh m;
        topotest::Grid(m, 8);
        TableSimpleOf<GPolyhedron> meshes;
        meshes.RecordNewElm_I(m.poly);
        auto lasso = LassoPolygon(u, 3.0, reversed);
        // kind 5: all corners inside; kind 2: all corners outside.
        for (long kind : {5L, 2L}) {
            unsigned long expected = 0;
            for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i) {
                int in = 0;
                for (const GVertex1* v : m.poly->m_Triangles.GetAt(i)->m_Vertex)
                    in += InsideXY(u, v->x, v->y) ? 1 : 0;
                // Triangles with one or two corners inside straddle the outline and belong to
                // neither kind.
                expected += (kind == 5 ? in == 3 : in == 0) ? 1 : 0;
            }
            TableSimpleOf<GTriangle1>* out = nullptr;
            ASSERT_EQ(GPolyhedron::GetTriInPolygon(meshes, *lasso, GVector3(0, 0, -1), out, 0, kind, nullptr, nullptr,
                                                   nullptr),
                      0);
            // Both kinds must find something: the notch alone holds whole cells, such as the one
            // from (3, 3) to (4, 4).
            ASSERT_NE(out, nullptr) << kind;
            EXPECT_EQ(out->m_Count, expected) << "kind " << kind << (reversed ? ", reversed" : "");
            // The right count could still come from the wrong triangles, so each corner is checked
            // against the reference as well.
            for (unsigned long i = 0; i < out->m_Count; ++i)
                for (const GVertex1* v : out->GetAt(i)->m_Vertex)
                    EXPECT_EQ(InsideXY(u, v->x, v->y), kind == 5) << v->x << " " << v->y;
            delete out;
        }
        // The marks are scratch values: none is left behind.
        for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i)
            EXPECT_EQ(m.poly->m_Vertices.GetAt(i)->m_WorkInt, 0);
    }
}
