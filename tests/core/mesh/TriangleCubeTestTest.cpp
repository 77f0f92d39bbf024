#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/mesh/TriangleCubeTest.h"
#include "core/spatial/VoxCube.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

// The triangle-cube test made from scratch, as the octrees have always made
// it: a corner in the cube; else the box clipped to the triangle's extent,
// the plane, and every crossing of two of the nine boundary lines in the
// triangle's parameters. The faster test must give the same answer on
// every triangle and cube, so that every octree keeps its cells.
bool PlainMeets(const GTriangle1* t, double h, const GPointDouble& c)
{
    const GPointDouble& p0 = *t->m_Vertex[0];
    const GPointDouble& p1 = *t->m_Vertex[1];
    const GPointDouble& p2 = *t->m_Vertex[2];
    if (VoxCubeContains(p0, h, c, nullptr) || VoxCubeContains(p1, h, c, nullptr) ||
        VoxCubeContains(p2, h, c, nullptr))
        return true;
    const double e1[3] = {p0.x - p2.x, p0.y - p2.y, p0.z - p2.z};
    const double e2[3] = {p1.x - p2.x, p1.y - p2.y, p1.z - p2.z};
    const double lo0[3] = {c.x - h - p2.x, c.y - h - p2.y, c.z - h - p2.z};
    const double hi0[3] = {c.x + h - p2.x, c.y + h - p2.y, c.z + h - p2.z};
    double L[3], U[3];
    for (int a = 0; a < 3; ++a) {
        L[a] = std::max(lo0[a], std::min(0.0, std::min(e1[a], e2[a])));
        U[a] = std::min(hi0[a], std::max(0.0, std::max(e1[a], e2[a])));
        if (L[a] > U[a])
            return false;
    }
    double A[9], B[9], R[9];
    int sense[9];
    for (int a = 0; a < 3; ++a) {
        A[a] = A[4 + a] = e1[a];
        B[a] = B[4 + a] = e2[a];
        R[a] = U[a], sense[a] = 1;
        R[4 + a] = L[a], sense[4 + a] = -1;
    }
    A[3] = 1.0, B[3] = 1.0, R[3] = 1.0, sense[3] = 1;
    A[7] = 0.0, B[7] = 1.0, R[7] = 0.0, sense[7] = -1;
    A[8] = 1.0, B[8] = 0.0, R[8] = 0.0, sense[8] = -1;
    for (int j = 0; j < 9; ++j)
        for (int i = j + 1; i < 9; ++i) {
            const double det = A[j] * B[i] - A[i] * B[j];
            if (det == 0.0)
                continue;
            const double s = (R[j] * B[i] - R[i] * B[j]) / det;
            const double tt = (A[j] * R[i] - A[i] * R[j]) / det;
            bool inside = true;
            for (int k = 0; k < 9 && inside; ++k) {
                if (k == i || k == j)
                    continue;
                const double v = A[k] * s + B[k] * tt;
                const double slack = 1e-12 * (std::fabs(R[k]) + std::fabs(A[k] * s) + std::fabs(B[k] * tt));
                if (sense[k] > 0 ? v > R[k] + slack : v < R[k] - slack)
                    inside = false;
            }
            if (inside)
                return true;
        }
    return false;
}

using P = std::array<double, 3>;

}  // namespace

// Random triangles of every shape (plain, slivers, needles, flat in z with
// rounding noise, nearly collinear) against cubes of several sizes placed
// around them, on their edges and faces: the answers agree one by one, and
// both answers occur often.
TEST(TriangleCubeTest, AgreesWithThePlainEnumerationOnEveryShape)
{
    std::mt19937 rng(27);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    long met = 0, missed = 0;
    for (int shape = 0; shape < 5; ++shape) {
        for (int n = 0; n < 400; ++n) {
            const P a{u(rng), u(rng), 1.0 + 0.1 * u(rng)};
            P b{a[0] + 0.05 * u(rng), a[1] + 0.05 * u(rng), a[2] + 0.05 * u(rng)};
            P c{a[0] + 0.05 * u(rng), a[1] + 0.05 * u(rng), a[2] + 0.05 * u(rng)};
            const double w = shape == 1 ? 1e-3 : shape == 4 ? 1e-9 : 1e-5;
            if (shape == 1 || shape == 4) {  // near the segment a-b
                const double f = 0.5 + 0.5 * u(rng);
                for (int k = 0; k < 3; ++k)
                    c[k] = a[k] + f * (b[k] - a[k]) + w * u(rng);
            } else if (shape == 2) {  // a needle: two corners close together
                for (int k = 0; k < 3; ++k)
                    c[k] = b[k] + w * u(rng);
            } else if (shape == 3) {  // flat at one depth, to the rounding
                b[2] = a[2];
                c[2] = std::nextafter(a[2], 2.0);
            }
            topotest::Mesh m;
            topotest::Build(m, {a, b, c}, {{0, 1, 2}});
            const GTriangle1* t = m.t[0];
            const TriangleCubeTest test(t);
            for (int q = 0; q < 60; ++q) {
                const double h = std::pow(2.0, -4.0 - (q % 8));
                // A point of the triangle, pushed off by up to twice h.
                const double s = 0.5 + 0.5 * u(rng), r = (0.5 + 0.5 * u(rng)) * (1.0 - s);
                GPointDouble centre(a[0] + s * (b[0] - a[0]) + r * (c[0] - a[0]) + 2.0 * h * u(rng),
                                    a[1] + s * (b[1] - a[1]) + r * (c[1] - a[1]) + 2.0 * h * u(rng),
                                    a[2] + s * (b[2] - a[2]) + r * (c[2] - a[2]) + 2.0 * h * u(rng));
                const bool plain = PlainMeets(t, h, centre);
                ASSERT_EQ(test.Meets(h, centre), plain) << "shape " << shape << " triangle " << n << " cube " << q;
                ASSERT_EQ(GTriangle1SearchOctree::TriangleMeetsCube(t, h, centre), plain ? 1 : 0);
                if (!test.MayMeet(h, centre)) {
                    ASSERT_FALSE(plain);
                }
                // The eight children of a cell centred there, all at once.
                const unsigned children = test.ChildrenMayMeet(h, centre);
                for (int i = 0; i < 8; ++i)
                    ASSERT_EQ((children >> i) & 1u, test.MayMeet(h, VoxOcUtil3D::ChildCentre(centre, i, h)) ? 1u : 0u)
                        << "shape " << shape << " triangle " << n << " cube " << q << " child " << i;
                (plain ? met : missed)++;
            }
        }
    }
    EXPECT_GT(met, 10000);
    EXPECT_GT(missed, 10000);
}
