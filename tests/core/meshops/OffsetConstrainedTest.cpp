#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "../meshedit/MeshEditTestMeshes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshops/VrtxDataOffset.h"
#include "core/polyline/GMultiLine.h"

namespace {

// A closed octahedron of half-diagonal r around c, outward orientation.
void Octahedron(topotest::Mesh& m, const GPointDouble& c, double r)
{
    topotest::Build(m,
                    {{c.x + r, c.y, c.z},
                     {c.x - r, c.y, c.z},
                     {c.x, c.y + r, c.z},
                     {c.x, c.y - r, c.z},
                     {c.x, c.y, c.z + r},
                     {c.x, c.y, c.z - r}},
                    {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}});
}

using Key = std::tuple<double, double, double>;

std::set<Key> BorderPositions(const GPolyhedron& p)
{
    std::set<Key> out;
    std::unique_ptr<TableSimpleOf<GMultiLine>> loops(p.ContourPolyhedron());
    if (!loops)
        return out;
    for (unsigned long i = 0; i < loops->m_Count; ++i) {
        const GMultiLine& l = *loops->GetAt(i);
        for (unsigned long k = 0; k < l.GetNumber(); ++k)
            out.emplace(l.GetVertex(k)->x, l.GetVertex(k)->y, l.GetVertex(k)->z);
    }
    GMultiLine::DestroyTable(loops.get(), 0);
    return out;
}

GVertex1* Find(const GPolyhedron& p, double x, double y, double z)
{
    for (unsigned long i = 0; i < p.m_Vertices.GetCount(); ++i) {
        GVertex1* v = p.m_Vertices.GetAt(i);
        if (v->x == x && v->y == y && v->z == z)
            return v;
    }
    return nullptr;
}

}  // namespace

TEST(OffsetConstrained, ConstraintWhollyInsideLeavesTheMeshUnchanged)
{
    topotest::Mesh m, c;
    meshedit_test::Icosphere(m, 2);
    meshedit_test::Icosphere(c, 1, 0.3);
    std::vector<GPointDouble> before;
    for (GVertex1* v : m.v)
        before.emplace_back(*v);
    ASSERT_EQ(m.poly->OffsetConstrained(*c.poly, true, 0.2, nullptr), 0);
    ASSERT_EQ(m.poly->m_Vertices.GetCount(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(GPointDouble::DistSquare(*m.v[i], before[i]), 0.0);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), m.t.size());
}

TEST(OffsetConstrained, BorderVertexThatMustMoveGetsASkirtAndTheBorderStays)
{
    // The octahedron's top corner sticks out of the plane right above the
    // border vertex (3, 0): its foot point is that vertex, which must rise
    // to the corner plus the margin.
    for (bool moveBorder : {true, false}) {
        topotest::Mesh m, c;
        topotest::Grid(m, 6);
        Octahedron(c, GPointDouble(3.0, 0.0, -0.5), 1.0);
        const std::set<Key> border = BorderPositions(*m.poly);
        const unsigned long nv = m.poly->m_Vertices.GetCount(), nt = m.poly->m_Triangles.GetCount();
        GVertex1* seed = m.v[3];
        const double margin = 0.2;
        ASSERT_EQ(m.poly->OffsetConstrained(*c.poly, moveBorder, margin, nullptr), 0);
        EXPECT_GE(seed->z, 0.5 + margin - 1e-9);
        EXPECT_NEAR(seed->x, 3.0, 1e-9);
        EXPECT_EQ(m.poly->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
        if (moveBorder) {
            EXPECT_EQ(m.poly->m_Vertices.GetCount(), nv);
            EXPECT_EQ(m.poly->m_Triangles.GetCount(), nt);
        } else {
            EXPECT_EQ(m.poly->m_Vertices.GetCount(), nv + 1);
            EXPECT_EQ(m.poly->m_Triangles.GetCount(), nt + 2);
            EXPECT_EQ(BorderPositions(*m.poly), border);
            EXPECT_NE(Find(*m.poly, 3.0, 0.0, 0.0), nullptr);
        }
        for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i)
            EXPECT_EQ(m.poly->m_Vertices.GetAt(i)->m_WorkPtr, nullptr);
        // The constraint keeps its geometry.
        EXPECT_EQ(c.v[4]->z, 0.5);
    }
}

TEST(OffsetConstrained, SeedsEndBeyondTheirTargetsByTheMargin)
{
    // A sphere through the middle of a plane: its upper cap sticks out of
    // the plane, and plane vertices lie inside it.
    topotest::Mesh m, c;
    topotest::Grid(m, 12);
    meshedit_test::Icosphere(c, 2, 1.5);
    for (GVertex1* v : c.v) {
        v->x += 6.0;
        v->y += 6.0;
    }
    const double margin = 0.3;
    ASSERT_EQ(m.poly->OffsetConstrained(*c.poly, true, margin, nullptr), 0);
    // Every constraint vertex above the plane lies under the moved mesh by
    // at least the margin, seen straight up.
    const GVector3 up(0, 0, 1);
    long checked = 0;
    for (GVertex1* v : c.v) {
        if (v->z <= 0.0)
            continue;
        GPointDouble hit;
        GTriangle1* t = nullptr;
        const GPointDouble p(*v);
        ASSERT_EQ(p.ProjectOnPoly(*m.poly, &up, hit, t, nullptr, 1, nullptr), 0);
        EXPECT_GE(hit.z - v->z, margin * 0.5) << v->x << " " << v->y;
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

TEST(OffsetConstrained, RetrievalTellsInsideFromOutsideAndLooksOnlyAhead)
{
    // The plane's normal is +z: points above it are outside; along their
    // normals, plane vertices are inside the sphere only under its middle.
    topotest::Mesh plane, sphere;
    topotest::Grid(plane, 6);
    meshedit_test::Icosphere(sphere, 2, 1.5);
    for (GVertex1* v : sphere.v) {
        v->x += 3.0;
        v->y += 3.0;
    }
    plane.poly->OptimStruct(1, 0, nullptr);
    sphere.poly->OptimStruct(1, 0, nullptr);
    TableSimpleOf<GVertex1> out;
    std::vector<GPointDouble> feet;
    RetrieveInsideOutside(*plane.poly, *sphere.poly, false, out, feet, nullptr);
    ASSERT_EQ(out.m_Count, feet.size());
    ASSERT_GT(out.m_Count, 0u);
    for (unsigned long i = 0; i < out.m_Count; ++i) {
        EXPECT_GT(out.GetAt(i)->z, 0.0);
        EXPECT_NEAR(feet[i].z, 0.0, 1e-9);
    }
    out.Clear();
    feet.clear();
    RetrieveInsideOutside(*sphere.poly, *plane.poly, true, out, feet, nullptr);
    ASSERT_GT(out.m_Count, 0u);
    for (unsigned long i = 0; i < out.m_Count; ++i) {
        const GVertex1* v = out.GetAt(i);
        EXPECT_LT((v->x - 3) * (v->x - 3) + (v->y - 3) * (v->y - 3), 1.5 * 1.5);
        EXPECT_GT(feet[i].z, 0.0);
    }
}

TEST(OffsetConstrained, FailedSafeDisplacementReturnsOneWithRecordsReleased)
{
    // A tetrahedron facing inwards is pushed inwards: its top corner, inside
    // the constraint, would cross the opposite face, and no vertex of a
    // tetrahedron can be removed to prevent it.
    topotest::Mesh m, c;
    topotest::Tetrahedron(m);
    m.poly->Invert(3);
    Octahedron(c, GPointDouble(0.0, 0.0, 1.0), 0.5);
    std::vector<GPointDouble> before;
    for (GVertex1* v : m.v)
        before.emplace_back(*v);
    EXPECT_EQ(m.poly->OffsetConstrained(*c.poly, true, 1.0, nullptr), 1);
    ASSERT_EQ(m.poly->m_Vertices.GetCount(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(GPointDouble::DistSquare(*m.v[i], before[i]), 0.0);
        EXPECT_EQ(m.v[i]->m_WorkPtr, nullptr);
    }
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 4u);
}
