/*
 * Checks volume, area and their centres on boxes and on a single triangle, where the exact values
 * are known. The sign of the volume must follow the orientation of the faces, and an open mesh
 * must give zero.
 */
#include <gtest/gtest.h>

#include "TopologyTestMeshes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"

namespace {

// An axis-aligned box from (x0, 0, 0) with sides 2, 3 and 4, faces outward.
void Box(topotest::Mesh& m, double x0)
{
    std::vector<std::array<double, 3>> p;
    // The bits of k choose the corner: 1 for x, 2 for y, 4 for z. So k = 5 is (x0 + 2, 0, 4), and
    // the faces below use these numbers.
    for (int k = 0; k < 8; ++k)
        p.push_back({x0 + ((k & 1) ? 2.0 : 0.0), (k & 2) ? 3.0 : 0.0, (k & 4) ? 4.0 : 0.0});
    topotest::Build(m, p,
                    {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                     {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}});
}

}  // namespace

TEST(GPolyhedronVolume, SignFollowsTheOrientationAndTheCentreIsTheSolidsOwn)
{
    // The second pass moves the same box a million units along x: the volume must stay 2 * 3 * 4 =
    // 24 and the centre come out at x = 1000001.
    for (double x0 : {0.0, 1e6}) {
        topotest::Mesh m;
        Box(m, x0);
        GPointDouble centre;
        EXPECT_NEAR(m.poly->GetVolume(&centre), 24.0, 1e-6) << x0;
        EXPECT_NEAR(centre.x, x0 + 1.0, 1e-6);
        EXPECT_NEAR(centre.y, 1.5, 1e-9);
        EXPECT_NEAR(centre.z, 2.0, 1e-9);
        // Turns the faces inward, which changes only the sign of the volume.
        m.poly->Invert(3);
        EXPECT_NEAR(m.poly->GetVolume(nullptr), -24.0, 1e-6) << x0;
    }
    GPolyhedron empty;
    EXPECT_EQ(empty.GetVolume(nullptr), 0.0);
}

TEST(GPolyhedronVolume, OpenMeshEnclosesNothingAndTheAreaHasItsCentre)
{
    topotest::Mesh cube;
    std::vector<std::array<double, 3>> p;
    for (int k = 0; k < 8; ++k)
        p.push_back({(k & 1) ? 1.0 : 0.0, (k & 2) ? 1.0 : 0.0, (k & 4) ? 1.0 : 0.0});
    topotest::Build(cube, p,
                    {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                     {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}});
    GPointDouble centre;
    EXPECT_NEAR(cube.poly->GetVolume(&centre), 1.0, 1e-12);
    EXPECT_NEAR(centre.x, 0.5, 1e-12);
    EXPECT_NEAR(centre.y, 0.5, 1e-12);
    EXPECT_NEAR(centre.z, 0.5, 1e-12);
    GPointDouble areaCentre;
    EXPECT_NEAR(cube.poly->GetSurface(&areaCentre), 6.0, 1e-12);
    EXPECT_NEAR(areaCentre.z, 0.5, 1e-12);

    // The same box without its top: open, so no volume, centre zeroed.
    topotest::Mesh open;
    // The two faces left out are {4, 5, 6} and {5, 7, 6}, the side at z = 1.
    topotest::Build(open, p,
                    {{0, 2, 1}, {1, 2, 3}, {0, 1, 4}, {1, 5, 4},
                     {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}});
    // Starts from 9 so that a centre left untouched would be noticed.
    centre = GPointDouble(9, 9, 9);
    EXPECT_EQ(open.poly->GetVolume(&centre), 0.0);
    EXPECT_EQ(centre.x, 0.0);

    topotest::Mesh one;
    topotest::Build(one, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // A lone triangle is open too, so it has no volume, but its area of 0.5 and its centroid (1/3,
    // 1/3) are still given.
    EXPECT_EQ(one.poly->GetVolume(nullptr), 0.0);
    EXPECT_NEAR(one.poly->GetSurface(&areaCentre), 0.5, 1e-15);
    EXPECT_NEAR(areaCentre.x, 1.0 / 3.0, 1e-15);
    EXPECT_NEAR(areaCentre.y, 1.0 / 3.0, 1e-15);
}
