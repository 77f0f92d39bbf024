// Bridges between two free borders: a straight ribbon between facing edges,
// the extra twist at its middle, and picks that find no border edge.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshing/UJoinBridge.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

struct Bridge : UJoinBridge {
    using UJoinBridge::GetTwistAngle;
    using UJoinBridge::UJoinBridge;
};

// Two 2 x 2 grids in z = 0: one on x in [0, 2], one on [5.5, 7.5]; facing free
// edges at x = 2 and x = 5.5.
struct Gap {
    topotest::Mesh left, right;
    GTriangle1* leftTriangle;   // free edge 1 from (2, 0) to (2, 1)
    GTriangle1* rightTriangle;  // free edge 2 from (5.5, 1) to (5.5, 0)
    Gap()
    {
        topotest::Grid(left, 2);
        topotest::Grid(right, 2);
        for (GVertex1* v : right.v)
            *v = GVertex1(v->x + 5.5, v->y, v->z);
        leftTriangle = left.t[2];
        rightTriangle = right.t[1];
    }
};

}  // namespace

TEST(UJoinBridge, FacingEdgesGiveAStraightUntwistedRibbon)
{
    Gap gap;
    GPointDouble p1(2, 0.5, 0), p2(5.5, 0.5, 0);
    Bridge bridge(p1, p2, *gap.leftTriangle, *gap.rightTriangle, 1, 2, 0, nullptr, 2.0f);
    EXPECT_FLOAT_EQ(bridge.GetSpacing(), 1.0f);
    GPointDouble c1;
    bridge.GetControlPoint(1, c1);
    EXPECT_GT(c1.x, 2.0);  // the curve leaves the mesh across the edge
    EXPECT_NEAR(c1.y, 0.5, 1e-12);
    std::unique_ptr<GPolyhedron> mesh(bridge.GetJunctionMesh(0, 0.0f));
    ASSERT_TRUE(mesh);
    // After the reversal the twist test makes, the edges match: no twist.
    GVector3 axis;
    EXPECT_NEAR(bridge.GetTwistAngle(&axis), 0.0, 1e-9);
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    EXPECT_EQ(mesh->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
    // Gap 3.5, spacing 1: n = 5 rows, two triangles a step.
    EXPECT_EQ(mesh->m_Vertices.GetCount(), 10u);
    EXPECT_EQ(mesh->m_Triangles.GetCount(), 8u);
    for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i) {
        const GVertex1* v = mesh->m_Vertices.GetAt(i);
        EXPECT_NEAR(v->z, 0.0, 1e-9);
        EXPECT_TRUE(std::fabs(v->y) < 1e-9 || std::fabs(v->y - 1.0) < 1e-9) << v->y;
    }
}

TEST(UJoinBridge, ExtraTwistTurnsOnlyTheMiddle)
{
    Gap gap;
    GPointDouble p1(2, 0.5, 0), p2(5.5, 0.5, 0);
    Bridge bridge(p1, p2, *gap.leftTriangle, *gap.rightTriangle, 1, 2, 0, nullptr, 2.0f);
    std::unique_ptr<GPolyhedron> mesh(bridge.GetJunctionMesh(0, float(M_PI / 2)));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->m_Vertices.GetCount(), 10u);
    auto row = [&](unsigned long r) {
        return *mesh->m_Vertices.GetAt(2 * r + 1) - *mesh->m_Vertices.GetAt(2 * r);
    };
    // Rows 0 and 4 are the two border edges; row 2 (t = 0.5) stands upright.
    EXPECT_NEAR(std::fabs(row(0).y), 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(row(4).y), 1.0, 1e-9);
    // The twist comes as a float.
    EXPECT_NEAR(std::fabs(row(2).z), 1.0, 1e-6);
    EXPECT_NEAR(row(2).y, 0.0, 1e-6);
    // Row 1 (t = 0.25) is half-way: 45 degrees.
    EXPECT_NEAR(std::fabs(row(1).z), std::sqrt(0.5), 1e-6);
}

TEST(UJoinBridge, PickOffTheTriangleEdgesGivesNoMesh)
{
    Gap gap;
    GPointDouble p1(2, 0.5, 0), p2(5.5, 0.5, 0);
    // The first cell's triangle holds no edge through p1.
    Bridge bridge(p1, p2, *gap.left.t[0], *gap.rightTriangle, 1, 2, 0, nullptr, 2.0f);
    EXPECT_EQ(bridge.GetSpacing(), 0.0f);
    EXPECT_EQ(bridge.GetJunctionMesh(0, 0.0f), nullptr);
    GVector3 axis;
    EXPECT_EQ(bridge.GetTwistAngle(&axis), 0.0);
}
