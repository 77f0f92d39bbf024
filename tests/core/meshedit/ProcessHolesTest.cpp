#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "MeshEditTestMeshes.h"
#include "TestWorkers.h"
#include "core/meshedit/HoleEar.h"
#include "core/meshedit/HoleLoopGrid.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Util1.h"

using meshedit_test::FreeEdges;
using meshedit_test::Integrity;

using meshedit_test::RemoveCells;

TEST(ProcessHoles, EdgeCases)
{
    struct Case {
        const char* name;
        std::initializer_list<std::pair<int, int>> cells;  // removed from a 6 x 6 grid
        double wall;
        float limit;
        unsigned long maxEdges;
        long flags;
        long freeAfter;  // the outer border has 24 edges
    };
    const Case cases[] = {
        {"12-edge hole above the maximum stays open", {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}},
         -1.0, -1.0f, 10, 1, 24 + 12},
        {"8-edge hole under the maximum closes", {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, -1.0, -1.0f, 10, 1, 24},
        {"limit shorter than every new edge adds nothing", {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, -1.0, 0.5f, 10, 0,
         24 + 8},
        {"two holes touching at one vertex close as two loops", {{1, 1}, {2, 2}}, -1.0, -1.0f, 10, 1, 24},
        {"by projection", {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, -1.0, -1.0f, 10, 2, 24},
        {"outer border too, when the maximum allows it", {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, -1.0, -1.0f, 999999, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        topotest::Mesh m;
        topotest::Grid(m, 6);
        RemoveCells(m, 6, c.cells);
        const unsigned long before = m.poly->m_Triangles.GetCount();
        EXPECT_EQ(m.poly->FillOrSmoothHoles(c.wall, c.limit, c.maxEdges, static_cast<unsigned char>(c.flags), nullptr,
                                            nullptr, 0.0f),
                  0);
        EXPECT_EQ(FreeEdges(*m.poly), c.freeAfter);
        if (c.freeAfter == 24 + 8) {
            EXPECT_EQ(m.poly->m_Triangles.GetCount(), before);
        }
        EXPECT_EQ(Integrity(*m.poly), 0);
    }
}

TEST(ProcessHoles, ClosedMeshAndSingleTriangleAreLeftAlone)
{
    topotest::Mesh m;
    topotest::Tetrahedron(m);
    EXPECT_EQ(m.poly->FillOrSmoothHoles(-1.0, -1.0f, 999999, 1, nullptr, nullptr, 0.0f), 0);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 4u);
    topotest::Mesh one;
    topotest::Build(one, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_EQ(one.poly->FillOrSmoothHoles(-1.0, -1.0f, 999999, 1, nullptr, nullptr, 0.0f), 0);
    EXPECT_EQ(one.poly->m_Triangles.GetCount(), 1u);
}

TEST(ProcessHoles, TwoNodeLoopIsLinkedWithoutANewTriangle)
{
    topotest::Mesh m;
    topotest::Tetrahedron(m);
    GTriangle1* a = m.t[0];
    GTriangle1* b = a->m_Neighbour[0];
    b->m_Neighbour[b->GetNeighbourIndex(a)] = nullptr;
    a->m_Neighbour[0] = nullptr;
    EXPECT_EQ(m.poly->FillOrSmoothHoles(-1.0, -1.0f, 999999, 1, nullptr, nullptr, 0.0f), 0);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 4u);
    EXPECT_EQ(a->m_Neighbour[0], b);
    EXPECT_EQ(m.poly->IsClosed(), 1);
    EXPECT_EQ(Integrity(*m.poly), 0);
}

TEST(ProcessHoles, DirectionModeChecksEveryTriangleBeforeAnyChange)
{
    topotest::Mesh m;
    topotest::Grid(m, 6);
    RemoveCells(m, 6, {{1, 1}, {2, 1}, {1, 2}, {2, 2}});
    const unsigned long before = m.poly->m_Triangles.GetCount();
    const GVector3 edgeOn(1, 0, 0);
    EXPECT_THROW(m.poly->ProcessHoles(-1.0, -1.0f, 99999, nullptr, 12, &edgeOn, nullptr, nullptr, 0.0f),
                 E_BadDirectionPoly);
    char error[200];
    std::memset(error, 'x', sizeof error);
    EXPECT_EQ(m.poly->ProcessHoles(-1.0, -1.0f, 99999, nullptr, 12, &edgeOn, error, nullptr, 0.0f), 1);
    EXPECT_STREQ(error, E_BadDirectionPoly().m_Message);
    EXPECT_THROW(m.poly->ProcessHoles(-1.0, -1.0f, 99999, nullptr, 4, nullptr, nullptr, nullptr, 0.0f),
                 E_BadDirectionPoly);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), before);

    // Against the first triangle's normal the direction is reversed; the
    // fill is marked.
    const GVector3 down(0, 0, -1);
    EXPECT_EQ(m.poly->ProcessHoles(-1.0, -1.0f, 20, nullptr, 12, &down, nullptr, nullptr, 0.0f), 0);
    EXPECT_EQ(FreeEdges(*m.poly), 24);
    for (unsigned long i = before; i < m.poly->m_Triangles.GetCount(); ++i) {
        EXPECT_EQ(m.poly->m_Triangles.GetAt(i)->GetLowBit(5), 1u);
        EXPECT_GT(m.poly->m_Triangles.GetAt(i)->GetNormal(1).z, 0.99);
    }
    EXPECT_EQ(Integrity(*m.poly), 0);
}

TEST(ProcessHoles, BorderPolylineChoosesTheLoops)
{
    topotest::Mesh m;
    topotest::Grid(m, 6);
    RemoveCells(m, 6, {{1, 1}, {4, 4}});
    GMultiLine far;
    far.InsertLast(GPointDouble(10, 10, 0), -1.0f);
    EXPECT_EQ(m.poly->FillOrSmoothHoles(-1.0, -1.0f, far, 1, nullptr, nullptr, 0.0f), 0);
    EXPECT_EQ(FreeEdges(*m.poly), 24 + 8);
    GMultiLine onHole;
    onHole.InsertLast(GPointDouble(4, 4, 0), -1.0f);
    EXPECT_EQ(m.poly->FillOrSmoothHoles(-1.0, -1.0f, onHole, 1, nullptr, nullptr, 0.0f), 0);
    EXPECT_EQ(FreeEdges(*m.poly), 24 + 4);
    EXPECT_EQ(Integrity(*m.poly), 0);
}

TEST(HoleEarIsClear, WallThicknessRejectsOnlyCloserThanItsBound)
{
    // Ear (p, q, r) with circumradius 1, wall 0.5: a loop vertex over the
    // ear's face at 0.9 w passes, at 0.85 w it rejects the corner.
    for (auto [height, clear] : {std::pair{0.45, 1L}, std::pair{0.425, 0L}}) {
        GVertex1 p(-1, 0, 0), q(0, -1, 0), r(1, 0, 0), s(0, 3, 0), e(0, -0.5, height);
        VtnContTriExtList loop;
        VtnContTriExtNode* first = loop.InsertLast(&p, nullptr);
        loop.InsertLast(&q, nullptr);
        loop.InsertLast(&r, nullptr);
        loop.InsertLast(&s, nullptr);
        loop.InsertLast(&e, nullptr);
        EXPECT_EQ(HoleEarIsClear(first, 0.5), clear) << height;
        // Without a wall thickness a vertex over the face always rejects.
        EXPECT_EQ(HoleEarIsClear(first, -1.0), 0);
    }
}

namespace {

// Every third node of loop leaves it and grid, as cut corners do.
void RemoveEveryThirdNode(VtnContTriExtList& loop, HoleLoopGrid& grid)
{
    VtnContTriExtNode* e = loop.GetHead()->m_Next;
    for (unsigned long k = loop.GetCount() / 3; k > 0; --k) {
        VtnContTriExtNode* next = e->m_Next->m_Next->m_Next;
        grid.Remove(e);
        loop.Remove(e);
        e = next;
    }
}

}  // namespace

TEST(HoleEarIsClear, LoopGridGivesTheWalksAnswerAsNodesLeave)
{
    // A jagged, slightly twisted loop: many corners have loop vertices
    // inside their circle, some of them close to the ear. A nearly round
    // loop of many nodes: each corner's circle is about the loop itself, so
    // the grid reads its cells by their boxes, and the nodes lie on the
    // circle's border, where a box test that rounds the wrong way would
    // lose one.
    struct Shape {
        const char* what;
        int nodes;
        double (*radius)(int i, double a);
        double (*height)(int i, double a);
    };
    const Shape shapes[] = {
        {"jagged", 240,
         [](int i, double a) {
             return 1.0 + 0.3 * std::sin(7.0 * a) + ((i * 37) % 11) * 0.01 - (i % 3 == 0 ? 0.08 : 0.0);
         },
         [](int i, double a) { return 0.05 * std::sin(3.0 * a) + ((i * 13) % 7) * 0.002; }},
        {"round", 2000, [](int i, double) { return 1.0 + ((i * 37) % 11) * 1e-7; },
         [](int i, double) { return ((i * 13) % 7) * 1e-7; }},
    };
    for (const Shape& shape : shapes) {
        std::vector<std::unique_ptr<GVertex1>> vertices;
        VtnContTriExtList loop;
        for (int i = 0; i < shape.nodes; ++i) {
            const double a = 2.0 * M_PI * i / shape.nodes;
            const double radius = shape.radius(i, a);
            vertices.push_back(
                std::make_unique<GVertex1>(radius * std::cos(a), radius * std::sin(a), shape.height(i, a)));
            loop.InsertLast(vertices.back().get(), nullptr);
        }
        HoleLoopGrid grid(loop.GetHead(), loop.GetCount());
        for (int round = 0; round < 3; ++round) {
            for (double wall : {-1.0, 0.02, 0.2}) {
                long clear = 0;
                VtnContTriExtNode* p = loop.GetHead();
                do {
                    const long walked = HoleEarIsClear(p, wall);
                    EXPECT_EQ(HoleEarIsClear(p, wall, &grid), walked)
                        << shape.what << " round " << round << " wall " << wall;
                    clear += walked;
                    p = p->m_Next;
                } while (p != loop.GetHead());
                // Both answers occur on the loops as made (the wall
                // thicknesses reject none here), so the comparison means
                // something.
                EXPECT_GT(clear, 0) << shape.what;
                if (wall < 0.0 && round == 0) {
                    EXPECT_LT(clear, static_cast<long>(loop.GetCount())) << shape.what;
                }
            }
            RemoveEveryThirdNode(loop, grid);
        }
    }
}

// The loop grid's query against the plain test of every node: each ball
// visits exactly the nodes with GPointDouble::DistSquare(node, centre) not
// above squared, once each, before and after nodes leave. Balls of every
// size the filler asks about (inside one cell, across a few, as wide as the
// loop and wider), balls whose surface passes exactly through a node, and
// balls that hold everything (a radius or a centre that is not a number)
// or nothing. Loops: a wavy ring, points scattered at random in a box (far
// from the origin, so that cell faces round), and a short loop of few cells.
TEST(HoleLoopGrid, VisitsExactlyTheNodesOfTheBall)
{
    struct Shape {
        const char* what;
        int nodes;
        double offset;  // added to every coordinate
        bool scattered;
    };
    const Shape shapes[] = {{"ring", 1500, 0.0, false}, {"scattered", 800, 1e5, true}, {"short", 40, -3.0, false}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const Shape& shape : shapes) {
        std::vector<std::unique_ptr<GVertex1>> vertices;
        VtnContTriExtList loop;
        for (int i = 0; i < shape.nodes; ++i) {
            const double a = 2.0 * M_PI * i / shape.nodes;
            const GPointDouble at = shape.scattered ? GPointDouble(unit(random), unit(random), 0.3 * unit(random))
                                                    : GPointDouble((1.0 + 0.2 * std::sin(9.0 * a)) * std::cos(a),
                                                                   (1.0 + 0.2 * std::sin(9.0 * a)) * std::sin(a),
                                                                   0.1 * std::sin(5.0 * a));
            vertices.push_back(std::make_unique<GVertex1>(at.x + shape.offset, at.y + shape.offset, at.z + shape.offset));
            loop.InsertLast(vertices.back().get(), nullptr);
        }
        HoleLoopGrid grid(loop.GetHead(), loop.GetCount());
        const double edge = 2.0 * M_PI / shape.nodes;
        for (int round = 0; round < 3; ++round) {
            std::vector<const VtnContTriExtNode*> live;
            VtnContTriExtNode* e = loop.GetHead();
            do {
                live.push_back(e);
                e = e->m_Next;
            } while (e != loop.GetHead());
            auto check = [&](const GPointDouble& centre, double squared, const char* what) {
                std::vector<const VtnContTriExtNode*> visited, expected;
                grid.ForNear(centre, squared, [&](const VtnContTriExtNode* node) {
                    visited.push_back(node);
                    return true;
                });
                for (const VtnContTriExtNode* node : live)
                    if (!(GPointDouble::DistSquare(*node->m_Vertex, centre) > squared))
                        expected.push_back(node);
                std::sort(visited.begin(), visited.end());
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(visited, expected) << shape.what << " round " << round << ": " << what << " squared "
                                             << squared;
                return expected.size();
            };
            size_t some = 0, all = 0;
            for (int k = 0; k < 200; ++k) {
                const GPointDouble& near = *live[random() % live.size()]->m_Vertex;
                const double scale = edge * std::pow(10.0, 0.05 * k - 2.0);  // 0.01 to 800 edges
                const GPointDouble centre(near.x + scale * unit(random), near.y + scale * unit(random),
                                          near.z + scale * unit(random));
                const size_t held = check(centre, scale * scale, "random ball");
                some += held > 0 && held < live.size();
                all += held == live.size();
                // The surface through another node exactly.
                const GPointDouble& other = *live[random() % live.size()]->m_Vertex;
                check(centre, GPointDouble::DistSquare(other, centre), "through a node");
            }
            // The random balls hold some of the loop, all of it, and neither.
            EXPECT_GT(some, 20u) << shape.what;
            EXPECT_GT(all, 0u) << shape.what;
            const GPointDouble centre = *live[0]->m_Vertex;
            EXPECT_EQ(check(centre, nan, "radius not a number"), live.size());
            EXPECT_EQ(check(centre, inf, "infinite radius"), live.size());
            EXPECT_EQ(check(GPointDouble(nan, centre.y, centre.z), 1.0, "centre not a number"), live.size());
            EXPECT_EQ(check(GPointDouble(inf, centre.y, centre.z), 1e300, "centre at infinity"), 0u);
            EXPECT_EQ(check(centre, -1.0, "negative"), 0u);
            RemoveEveryThirdNode(loop, grid);
        }
    }
}

TEST(ProcessHoles, SphereWithTwentyCapsClosesNearItsVolume)
{
    topotest::Mesh whole;
    meshedit_test::Icosphere(whole, 5);
    const double volume = meshedit_test::SignedVolume(*whole.poly);
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 5);
    // The 20 vertices of a dodecahedron spread the caps evenly.
    const std::vector<GVector3> axes = meshedit_test::DodecahedronAxes();
    ASSERT_EQ(axes.size(), 20u);
    for (const GVector3& a : axes)
        meshedit_test::PunchCap(m, a, 10.0 * M_PI / 180.0);
    ASSERT_GT(FreeEdges(*m.poly), 20 * 10);
    EXPECT_EQ(m.poly->FillOrSmoothHoles(-1.0, -1.0f, 999999, 1, nullptr, nullptr, 0.0f), 0);
    EXPECT_EQ(m.poly->IsClosed(), 1);
    EXPECT_EQ(Integrity(*m.poly), 0);
    EXPECT_NEAR(meshedit_test::SignedVolume(*m.poly), volume, 0.01 * volume);
}

TEST(ProcessHoles, LoopThroughTwoVerticesWithinTheAccuracyIsFilledAsTwoPieces)
{
    // Two square holes of a 6 x 6 grid touching at a corner whose vertex is
    // split in two, 0.54 accuracy apart: one loop passes through both copies
    // and is cut there into two loops of 4 (two triangles each); left whole,
    // its 8 nodes would take six. (The copies stay apart: each patch keeps
    // a free edge at the other copy.) The whole mesh is moved in small steps, so
    // that the two copies fall in every way on the cells of the search for
    // repeated positions: near a cell's face the search looks into the
    // cells next to it, elsewhere only into the point's own. Far from the
    // origin (3e6, some 2e10 cells out) every point is searched as if near a
    // face.
    const double a = Util1::AbsoluteAccuracyGet();
    const int n = 6;
    auto id = [n](int i, int j) { return j * (n + 1) + i; };
    const int twin = (n + 1) * (n + 1);
    for (const double far : {0.0, 1e5, 3e6}) {
        for (int step = 0; step < 160; ++step) {
            const double s = 1.3e-6 * step;
            std::vector<std::array<double, 3>> pts;
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i)
                    pts.push_back({far + i + s, far + j + 0.7 * s, 0.3 * s});
            pts.push_back({far + 2 + s + 0.4 * a, far + 2 + 0.7 * s + 0.3 * a, 0.3 * s + 0.2 * a});
            std::vector<topotest::Tri> tris;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    if ((i == 1 && j == 1) || (i == 2 && j == 2))
                        continue;
                    // Cell (1, 2) takes the second copy of corner (2, 2).
                    tris.push_back({id(i, j), i == 1 && j == 2 ? twin : id(i + 1, j), id(i + 1, j + 1)});
                    tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
                }
            topotest::Mesh m;
            topotest::Build(m, pts, tris);
            const unsigned long before = m.poly->m_Triangles.GetCount();
            EXPECT_EQ(m.poly->FillOrSmoothHoles(-1.0, -1.0f, 10, 1, nullptr, nullptr, 0.0f), 0);
            EXPECT_EQ(m.poly->m_Triangles.GetCount() - before, 4u) << "step " << step << " at " << far;
        }
    }
}

// The loop walk from one facet keeps the triangles it stepped on in a short
// list and moves them to a set once the loop grows long: holes on both
// sides of that change close whole.
TEST(ProcessHoles, HoleFromOneFacetClosesShortAndLongLoops)
{
    for (double degrees : {12.0, 40.0}) {
        SCOPED_TRACE(degrees);
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 4);
        meshedit_test::PunchCap(m, GVector3(0.3, 0.2, 1.0), degrees * M_PI / 180.0);
        const long border = FreeEdges(*m.poly);
        EXPECT_TRUE(degrees < 20.0 ? border < 32 : border > 40) << border;
        GTriangle1* facet = nullptr;
        for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount() && !facet; ++i) {
            GTriangle1* t = m.poly->m_Triangles.GetAt(i);
            if (!t->m_Neighbour[0] || !t->m_Neighbour[1] || !t->m_Neighbour[2])
                facet = t;
        }
        ASSERT_NE(facet, nullptr);
        const unsigned long before = m.poly->m_Triangles.GetCount();
        EXPECT_EQ(m.poly->FillOrSmoothHolesFromFacet(facet, nullptr, -1.0, -1.0f, nullptr, 1, 0.0f), 1);
        EXPECT_EQ(m.poly->IsClosed(), 1);
        EXPECT_EQ(Integrity(*m.poly), 0);
        EXPECT_EQ(m.poly->m_Triangles.GetCount(), before + static_cast<unsigned long>(border) - 2);
    }
}

namespace {

// A triangle left alone in a square hole touches the hole's border at the
// two neighbours of a corner of the hole: the corner's closing edge is that
// triangle's edge, which lies in another fan of those two vertices than the
// one the corner's own walk goes round. Cut there, the hole's last
// triangles would run that edge in the triangle's own direction. Holes of 8
// and 20 edges test the corner by walks and by the loop's edge set.
// With closed, a closed tetrahedron stands there instead of the triangle:
// its fans at the two vertices have no free edge, so the border passes each
// of them once and no walk from the border reaches the edge (the fans a
// fill closed around a vertex whose other fan still borders a hole).
constexpr int kLoneGrid = 9, kLoneCorner = 2;

void LoneTriangleInSquareHole(topotest::Mesh& m, int side, bool closed = false)
{
    const int n = kLoneGrid, o = kLoneCorner;
    auto id = [n](int i, int j) { return j * (n + 1) + i; };
    std::vector<std::array<double, 3>> pts;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            pts.push_back({double(i), double(j), 0.0});
    std::vector<topotest::Tri> tris;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            if (i < o || i >= o + side || j < o || j >= o + side) {
                tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
                tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
            }
    // Across the hole's corner (o, o) from its two neighbours, as the
    // corner's own triangle would be oriented.
    if (!closed) {
        tris.push_back({id(o, o + 1), id(o + 1, o), id(o + 1, o + 1)});
    } else {
        const int a = id(o, o + 1), b = id(o + 1, o), c = static_cast<int>(pts.size()), d = c + 1;
        pts.push_back({o + 1.0, o + 1.0, 0.6});
        pts.push_back({o + 0.3, o + 0.3, 0.6});
        for (const topotest::Tri& t : {topotest::Tri{a, b, c}, topotest::Tri{a, c, d}, topotest::Tri{a, d, b},
                                       topotest::Tri{b, d, c}})
            tris.push_back(t);
    }
    topotest::Build(m, pts, tris);
}

// A triangle with a free edge on the square hole: it holds the hole's
// corner vertex, which no other hole touches.
GTriangle1* OnTheSquareHole(const topotest::Mesh& m)
{
    const GPointDouble corner(kLoneCorner, kLoneCorner, 0.0);
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i) {
        GTriangle1* t = m.poly->m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k)
            if (!t->m_Neighbour[k] && GPointDouble::DistSquare(*t->m_Vertex[k], corner) == 0.0)
                return t;
    }
    return nullptr;
}

// No edge is run twice the same way and the mesh is sound; a forced closing
// leaves only the lone triangle's three edges (none of the tetrahedron's)
// and the grid's outer border free. (Corners that pass the tests may run
// out first without forcing: stopping is a normal outcome then.)
void ExpectLoneTriangleLeftWhole(const topotest::Mesh& m, bool forced, bool closed = false)
{
    EXPECT_EQ(Integrity(*m.poly), 0);
    std::map<std::pair<const GVertex1*, const GVertex1*>, int> directed;
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.poly->m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(++directed[std::make_pair(t->m_Vertex[k], t->m_Vertex[(k + 1) % 3])], 1) << "triangle " << i;
    }
    if (forced) {
        EXPECT_EQ(FreeEdges(*m.poly), 4 * kLoneGrid + (closed ? 0 : 3));
    }
}

}  // namespace

TEST(ProcessHoles, CornerClosingOnAnEdgeOfAnotherHoleIsRefused)
{
    const GVector3 up(0, 0, 1);
    // The 3D filler with and without forced closing, then by projection
    // (the whole plane, and along the fixture's normal).
    struct Mode {
        long flags;
        const GVector3* direction;
    };
    const Mode modes[] = {{0, nullptr}, {1, nullptr}, {2, nullptr}, {3, &up}};
    for (const bool closed : {false, true})
        for (const int side : {2, 5})
            for (const Mode& mode : modes) {
                const long flags = mode.flags;
                SCOPED_TRACE(::testing::Message() << (closed ? "tetrahedron" : "triangle") << ", hole of side "
                                                  << side << ", flags " << flags
                                                  << (mode.direction ? " along the normal" : ""));
                topotest::Mesh m;
                LoneTriangleInSquareHole(m, side, closed);
                if (mode.direction)
                    EXPECT_EQ(m.poly->FillHolesDirection(mode.direction, nullptr, nullptr, nullptr, 0.0f), 0);
                else
                    EXPECT_EQ(m.poly->FillOrSmoothHoles(-1.0, -1.0f, 4 * side, flags, nullptr, nullptr, 0.0f), 0);
                ExpectLoneTriangleLeftWhole(m, flags == 1, closed);
            }
}

// The same square hole handed to the filler's other entries, which get
// only the hole (a facet on it, or its loop), not the mesh's other holes.
TEST(ProcessHoles, EntriesWithOneHoleRefuseACornerClosingOnAnEdgeOfAnother)
{
    struct Entry {
        const char* name;
        long (*fill)(topotest::Mesh& m, GTriangle1* facet, char forced);
    };
    const Entry entries[] = {
        {"from a facet",
         [](topotest::Mesh& m, GTriangle1* facet, char forced) {
             return long(m.poly->FillOrSmoothHolesFromFacet(facet, nullptr, -1.0, -1.0f, nullptr,
                                                            static_cast<unsigned char>(forced), 0.0f));
         }},
        {"pieces of the loop",
         [](topotest::Mesh& m, GTriangle1* facet, char forced) {
             VtnContTriExtList loop;
             meshedit_test::CollectLoop(facet, loop);
             return m.poly->FillContourPieces(&loop, -1.0, -1.0f, nullptr, forced, 0.0f, nullptr);
         }},
        {"best ears of the loop",
         [](topotest::Mesh& m, GTriangle1* facet, char forced) {
             VtnContTriExtList loop;
             meshedit_test::CollectLoop(facet, loop);
             return m.poly->FillContourBestEar(&loop, -1.0, -1.0f, nullptr, forced, 0.0f, nullptr);
         }},
    };
    for (const bool closed : {false, true})
        for (const int side : {2, 5})
            for (const Entry& entry : entries)
                for (const char forced : {0, 1}) {
                    SCOPED_TRACE(::testing::Message() << entry.name << ", " << (closed ? "tetrahedron" : "triangle")
                                                      << ", hole of side " << side << ", forced " << int(forced));
                    topotest::Mesh m;
                    LoneTriangleInSquareHole(m, side, closed);
                    GTriangle1* facet = OnTheSquareHole(m);
                    ASSERT_NE(facet, nullptr);
                    entry.fill(m, facet, forced);
                    ExpectLoneTriangleLeftWhole(m, forced == 1, closed);
                }
}

// Long loops that share no vertex are filled side by side on the workers and
// their triangles entered in the table loop after loop: the mesh (table
// order, corners, links) must be the one a single thread makes, on two
// fixtures, each on a wavy surface so that few corner scores tie:
// - a grid of 100 x 100 cells with three holes of 160 edges (each a task),
//   a 3 x 3 hole touching the first at a corner (the two make one loop
//   through the pinch), a 3 x 3 hole found after the third long one
//   (filled by the calling thread beside it), and its outer border of 400
//   edges, left open by the edge limit;
// - two grids of 40 x 40 cells meeting at one corner vertex: two loops of
//   160 edges through it, filled one after the other, the second walked
//   again once the first is filled (its pinch test reads the fan the first
//   one fills).
TEST(ProcessHoles, LoopsFilledSideBySideGiveTheMeshOfOneThread)
{
    struct Fixture {
        std::vector<std::array<double, 3>> pts;
        std::vector<topotest::Tri> tris;
        unsigned long maxEdges;
        long freeEdges;
    };
    auto wave = [](double x, double y) {
        return 3.0 * std::sin(0.07 * x) * std::cos(0.05 * y) + 0.01 * (static_cast<int>(7 * x + 13 * y) % 5);
    };
    // Cells (i, j) of an n x n grid from corner (x, y), except those holes
    // holds, added to f.
    struct Hole {
        int i, j, side;
    };
    auto grid = [&](Fixture& f, int n, double x, double y, std::initializer_list<Hole> holes) {
        const int base = static_cast<int>(f.pts.size());
        auto id = [&](int i, int j) { return base + j * (n + 1) + i; };
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                f.pts.push_back({x + i, y + j, wave(x + i, y + j)});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                bool open = false;
                for (const Hole& h : holes)
                    open = open || (i >= h.i && i < h.i + h.side && j >= h.j && j < h.j + h.side);
                if (!open) {
                    f.tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
                    f.tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
                }
            }
    };
    std::vector<Fixture> fixtures(2);
    grid(fixtures[0], 100, 0.0, 0.0, {{5, 5, 40}, {55, 5, 40}, {45, 45, 3}, {5, 55, 40}, {60, 60, 3}});
    fixtures[0].maxEdges = 300;
    fixtures[0].freeEdges = 400;
    grid(fixtures[1], 40, 0.0, 0.0, {});
    grid(fixtures[1], 40, 40.0, 40.0, {});
    // The second grid's corner (0, 0) is the first one's corner (40, 40).
    const int shared = 40 * 41 + 40, twin = 41 * 41;
    for (topotest::Tri& t : fixtures[1].tris)
        for (int& c : t)
            if (c == twin)
                c = shared;
    fixtures[1].maxEdges = 999999;
    fixtures[1].freeEdges = -1;  // whatever the filling leaves, as on one thread
    // Corners and neighbours, each by table position, in table order.
    auto layout = [](const GPolyhedron& mesh) {
        std::map<const GVertex1*, size_t> vertex;
        for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i)
            vertex[mesh.m_Vertices.GetAt(i)] = i;
        std::map<const GTriangle1*, long> triangle;
        for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
            triangle[mesh.m_Triangles.GetAt(i)] = static_cast<long>(i);
        std::vector<long> out;
        for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = mesh.m_Triangles.GetAt(i);
            for (int k = 0; k < 3; ++k) {
                out.push_back(static_cast<long>(vertex.at(t->m_Vertex[k])));
                out.push_back(t->m_Neighbour[k] ? triangle.at(t->m_Neighbour[k]) : -1);
            }
        }
        return out;
    };
    for (size_t k = 0; k < fixtures.size(); ++k) {
        const Fixture& f = fixtures[k];
        std::vector<long> expected;
        for (const unsigned char workers : {1, 8, 3})
            meshedit_test::WithWorkers(workers, [&] {
                for (int round = 0; round < 3; ++round) {
                    topotest::Mesh m;
                    topotest::Build(m, f.pts, f.tris);
                    const unsigned long before = m.poly->m_Triangles.GetCount();
                    EXPECT_EQ(m.poly->FillOrSmoothHoles(-1.0, -1.0f, f.maxEdges, 1, nullptr, nullptr, 0.0f), 0);
                    EXPECT_GT(m.poly->m_Triangles.GetCount(), before + 300);
                    if (f.freeEdges >= 0) {
                        EXPECT_EQ(FreeEdges(*m.poly), f.freeEdges);
                    }
                    EXPECT_EQ(Integrity(*m.poly), 0);
                    const std::vector<long> got = layout(*m.poly);
                    if (expected.empty())
                        expected = got;
                    EXPECT_TRUE(got == expected)
                        << "fixture " << k << ", " << int(workers) << " workers, round " << round;
                }
            });
    }
}
