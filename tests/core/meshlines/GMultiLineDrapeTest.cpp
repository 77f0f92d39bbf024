/*
 * Projects polylines onto small grid meshes with ProjectOnPoly and checks the pieces it returns.
 * With mode 0 only the vertices are projected; with mode 1 the line is draped and gains a vertex
 * at each mesh edge it crosses. A null direction projects to the nearest place instead of along a
 * vector. In these two modes the result is 1 when part of the line misses the mesh and 0 when all
 * of it lands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "tests/core/mesh/TopologyTestMeshes.h"
#include "tests/core/polyline/PolylineTestLines.h"

namespace {

// The projection sets the pointer to a table that the caller has to free. Doing so in the
// destructor also covers a test that an ASSERT ends early.
struct Out {
    TableSimpleOf<GMultiLine>* table = nullptr;
    ~Out() { GMultiLine::DestroyTable(table, 1); }
};

}  // namespace

TEST(GMultiLineProjectOnPoly, VerticesOffTheMeshSplitTheProjectedLine)
{
    topotest::Mesh m;
    topotest::Grid(m, 4);  // [0, 4] x [0, 4], z = 0
    GMultiLine l;
    // The points at x = 0.5 and 1.5 lie over the mesh at y = 1; those at 2.5 and 3.5 have y = 9,
    // beyond its border at y = 4. Two more points at y = 3 follow, so the missing pair leaves two
    // pieces of two vertices.
    for (double x : {0.5, 1.5, 2.5, 3.5})
        l.InsertLast(GVertex(x, x < 2 ? 1.0 : 9.0, 2.0), 0.0f);
    for (double x : {3.5, 2.5})
        l.InsertLast(GVertex(x, 3.0, 2.0), 0.0f);
    const GVector3 down(0, 0, -1);
    Out o;
    EXPECT_EQ(l.ProjectOnPoly(*m.poly, &down, o.table, nullptr, 0, 0), 1);
    ASSERT_TRUE(o.table);
    ASSERT_EQ(o.table->m_Count, 2u);
    for (unsigned long k = 0; k < 2; ++k) {
        const GMultiLine& piece = *(*o.table)[k];
        EXPECT_EQ(piece.GetNumber(), 2u);
        for (unsigned long i = 0; i < piece.GetNumber(); ++i)
            EXPECT_NEAR(piece.GetVertex(i)->z, 0.0, 1e-12);
    }

    // Entirely over the mesh: one piece, result 0.
    std::unique_ptr<GMultiLine> inside(polytest::NewLine({{0.5, 0.5, 1.0}, {3.5, 0.5, 1.0}}));
    Out whole;
    EXPECT_EQ(inside->ProjectOnPoly(*m.poly, nullptr, whole.table, nullptr, 0, 0), 0);
    ASSERT_EQ(whole.table->m_Count, 1u);
    EXPECT_NEAR((*whole.table)[0]->GetVertex(1)->x, 3.5, 1e-12);
}

namespace {

// The grid of Grid(m, 4) bent into z = 0.3 x y, so that no two cells are
// coplanar.
void BentGrid(topotest::Mesh& m)
{
    topotest::Grid(m, 4);
    // Only z changes, so seen from above the edges stay on the grid lines and diagonals, and
    // crossings can be counted in plan.
    for (GVertex1* v : m.v)
        v->z = 0.3 * v->x * v->y;
}

// Distance in plan from p to the segment from a to b. The clamp on t measures to the nearer end
// when p lies past it. a and b must differ in x or y, or the division is by zero.
double DistXYToSegment(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

TEST(GMultiLineProjectOnPoly, DrapingFollowsTheSurfaceAcrossEveryTriangle)
{
    topotest::Mesh m;
    BentGrid(m);
    GMultiLine l;
    // From b to c the difference x - y only goes from 0.9 to 0.8, so the second segment crosses no
    // cell diagonal; on the first it passes 0 and crosses one. Six crossings and three given
    // vertices make nine.
    const GPointDouble a(0.3, 0.4, 9), b(2.1, 1.2, 9), c(3.7, 2.9, 9);
    for (const GPointDouble& p : {a, b, c})
        l.InsertLast(p, 0.0f);
    const GVector3 down(0, 0, -1);
    Out o;
    ASSERT_EQ(l.ProjectOnPoly(*m.poly, &down, o.table, nullptr, 1, 0), 0);
    ASSERT_EQ(o.table->m_Count, 1u);
    const GMultiLine& d = *(*o.table)[0];
    // The three vertices and one at every edge crossed: x = 1, y = 1, the
    // diagonal x = y and x = 2 on the first segment, y = 2 and x = 3 on the
    // second.
    EXPECT_EQ(d.GetNumber(), 9u);
    for (unsigned long i = 0; i < d.GetNumber(); ++i) {
        const GPointDouble& p = *d.GetVertex(i);
        EXPECT_LT(std::min(DistXYToSegment(p, a, b), DistXYToSegment(p, b, c)), 1e-7) << i;
        // On the surface: the mesh seen from above at that place.
        GPointDouble hit;
        GTriangle1* t = nullptr;
        // The ray starts at z = 20, well above the highest mesh point, 0.3 * 4 * 4 = 4.8, so it
        // meets the surface from above.
        ASSERT_EQ(GPointDouble(p.x, p.y, 20).ProjectOnPoly(*m.poly, &down, hit, t, nullptr, 0, nullptr), 0);
        EXPECT_NEAR(p.z, hit.z, 1e-7) << i;
    }
    const GPointDouble& first = *d.GetVertex(0);
    const GPointDouble& last = *d.GetVertex(d.GetNumber() - 1);
    // The draped line may run either way, so the ends are matched to a and c by position.
    const bool ahead = std::hypot(first.x - a.x, first.y - a.y) < 1e-7;
    const GPointDouble& s = ahead ? first : last;
    const GPointDouble& e = ahead ? last : first;
    EXPECT_NEAR(s.x, a.x, 1e-7);
    EXPECT_NEAR(s.y, a.y, 1e-7);
    EXPECT_NEAR(e.x, c.x, 1e-7);
    EXPECT_NEAR(e.y, c.y, 1e-7);
}

TEST(GMultiLineProjectOnPoly, DrapingReportsPartsOffTheMesh)
{
    topotest::Mesh m;
    BentGrid(m);
    GMultiLine l;
    // Only the first vertex lies over the mesh. The line leaves it at x = 4 and never returns, so
    // one piece is left, and it must reach the border rather than stop at the last edge inside.
    l.InsertLast(GVertex(1.5, 1.5, 9), 0.0f);
    l.InsertLast(GVertex(6.5, 1.5, 9), 0.0f);
    l.InsertLast(GVertex(9.5, 1.5, 9), 0.0f);
    const GVector3 down(0, 0, -1);
    Out o;
    EXPECT_EQ(l.ProjectOnPoly(*m.poly, &down, o.table, nullptr, 1, 0), 1);
    ASSERT_EQ(o.table->m_Count, 1u);
    const GMultiLine& d = *(*o.table)[0];
    double maxX = 0;
    for (unsigned long i = 0; i < d.GetNumber(); ++i)
        maxX = std::max(maxX, d.GetVertex(i)->x);
    EXPECT_NEAR(maxX, 4.0, 1e-7);

    Out none;
    // A mode that is neither 0 nor 1 does nothing, yet still gives an empty table instead of a
    // null one, with result 0.
    EXPECT_EQ(l.ProjectOnPoly(*m.poly, &down, none.table, nullptr, 7, 0), 0);
    EXPECT_EQ(none.table->m_Count, 0u);
}

TEST(GMultiLineProjectOnPoly, DrapedLoopClosesAndNearestDrapingStaysOnTheLine)
{
    topotest::Mesh m;
    BentGrid(m);
    GMultiLine loop;
    // The first point is given again at the end, which makes the loop closed. The draped line has
    // to close as well, although vertices were added at the crossings.
    for (const auto& p : {GPointDouble(0.5, 0.5, 9), GPointDouble(3.5, 0.5, 9), GPointDouble(3.5, 3.5, 9),
                          GPointDouble(0.5, 3.5, 9), GPointDouble(0.5, 0.5, 9)})
        loop.InsertLast(p, 0.0f);
    ASSERT_TRUE(loop.IsClosed());
    const GVector3 down(0, 0, -1);
    Out o;
    EXPECT_EQ(loop.ProjectOnPoly(*m.poly, &down, o.table, nullptr, 1, 0), 0);
    ASSERT_EQ(o.table->m_Count, 1u);
    EXPECT_TRUE((*o.table)[0]->IsClosed());

    topotest::Mesh flat;
    topotest::Grid(flat, 4);
    std::unique_ptr<GMultiLine> l(polytest::NewLine({{0.5, 0.5, 0.5}, {3.5, 2.5, 0.5}}));
    Out n;
    EXPECT_EQ(l->ProjectOnPoly(*flat.poly, nullptr, n.table, nullptr, 1, 0), 0);
    ASSERT_EQ(n.table->m_Count, 1u);
    const GMultiLine& d = *(*n.table)[0];
    EXPECT_GT(d.GetNumber(), 2u);
    // The mesh is flat, so the added vertices must lie on the straight projected line: its length
    // stays sqrt(13), about 3.606, without detours.
    EXPECT_NEAR(d.GetPerimeter(), std::hypot(3.0, 2.0), 1e-7);
    for (unsigned long i = 0; i < d.GetNumber(); ++i)
        EXPECT_NEAR(d.GetVertex(i)->z, 0.0, 1e-12);
}
