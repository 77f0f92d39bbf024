// Vertex collapse: a flat interior vertex goes, constraint edges, free
// borders and a tight tolerance refuse, and the single collapse reports its
// refusals before changing anything.
#include <gtest/gtest.h>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

void ExpectSound(const GPolyhedron& mesh)
{
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    EXPECT_EQ(mesh.BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
}

// Vertex (i, j) of a topotest grid of n cells.
GVertex1* At(topotest::Mesh& m, int n, int i, int j) { return m.v[j * (n + 1) + i]; }

}  // namespace

TEST(CollapseVertexBest, FlatInteriorVertexCollapsesWithoutError)
{
    topotest::Mesh m;
    topotest::Grid(m, 3);
    GVertex1* v = At(m, 3, 1, 1);
    v->m_Triangle = nullptr;  // the link is rebuilt first
    EXPECT_EQ(m.poly->CollapseVertexBest(v, 2, nullptr, 0, 1e-6f), 0);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), 15u);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 16u);
    ExpectSound(*m.poly);
}

TEST(CollapseVertexBest, RefusalsLeaveTheMeshUnchanged)
{
    struct Case {
        const char* name;
        int i, j;
        unsigned char flags;
        float tolerance;
        bool flagEdge;
        long expected;
    } cases[] = {
        {"constraint edge", 1, 1, 1, 1.0f, true, 2},
        {"border without bit 2", 1, 0, 0, 1.0f, false, 6},
        {"bump beyond tolerance", 1, 1, 0, 1e-6f, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        topotest::Mesh m;
        topotest::Grid(m, 3);
        GVertex1* v = At(m, 3, c.i, c.j);
        if (c.expected == 5)
            *v = GVertex1(v->x, v->y, 0.5);
        if (c.flagEdge) {
            GTriangle1* t = v->m_Triangle;
            for (short e = 0; e < 3; ++e)
                if (t->m_Vertex[e] == v)
                    t->SetEdgeFlag(e, 1);
        }
        EXPECT_EQ(m.poly->CollapseVertexBest(v, c.flags, nullptr, 0, c.tolerance), c.expected);
        EXPECT_EQ(m.poly->m_Vertices.GetCount(), 16u);
        EXPECT_EQ(m.poly->m_Triangles.GetCount(), 18u);
    }
}

TEST(CollapseVertexBest, BorderVertexMovesOnlyAlongTheBorder)
{
    topotest::Mesh m;
    topotest::Grid(m, 3);
    GVertex1* v = At(m, 3, 1, 0);
    EXPECT_EQ(m.poly->CollapseVertexBest(v, 4, nullptr, 0, 1.0f), 0);
    ExpectSound(*m.poly);
    // The survivors on y = 0 are the border's own vertices.
    int onBottom = 0;
    for (unsigned long k = 0; k < m.poly->m_Vertices.GetCount(); ++k) {
        const GVertex1* w = m.poly->m_Vertices.GetAt(k);
        onBottom += w->y == 0.0;
        EXPECT_NE(w, v);
    }
    EXPECT_EQ(onBottom, 3);
}

TEST(CollapseEdge, RefusalCodesThenTheCollapse)
{
    topotest::Mesh m;
    topotest::Grid(m, 3);
    GTriangle1* t = m.t[8];  // (1, 1), (2, 1), (2, 2)
    ASSERT_EQ(t->m_Vertex[0], At(m, 3, 1, 1));
    EXPECT_EQ(m.poly->CollapseEdge(t, 0, 0, 0, nullptr), 2);
    EXPECT_EQ(m.poly->CollapseEdge(t, 3, 1, 0, nullptr), 2);
    t->SetEdgeFlag(0, 1);
    EXPECT_EQ(m.poly->CollapseEdge(t, 0, 1, 1, nullptr), 2);
    t->SetEdgeFlag(0, 0);
    // With the kept vertex far on the other side, the fan's left triangles
    // would turn over.
    GVertex1* kept = At(m, 3, 2, 1);
    *kept = GVertex1(-3.0, 1.0, 0.0);
    EXPECT_EQ(m.poly->CollapseEdge(t, 0, 1, 2, nullptr), 5);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 18u);
    *kept = GVertex1(2.0, 1.0, 0.0);
    EXPECT_EQ(m.poly->CollapseEdge(t, 0, 1, 3, nullptr), 0);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 16u);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), 15u);
    ExpectSound(*m.poly);
}
