#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "MeshEditTestMeshes.h"
#include "TestWorkers.h"
#include "core/meshedit/ReorgRing.h"
#include "core/meshedit/ReorgScreen.h"
#include "core/meshedit/ReorgTriData.h"
#include "core/runtime/VectorAngle.h"
#include "core/runtime/VtnThreadFunc.h"

using meshedit_test::Corners;
using meshedit_test::FirstTriangle;
using meshedit_test::Integrity;
using meshedit_test::LastTriangle;
using meshedit_test::WithWorkers;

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

TEST(Reorganise, ThinQuadSwapsBesideASharpFoldThatIsFlaggedOrHasNoRecord)
{
    // The swap to the short diagonal lowers the measure, so it is made even
    // without an uphill budget; beside it a triangle folded up by about 70
    // degrees whose shared edge is flagged (its angle then counts for
    // nothing, before the swap and after) or which is not reorganisable
    // (weighed from its corners, the same before and after).
    for (int variant = 0; variant < 2; ++variant) {
        topotest::Mesh m;
        topotest::Build(m, {{0, 0, 0}, {4, -0.3, 0}, {8, 0, 0}, {4, 0.3, 0}, {2, -1, 3}},
                        {{0, 1, 2}, {0, 2, 3}, {1, 0, 4}});
        if (variant == 0) {
            m.t[0]->SetEdgeFlag(0, 1);
            m.t[2]->SetEdgeFlag(0, 1);
        } else {
            m.t[2]->SetLowBit(0, 0);
        }
        const auto fold = Corners(*m.poly).back();
        GPolyhedron::Reorganise(FirstTriangle(*m.poly), LastTriangle(*m.poly), 1, 0, 0.0001, nullptr, nullptr);
        for (GTriangle1* t : {m.t[0], m.t[1]}) {
            const auto has = [t](const GVertex1* v) {
                return t->m_Vertex[0] == v || t->m_Vertex[1] == v || t->m_Vertex[2] == v;
            };
            EXPECT_TRUE(has(m.v[1]) && has(m.v[3])) << variant;
        }
        EXPECT_EQ(Corners(*m.poly).back(), fold) << variant;
        EXPECT_EQ(Integrity(*m.poly), 0) << variant;
    }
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

namespace {

// A level-5 sphere with one diagonal in seven turned the wrong way and a
// radius that waves with the position: diagonals to swap all over it, in
// every block of the cut.
void WavySphere(topotest::Mesh& m)
{
    meshedit_test::Icosphere(m, 5);
    for (size_t i = 0; i < m.t.size(); i += 7)
        GPolyhedron::SwapDiagonal(m.t[i], m.t[i]->m_Neighbour[0], 0);
    for (GVertex1* v : m.v) {
        const double r = 1.0 + 0.04 * std::sin(9.0 * v->x) * std::sin(7.0 * v->y + 1.0) * std::sin(5.0 * v->z + 2.0);
        v->x *= r;
        v->y *= r;
        v->z *= r;
    }
}

bool NoLinks(const GPolyhedron& poly)
{
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i)
        if (poly.m_Triangles.GetAt(i)->m_Link)
            return false;
    return true;
}

}  // namespace

TEST(ReorganiseInBlocks, SameMeshOnAnyWorkerCountAndAsGoodAsTheSerialPasses)
{
    topotest::Mesh serial;
    WavySphere(serial);
    const double before = Measure(*serial.poly);
    GPolyhedron::ReorganiseCore(FirstTriangle(*serial.poly), LastTriangle(*serial.poly), 5, 2, 0.006, nullptr,
                                true, nullptr);
    const double serialMeasure = Measure(*serial.poly);
    // Passes run again over a result find only near-ties: the records built
    // anew from the positions round a few values the other way from those
    // carried through the swaps.
    auto swapsLeft = [](GPolyhedron& poly) {
        TableSimple more;
        GPolyhedron::ReorganiseCore(FirstTriangle(poly), LastTriangle(poly), 5, 2, 0.006, &more, true, nullptr);
        return more.m_Count;
    };
    const unsigned long serialLeft = swapsLeft(*serial.poly);

    unsigned long long first = 0;
    for (unsigned char workers : {1, 2, 8}) {
        SCOPED_TRACE(int(workers));
        topotest::Mesh m;
        WavySphere(m);
        TableSimple modified;
        WithWorkers(workers, [&] {
            GPolyhedron::ReorganiseCoreInBlocks(FirstTriangle(*m.poly), LastTriangle(*m.poly), 5, 2, 0.006,
                                                &modified, true, nullptr);
        });
        EXPECT_GT(modified.m_Count, 1000u);
        EXPECT_EQ(Integrity(*m.poly), 0);
        EXPECT_EQ(meshedit_test::FreeEdges(*m.poly), 0);
        EXPECT_TRUE(NoLinks(*m.poly));
        if (workers == 1)
            first = topotest::Fingerprint(*m.poly);
        else
            EXPECT_EQ(topotest::Fingerprint(*m.poly), first);
        const double measure = Measure(*m.poly);
        EXPECT_LT(measure, before);
        EXPECT_LE(measure, serialMeasure * 1.01);
        // Every triangle was left stable, those near the blocks' sides
        // included: no more left to swap than after the serial passes.
        const unsigned long left = swapsLeft(*m.poly);
        EXPECT_LE(left, serialLeft + 5);
    }
}

TEST(ReorganiseInBlocks, SwapWhoseTrianglesLieInTwoBlocksInEveryCutIsStillMade)
{
    // A flat grid already at its best sets the blocks' size; beside it, a
    // rhombus split along its long diagonal is so large that its two
    // triangles fall in different cells of every shifted grid, so only the
    // passes over the whole range can swap it.
    for (unsigned char workers : {1, 8}) {
        SCOPED_TRACE(int(workers));
        topotest::Mesh m;
        meshedit_test::EquilateralGrid(m, 91);
        const auto grid = Corners(*m.poly);
        GVertex1* rhombus[4];
        const double at[4][2] = {{0, -500}, {250, -700}, {500, -500}, {250, -300}};
        for (int k = 0; k < 4; ++k) {
            rhombus[k] = new GVertex1(at[k][0], at[k][1], 0.0);
            m.poly->RegisterVertex(rhombus[k]);
        }
        auto* a = new GTriangle1(m.poly, rhombus[0], rhombus[1], rhombus[2]);
        auto* b = new GTriangle1(m.poly, rhombus[0], rhombus[2], rhombus[3]);
        a->m_Neighbour[2] = b;
        b->m_Neighbour[0] = a;
        for (GTriangle1* t : {a, b}) {
            m.poly->RegisterTriangle(t);
            for (GVertex1* v : t->m_Vertex)
                v->m_Triangle = t;
        }
        ASSERT_EQ(Integrity(*m.poly), 0);

        WithWorkers(workers, [&] {
            GPolyhedron::ReorganiseCoreInBlocks(FirstTriangle(*m.poly), LastTriangle(*m.poly), 5, 2, 0.006, nullptr,
                                                true, nullptr);
        });
        const auto corners = Corners(*m.poly);
        const std::vector<std::array<const GVertex1*, 3>> gridAfter(corners.begin(), corners.end() - 2);
        EXPECT_EQ(gridAfter, grid);
        for (GTriangle1* t : {a, b}) {
            const auto has = [t](const GVertex1* v) {
                return t->m_Vertex[0] == v || t->m_Vertex[1] == v || t->m_Vertex[2] == v;
            };
            EXPECT_TRUE(has(rhombus[1]) && has(rhombus[3]));
        }
        EXPECT_EQ(Integrity(*m.poly), 0);
        EXPECT_TRUE(NoLinks(*m.poly));
    }
}

TEST(ReorganiseInBlocks, WholeTableAndTableWithAnUntouchedTriangleGiveTheSameSphere)
{
    // A whole table none of which was linked before has its missing edge
    // values written on the workers; a table holding one more triangle that
    // is not reorganisable takes them in turn. That triangle lies apart at
    // the table's end (the rest keep their positions and blocks): both ways
    // must give the same sphere, on one worker and on several.
    for (unsigned char workers : {1, 8}) {
        SCOPED_TRACE(int(workers));
        unsigned long long prints[2] = {};
        for (int withLone = 0; withLone < 2; ++withLone) {
            topotest::Mesh m;
            WavySphere(m);
            GTriangle1* lone = nullptr;
            if (withLone) {
                GVertex1* c[3] = {new GVertex1(0.0, 0.0, 0.0), new GVertex1(0.01, 0.0, 0.0),
                                  new GVertex1(0.0, 0.01, 0.0)};
                for (GVertex1* v : c)
                    m.poly->RegisterVertex(v);
                lone = new GTriangle1(m.poly, c[0], c[1], c[2]);
                m.poly->RegisterTriangle(lone);
                for (GVertex1* v : c)
                    v->m_Triangle = lone;
                lone->SetLowBit(0, 0);
            }
            WithWorkers(workers, [&] {
                GPolyhedron::ReorganiseCoreInBlocks(FirstTriangle(*m.poly), LastTriangle(*m.poly), 5, 2, 0.006,
                                                    nullptr, true, nullptr);
            });
            EXPECT_TRUE(NoLinks(*m.poly));
            if (lone) {
                ASSERT_EQ(m.poly->m_Triangles.GetAt(m.poly->m_Triangles.GetCount() - 1), lone);
                m.poly->DeleteTriangle(lone);
            }
            prints[withLone] = topotest::Fingerprint(*m.poly);
        }
        EXPECT_EQ(prints[0], prints[1]);
    }
}

// A spike of three triangles around its apex. The search from each of them
// tries a swap of each of its two edges at the apex; the swap gives the
// other two triangles' diagonal again and is undone at that check. While
// it is made, one outer triangle borders the swapped one on two sides, and
// its first slot toward it is noted twice: the undo restores the values in
// the order noted, so that slot keeps the value the swap first wrote there
// (one per swap tried, as the search has always left them: later searches
// and the meshes they make depend on it). The search weighed over copies
// cannot note that change to a record it does not own: it must not claim
// the search keeps nothing.
TEST(ReorgExplore, UndoneSwapAtAVertexOfThreeTriangles)
{
    for (int start = 0; start < 3; ++start) {
        topotest::Mesh m;
        topotest::Build(m, {{0, 0, 1}, {1, 0, 0}, {-0.5, 0.9, 0}, {-0.5, -0.8, 0}}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}});
        std::vector<ReorgTriData> records(3);
        for (int k = 0; k < 3; ++k) {
            records[k].m_Flags = ReorgTriData::Stored;
            m.t[k]->m_Link = &records[k];
            records[k].InitGeometry(m.t[k], false);
        }
        for (int k = 0; k < 3; ++k)
            records[k].FillMissingValues(m.t[k]);
        const std::vector<ReorgTriData> before = records;
        const auto corners = Corners(*m.poly);

        ReorgRing* ring = ReorgRing::Init(m.t[start]);
        EXPECT_EQ(GPolyhedron::ReorgExplore(ring, 0.0, 1, 0, 0.1), 0.0);
        ReorgRing::Release(ring);
        EXPECT_EQ(Corners(*m.poly), corners) << start;
        int changed = 0;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(records[k].m_Flags & ReorgTriData::LowBits, before[k].m_Flags & ReorgTriData::LowBits);
            for (int e = 0; e < 3; ++e)
                if (records[k].m_Value[e] != before[k].m_Value[e]) {
                    EXPECT_NE(k, start) << e;
                    ++changed;
                }
        }
        EXPECT_EQ(changed, 2) << start;

        records = before;
        ReorgScreenNotes notes;
        const std::unique_ptr<ReorgScreen::Work, void (*)(ReorgScreen::Work*)> work(ReorgScreen::NewWork(),
                                                                                    ReorgScreen::DeleteWork);
        EXPECT_FALSE(ReorgScreen::Search(m.t[start], 1, 0.1, notes, *work)) << start;
        for (GTriangle1* t : m.t)
            t->m_Link = nullptr;
    }
}
