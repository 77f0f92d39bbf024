/*
 * Runs a mesh's spatial queries against known geometry: projection of a point with and without a
 * direction, ray and edge picking, rectangle picking, and lookup of the closest vertex. Where a
 * search octree can change the route taken, the same query goes to two equal spheres, one of them
 * indexed, and the answers must match. The other tests place simple spheres and grids so that the
 * expected hit can be worked out by hand. Ray picks keep their best hit in the selector object, so
 * the order of calls on one selector matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

using topotest::Mesh;

// The same sphere twice, one with a search octree and one without.
struct TwoSpheres {
    Mesh plain, indexed;
    TwoSpheres()
    {
        searchtest::Sphere(plain, 30, 40, 5.0);
        searchtest::Sphere(indexed, 30, 40, 5.0);
        indexed.poly->OptimStruct(1, 0, nullptr);
    }
};

// Returns a heap polyline that the caller must delete. It holds the four corners once each,
// without repeating the first. Reading the corners backwards, from index 3 to 0, gives (x0, y1),
// (x1, y1), (x1, y0), (x0, y0), which is clockwise seen from +z.
GMultiLine* Rectangle(double x0, double y0, double x1, double y1, bool clockwise)
{
    auto* line = new GMultiLine;
    const double pts[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 4; ++i) {
        const int k = clockwise ? 3 - i : i;
        line->InsertLast(GVertex(pts[k][0], pts[k][1], 0.0), 0.0f);
    }
    return line;
}

}  // namespace

TEST(ProjectOnPoly, OctreeLinearAndBruteForcePathsAgree)
{
    TwoSpheres s;
    ASSERT_NE(s.indexed.poly->m_Search, nullptr);
    // The fixed seed repeats the same sequence on each run, and the range of -8 to 8 around a
    // sphere of radius 5 gives starting points both inside and outside it.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-8.0, 8.0);
    for (int i = 0; i < 200; ++i) {
        const GPointDouble p(u(rng), u(rng), u(rng));
        GPointDouble a, b;
        GTriangle1 *ta = nullptr, *tb = nullptr;
        // Nearest point: the brute-force search (no octree) and the octree.
        ASSERT_EQ(p.ProjectOnPoly(*s.plain.poly, nullptr, a, ta, nullptr, 0, nullptr), 0);
        ASSERT_EQ(p.ProjectOnPoly(*s.indexed.poly, nullptr, b, tb, nullptr, 0, nullptr), 0);
        // Distances are compared rather than points, because two places on the mesh can be equally
        // near and either one is then a right answer.
        EXPECT_NEAR(GPointDouble::DistSquare(a, p), GPointDouble::DistSquare(b, p), 1e-9);
        // Along a direction, with and without the forward-only flag.
        GVector3 d(u(rng), u(rng), u(rng));
        d.SetNormed();
        for (unsigned int forward : {0u, 1u}) {
            const long ra = p.ProjectOnPoly(*s.plain.poly, &d, a, ta, nullptr, forward, nullptr);
            const long rb = p.ProjectOnPoly(*s.indexed.poly, &d, b, tb, nullptr, forward, nullptr);
            // Misses must agree too, so the status is compared first and the hit data only when
            // both calls report 0.
            ASSERT_EQ(ra, rb) << i;
            if (ra == 0) {
                // The triangles belong to different meshes and their pointers differ, but both
                // spheres were built by the same call, so equal indices mean the same facet.
                EXPECT_EQ(ta->m_Index, tb->m_Index);
                EXPECT_NEAR(std::sqrt(GPointDouble::DistSquare(a, b)), 0.0, 1e-9);
                if (forward) {
                    EXPECT_GT(d * (a - p), 0.0);
                }
            }
        }
    }
}

TEST(ProjectOnPoly, LinearPathHonoursForwardFlagAndLimit)
{
    Mesh m;
    searchtest::Sphere(m, 20, 24, 1.0);
    const GPointDouble centre(0, 0, 0);
    const GVector3 up(0, 0, 1);
    GPointDouble hit;
    GTriangle1* t = nullptr;
    // From the centre: without the flag the first surface met along the
    // line is the bottom, with it the top.
    ASSERT_EQ(centre.ProjectOnPoly(*m.poly, &up, hit, t, nullptr, 0, nullptr), 0);
    EXPECT_LT(hit.z, -0.9);
    ASSERT_EQ(centre.ProjectOnPoly(*m.poly, &up, hit, t, nullptr, 1, nullptr), 0);
    EXPECT_GT(hit.z, 0.9);
    // A limit below the bottom leaves nothing before it.
    GPointDouble limit(0, 0, -1.5);
    EXPECT_EQ(centre.ProjectOnPoly(*m.poly, &up, hit, t, nullptr, 0, &limit), 1);
    // With the flag, the bottom at -1 is behind the start and the top at 1 lies beyond the limit
    // at 0.5, so no hit remains and the status is 1.
    limit = GPointDouble(0, 0, 0.5);
    ASSERT_EQ(centre.ProjectOnPoly(*m.poly, &up, hit, t, nullptr, 1, &limit), 1);
}

TEST(ProjectOnPoly, ManyMeshesKeepTheNearestHitAlongTheRay)
{
    Mesh low, high;
    searchtest::Sphere(low, 12, 16, 1.0, 0, 0, 0);
    searchtest::Sphere(high, 12, 16, 1.0, 0, 0, 5);
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm_I(high.poly);
    meshes.RecordNewElm_I(low.poly);
    const GVector3 down(0, 0, -1);
    GPointDouble hit;
    GTriangle1* t = nullptr;
    // From z = 10 the upper sphere is met after 4 units and the lower one after 9. The upper one
    // comes first in the table, so the later, farther hit must not replace it.
    ASSERT_EQ(GPolyhedron::GetProjPoint(meshes, GPointDouble(0, 0, 10), &down, hit, t, nullptr, 1, nullptr), 0);
    EXPECT_EQ(t->m_Poly, high.poly);
    EXPECT_NEAR(hit.z, 6.0, 0.05);
    // Started between the spheres going down: the lower one.
    ASSERT_EQ(GPolyhedron::GetProjPoint(meshes, GPointDouble(0, 0, 3), &down, hit, t, nullptr, 1, nullptr), 0);
    EXPECT_EQ(t->m_Poly, low.poly);
    // A ray missing both.
    EXPECT_EQ(GPolyhedron::GetProjPoint(meshes, GPointDouble(9, 9, 9), &down, hit, t, nullptr, 1, nullptr), 1);
}

TEST(IsSelected, RayPickNeedsAStrictlyNearerHit)
{
    Mesh a, b;
    searchtest::Sphere(a, 12, 16, 1.0, 0, 0, 0);
    searchtest::Sphere(b, 12, 16, 1.0, 0, 0, 0);
    const GVector3 down(0, 0, -1);
    GCompSel sel(GPointDouble(0.1, 0.1, 10), &down, 0.0, 0);
    EXPECT_EQ(a.poly->IsSelected(sel), 1);
    EXPECT_EQ(sel.m_SelComp, a.poly);
    ASSERT_NE(sel.m_ProjPoint, nullptr);
    EXPECT_GT(sel.m_ProjPoint->z, 0.9);
    // The same surface again is not strictly better.
    EXPECT_EQ(b.poly->IsSelected(sel), 0);
    EXPECT_EQ(sel.m_SelComp, a.poly);
    // Meshes answer only to their kind bit.
    GCompSel other(GPointDouble(0.1, 0.1, 10), &down, 0.0, 0);
    other.m_KindMask = GCompSel::KindPolyline;
    EXPECT_EQ(a.poly->IsSelected(other), 0);
}

TEST(IsSelected, EdgePickReportsTheEdgeWithinTheDistance)
{
    Mesh m;
    topotest::Grid(m, 2);
    const GVector3 down(0, 0, -1);
    GCompSel near(GPointDouble(0.5, 0.02, 5), &down, 0.05, 1);
    ASSERT_EQ(m.poly->IsSelected(near), 1);
    EXPECT_NEAR(near.m_ProjPoint->y, 0.0, 1e-12);
    EXPECT_EQ(near.m_SelTriangle->m_Vertex[near.m_SelIndex]->y, 0.0);
    // The pick point is 0.3 from the edge y = 0 and about 0.14 from the cell's diagonal, whichever
    // way the cell is split, so no edge comes within 0.05.
    GCompSel far(GPointDouble(0.5, 0.3, 5), &down, 0.05, 1);
    EXPECT_EQ(m.poly->IsSelected(far), 0);
}

TEST(IsSelected, PickingRectangleWindowAndCrossing)
{
    Mesh m;
    topotest::Grid(m, 2);  // [0, 2] x [0, 2]
    // Mode 0 needs the whole mesh inside the rectangle, while mode 1 accepts an overlap. In the
    // second case the column x = 2 lies beyond 1.5, so the window pick fails.
    struct Case {
        double x0, y0, x1, y1;
        long mode;
        long expected;
    } cases[] = {
        {0, 0, 2, 2, 0, 1},          // ends inclusive
        {-1, -1, 1.5, 3, 0, 0},      // part of the mesh outside
        {-1, -1, 0.5, 0.5, 1, 1},    // crossing with a vertex inside
        {0.2, 0.2, 0.8, 0.8, 1, 1},  // inside one cell, no vertex inside
        {3, 3, 4, 4, 1, 0},
    };
    for (const Case& c : cases) {
        // The direction in which the rectangle is drawn must not change the answer.
        for (bool clockwise : {false, true}) {
            std::unique_ptr<GMultiLine> r(Rectangle(c.x0, c.y0, c.x1, c.y1, clockwise));
            EXPECT_EQ(m.poly->IsSelected(*r, c.mode, 1), c.expected) << c.x0 << " " << c.y0 << " mode " << c.mode;
            EXPECT_EQ(m.poly->IsSelected(*r, c.mode, 4), 0);
        }
    }
    // Picking has to leave the vertices' work pointers null, whatever the outcome.
    for (GVertex1* v : m.v)
        EXPECT_EQ(v->m_WorkPtr, nullptr);
}

TEST(GetVertexNear, OctreeAndScanGiveTheSameVertex)
{
    TwoSpheres s;
    const GPointDouble p(0.3, 4.9, 0.2);
    // A first argument of 0 does not mean a reach of zero: p is about 4.913 from the centre, so no
    // vertex on radius 5 is closer than 0.087, yet one is returned.
    GVertex1* a = s.plain.poly->GetVertexNear(0.0f, p);
    GVertex1* b = s.indexed.poly->GetVertexNear(0.0f, p);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->m_Index, b->m_Index);
    // The negative value gives null here, as the closest vertex is farther away than 0.01.
    EXPECT_EQ(s.indexed.poly->GetVertexNear(-0.01f, p), nullptr);
    // With a reach of 2 the vertex found need not be the nearest, so only its distance is checked.
    GVertex1* any = s.indexed.poly->GetVertexNear(2.0f, p);
    ASSERT_NE(any, nullptr);
    EXPECT_LT(GPointDouble::DistSquare(*any, p), 4.0);
}
