/*
 * Checks the curvature tables a mesh computes against shapes whose curvature is known exactly:
 * spheres, a flat grid and a torus. Most tests go through one helper that runs a single
 * computation into a new table and hands back one float per vertex, in vertex order. Tests of
 * several computations at once, return codes, clamp counts or storage in the vertices call the
 * mesh directly. The last test changes the process-wide worker count and puts it back before
 * comparing results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/SearchTestMeshes.h"
#include "core/mesh/TopologyTestMeshes.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

// Marks a vertex without a curvature or radius. The tests compare it exactly, so it must match the
// marker the computation writes bit for bit.
constexpr float NoValue = 2e37f;

// One computation into a fresh table; the values, or empty on failure.
std::vector<float> Curvature(GPolyhedron& mesh, long method, long smoothing, float* lo = nullptr,
                             float* hi = nullptr, long useMean = 0, long* result = nullptr)
{
    const unsigned long n = mesh.m_Vertices.GetCount();
    // Elements are four bytes because each is read back below as a float, and there is one per
    // vertex.
    TableCluster table(4, 2000, n, true);
    TableCluster* tables[1] = {&table};
    // The limit arrays hold one pointer per computation. A null entry leaves that side without a
    // limit, while the array itself is still passed.
    float* mins[1] = {lo};
    float* maxs[1] = {hi};
    char error[200] = "";
    const long r = mesh.CurvatureGetTable(1, &method, tables, &smoothing, mins, maxs, nullptr, &useMean, nullptr,
                                          error);
    if (result)
        *result = r;
    // Stays empty when the call fails, so a caller's size check against the vertex count also
    // catches a non-zero return.
    std::vector<float> out;
    if (r == 0)
        for (unsigned long i = 0; i < n; ++i)
            out.push_back(*static_cast<float*>(table.GetElm(i)));
    return out;
}

}  // namespace

TEST(CurvatureGetTable, SphereHasGaussianCurvatureOneOverRSquaredAndRadiiInvertPrincipals)
{
    topotest::Mesh m;
    searchtest::Sphere(m, 40, 80, 2.0);
    // Radius 2 gives a Gaussian curvature of 1 / (2 * 2) = 0.25.
    const std::vector<float> k = Curvature(*m.poly, 1, 0);
    ASSERT_EQ(k.size(), m.poly->m_Vertices.GetCount());
    double sum = 0.0;
    for (float v : k)
        sum += v;
    EXPECT_NEAR(sum / static_cast<double>(k.size()), 0.25, 0.02);
    // Away from the poles the estimate is local and close.
    EXPECT_NEAR(k[m.poly->m_Vertices.GetCount() / 2], 0.25, 0.02);

    // Methods 5 and 6 are expected to be the reciprocals of 4 and 3. On this sphere both principal
    // curvatures have magnitude 1 / 2.
    const std::vector<float> k4 = Curvature(*m.poly, 4, 0, nullptr, nullptr, 1);
    const std::vector<float> k5 = Curvature(*m.poly, 5, 0, nullptr, nullptr, 1);
    const std::vector<float> k3 = Curvature(*m.poly, 3, 0, nullptr, nullptr, 1);
    const std::vector<float> k6 = Curvature(*m.poly, 6, 0, nullptr, nullptr, 1);
    // The poles (first and last vertices) have a fan of 80 slivers.
    for (size_t i = 1; i + 1 < k4.size(); i += 97) {
        // Guards the division below; a zero curvature has no finite radius to compare with.
        ASSERT_NE(k4[i], 0.0f);
        EXPECT_FLOAT_EQ(k5[i], 1.0f / k4[i]);
        EXPECT_FLOAT_EQ(k6[i], 1.0f / k3[i]);
        // Only the magnitude is checked, so the test doesn't depend on which way the normals
        // point.
        EXPECT_NEAR(std::fabs(k4[i]), 0.5, 0.05);
    }
}

TEST(CurvatureGetTable, FlatSquareIsZeroInsideWithoutValueOnTheBorder)
{
    topotest::Mesh m;
    topotest::Grid(m, 4);
    const std::vector<float> k1 = Curvature(*m.poly, 1, 0);
    const std::vector<float> k2 = Curvature(*m.poly, 2, 0);
    const std::vector<float> k5 = Curvature(*m.poly, 5, 0);
    float radiusMax = 50.0f;
    const std::vector<float> k5max = Curvature(*m.poly, 5, 0, nullptr, &radiusMax, 1);
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i) {
            // Four cells a side make five vertices a row: i = 1, j = 2 is vertex 11.
            const int v = j * 5 + i;
            const bool border = i == 0 || j == 0 || i == 4 || j == 4;
            EXPECT_EQ(k1[v], border ? NoValue : 0.0f) << v;
            EXPECT_EQ(k2[v], border ? NoValue : 0.0f) << v;
            // Inside, the curvature is 0 and its reciprocal has no finite value, so even interior
            // vertices carry the marker here.
            EXPECT_EQ(k5[v], NoValue) << v;
            // The maximum stands for the infinite radius, border included.
            EXPECT_EQ(k5max[v], 50.0f) << v;
        }
}

TEST(CurvatureGetTable, SmoothingOfOneComputationDoesNotLeakIntoTheNext)
{
    topotest::Mesh m;
    searchtest::Waves(m, 12, 0.6);
    const unsigned long n = m.poly->m_Vertices.GetCount();
    TableCluster a(4, 2000, n, true), b(4, 2000, n, true), alone(4, 2000, n, true);
    TableCluster* both[2] = {&a, &b};
    long methods[2] = {2, 1};
    // The first computation smooths more than the second, so any smoothed state carried over would
    // change the values in b.
    long smoothing[2] = {2, 1};
    long useMean[2] = {0, 0};
    ASSERT_EQ(m.poly->CurvatureGetTable(2, methods, both, smoothing, nullptr, nullptr, nullptr, useMean, nullptr,
                                        nullptr),
              0);
    TableCluster* one[1] = {&alone};
    // Repeats only the second request, method 1 with smoothing 1. useMean needs no offset, as both
    // its entries are 0.
    ASSERT_EQ(m.poly->CurvatureGetTable(1, methods + 1, one, smoothing + 1, nullptr, nullptr, nullptr, useMean,
                                        nullptr, nullptr),
              0);
    EXPECT_EQ(std::memcmp(b.GetElm(0), alone.GetElm(0), n * 4), 0);
}

TEST(CurvatureGetTable, ShortTableCountZeroAndClampingAreReported)
{
    topotest::Mesh m;
    searchtest::Sphere(m, 6, 12, 1.0);
    const unsigned long n = m.poly->m_Vertices.GetCount();
    // One element too few for the mesh: the call must return 8, fill in the message and leave the
    // first element at zero.
    TableCluster shortTable(4, 2000, n - 1, true);
    TableCluster* tables[1] = {&shortTable};
    long method = 1, smoothing = 0, useMean = 0;
    char error[200] = "";
    EXPECT_EQ(m.poly->CurvatureGetTable(1, &method, tables, &smoothing, nullptr, nullptr, nullptr, &useMean,
                                        nullptr, error),
              8);
    EXPECT_STRNE(error, "");
    EXPECT_EQ(*static_cast<float*>(shortTable.GetElm(0)), 0.0f);
    // With a count of zero none of the arrays is needed, so all may be null and the call still
    // succeeds.
    EXPECT_EQ(m.poly->CurvatureGetTable(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr),
              0);

    TableCluster table(4, 2000, n, true);
    tables[0] = &table;
    float hi = 0.5f;
    float* maxs[1] = {&hi};
    // Starts at -1 so that a count that is never written can't pass for a result.
    long clamped = -1;
    long* counts[1] = {&clamped};
    ASSERT_EQ(m.poly->CurvatureGetTable(1, &method, tables, &smoothing, nullptr, maxs, counts, &useMean, nullptr,
                                        nullptr),
              0);
    EXPECT_EQ(clamped, static_cast<long>(n));  // every vertex of a unit sphere is near 1
    EXPECT_EQ(*static_cast<float*>(table.GetElm(3)), 0.5f);
}

TEST(CurvatureGetTable, WithoutTablesTheValuesGoIntoTheVerticesAndSetTheRange)
{
    topotest::Mesh m;
    searchtest::Sphere(m, 10, 20, 1.0);
    long method = 2, smoothing = 1, useMean = 0;
    ASSERT_EQ(m.poly->CurvatureGetTable(1, &method, nullptr, &smoothing, nullptr, nullptr, nullptr, &useMean,
                                        nullptr, nullptr),
              0);
    EXPECT_EQ(m.poly->m_Type, 1);
    EXPECT_LE(m.poly->m_GradientMin, m.poly->m_GradientMax);
    // With no table given, the value is read from the vertex colour, and it must lie within the
    // range the mesh recorded.
    const float v = m.v[30]->color.GetValueF();
    EXPECT_GE(v, m.poly->m_GradientMin);
    EXPECT_LE(v, m.poly->m_GradientMax);
    EXPECT_NEAR(std::fabs(v), 1.0, 0.1);
}

// A torus (tube radius r around a circle of radius R), nu x nv quads split
// in two; tube[i] receives each vertex's angle around the tube (0 outside).
static void Torus(topotest::Mesh& m, int nu, int nv, double R, double r, std::vector<double>& tube)
{
    const double pi = std::acos(-1.0);
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const double u = 2 * pi * i / nu, v = 2 * pi * j / nv;
            pts.push_back({(R + r * std::cos(u)) * std::cos(v), (R + r * std::cos(u)) * std::sin(v), r * std::sin(u)});
            // Pushed in step with the points, so entry i belongs to vertex i.
            tube.push_back(u);
        }
    // Wraps both directions to close the surface. With nu = 60 and nv = 180, id(60, 180) is vertex
    // 0 again.
    auto id = [nu, nv](int i, int j) { return ((j + nv) % nv) * nu + (i + nu) % nu; };
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // The two triangles run along their shared diagonal in opposite directions, which
            // keeps the orientation consistent.
            tris.push_back({id(i, j), id(i, j + 1), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i + 1, j)});
        }
    topotest::Build(m, pts, tris);
}

TEST(CurvatureGetTable, TorusPrincipalCurvaturesFollowTheExactOnes)
{
    // Exact: 1 / r across the tube, cos u / (R + r cos u) along it, so the
    // larger magnitude is always 1 / r (R - r > r) and K changes sign
    // between the outer and the inner half.
    const double R = 3.0, r = 1.0;
    topotest::Mesh m;
    std::vector<double> u;
    Torus(m, 60, 180, R, r, u);
    const std::vector<float> small = Curvature(*m.poly, 3, 0, nullptr, nullptr, 1);
    const std::vector<float> large = Curvature(*m.poly, 4, 0, nullptr, nullptr, 1);
    const std::vector<float> gauss = Curvature(*m.poly, 1, 0);
    ASSERT_EQ(small.size(), u.size());
    ASSERT_EQ(large.size(), u.size());
    double errSmall = 0.0, errLarge = 0.0, errGauss = 0.0;
    for (size_t i = 0; i < u.size(); ++i) {
        // Runs from 1 / 4 = 0.25 on the outer rim (u = 0) to -1 / 2 = -0.5 on the inner one.
        const double k2 = std::cos(u[i]) / (R + r * std::cos(u[i]));
        errSmall += std::fabs(std::fabs(small[i]) - std::fabs(k2));
        errLarge += std::fabs(std::fabs(large[i]) - 1.0 / r);
        // Compared with its sign, unlike the principal values: flipping the normals negates both
        // factors and leaves their product alone.
        errGauss += std::fabs(gauss[i] - k2 / r);
    }
    const double n = double(u.size());
    // The limits apply to the mean error over all vertices, so single vertices may be further off.
    EXPECT_LT(errSmall / n, 0.02);
    EXPECT_LT(errLarge / n, 0.02);
    EXPECT_LT(errGauss / n, 0.02);
}

TEST(CurvatureGetTable, SameValuesBitForBitOnOneAndSeveralWorkers)
{
    // Large enough for the triangle passes to be cut into several slices.
    topotest::Mesh m;
    searchtest::Sphere(m, 160, 160, 2.0);
    ASSERT_GT(m.poly->m_Triangles.GetCount(), 50000u);
    VtnThreadPool::CreateGlobal(4);
    const unsigned before = VtnThreadFunc::GetNbParallel();
    std::vector<std::vector<float>> runs[2];
    for (int w = 0; w < 2; ++w) {
        VtnThreadFunc::SetNbParallel(w == 0 ? 1 : 4);
        for (long method = 1; method <= 6; ++method)
            runs[w].push_back(Curvature(*m.poly, method, 2, nullptr, nullptr, 1));
    }
    // Restored before the assertions, since a failing ASSERT leaves the test at once and would
    // pass the changed count on to later tests.
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
    for (size_t k = 0; k < runs[0].size(); ++k) {
        ASSERT_EQ(runs[0][k].size(), m.poly->m_Vertices.GetCount());
        ASSERT_EQ(runs[1][k].size(), runs[0][k].size());
        // Compares bytes, so even 0.0 against -0.0 counts as a difference, which a float
        // comparison would let through.
        EXPECT_EQ(std::memcmp(runs[0][k].data(), runs[1][k].data(), runs[0][k].size() * sizeof(float)), 0)
            << "method " << k + 1;
    }
}
