// Cubature between two surfaces: volumes on each side against known
// integrals, the axis points, closed surfaces refused, failures reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "core/measure/MeshCubature.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"

namespace {

// An n x n grid of unit cells whose vertex (x, y) lies at height z(x, y).
void Terrain(topotest::Mesh& m, int n, const std::function<double(double, double)>& z)
{
    topotest::Grid(m, n);
    for (GVertex1* v : m.v)
        v->z = z(v->x, v->y);
}

// A rectangle of two triangles at height z, facing +Z.
void Plane(topotest::Mesh& m, double x0, double y0, double x1, double y1, double z)
{
    topotest::Build(m, {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}, {{0, 1, 2}, {0, 2, 3}});
}

// The integral over the unit cells of max(f, 0), f linear on each
// triangle of the grid (midpoint rule on a fine lattice).
double PositivePart(int n, const std::function<double(double, double)>& f)
{
    const int k = 400 * n;
    const double h = double(n) / k;
    double sum = 0.0;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            sum += std::max(0.0, f((i + 0.5) * h, (j + 0.5) * h));
    return sum * h * h;
}

}  // namespace

TEST(MeshCubature, TiltedTerrainAgainstAHeightPlane)
{
    topotest::Mesh terrain, plane;
    Terrain(terrain, 4, [](double x, double) { return x; });
    Plane(plane, -1, -1, 5, 5, 1.5);
    const GVector3 z(0, 0, 1);
    double lower = 0, upper = 0;
    GPointDouble pl, pu;
    float size = 0;
    EXPECT_EQ(MeshCubature::Cubature(*plane.poly, *terrain.poly, lower, upper, pl, pu, size, nullptr, nullptr, &z),
              MeshCubature::Done);
    // Below the plane: x from 0 to 1.5; above it: 1.5 to 4 (width 4).
    EXPECT_NEAR(lower, 4.0 * 1.5 * 1.5 / 2.0, 1e-9);
    EXPECT_NEAR(upper, 4.0 * 2.5 * 2.5 / 2.0, 1e-9);
    // The axis spans both meshes along Z, lower point first.
    EXPECT_NEAR(pl.z, 0.0, 1e-9);
    EXPECT_NEAR(pu.z, 4.0, 1e-9);
    EXPECT_NEAR(size, 0.4f, 1e-6);

    // The same surfaces facing down: the direction turns with them, so the
    // sides exchange and the axis points follow.
    for (GPolyhedron* p : {terrain.poly, plane.poly})
        for (unsigned long i = 0; i < p->m_Triangles.GetCount(); ++i)
            p->m_Triangles.GetAt(i)->FlipOrientation();
    EXPECT_EQ(MeshCubature::Cubature(*plane.poly, *terrain.poly, lower, upper, pl, pu, size, nullptr, nullptr, &z),
              MeshCubature::Done);
    EXPECT_NEAR(upper, 4.0 * 1.5 * 1.5 / 2.0, 1e-9);
    EXPECT_NEAR(lower, 4.0 * 2.5 * 2.5 / 2.0, 1e-9);
    EXPECT_GT(pl.z, pu.z);
}

TEST(MeshCubature, ChoosesTheCommonDirectionOfParallelSurfaces)
{
    topotest::Mesh terrain, plane;
    Terrain(terrain, 4, [](double, double) { return 0.0; });
    Plane(plane, -1, -1, 5, 5, 1.0);
    double lower = 0, upper = 0;
    GPointDouble pl, pu;
    float size = 0;
    EXPECT_EQ(MeshCubature::Cubature(*terrain.poly, *plane.poly, lower, upper, pl, pu, size, nullptr, nullptr,
                                     nullptr),
              MeshCubature::Done);
    EXPECT_NEAR(lower, 16.0, 1e-9);
    EXPECT_NEAR(upper, 0.0, 1e-9);
}

// Two surfaces on one border that cross inside: the wedges where they
// cross split each triangle's prism between the sides.
TEST(MeshCubature, CrossingSurfacesOnOneContour)
{
    auto up = [](double x, double y) { return (x > 0 && x < 3 && y > 0 && y < 3) ? (x < 1.5 ? 1.0 : -1.0) : 0.0; };
    auto flat = [](double x, double y) { return (x > 0 && x < 3 && y > 0 && y < 3) ? 0.5 : 0.0; };
    topotest::Mesh a, b;
    Terrain(a, 3, up);
    Terrain(b, 3, flat);
    // The heights between the grid nodes, linear on each triangle of the
    // grid (the diagonal of each cell runs from (i, j) to (i + 1, j + 1)).
    auto interpolate = [](const std::function<double(double, double)>& z) {
        return [z](double x, double y) {
            const double i = std::min(std::floor(x), 2.0), j = std::min(std::floor(y), 2.0);
            const double u = x - i, v = y - j;
            if (u >= v)
                return z(i, j) + u * (z(i + 1, j) - z(i, j)) + v * (z(i + 1, j + 1) - z(i + 1, j));
            return z(i, j) + v * (z(i, j + 1) - z(i, j)) + u * (z(i + 1, j + 1) - z(i, j + 1));
        };
    };
    const auto za = interpolate(up), zb = interpolate(flat);
    const double bBelow = PositivePart(3, [&](double x, double y) { return za(x, y) - zb(x, y); });
    const double bAbove = PositivePart(3, [&](double x, double y) { return zb(x, y) - za(x, y); });
    ASSERT_GT(bBelow, 0.1);
    ASSERT_GT(bAbove, 0.1);

    const GVector3 z(0, 0, 1);
    double lower = 0, upper = 0;
    GPointDouble pl, pu;
    float size = 0;
    const long r = MeshCubature::Cubature(*a.poly, *b.poly, lower, upper, pl, pu, size, nullptr, nullptr, &z);
    EXPECT_TRUE(r == MeshCubature::Done || r == MeshCubature::Approximated) << r;
    EXPECT_NEAR(lower, bBelow, 2e-3);
    EXPECT_NEAR(upper, bAbove, 2e-3);
}

TEST(MeshCubature, ClosedSurfacesAndFailures)
{
    topotest::Mesh ball, plane;
    meshedit_test::Icosphere(ball, 1, 1.0);
    Plane(plane, -2, -2, 2, 2, 0.0);
    double lower = 0, upper = 0;
    GPointDouble pl, pu;
    float size = 0;
    EXPECT_EQ(MeshCubature::Cubature(*ball.poly, *plane.poly, lower, upper, pl, pu, size, nullptr, nullptr, nullptr),
              MeshCubature::Closed);
    EXPECT_EQ(MeshCubature::Cubature(*plane.poly, *ball.poly, lower, upper, pl, pu, size, nullptr, nullptr, nullptr),
              MeshCubature::Closed);

    // A null direction is refused: its text with a buffer, raised without.
    topotest::Mesh terrain;
    Terrain(terrain, 2, [](double, double) { return 0.0; });
    const GVector3 none(0, 0, 0);
    char error[200] = "";
    EXPECT_EQ(MeshCubature::Cubature(*plane.poly, *terrain.poly, lower, upper, pl, pu, size, nullptr, error, &none),
              MeshCubature::Failed);
    EXPECT_GT(std::strlen(error), 0u);
    EXPECT_THROW(
        MeshCubature::Cubature(*plane.poly, *terrain.poly, lower, upper, pl, pu, size, nullptr, nullptr, &none),
        E_Exception);
}

// A tent whose apex lies between the vertices of a flat terrain: the
// terrain's copy takes a vertex under the apex, so the prisms reach it.
TEST(MeshCubature, TerrainIsRemeshedUnderTheCoarserSurfacesVertices)
{
    topotest::Mesh terrain, tent;
    Terrain(terrain, 3, [](double, double) { return 0.0; });
    topotest::Build(tent, {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {1.5, 1.5, 1.0}},
                    {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
    const GVector3 z(0, 0, 1);
    double lower = 0, upper = 0;
    GPointDouble pl, pu;
    float size = 0;
    const unsigned long vertices = terrain.poly->m_Vertices.GetCount();
    const long r = MeshCubature::Cubature(*tent.poly, *terrain.poly, lower, upper, pl, pu, size, nullptr, nullptr, &z);
    EXPECT_TRUE(r == MeshCubature::Done || r == MeshCubature::Approximated) << r;
    // The pyramid holds 3 (base 9, height 1). Measured at the terrain's own
    // vertices the prisms miss the apex and give 8/3; with a vertex under
    // the apex they come nearer (the copy's edges need not follow the
    // tent's ridges, so not all the way).
    EXPECT_GT(lower, 2.7);
    EXPECT_LE(lower, 3.0 + 1e-9);
    EXPECT_NEAR(upper, 0.0, 1e-9);
    // The caller's terrain is left as it was.
    EXPECT_EQ(terrain.poly->m_Vertices.GetCount(), vertices);
}
