#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "MeshEditTestMeshes.h"
#include "core/meshedit/DisplaceVertices.h"
#include "core/meshedit/VrtxData.h"

using meshedit_test::Integrity;

namespace {

std::vector<GPointDouble> Positions(const GPolyhedron& p)
{
    std::vector<GPointDouble> out;
    for (unsigned long i = 0; i < p.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = p.m_Vertices.GetAt(i);
        out.emplace_back(v->x, v->y, v->z);
    }
    return out;
}

// A height field over an n x n grid: z = h exp(-r^2 / w^2) around the
// centre, a narrow bump whose crest folds when offset down by more than its
// radius of curvature.
void Bump(topotest::Mesh& m, int n, double h, double w)
{
    topotest::Grid(m, n);
    const double c = n / 2.0;
    for (GVertex1* v : m.v) {
        const double r2 = (v->x - c) * (v->x - c) + (v->y - c) * (v->y - c);
        v->z = h * std::exp(-r2 / (w * w));
    }
}

long TurnedOver(const GPolyhedron& p)
{
    long n = 0;
    for (unsigned long i = 0; i < p.m_Triangles.GetCount(); ++i)
        n += p.m_Triangles.GetAt(i)->GetNormal(0).z < 0.0 ? 1 : 0;
    return n;
}

// Triangles of an offset with the source's topology whose normal turned
// against the source triangle's.
long TurnedAgainst(const GPolyhedron& source, const GPolyhedron& result)
{
    long n = 0;
    for (unsigned long i = 0; i < source.m_Triangles.GetCount(); ++i)
        n += source.m_Triangles.GetAt(i)->GetNormal(0) * result.m_Triangles.GetAt(i)->GetNormal(0) < 0.0 ? 1 : 0;
    return n;
}

}  // namespace

TEST(OffsetPoly, ClosedMeshMovesEveryVertexAlongItsAreaWeightedNormal)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 5);
    const auto before = Positions(*m.poly);
    // The expected directions, summed independently of the offset.
    std::vector<GVector3> normal(m.v.size());
    for (GTriangle1* t : m.t) {
        const GVector3 n = t->GetNormal(0);
        for (GVertex1* c : t->m_Vertex)
            normal[c->m_Index] += n;
    }
    for (double d : {0.05, -0.2}) {
        std::unique_ptr<GPolyhedron> r(m.poly->OffsetPoly(d > 0 ? 1 : 0, std::fabs(d), 0));
        ASSERT_TRUE(r);
        ASSERT_EQ(r->m_Vertices.GetCount(), m.poly->m_Vertices.GetCount());
        ASSERT_EQ(r->m_Triangles.GetCount(), m.poly->m_Triangles.GetCount());
        EXPECT_EQ(Integrity(*r), 0);
        EXPECT_EQ(r->IsClosed(), 1);
        double worst = 0.0;
        for (unsigned long i = 0; i < r->m_Vertices.GetCount(); ++i) {
            GVector3 n = normal[i];
            n.SetNormed();
            const GPointDouble expected = before[i] + n * d;
            worst = std::max(worst, GPointDouble::Distance(*r->m_Vertices.GetAt(i), expected));
        }
        EXPECT_LT(worst, 1e-9) << d;
        // Same corners, same adjacency.
        for (unsigned long i = 0; i < r->m_Triangles.GetCount(); ++i)
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(r->m_Triangles.GetAt(i)->m_Vertex[k]->m_Index, m.t[i]->m_Vertex[k]->m_Index);
                ASSERT_EQ(r->m_Triangles.GetAt(i)->m_Neighbour[k]->m_Index, m.t[i]->m_Neighbour[k]->m_Index);
            }
    }
    EXPECT_EQ(Positions(*m.poly), before);
    for (GVertex1* v : m.v)
        EXPECT_EQ(v->m_WorkPtr, nullptr);
    for (GTriangle1* t : m.t)
        EXPECT_EQ(t->m_Link, nullptr);
}

TEST(OffsetPoly, FlagsTable)
{
    topotest::Mesh m;
    Bump(m, 8, 1.0, 3.0);
    const auto before = Positions(*m.poly);
    // Border kept in place with flags 1; every interior vertex moves.
    {
        std::unique_ptr<GPolyhedron> r(m.poly->OffsetPoly(1, 0.3, 1));
        ASSERT_TRUE(r);
        for (unsigned long i = 0; i < before.size(); ++i) {
            const int x = int(before[i].x), y = int(before[i].y);
            const bool border = x == 0 || y == 0 || x == 8 || y == 8;
            const double moved = GPointDouble::Distance(*r->m_Vertices.GetAt(i), before[i]);
            if (border)
                EXPECT_EQ(moved, 0.0) << i;
            else
                EXPECT_NEAR(moved, 0.3, 1e-12) << i;
        }
    }
    // Values asked for on a mesh without values: an unmoved copy.
    {
        std::unique_ptr<GPolyhedron> r(m.poly->OffsetPoly(1, 0.3, 2));
        ASSERT_TRUE(r);
        EXPECT_EQ(Positions(*r), before);
    }
    // The safe path refuses the border and value flags.
    for (unsigned flags : {9u, 10u, 11u})
        EXPECT_EQ(m.poly->OffsetPoly(1, 0.3, flags), nullptr) << flags;
    EXPECT_EQ(Positions(*m.poly), before);
}

TEST(OffsetPoly, ValuesScaleTheOffsetAndAreCopied)
{
    topotest::Mesh m;
    topotest::Grid(m, 3);
    m.poly->SetType(1);
    m.poly->m_GradientMin = 0.0f;
    m.poly->m_GradientMax = 10.0f;
    for (size_t i = 0; i < m.v.size(); ++i)
        m.v[i]->color.SetValue(i == 5 ? 2e37f : float(i) * 0.5f);
    std::unique_ptr<GPolyhedron> r(m.poly->OffsetPoly(1, 2.0, 2 | 4));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->m_Type, m.poly->m_Type);
    for (size_t i = 0; i < m.v.size(); ++i) {
        const GVertex1* w = r->m_Vertices.GetAt(i);
        const double expected = i == 5 ? 0.0 : 2.0 * m.v[i]->color.GetValue(0.0f, 10.0f);
        EXPECT_NEAR(w->z, expected, 1e-6) << i;
        EXPECT_EQ(w->color.GetValueF(), m.v[i]->color.GetValueF());
    }
}

// The source used to lose its vertices of no triangle; now only the result
// leaves them out.
TEST(OffsetPoly, VerticesOfNoTriangleStayInTheSourceOnly)
{
    // Points 1 and 5 belong to no triangle.
    topotest::Mesh m;
    topotest::Build(m, {{0, 0, 0}, {9, 9, 9}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {8, 8, 8}},
                    {{0, 2, 4}, {0, 4, 3}});
    const unsigned long count = m.poly->m_Vertices.GetCount();
    std::unique_ptr<GPolyhedron> r(m.poly->OffsetPoly(1, 1.0, 0));
    ASSERT_TRUE(r);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), count);
    EXPECT_EQ(r->m_Vertices.GetCount(), count - 2);
    EXPECT_EQ(Integrity(*r), 0);
    for (unsigned long i = 0; i < r->m_Vertices.GetCount(); ++i)
        EXPECT_NEAR(r->m_Vertices.GetAt(i)->z, 1.0, 1e-12);
}

TEST(OffsetPoly, SafePathRemovesTheFoldOfANarrowBump)
{
    topotest::Mesh m;
    // A spike on one vertex: offset down by its height, its sides cross.
    Bump(m, 16, 3.0, 0.5);
    const auto before = Positions(*m.poly);
    std::unique_ptr<GPolyhedron> plain(m.poly->OffsetPoly(0, 3.0, 0));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->m_Vertices.GetCount(), m.poly->m_Vertices.GetCount());
    EXPECT_GT(TurnedAgainst(*m.poly, *plain), 0);

    std::unique_ptr<GPolyhedron> safe(m.poly->OffsetPoly(0, 3.0, 8));
    ASSERT_TRUE(safe);
    EXPECT_LT(safe->m_Vertices.GetCount(), m.poly->m_Vertices.GetCount());
    EXPECT_EQ(TurnedOver(*safe), 0);
    EXPECT_EQ(Integrity(*safe), 0);
    EXPECT_EQ(Positions(*m.poly), before);
    EXPECT_EQ(meshedit_test::FreeEdges(*safe), meshedit_test::FreeEdges(*m.poly));
}

TEST(DisplaceVerticesSafe, GivesUpWhenNoCandidateCanBeRemoved)
{
    // Moving a tetrahedron's apex through its base turns its three faces
    // over, and no vertex of a tetrahedron can be collapsed: the driver
    // stops instead of repeating the pass for ever, and moves nothing.
    topotest::Mesh m;
    topotest::Tetrahedron(m);
    const auto before = Positions(*m.poly);
    GVertex1* apex = m.v[3];
    auto f = [apex](GPointDouble& out, const GVertex1& v) -> GPointDouble& {
        out = GPointDouble(v.x, v.y, &v == apex ? -1.0 : v.z);
        return out;
    };
    EXPECT_EQ(DisplaceVerticesSafe(*m.poly, f, nullptr), 1);
    EXPECT_EQ(Positions(*m.poly), before);
    EXPECT_EQ(Integrity(*m.poly), 0);
    // A move that turns nothing over is simply made.
    auto up = [](GPointDouble& out, const GVertex1& v) -> GPointDouble& {
        out = GPointDouble(v.x, v.y, v.z + 1.0);
        return out;
    };
    EXPECT_EQ(DisplaceVerticesSafe(*m.poly, up, nullptr), 0);
    EXPECT_EQ(m.poly->m_Vertices.GetAt(0)->z, 1.0);
}

TEST(VrtxData, FrontsFollowEdgeSteps)
{
    topotest::Mesh m;
    topotest::Grid(m, 4);
    std::vector<VrtxData> records(m.v.size());
    TableSimpleOf<TableSimpleOf<GVertex1>> fronts;
    {
        VrtxDataScope scope(*m.poly, &fronts);
        TableSimpleOf<GVertex1> border;
        CollectBorderVertices(*m.poly, border);
        EXPECT_EQ(border.m_Count, 16u);
        for (size_t i = 0; i < m.v.size(); ++i)
            AttachVrtxData(*m.v[i], records[i]);
        EXPECT_EQ(records[12].m_Ring.m_Count, 6u);  // (2, 2)
        BuildFronts(border, fronts);
        ASSERT_EQ(fronts.m_Count, 3u);
        EXPECT_EQ(fronts.GetAt(0)->m_Count, 8u);
        EXPECT_EQ(fronts.GetAt(1)->m_Count, 1u);
        EXPECT_EQ(fronts.GetAt(2)->m_Count, 0u);
        EXPECT_EQ(fronts.GetAt(1)->GetAt(0), m.v[12]);
        // The centre's predecessors: its ring, all in front 1.
        EXPECT_EQ(records[12].m_Predecessors.m_Count, 6u);
        scope.Release();
        scope.Release();
    }
    EXPECT_EQ(fronts.m_Count, 0u);
    for (GVertex1* v : m.v)
        EXPECT_EQ(v->m_WorkPtr, nullptr);
}
