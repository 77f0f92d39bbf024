/*
 * Runs four search processors over octrees of small flat or sloped grids and compares what they
 * find with positions that can be worked out by hand. Each case gives the mesh its final
 * coordinates before building the octree, fills a root cell from that octree and hands the cell to
 * VoxOcUtil3D::Explore with the processor. Results come back by different routes: a list of hits,
 * one best hit, or fields of the processor itself; routes a case does not use are passed as null.
 */
#include <gtest/gtest.h>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/mesh/SelPrcTriPnt.h"
#include "core/mesh/SelPrcTriLin.h"
#include "core/mesh/SelPrcTriPnt2.h"
#include "core/mesh/SelPrcTriTri.h"
#include "core/spatial/SelectHit.h"
#include "core/runtime/TableCluster.h"
#include "tests/core/mesh/SearchTestMeshes.h"

TEST(SelPrcTriTri, NeverReportsTheQueryOrItsNeighbours)
{
    topotest::Mesh m;
    topotest::Grid(m, 8);
    GTriangle1SearchOctree octree(m.poly, nullptr);
    // With 8 cells a side, 70 = 2 * (4 * 8 + 3) is the lower triangle of cell (3, 4), an interior
    // one with a neighbour across each edge. Triangles sharing only a corner with it may still be
    // reported.
    GTriangle1* q = m.t[70];
    SelPrcTriTri proc(q);
    TableCluster hits(sizeof(SelectHit), 2000);
    VoxOcUtil3D::Cell root;
    octree.RootCell(root);
    VoxOcUtil3D::Explore(&root, &proc, &hits, nullptr, nullptr);
    // With no hits at all the loop below would check nothing and pass.
    EXPECT_GT(hits.GetCount(), 0u);
    for (unsigned long i = 0; i < hits.GetCount(); ++i) {
        auto* t = static_cast<GTriangle1*>(static_cast<SelectHit*>(hits.GetElm(i))->element);
        EXPECT_NE(t, q);
        for (GTriangle1* n : q->m_Neighbour)
            EXPECT_NE(t, n);
    }
}

TEST(SelPrcTriPnt, FindsTheNearestFreeBorderEdge)
{
    topotest::Mesh m;
    topotest::Grid(m, 4);
    GTriangle1SearchOctree octree(m.poly, nullptr);
    // The closest border edge runs from (1, 0) to (2, 0), so the foot of the perpendicular, (1.5,
    // 0), lies inside it.
    SelPrcTriPnt proc(GPointDouble(1.5, -0.5, 0.0), 100.0f, 0.0f);
    VoxOcUtil3D::Cell root;
    octree.RootCell(root);
    SelectHit best{nullptr, 0.0f};
    VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best);
    ASSERT_NE(best.element, nullptr);
    EXPECT_NEAR(proc.m_Projected.x, 1.5, 1e-12);
    EXPECT_NEAR(proc.m_Projected.y, 0.0, 1e-12);
    // The value is the squared distance: 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(best.value, 0.25f, 1e-6);
}

TEST(SelPrcTriPnt2, FrontOnlyIgnoresHitsBehindAndGrazingRaysHitEdges)
{
    topotest::Mesh m;
    topotest::Grid(m, 4);
    GTriangle1SearchOctree octree(m.poly, nullptr);
    VoxOcUtil3D::Cell root;
    octree.RootCell(root);
    {
        // The ray starts 1 above the grid and points away from it; only a line followed backwards
        // would reach the plane.
        SelPrcTriPnt2 proc(GPointDouble(1.2, 1.3, 1.0), GVector3(0, 0, 1), 1);
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
        EXPECT_EQ(proc.m_Found, nullptr);
    }
    {
        SelPrcTriPnt2 proc(GPointDouble(1.2, 1.3, 1.0), GVector3(0, 0, -1), 1);
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
        ASSERT_NE(proc.m_Found, nullptr);
        EXPECT_NEAR(proc.m_Hit.z, 0.0, 1e-12);
    }
    {
        // Along the plane of the grid, from outside it.
        SelPrcTriPnt2 proc(GPointDouble(-1.0, 1.5, 0.0), GVector3(1, 0, 0), 1);
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
        ASSERT_NE(proc.m_Found, nullptr);
        // The ray lies in the triangles' own plane, so there is no single crossing point; the
        // first contact is the border edge x = 0 between (0, 1) and (0, 2).
        EXPECT_NEAR(proc.m_Hit.x, 0.0, 1e-9);
    }
}

TEST(SelPrcTriLin, NearestTriangleToASegment)
{
    topotest::Mesh m;
    topotest::Grid(m, 4);
    GTriangle1SearchOctree octree(m.poly, nullptr);
    VoxOcUtil3D::Cell root;
    {
        // Lying inside one triangle: the search stops there.
        SelPrcTriLin proc(GPointDouble(2.2, 1.1, 0.0), GPointDouble(2.3, 1.1, 0.0), false, nullptr, nullptr, 0.0);
        SelectHit best{nullptr, 0.0f};
        octree.RootCell(root);
        // The return value 1 marks a search ended early. Triangle 12 = 2 * (1 * 4 + 2) is the
        // lower one of cell (2, 1): both ends are 0.1 up and 0.2 or 0.3 along, below the diagonal.
        EXPECT_EQ(VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best), 1);
        EXPECT_EQ(best.element, m.t[12]);
        EXPECT_LT(proc.m_Best, 1e-9);
    }
    {
        // Above the grid, the nearest triangles are 2 away.
        SelPrcTriLin proc(GPointDouble(0.5, 0.5, 2.0), GPointDouble(3.5, 2.0, 2.0), false, nullptr, nullptr, 0.0);
        SelectHit best{nullptr, 0.0f};
        octree.RootCell(root);
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best);
        ASSERT_NE(best.element, nullptr);
        // This is the plain distance, not its square. The last argument 0.0 sets no limit, as a
        // triangle 2 away is still found.
        EXPECT_NEAR(proc.m_Best, 2.0, 1e-9);
    }
    {
        // Farther than the maximum distance: nothing.
        SelPrcTriLin proc(GPointDouble(0.5, 0.5, 2.0), GPointDouble(3.5, 2.0, 2.0), false, nullptr, nullptr, 1.5);
        SelectHit best{nullptr, 0.0f};
        octree.RootCell(root);
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best);
        EXPECT_EQ(best.element, nullptr);
    }
}

TEST(SelPrcTriLin, SweptSegmentMeetsTheHighestTriangleFirst)
{
    // A ramp rising along x: swept downwards, the segment first meets the
    // mesh where its footprint is highest.
    topotest::Mesh m;
    topotest::Grid(m, 4);
    // The heights change before the octree is built, so that its cells are filled from the ramp
    // and not from the flat grid.
    for (GVertex1* v : m.v)
        v->z = v->x;
    GTriangle1SearchOctree octree(m.poly, nullptr);
    VoxOcUtil3D::Cell root;
    const GVector3 down(0, 0, -1);
    {
        SelPrcTriLin proc(GPointDouble(0.5, 1.5, 10.0), GPointDouble(3.5, 1.7, 10.0), false, &down, nullptr, 0.0);
        SelectHit best{nullptr, 0.0f};
        octree.RootCell(root);
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best);
        ASSERT_NE(best.element, nullptr);
        // The measure is the position along the sweep direction, not the distance travelled:
        // height 3.5 at x = 3.5, times -1 for down, gives -3.5, and the smallest value is met
        // first.
        EXPECT_NEAR(proc.m_Best, -3.5, 1e-9);
        for (GVertex1* v : static_cast<GTriangle1*>(best.element)->m_Vertex)
            EXPECT_GE(v->x, 3.0);
    }
    {
        // The mesh excluded, or a sweep along the segment itself: nothing.
        SelPrcTriLin excluded(GPointDouble(0.5, 1.5, 10.0), GPointDouble(3.5, 1.7, 10.0), false, &down, m.poly, 0.0);
        const GVector3 along(1, 0, 0);
        SelPrcTriLin parallel(GPointDouble(0.5, 1.5, 10.0), GPointDouble(3.5, 1.5, 10.0), false, &along, nullptr, 0.0);
        for (SelPrcTriLin* proc : {&excluded, &parallel}) {
            SelectHit best{nullptr, 0.0f};
            octree.RootCell(root);
            VoxOcUtil3D::Explore(&root, proc, nullptr, nullptr, &best);
            EXPECT_EQ(best.element, nullptr);
        }
    }
}
