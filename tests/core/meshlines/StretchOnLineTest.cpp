/*
 * Runs StretchOnLine on flat grids of triangles and checks its return code together with the
 * vertex positions it leaves. The tests expect 0 when the line is applied, 1 when it misses the
 * mesh and 2 for bad arguments. For both failures a snapshot of the positions is compared with one
 * taken after the call. Grid vertices are found by column and row, so the expected positions
 * follow from the indices alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../mesh/TopologyTestMeshes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"

namespace {

std::vector<GPointDouble> Positions(const GPolyhedron& p)
{
    // The points are copied by value, so a snapshot keeps the old coordinates when mesh vertices
    // move afterwards.
    std::vector<GPointDouble> out;
    for (unsigned long i = 0; i < p.m_Vertices.GetCount(); ++i)
        out.emplace_back(*p.m_Vertices.GetAt(i));
    return out;
}

// The grid row j from column a to column b, at height z.
GMultiLine Row(int j, int a, int b, double z)
{
    GMultiLine line;
    for (int i = a; i <= b; ++i)
        line.InsertLast(GPointDouble(i, j, z), 0.0f);
    return line;
}

// Vertices are stored row by row, n + 1 to a row because n cells need n + 1 grid lines. For n =
// 10, column 5 of row 3 is index 3 * 11 + 5 = 38. There is no range check: i and j must lie in
// 0..n.
GVertex1* At(topotest::Mesh& m, int n, int i, int j)
{
    return m.v[static_cast<size_t>(j * (n + 1) + i)];
}

}  // namespace

TEST(StretchOnLine, LineAlreadyOnTheSurfaceLeavesItsChainAndOnlySmooths)
{
    const int n = 10;
    topotest::Mesh m;
    topotest::Grid(m, n);
    ASSERT_EQ(m.poly->StretchOnLine(Row(5, 1, 9, 0.0), false, 0, nullptr, nullptr, nullptr), 0);
    for (int i = 1; i <= 9; ++i) {
        const GVertex1* v = At(m, n, i, 5);
        EXPECT_LT(GPointDouble::DistSquare(*v, GPointDouble(i, 5, 0)), 1e-12) << i;
    }
    // The smoothing keeps a flat mesh in its plane.
    for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i) {
        EXPECT_EQ(m.poly->m_Vertices.GetAt(i)->z, 0.0);
        EXPECT_EQ(m.poly->m_Vertices.GetAt(i)->m_WorkPtr, nullptr);
    }
}

TEST(StretchOnLine, LiftedLineCarriesItsChainAndTheRestFollowsSmoothly)
{
    // The line rises like a tent over the grid's middle row: its chain lands
    // on it and the rest follows without overshooting.
    const int n = 10;
    topotest::Mesh m;
    topotest::Grid(m, n);
    GMultiLine tent;
    // Heights run from 0 at i = 1 over 0.5 at i = 3 to 1 at i = 5, then down again, so the line's
    // ends stay in the grid plane.
    auto height = [](int i) { return 1.0 - std::abs(i - 5) / 4.0; };
    for (int i = 1; i <= 9; ++i)
        tent.InsertLast(GPointDouble(i, 5, height(i)), 0.0f);
    const GVector3 down(0, 0, -1);
    ASSERT_EQ(m.poly->StretchOnLine(tent, false, 1, &down, nullptr, nullptr), 0);
    for (int i = 1; i <= 9; ++i)
        EXPECT_LT(GPointDouble::DistSquare(*At(m, n, i, 5), GPointDouble(i, 5, height(i))), 1e-18) << i;
    EXPECT_GT(At(m, n, 5, 3)->z, 0.0);
    EXPECT_LT(At(m, n, 5, 3)->z, 1.0);
    for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i) {
        const double z = m.poly->m_Vertices.GetAt(i)->z;
        EXPECT_TRUE(z > -1e-9 && z < 1.0 + 1e-9) << z;
    }
}

TEST(StretchOnLine, LineMissingTheMeshAlongTheDirectionReturnsOneUnchanged)
{
    topotest::Mesh m;
    topotest::Grid(m, 6);
    const auto before = Positions(*m.poly);
    GMultiLine line;
    // The line lies at x 20 to 25 while the grid ends at 6, so following -z from it meets no
    // triangle.
    line.InsertLast(GPointDouble(20, 20, 1), 0.0f);
    line.InsertLast(GPointDouble(25, 21, 1), 0.0f);
    const GVector3 down(0, 0, -1);
    EXPECT_EQ(m.poly->StretchOnLine(line, false, 1, &down, nullptr, nullptr), 1);
    const auto after = Positions(*m.poly);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(GPointDouble::DistSquare(after[i], before[i]), 0.0);
}

TEST(StretchOnLine, BadArgumentsFailWithTwoBeforeTouchingTheMesh)
{
    topotest::Mesh m;
    topotest::Grid(m, 6);
    const auto before = Positions(*m.poly);
    const GVector3 zero(0, 0, 0), nanDir(0, std::nan(""), -1);
    GMultiLine nanLine = Row(3, 1, 4, 0.0);
    nanLine.GetVertex(2)->z = std::nan("");
    GMultiLine single;
    single.InsertLast(GPointDouble(1, 1, 0), 0.0f);
    // Each call has one thing wrong: a NaN coordinate, a single point, a zero direction, a NaN in
    // the direction, and 4 as the third argument.
    EXPECT_EQ(m.poly->StretchOnLine(nanLine, false, 0, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(m.poly->StretchOnLine(single, false, 0, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(m.poly->StretchOnLine(Row(3, 1, 4, 0.0), false, 1, &zero, nullptr, nullptr), 2);
    EXPECT_EQ(m.poly->StretchOnLine(Row(3, 1, 4, 0.0), false, 1, &nanDir, nullptr, nullptr), 2);
    EXPECT_EQ(m.poly->StretchOnLine(Row(3, 1, 4, 0.0), false, 4, nullptr, nullptr, nullptr), 2);
    const auto after = Positions(*m.poly);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(GPointDouble::DistSquare(after[i], before[i]), 0.0);
}
