/*
 * Checks vertex removal by edge collapse, the tests that decide whether a collapse is allowed, the
 * placement of the merged vertex and the edge swap that improves triangle shape. In these
 * functions 0 means done or allowed and 1 means refused. A refusal must leave the mesh as it was,
 * which is checked by comparing the corners before and after, while an accepted change must keep
 * Integrity at 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MeshEditTestMeshes.h"
#include "core/meshedit/CollapsePairs.h"

using meshedit_test::Corners;
using meshedit_test::Integrity;

TEST(RemoveVertex, BorderVertexWithoutFlag4IsRefusedAndNothingChanges)
{
    topotest::Mesh m;
    topotest::Grid(m, 3);
    GVertex1* border = m.v[4];  // (0, 1)
    const auto before = Corners(*m.poly);
    EXPECT_EQ(GPolyhedron::RemoveVertex(*border, nullptr, *border->m_Triangle, 0, 0), 1);
    EXPECT_EQ(Corners(*m.poly), before);
    // Allowed at borders, it goes.
    EXPECT_EQ(GPolyhedron::RemoveVertex(*border, nullptr, *border->m_Triangle, 4, 0), 0);
    // A removed vertex loses its triangle pointer, and the loop in the next test relies on this to
    // recognise vertices that are gone.
    EXPECT_EQ(border->m_Triangle, nullptr);
    EXPECT_EQ(Integrity(*m.poly), 0);
}

TEST(RemoveVertex, EveryAcceptedCollapseKeepsTheMeshSound)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 2);
    const unsigned long triangles = m.poly->m_Triangles.GetCount();
    int removed = 0;
    for (size_t i = 0; i < m.v.size(); i += 4) {
        GVertex1* v = m.v[i];
        if (!v->m_Triangle)
            continue;
        // The flags alternate: 1 for i = 0, 8, 16 and 3 for i = 4, 12, 20. A refusal is no failure
        // here; the count below makes sure that enough collapses were accepted.
        if (GPolyhedron::RemoveVertex(*v, nullptr, *v->m_Triangle, (i % 8) ? 3 : 1, 0) == 0) {
            ++removed;
            EXPECT_EQ(v->m_Triangle, nullptr);
            ASSERT_EQ(Integrity(*m.poly), 0) << i;
        }
    }
    EXPECT_GT(removed, 10);
    // On a closed mesh a collapse removes the two triangles at the collapsed edge.
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), triangles - 2 * removed);
    EXPECT_EQ(m.poly->IsClosed(), 1);
    m.poly->UpdateTriUsing(1);
    EXPECT_EQ(Integrity(*m.poly), 0);
}

TEST(PrepareCollapse, TetrahedronCornerFolds)
{
    topotest::Mesh m;
    topotest::Tetrahedron(m);
    GVertex1* v = m.v[3];
    GVertex1* w = m.v[0];
    GTriangle1* t = m.t[1];  // (0, 1, 3)
    TableSimpleOf<GTriangle1> table;
    GPolyhedron::CollectEdgeFan(v, w, t, table);
    // The fan holds the triangles around both ends of the edge. In a tetrahedron no face avoids
    // both v and w, so all four are in it.
    EXPECT_EQ(table.m_Count, 4u);
    CollapsePairs pairs;
    TableSimpleOf<GTriangle1> deleted;
    // Taking away the two faces at the edge would leave two triangles on the same three corners,
    // lying back to back.
    EXPECT_EQ(GPolyhedron::PrepareCollapse(v, w, t, table, pairs, deleted), 1);
    const auto before = Corners(*m.poly);
    EXPECT_EQ(GPolyhedron::RemoveVertex(*v, nullptr, *t, 4 | 8, 0), 1);
    EXPECT_EQ(Corners(*m.poly), before);
}

TEST(CheckCollapse, SmallAngleLimit)
{
    // The one triangle (v, D, F) becomes (P, D, F) with an angle theta at P.
    for (auto [theta, refused] : {std::pair{0.09, 1L}, std::pair{0.11, 0L}}) {
        topotest::Mesh m;
        topotest::Build(m, {{0.2, -0.3, 0}, {1, 0, 0}, {std::cos(theta), std::sin(theta), 0}, {5, 5, 5}},
                        {{0, 1, 2}});
        TableSimpleOf<GTriangle1> table;
        table.RecordNewElm_I(m.t[0]);
        const GPointDouble P(0, 0, 0);
        // With flag 0x10 an angle of 0.09 radians is refused and 0.11 passes, so the limit lies
        // between them. Without the flag, below, both are accepted.
        EXPECT_EQ(GPolyhedron::CheckCollapse(m.v[0], m.v[3], P, m.t[0], table, 4 | 0x10, nullptr, nullptr, nullptr),
                  refused)
            << theta;
        EXPECT_EQ(GPolyhedron::CheckCollapse(m.v[0], m.v[3], P, m.t[0], table, 4, nullptr, nullptr, nullptr), 0);
    }
}

TEST(CollapsePosition, MidpointOnAFlatNeighbourhood)
{
    topotest::Mesh m;
    topotest::Grid(m, 2);
    GVertex1* v = m.v[4];  // (1, 1)
    GVertex1* w = m.v[5];  // (2, 1)
    GTriangle1* t = nullptr;
    // Either of the two triangles at the edge will do as a start for the fan; the loop keeps the
    // last one.
    for (GTriangle1* f : m.t)
        if (f->GetEdge(v, w) >= 0)
            t = f;
    TableSimpleOf<GTriangle1> table;
    GPolyhedron::CollectEdgeFan(v, w, t, table);
    GPointDouble p;
    GPolyhedron::CollapsePosition(p, v, w, table);
    EXPECT_NEAR(p.x, 1.5, 1e-12);
    EXPECT_NEAR(p.y, 1.0, 1e-12);
    EXPECT_NEAR(p.z, 0.0, 1e-12);
}

TEST(SwapToImproveShape, ThinPairSwapsAndJoinedApexesDoNot)
{
    // A thin rhombus with one more triangle on two of its sides (a pair
    // whose outer neighbours are all missing counts as joined).
    topotest::Mesh m;
    // The shared edge 0-2 is 8 long and the other diagonal just 0.6, so a swap gives much better
    // triangles.
    topotest::Build(m, {{0, 0, 0}, {4, -0.3, 0}, {8, 0, 0}, {4, 0.3, 0}, {8, -2, 0}, {0, 2, 0}},
                    {{0, 1, 2}, {0, 2, 3}, {1, 4, 2}, {0, 3, 5}});
    EXPECT_EQ(GPolyhedron::SwapToImproveShape(m.t[0], m.t[1], nullptr, false), 0);
    topotest::Mesh lone;
    topotest::Build(lone, {{0, 0, 0}, {4, -0.3, 0}, {8, 0, 0}, {4, 0.3, 0}}, {{0, 1, 2}, {0, 2, 3}});
    EXPECT_EQ(GPolyhedron::SwapToImproveShape(lone.t[0], lone.t[1], nullptr, false), 1);
    EXPECT_EQ(Integrity(*m.poly), 0);
    topotest::Mesh tetra;
    topotest::Tetrahedron(tetra);
    GTriangle1* t = tetra.t[0];
    // The apexes of two tetrahedron faces are already joined by the opposite edge, and a swap
    // would create that edge a second time.
    EXPECT_EQ(GPolyhedron::SwapToImproveShape(t, t->m_Neighbour[0], nullptr, true), 1);
}
