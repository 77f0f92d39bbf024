// The neighbour operations of a mesh triangle used by the meshers.
#include <gtest/gtest.h>

#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

TEST(GTriangle1Neighbours, LinksAcrossEdgesAndVertices)
{
    GVertex1 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), x(5, 5, 5);
    GTriangle1 t(nullptr, &a, &b, &c), n0, n1, n2;
    t.SetNeighbourLinks(&n0, &n1, &n2);
    EXPECT_EQ(t.NeighbourAcross(&a, &b), &n0);
    EXPECT_EQ(t.NeighbourAcross(&a, &c), &n2);
    EXPECT_EQ(t.NeighbourFromVertex(&c), &n2);
    EXPECT_EQ(t.NeighbourFromVertex(&x), nullptr);
    EXPECT_EQ(t.OtherVertex(&a, &c), &b);
    EXPECT_EQ(t.OtherVertex(&a, &x), &b);
    // Only the first of two links to the same triangle is replaced.
    t.SetNeighbourLinks(&n0, &n1, &n0);
    t.ReplaceNeighbour(&n0, &n2);
    EXPECT_EQ(t.m_Neighbour[0], &n2);
    EXPECT_EQ(t.m_Neighbour[2], &n0);
    t.ReplaceNeighbour(&n1, nullptr);
    EXPECT_EQ(t.m_Neighbour[1], nullptr);
    t.SetNeighbourLinks(nullptr, nullptr, nullptr);
}
