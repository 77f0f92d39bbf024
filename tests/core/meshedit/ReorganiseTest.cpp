#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "MeshEditTestMeshes.h"
#include "core/runtime/VectorAngle.h"

using meshedit_test::Corners;
using meshedit_test::FirstTriangle;
using meshedit_test::Integrity;
using meshedit_test::LastTriangle;

namespace {

// Sum over interior edges of the angle between the two triangle normals
// and the shape terms of the four corners at the edge's ends.
double Measure(const GPolyhedron& poly)
{
    double sum = 0.0;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i) {
        GTriangle1* t = poly.m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k) {
            GTriangle1* u = t->m_Neighbour[k];
            if (u && t < u)
                sum += VectorAngle(t->GetNormal(0), u->GetNormal(0));
        }
        for (int k = 0; k < 3; ++k) {
            GVector3 a = *t->m_Vertex[(k + 1) % 3] - *t->m_Vertex[k];
            GVector3 b = *t->m_Vertex[(k + 2) % 3] - *t->m_Vertex[k];
            sum += std::fabs(a * b / std::sqrt(a.SquareNorm() * b.SquareNorm()) - 0.5) / 25.0;
        }
    }
    return sum;
}

}  // namespace

TEST(Reorganise, EquilateralGridIsUnchanged)
{
    topotest::Mesh m;
    meshedit_test::EquilateralGrid(m, 7);
    const auto before = Corners(*m.poly);
    TableSimple modified;
    GPolyhedron::Reorganise(FirstTriangle(*m.poly), LastTriangle(*m.poly), 3, 2, 0.0001, &modified, nullptr);
    EXPECT_EQ(Corners(*m.poly), before);
    EXPECT_EQ(modified.m_Count, 0u);
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i)
        EXPECT_EQ(m.poly->m_Triangles.GetAt(i)->m_Link, nullptr);
}

TEST(Reorganise, ThinQuadSwapsToItsShortDiagonal)
{
    // A long thin rhombus split along its long diagonal, in a ring of
    // neighbours so that the swap's corners are not on the border.
    topotest::Mesh m;
    topotest::Build(m, {{0, 0, 0}, {4, -0.3, 0}, {8, 0, 0}, {4, 0.3, 0}},
                    {{0, 1, 2}, {0, 2, 3}});
    GPolyhedron::Reorganise(FirstTriangle(*m.poly), LastTriangle(*m.poly), 1, 0, 0.0001, nullptr, nullptr);
    for (GTriangle1* t : m.t) {
        const bool hasShort = (t->m_Vertex[0] == m.v[1] || t->m_Vertex[1] == m.v[1] || t->m_Vertex[2] == m.v[1]) &&
                              (t->m_Vertex[0] == m.v[3] || t->m_Vertex[1] == m.v[3] || t->m_Vertex[2] == m.v[3]);
        EXPECT_TRUE(hasShort);
    }
    EXPECT_EQ(Integrity(*m.poly), 0);
}

TEST(Reorganise, FlaggedEdgesAndNonReorganisableTrianglesStay)
{
    for (int variant = 0; variant < 2; ++variant) {
        topotest::Mesh m;
        topotest::Build(m, {{0, 0, 0}, {4, -0.3, 0}, {8, 0, 0}, {4, 0.3, 0}}, {{0, 1, 2}, {0, 2, 3}});
        if (variant == 0) {
            m.t[0]->SetEdgeFlag(2, 1);
            m.t[1]->SetEdgeFlag(0, 1);
        } else {
            m.t[0]->SetLowBit(0, 0);
        }
        const auto before = Corners(*m.poly);
        GPolyhedron::Reorganise(FirstTriangle(*m.poly), LastTriangle(*m.poly), 2, 2, 0.0001, nullptr, nullptr);
        EXPECT_EQ(Corners(*m.poly), before) << variant;
    }
}

TEST(Reorganise, BudgetZeroNeverRaisesTheMeasureAndKeepsTheMeshSound)
{
    topotest::Mesh m;
    topotest::Grid(m, 10);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    for (GVertex1* v : m.v) {
        v->x += jitter(rng);
        v->y += jitter(rng);
        v->z += 0.2 * jitter(rng);
    }
    const double before = Measure(*m.poly);
    TableSimple modified;
    GPolyhedron::Reorganise(FirstTriangle(*m.poly), LastTriangle(*m.poly), 5, 0, 0.0001, &modified, nullptr);
    EXPECT_GT(modified.m_Count, 0u);
    EXPECT_LE(Measure(*m.poly), before);
    EXPECT_EQ(Integrity(*m.poly), 0);
    // With an uphill budget the result is as sound.
    GPolyhedron::Reorganise(FirstTriangle(*m.poly), LastTriangle(*m.poly), 5, 3, 0.0001, nullptr, nullptr);
    EXPECT_EQ(Integrity(*m.poly), 0);
}

TEST(Reorganise, NoPassStillFreesTheRecords)
{
    topotest::Mesh m;
    topotest::Grid(m, 3);
    const auto before = Corners(*m.poly);
    GPolyhedron::Reorganise(FirstTriangle(*m.poly), LastTriangle(*m.poly), 0, 2, 0.0001, nullptr, nullptr);
    EXPECT_EQ(Corners(*m.poly), before);
    for (GTriangle1* t : m.t)
        EXPECT_EQ(t->m_Link, nullptr);
}

TEST(CorrectFacetOrientation, UnfoldsAFoldedTriangle)
{
    // Triangle 0's apex (vertex 3) lies over triangle 1: folded.
    topotest::Mesh m;
    topotest::Build(m, {{0, 0, 0}, {2, 0, 0}, {1, 2, 0}, {1, 0.5, 0.01}}, {{0, 1, 3}, {1, 0, 2}});
    // Opposite normals across the shared edge 0-1.
    ASSERT_LT(m.t[0]->GetNormal(1) * m.t[1]->GetNormal(1), 0.0);
    EXPECT_EQ(GPolyhedron::CorrectFacetOrientation(*m.t[0], 0, 0), 5);
    EXPECT_EQ(Integrity(*m.poly), 0);
    // An interior triangle of a flat grid agrees with its neighbours; a
    // border triangle whose first slot is empty skips that test.
    topotest::Mesh flat;
    topotest::Grid(flat, 3);
    EXPECT_EQ(GPolyhedron::CorrectFacetOrientation(*flat.t[8], 0, 0), 0);
    EXPECT_EQ(GPolyhedron::CorrectFacetOrientation(*flat.t[0], 0, 0), 6);
}

TEST(ReorgExactNormal, TurnsAFlippedTriangleBack)
{
    // An arrow-shaped quad (reflex corner B) split along the diagonal A-C,
    // which lies outside it: triangle (A, B, C) faces down against the
    // vertex normals, the other diagonal gives two upward triangles.
    topotest::Mesh m;
    topotest::Build(m, {{0, 0, 0}, {1, 0.5, 0}, {2, 0, 0}, {1, 2, 0}}, {{0, 1, 2}, {0, 2, 3}});
    for (GVertex1* v : m.v)
        v->NormalCompressedSet(GVector3(0, 0, 1), 0);
    ASSERT_LT(m.t[0]->GetNormal(1).z, 0.0);
    GPolyhedron::ReorgExactNormal(FirstTriangle(*m.poly), LastTriangle(*m.poly), nullptr);
    for (GTriangle1* t : m.t) {
        EXPECT_GT(t->GetNormal(1).z, 0.0);
        EXPECT_EQ(t->m_Link, nullptr);
    }
    EXPECT_EQ(Integrity(*m.poly), 0);
    // A flipped triangle costs at least a full turn.
    topotest::Mesh again;
    topotest::Build(again, {{0, 0, 0}, {1, 0.5, 0}, {2, 0, 0}, {1, 2, 0}}, {{0, 1, 2}, {0, 2, 3}});
    for (GVertex1* v : again.v)
        v->NormalCompressedSet(GVector3(0, 0, 1), 0);
    EXPECT_GE(GPolyhedron::ReorgNormalCost(again.t[0], true), 6.28318f);
    EXPECT_LT(GPolyhedron::ReorgNormalCost(again.t[1], true), 1.0f);
    again.t[0]->m_Link = again.t[1]->m_Link = nullptr;
}

TEST(SwapDiagonal, FlaggedEdgeOnEitherSideOrAnExistingDiagonalRefuses)
{
    // The thin rhombus: t0 = (0, 1, 2) and t1 = (0, 2, 3) share 0-2, which
    // is t0's edge 2 and t1's edge 0.
    struct Case {
        const char* name;
        int t0Flag, t1Flag;
    } cases[] = {{"first side", 2, -1}, {"second side", -1, 0}, {"both sides", 2, 0}};
    for (const Case& c : cases) {
        topotest::Mesh m;
        topotest::Build(m, {{0, 0, 0}, {4, -0.3, 0}, {8, 0, 0}, {4, 0.3, 0}}, {{0, 1, 2}, {0, 2, 3}});
        if (c.t0Flag >= 0)
            m.t[0]->SetEdgeFlag(static_cast<short>(c.t0Flag), 1);
        if (c.t1Flag >= 0)
            m.t[1]->SetEdgeFlag(static_cast<short>(c.t1Flag), 1);
        const auto before = Corners(*m.poly);
        EXPECT_EQ(GPolyhedron::SwapDiagonal(m.t[0], m.t[1], 0), 2) << c.name;
        EXPECT_EQ(Corners(*m.poly), before) << c.name;
        // A sound mesh flags both sides: nor does the reorganisation swap it.
        if (c.t0Flag >= 0 && c.t1Flag >= 0) {
            GPolyhedron::Reorganise(FirstTriangle(*m.poly), LastTriangle(*m.poly), 2, 2, 0.0001, nullptr,
                                    nullptr);
            EXPECT_EQ(Corners(*m.poly), before) << c.name;
        }
    }
    // A border edge has no triangle on its other side.
    {
        topotest::Mesh m;
        topotest::Grid(m, 2);
        EXPECT_EQ(GPolyhedron::SwapDiagonal(m.t[0], m.t[2], 0), 1);
    }
    // On a tetrahedron the other diagonal of two faces is already an edge.
    topotest::Mesh tet;
    topotest::Tetrahedron(tet);
    const auto before = Corners(*tet.poly);
    EXPECT_EQ(GPolyhedron::SwapDiagonal(tet.t[0], tet.t[1], 0), 2);
    EXPECT_EQ(Corners(*tet.poly), before);
    EXPECT_EQ(Integrity(*tet.poly), 0);
}
