#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/spatial/ContourSideOfPoint.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/spatial/VoxSeg2D.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/LassoPolygon.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

using topotest::Mesh;

long Select(GPolyhedron* mesh, const GMultiLine& poly, unsigned long flags, TableSimpleOf<GTriangle1>& out)
{
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm_I(mesh);
    const double down[3] = {0, 0, -1};
    return GPolyhedron::GetTriInPolygonRT(meshes, nullptr, poly, 0.0f, down, &out, nullptr, flags, nullptr);
}

}  // namespace

TEST(GetTriInPolygonRT, LassoAroundAMeshSelectsAllOrNothingByClass)
{
    Mesh m;
    searchtest::Waves(m, 12);
    const std::vector<std::array<double, 2>> around = {{-1, -1}, {13, -1}, {13, 13}, {-1, 13}};
    for (bool reversed : {false, true}) {
        auto lasso = LassoPolygon(around, 5.0, reversed);
        TableSimpleOf<GTriangle1> inside, outside, both;
        EXPECT_EQ(Select(m.poly, *lasso, 6 | 8, inside), 0);
        EXPECT_EQ(inside.m_Count, m.poly->m_Triangles.GetCount());
        EXPECT_EQ(Select(m.poly, *lasso, 6 | 32, outside), 1);
        EXPECT_EQ(outside.m_Count, 0u);
        EXPECT_EQ(Select(m.poly, *lasso, 6 | 56, both), 0);
        EXPECT_EQ(both.m_Count, m.poly->m_Triangles.GetCount());
    }
}

TEST(GetTriInPolygonRT, ClockwiseAndAnticlockwisePolygonsSelectTheSame)
{
    Mesh m;
    topotest::Grid(m, 10);
    const std::vector<std::array<double, 2>> lasso = {{2.5, 2.5}, {7.5, 3.1}, {6.2, 7.4}, {3.3, 6.1}};
    for (unsigned long cls : {8ul, 24ul, 32ul, 48ul}) {
        TableSimpleOf<GTriangle1> a, b;
        Select(m.poly, *LassoPolygon(lasso, 1.0, false), 6 | cls, a);
        Select(m.poly, *LassoPolygon(lasso, 1.0, true), 6 | cls, b);
        ASSERT_EQ(a.m_Count, b.m_Count) << cls;
        ASSERT_GT(a.m_Count, 0u) << cls;
        for (unsigned long i = 0; i < a.m_Count; ++i)
            EXPECT_TRUE(b.IsPresent(a.GetAt(i)));
    }
    // Inside plus outside plus the crossing ones is everything, once each.
    TableSimpleOf<GTriangle1> in, out, all;
    Select(m.poly, *LassoPolygon(lasso, 1.0, false), 6 | 8, in);
    Select(m.poly, *LassoPolygon(lasso, 1.0, false), 6 | 32, out);
    Select(m.poly, *LassoPolygon(lasso, 1.0, false), 6 | 56, all);
    EXPECT_EQ(all.m_Count, m.poly->m_Triangles.GetCount());
    EXPECT_LT(in.m_Count + out.m_Count, all.m_Count);
}

TEST(GetTriInPolygonRT, BadArgumentsGiveTwo)
{
    Mesh m;
    topotest::Grid(m, 2);
    auto lasso = LassoPolygon({{0, 0}, {1, 0}, {1, 1}}, 1.0, false);
    TableSimpleOf<GTriangle1> out;
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm_I(m.poly);
    const double down[3] = {0, 0, -1}, none[3] = {0, 0, 0};
    GMultiLine empty;
    struct Case {
        unsigned long flags;
        const double* view;
        const GMultiLine* line;
        bool table;
    } cases[] = {
        {8, down, lasso.get(), true},           // no orientation bit
        {6 | 8 | 0xC0, down, lasso.get(), true}, // set and clear
        {6 | 8 | 0x300, down, lasso.get(), true},
        {6 | 8, down, lasso.get(), false},      // no output at all
        {6 | 8, nullptr, lasso.get(), true},
        {6 | 8, none, lasso.get(), true},
        {6 | 8, down, &empty, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GPolyhedron::GetTriInPolygonRT(meshes, nullptr, *c.line, 0.0f, c.view, c.table ? &out : nullptr,
                                                 nullptr, c.flags, nullptr),
                  2)
            << c.flags;
    EXPECT_EQ(out.m_Count, 0u);
}

TEST(GetTriInPolygonRT, ClickMissingOneMeshKeepsTheHitsOnTheOthers)
{
    Mesh a, b;
    topotest::Grid(a, 2);
    searchtest::Sphere(b, 8, 10, 1.0, 20, 20, 0);
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm_I(a.poly);
    meshes.RecordNewElm_I(b.poly);  // asked first, and missed
    GMultiLine click;
    click.InsertLast(GVertex(0.3, 0.6, 5.0), 0.0f);
    const double down[3] = {0, 0, -1};
    TableSimpleOf<GTriangle1> out;
    EXPECT_EQ(GPolyhedron::GetTriInPolygonRT(meshes, nullptr, click, 0.0f, down, &out, nullptr, 6 | 64, nullptr), 0);
    ASSERT_EQ(out.m_Count, 1u);
    EXPECT_EQ(out.GetAt(0)->m_Poly, a.poly);
    // The selection bit was set.
    EXPECT_EQ(out.GetAt(0)->GetLowBit(0), 1u);
    // A click missing everything selects nothing.
    GMultiLine miss;
    miss.InsertLast(GVertex(50, 50, 5), 0.0f);
    TableSimpleOf<GTriangle1> none;
    EXPECT_EQ(GPolyhedron::GetTriInPolygonRT(meshes, nullptr, miss, 0.0f, down, &none, nullptr, 6, nullptr), 1);
}

TEST(GetTriInPolygonRT, FrontMostKeepsOnlyWhatTheViewerSees)
{
    Mesh m;
    searchtest::Sphere(m, 12, 16, 1.0);
    auto lasso = LassoPolygon({{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, 5.0, false);
    TableSimpleOf<GTriangle1> all, front;
    Select(m.poly, *lasso, 6 | 8, all);
    EXPECT_EQ(all.m_Count, m.poly->m_Triangles.GetCount());
    EXPECT_EQ(Select(m.poly, *lasso, 1 | 6 | 8, front), 0);
    EXPECT_GT(front.m_Count, 0u);
    EXPECT_LT(front.m_Count, all.m_Count);
    for (unsigned long i = 0; i < front.m_Count; ++i)
        for (GVertex1* v : front.GetAt(i)->m_Vertex)
            EXPECT_GT(v->z, -1e-9);
}

TEST(ContourSideOfPoint, SidesOfASquareAndBeyondItsCorners)
{
    const GPointDouble c[4] = {GPointDouble(0, 0, 0), GPointDouble(2, 0, 0), GPointDouble(2, 2, 0), GPointDouble(0, 2, 0)};
    std::vector<VoxSeg2D*> ring;
    for (int i = 0; i < 4; ++i)
        ring.push_back(new VoxSeg2D(c[i], c[(i + 1) % 4], ring.empty() ? nullptr : ring.back(), 1, nullptr, 0));
    ring.back()->LinkNeighbour(1, ring.front(), 0, 1);
    struct Case {
        double x, y;
        int side;
    } cases[] = {{1, 1, 2}, {1, 0, 1}, {3, 1, 3}, {3, 3, 3}, {-1, -1, 3}, {0.1, 0.2, 2}, {1.999, 1.999, 2}};
    for (const Case& k : cases) {
        double sq = 0.0;
        EXPECT_EQ(ContourSideOfPoint(ring.data(), 4, GPointDouble(k.x, k.y, 0), &sq, nullptr), k.side) << k.x << " " << k.y;
    }
    for (VoxSeg2D* s : ring)
        delete s;
}

TEST(ContourSideOfPoint, AgreesWithTheWindingNumber)
{
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> radius(0.3, 1.0), u(-1.2, 1.2);
    // A star-shaped, counter-clockwise polygon with reflex corners.
    std::vector<GPointDouble> c;
    const int n = 40;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = radius(rng);
        c.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
    }
    std::vector<VoxSeg2D*> ring;
    for (int i = 0; i < n; ++i)
        ring.push_back(new VoxSeg2D(c[i], c[(i + 1) % n], ring.empty() ? nullptr : ring.back(), 1, nullptr, 0));
    ring.back()->LinkNeighbour(1, ring.front(), 0, 1);
    auto winding = [&](const GPointDouble& p) {
        int w = 0;
        for (int i = 0; i < n; ++i) {
            const GPointDouble& a = c[i];
            const GPointDouble& b = c[(i + 1) % n];
            const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            if (a.y <= p.y && b.y > p.y && cross > 0)
                ++w;
            else if (a.y > p.y && b.y <= p.y && cross < 0)
                --w;
        }
        return w;
    };
    for (int i = 0; i < 20000; ++i) {
        const GPointDouble p(u(rng), u(rng), 0.0);
        const int side = ContourSideOfPoint(ring.data(), n, p, nullptr, nullptr);
        if (side == 1)
            continue;
        EXPECT_EQ(side, winding(p) != 0 ? 2 : 3) << p.x << " " << p.y;
    }
    for (VoxSeg2D* s : ring)
        delete s;
}

TEST(GetTriInPolygonRT, BandAlongAPolylineAndOutlineCrossing)
{
    Mesh m;
    topotest::Grid(m, 10);
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm_I(m.poly);
    const double down[3] = {0, 0, -1};
    GMultiLine line;
    line.InsertLast(GVertex(2.2, 5.3, 1), 0.0f);
    line.InsertLast(GVertex(7.7, 5.3, 1), 0.0f);
    // Near the line (band of half-width 1): every triangle with a corner in
    // the band, and none far from it.
    TableSimpleOf<GTriangle1> near;
    ASSERT_EQ(GPolyhedron::GetTriInPolygonRT(meshes, nullptr, line, 1.0f, down, &near, nullptr, 6 | 8 | 16, nullptr), 0);
    ASSERT_GT(near.m_Count, 0u);
    for (unsigned long i = 0; i < near.m_Count; ++i) {
        double lowest = 1e9;
        for (GVertex1* v : near.GetAt(i)->m_Vertex) {
            const double dx = v->x < 2.2 ? 2.2 - v->x : (v->x > 7.7 ? v->x - 7.7 : 0.0);
            lowest = std::min(lowest, std::hypot(dx, v->y - 5.3));
        }
        EXPECT_LT(lowest, 1.0 + 1.5) << i;
    }
    // Without tolerance, class 16 with the outline flag: the triangles the
    // polyline's own segments cross.
    TableSimpleOf<GTriangle1> crossed;
    ASSERT_EQ(GPolyhedron::GetTriInPolygonRT(meshes, nullptr, line, 0.0f, down, &crossed, nullptr, 6 | 16, nullptr), 0);
    ASSERT_GT(crossed.m_Count, 0u);
    for (unsigned long i = 0; i < crossed.m_Count; ++i) {
        double ymin = 1e9, ymax = -1e9;
        for (GVertex1* v : crossed.GetAt(i)->m_Vertex)
            ymin = std::min(ymin, v->y), ymax = std::max(ymax, v->y);
        EXPECT_LE(ymin, 5.3);
        EXPECT_GE(ymax, 5.3);
    }
}
