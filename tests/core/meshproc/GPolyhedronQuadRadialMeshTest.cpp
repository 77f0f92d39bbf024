/*
 * Checks the radial quad mesh that GPolyhedron lays around an axis: a table of polylines, one per
 * spoke, whose points of equal index form a ring. The first test opens a sphere at the bottom,
 * then compares points across the spokes and along each of them. The second passes arguments that
 * must give null, then the smallest spoke count that it expects to work. A returned table belongs
 * to the caller, so it is kept in a Grid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"

namespace {

struct Grid {
    TableSimpleOf<GMultiLine>* table = nullptr;
    // A failed ASSERT returns from the test at once, so the release sits in a destructor.
    ~Grid()
    {
        if (table)
            GMultiLine::DestroyTable(table, 1);
    }
};

}  // namespace

TEST(QuadRadialMesh, HemisphereGivesOneSpokePerSectionWithLevelRings)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 4, 10.0);
    meshedit_test::PunchCap(m, GVector3(0, 0, -1), 1.4);
    // An axis through the centre, off the mesh's symmetry planes.
    GPointDouble a1(0.3, 0.2, 20.0), a2(0.0, 0.0, 0.0);
    GVector3 axis = a2 - a1;
    axis.SetNormed();
    // Signed distance from a2 along the axis, which points down: the pole, near z = 10, comes out
    // near -10.
    auto height = [&](const GVertex* v) { return (*v - a2) * axis; };
    const long spokes = 12;
    Grid g;
    g.table = m.poly->QuadRadialMesh(a1, a2, spokes, 0.5f, 2.0f, nullptr);
    ASSERT_NE(g.table, nullptr);
    ASSERT_EQ(g.table->m_Count, static_cast<unsigned long>(spokes));
    // Spokes may differ in length, so only ring indices present on the shortest one are compared.
    unsigned long rings = 1000;
    for (unsigned long k = 0; k < g.table->m_Count; ++k)
        rings = std::min(rings, g.table->GetAt(k)->GetNumber());
    ASSERT_GT(rings, 3u);
    for (unsigned long r = 0; r < rings; ++r) {
        const double h0 = height(g.table->GetAt(0)->GetElm(r));
        for (unsigned long k = 1; k < g.table->m_Count; ++k)
            EXPECT_NEAR(height(g.table->GetAt(k)->GetElm(r)), h0, 0.15) << "ring " << r << " spoke " << k;
    }
    // Every spoke starts at the pole and its steps lie within the bounds.
    for (unsigned long k = 0; k < g.table->m_Count; ++k) {
        const GMultiLine& l = *g.table->GetAt(k);
        EXPECT_LT(GPointDouble::Distance(*l.GetElm(0), *g.table->GetAt(0)->GetElm(0)), 1e-9);
        for (unsigned long i = 0; i + 1 < l.GetNumber(); ++i) {
            const double d = GPointDouble::Distance(*l.GetElm(i), *l.GetElm(i + 1));
            EXPECT_GE(d, 0.5 - 1e-6);
            EXPECT_LE(d, 2.0 + 1e-6);
        }
    }
}

TEST(QuadRadialMesh, DegenerateArgumentsGiveNull)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 2, 10.0);
    GPointDouble a1(0.3, 0.2, 20), a2(0, 0, 0), far1(50, 50, 20), far2(50, 50, 0);
    // Two spokes are refused, while the three used below are enough.
    EXPECT_EQ(m.poly->QuadRadialMesh(a1, a2, 2, 0.5f, 2.0f, nullptr), nullptr);
    EXPECT_EQ(m.poly->QuadRadialMesh(a1, a2, 6, 2.0f, 0.5f, nullptr), nullptr);
    // Equal end points give an axis without direction.
    EXPECT_EQ(m.poly->QuadRadialMesh(a1, a1, 6, 0.5f, 2.0f, nullptr), nullptr);
    EXPECT_EQ(m.poly->QuadRadialMesh(far1, far2, 6, 0.5f, 2.0f, nullptr), nullptr);
    Grid g;
    g.table = m.poly->QuadRadialMesh(a1, a2, 3, 0.5f, 2.0f, nullptr);
    ASSERT_NE(g.table, nullptr);
    EXPECT_EQ(g.table->m_Count, 3u);
}
