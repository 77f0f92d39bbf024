// Grid projection: layers of a flat mesh and of a box, layer merging, and the
// refusals (not perpendicular, no mesh, bad steps, oversized grids).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

// Holds what one projection call writes and frees it at scope end, so the tests can run the
// projection on a flat sheet, on a box and on refused input without cleaning up themselves. Each
// case takes a fresh instance: the pointers start null, so a pointer still null after a refusal
// shows that the call handed nothing out. The returned code is 0 on success, and the tests tell
// the refusals apart by its other values.
struct Outputs {
    long nu = -1, nv = -1;
    GPointDouble origin;
    GCloud *lowPoints = nullptr, *lowIndices = nullptr, *highPoints = nullptr, *highIndices = nullptr;
    GMultiLine *lowOutline = nullptr, *highOutline = nullptr, *indexOutline = nullptr;
    char error[200] = {};
    // Runs also when an ASSERT leaves the test early; outputs that were never set are still null,
    // and deleting null does nothing.
    ~Outputs()
    {
        delete lowPoints;
        delete lowIndices;
        delete highPoints;
        delete highIndices;
        delete lowOutline;
        delete highOutline;
        delete indexOutline;
    }
    // With withBuffer false the call gets a null error pointer, which turns the refusal of bad
    // steps from a returned code into an exception.
    long Run(TableSimpleOf<GPolyhedron>& meshes, GVector3 u, GVector3 v, double du, double dv, long separate,
             float tolerance, bool withBuffer = true)
    {
        return GPolyhedron::GridProjection(meshes, u, v, du, dv, separate, tolerance, nullptr, nu, nv, origin,
                                           lowPoints, lowIndices, highPoints, highIndices, lowOutline, highOutline,
                                           indexOutline, nullptr, withBuffer ? error : nullptr);
    }
};

// A closed box [0, 2] x [0, 2] x [0, 1], outward triangles.
void Box(topotest::Mesh& m)
{
    // Corners 0 to 3 are the floor and 4 to 7 the lid above them. Corner order sets the facing:
    // {0, 2, 1} gives a normal along -z, out of the floor.
    topotest::Build(m,
                    {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}},
                    {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                     {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}});
}

}  // namespace

TEST(GridProjection, FlatMeshGivesEqualLayersAndAClosedOutline)
{
    topotest::Mesh m;
    topotest::Grid(m, 4);
    for (GVertex1* v : m.v)
        *v = GVertex1(v->x, v->y, 2.0);
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm(m.poly);
    Outputs out;
    ASSERT_EQ(out.Run(meshes, GVector3(1, 0, 0), GVector3(0, 1, 0), 0.5, 0.5, 0, 0.0f), 0) << out.error;
    // Sections may or may not be cut on the border lines x = 0 and x = 4.
    EXPECT_GE(out.nu, 7);
    // The sheet is 4 wide and the step 0.5, so there are 9 lines with both borders and 7 without
    // them.
    EXPECT_LE(out.nu, 9);
    EXPECT_GE(out.nv, 8);
    ASSERT_TRUE(out.lowPoints && out.highPoints && out.indexOutline);
    EXPECT_GT(out.lowPoints->GetNumber(), 40u);
    // Must stop the test on a mismatch, as the loop indexes both clouds with the low cloud's
    // count.
    ASSERT_EQ(out.lowPoints->GetNumber(), out.highPoints->GetNumber());
    for (unsigned long i = 0; i < out.lowPoints->GetNumber(); ++i) {
        EXPECT_EQ(out.lowPoints->GetPoint(i).z, out.highPoints->GetPoint(i).z);
        EXPECT_NEAR(out.lowPoints->GetPoint(i).z, 2.0, 1e-6);
    }
    EXPECT_GT(out.indexOutline->GetNumber(), 8u);
    EXPECT_TRUE(out.indexOutline->IsClosed());
}

TEST(GridProjection, BoxGivesTwoLayersMergedAboveItsHeight)
{
    topotest::Mesh m;
    Box(m);
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm(m.poly);
    {
        Outputs out;
        ASSERT_EQ(out.Run(meshes, GVector3(1, 0, 0), GVector3(0, 1, 0), 0.25, 0.25, 1, 0.0f), 0) << out.error;
        ASSERT_TRUE(out.lowPoints && out.highPoints);
        // Inner nodes hold both layers: the floor and the lid.
        bool sawFloor = false, sawLid = false;
        for (unsigned long i = 0; i < out.lowPoints->GetNumber(); ++i)
            sawFloor |= std::fabs(out.lowPoints->GetPoint(i).z) < 1e-6;
        // The lid is looked for among the high points only, so layers swapped or collapsed onto
        // the floor would fail.
        for (unsigned long i = 0; i < out.highPoints->GetNumber(); ++i)
            sawLid |= std::fabs(out.highPoints->GetPoint(i).z - 1.0) < 1e-6;
        EXPECT_TRUE(sawFloor && sawLid);
    }
    {
        Outputs out;
        // A tolerance of 1.5 exceeds the box height of 1, so floor and lid count as one layer and
        // both clouds must agree in z.
        ASSERT_EQ(out.Run(meshes, GVector3(1, 0, 0), GVector3(0, 1, 0), 0.25, 0.25, 1, 1.5f), 0) << out.error;
        ASSERT_EQ(out.lowPoints->GetNumber(), out.highPoints->GetNumber());
        for (unsigned long i = 0; i < out.lowPoints->GetNumber(); ++i)
            EXPECT_NEAR(out.lowPoints->GetPoint(i).z, out.highPoints->GetPoint(i).z, 1e-9);
    }
}

TEST(GridProjection, RefusedInput)
{
    topotest::Mesh m;
    Box(m);
    TableSimpleOf<GPolyhedron> meshes, none;
    meshes.RecordNewElm(m.poly);
    {
        Outputs out;
        EXPECT_EQ(out.Run(none, GVector3(1, 0, 0), GVector3(0, 1, 0), 1, 1, 0, 0.0f), 4);
        EXPECT_EQ(out.lowPoints, nullptr);
    }
    {
        Outputs out;
        // One degree off perpendicular is already refused: the dot product of the two directions
        // is cos 89°, about 0.017.
        const double a = 89.0 * M_PI / 180.0;
        EXPECT_EQ(out.Run(meshes, GVector3(1, 0, 0), GVector3(std::cos(a), std::sin(a), 0), 1, 1, 0, 0.0f), 1);
        EXPECT_EQ(out.lowPoints, nullptr);
        EXPECT_EQ(out.indexOutline, nullptr);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Zero, negative, NaN and infinite steps, then a valid but tiny one: 2 / 1e-6 is two million
    // lines each way, about 4e12 nodes.
    const double steps[][2] = {{0, 1}, {1, -1}, {nan, 1}, {1, inf}, {1e-6, 1e-6}};
    for (const auto& s : steps) {
        Outputs out;
        EXPECT_EQ(out.Run(meshes, GVector3(1, 0, 0), GVector3(0, 1, 0), s[0], s[1], 0, 0.0f), 3) << s[0];
        EXPECT_NE(std::strlen(out.error), 0u);
        EXPECT_EQ(out.lowPoints, nullptr);
        // A separate instance keeps the throwing call apart from the results checked above.
        Outputs thrown;
        EXPECT_THROW(thrown.Run(meshes, GVector3(1, 0, 0), GVector3(0, 1, 0), s[0], s[1], 0, 0.0f, false),
                     E_InconsistentValue);
    }
}
