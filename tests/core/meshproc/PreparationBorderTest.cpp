/*
 * Runs border lookup and border trimming on flat grids of 6 by 6 cells, with lines built from a
 * few points. The expected results follow from the grid's whole-number coordinates.
 */
#include <gtest/gtest.h>

#include "../mesh/TopologyTestMeshes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"

namespace {

GMultiLine Line(std::initializer_list<GPointDouble> points)
{
    GMultiLine line;
    for (const GPointDouble& p : points)
        line.InsertLast(p, 0.0f);
    return line;
}

}  // namespace

TEST(GetTriOnBorder, FindsTheBorderTriangleUnderTheLineOrNone)
{
    topotest::Mesh m;
    topotest::Grid(m, 6);
    GTriangle1* t = m.poly->GetTriOnBorder(Line({{0.5, 0.2, 0}, {2.5, 0.2, 0}, {4.5, 0.2, 0}}));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(!t->m_Neighbour[0] || !t->m_Neighbour[1] || !t->m_Neighbour[2]);
    // Neither an interior line nor a single point yields a triangle.
    EXPECT_EQ(m.poly->GetTriOnBorder(Line({{2.5, 2.7, 0}, {3.5, 3.2, 0}, {3.7, 3.4, 0}})), nullptr);
    EXPECT_EQ(m.poly->GetTriOnBorder(Line({{0.5, 0.2, 0}})), nullptr);
}

TEST(DeleteTrianglesOnBorder, TrimsTheBorderAlongTheLineSweepAfterSweep)
{
    topotest::Mesh m;
    topotest::Grid(m, 6);
    ASSERT_EQ(m.poly->DeleteTrianglesOnBorder(Line({{-1, 0, 0}, {7, 0, 0}}), 0.1f), 0);
    // The bottom row of cells is gone, and with it the vertices of y = 0.
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 60u);
    // One row of 6 cells takes 12 of the 72 triangles and 7 of the 49 vertices.
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), 42u);
    for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i)
        EXPECT_GE(m.poly->m_Vertices.GetAt(i)->y, 1.0);
    EXPECT_EQ(m.poly->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
    // A line away from the border deletes nothing.
    ASSERT_EQ(m.poly->DeleteTrianglesOnBorder(Line({{2, 3, 0}, {4, 3, 0}}), 0.5f), 0);
    // The border now lies at y = 1, two units from this line and beyond its 0.5 tolerance;
    // deleting nothing still returns 0.
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 60u);
}
