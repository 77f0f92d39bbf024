/*
 * Runs DigMillingRadius on generated ridge meshes and compares vertex positions before and after.
 * Ridge builds the grid, optionally preceded by vertices that no triangle uses, so the tests can
 * also watch the clean-up that deletes them. Where the table may be renumbered, vertices are
 * followed by pointer; elsewhere snapshots from Positions are compared by index. Return value 1
 * stands for refused arguments and 0 for a completed run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "../mesh/TopologyTestMeshes.h"
#include "core/mesh/GPolyhedron.h"

namespace {

// A ridge along y over an n x n grid of cells of side s: z = h exp(-(x -
// c)^2 / w^2), narrower than the milling radius, so that the offset folds
// under its crest along the whole grid. extra unused vertices come first in
// the vertex table.
void Ridge(topotest::Mesh& m, int n, double s, double h, double w, int extra)
{
    std::vector<std::array<double, 3>> pts;
    for (int k = 0; k < extra; ++k)
        pts.push_back({100.0 + k, 100.0, 0.0});
    // The crest falls on a column of vertices when n is even: 20 cells of 0.1 give c = 1.0, which
    // is column 10.
    const double c = n * s / 2.0;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = i * s;
            pts.push_back({x, j * s, h * std::exp(-(x - c) * (x - c) / (w * w))});
        }
    std::vector<topotest::Tri> tris;
    // Skips the extra vertices, which take indices 0 to extra - 1, so no triangle refers to them.
    auto id = [&](int i, int j) { return extra + j * (n + 1) + i; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Both triangles of a cell run counter-clockwise seen from above, so their normals
            // have a positive z, like the direction (0, 0, 1) used in the tests.
            tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    topotest::Build(m, pts, tris);
}

// Copies the coordinates in table order. An entry matches the same vertex later only as long as
// the table has not been reordered or shortened.
std::vector<GPointDouble> Positions(const GPolyhedron& p)
{
    std::vector<GPointDouble> out;
    for (unsigned long i = 0; i < p.m_Vertices.GetCount(); ++i)
        out.emplace_back(*p.m_Vertices.GetAt(i));
    return out;
}

// Edge k joins corners k and k + 1 (modulo 3) and is free when it has no neighbour. The scan reads
// the current links, so its answer describes the mesh at the time of the call.
bool OnFreeEdge(const GPolyhedron& p, const GVertex1* v)
{
    for (unsigned long i = 0; i < p.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = p.m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k)
            if (!t->m_Neighbour[k] && (t->m_Vertex[k] == v || t->m_Vertex[(k + 1) % 3] == v))
                return true;
    }
    return false;
}

}  // namespace

TEST(DigMillingRadius, InvalidArgumentsGiveOneAndChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float radius;
        GVector3 dir;
        float ratio;
        short keep;
    };
    // Each row breaks one argument: radius zero, negative or NaN, ratio negative or NaN, direction
    // null or containing NaN, and a keep flag other than 0 or 1.
    const Case cases[] = {{0.0f, GVector3(0, 0, 1), 0.0f, 0},   {-1.0f, GVector3(0, 0, 1), 0.0f, 0},
                          {nan, GVector3(0, 0, 1), 0.0f, 0},    {1.0f, GVector3(0, 0, 1), -0.1f, 0},
                          {1.0f, GVector3(0, 0, 1), nan, 0},    {1.0f, GVector3(0, 0, 0), 0.0f, 0},
                          {1.0f, GVector3(0, nan, 1), 0.0f, 0}, {1.0f, GVector3(0, 0, 1), 0.0f, 2}};
    for (const Case& c : cases) {
        topotest::Mesh m;
        // The one unused vertex shows that arguments are checked before the clean-up: deleting it
        // would change the count from 122 to 121.
        Ridge(m, 10, 0.2, 1.0, 0.2, 1);
        const auto before = Positions(*m.poly);
        EXPECT_EQ(m.poly->DigMillingRadius(c.radius, c.dir, c.ratio, c.keep, nullptr), 1);
        const auto after = Positions(*m.poly);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_TRUE(after[i].x == before[i].x && after[i].y == before[i].y && after[i].z == before[i].z);
    }
}

TEST(DigMillingRadius, OffsetWithoutFoldKeepsTheCoordinatesAndDropsUnusedVertices)
{
    topotest::Mesh m;
    // Height 0 makes the grid flat, so its offset cannot fold, whatever the radius.
    Ridge(m, 10, 1.0, 0.0, 1.0, 2);
    // Pointers to the grid vertices alone; they remain usable after the two unused ones ahead of
    // them are deleted.
    std::vector<GVertex1*> used(m.v.begin() + 2, m.v.end());
    const auto before = Positions(*m.poly);
    ASSERT_EQ(m.poly->DigMillingRadius(0.5f, GVector3(0, 0, 1), 0.0f, 0, nullptr), 0);
    ASSERT_EQ(m.poly->m_Vertices.GetCount(), used.size());
    for (size_t i = 0; i < used.size(); ++i) {
        // The indices must again run from 0 without gaps after the deletion.
        EXPECT_EQ(m.poly->m_Vertices.GetAt(i)->m_Index, i);
        EXPECT_EQ(used[i]->z, 0.0);
    }
    EXPECT_NE(m.poly->OptimStruct(2, 1, nullptr), nullptr);
}

TEST(DigMillingRadius, FoldsUnderANarrowRidgePushVerticesOutToTheRadius)
{
    topotest::Mesh m;
    // The crest's radius of curvature is w^2 / (2h) = 0.0225 / 1.2, about 0.019, far below the
    // milling radius 0.4, so the offset folds there.
    Ridge(m, 20, 0.1, 0.6, 0.15, 0);
    const auto before = Positions(*m.poly);
    ASSERT_EQ(m.poly->DigMillingRadius(0.4f, GVector3(0, 0, 1), 0.0f, 0, nullptr), 0);
    ASSERT_EQ(m.poly->m_Vertices.GetCount(), before.size());
    long moved = 0;
    // Comparing by table position works here because the mesh has no unused vertex to delete. The
    // threshold is on the squared distance, so a vertex counts as moved beyond 1e-6.
    for (size_t i = 0; i < before.size(); ++i) {
        const GVertex1* v = m.poly->m_Vertices.GetAt(i);
        moved += GPointDouble::DistSquare(*v, before[i]) > 1e-12 ? 1 : 0;
    }
    EXPECT_GT(moved, 0);
}

TEST(DigMillingRadius, KeepBorderLeavesFreeEdgeVerticesAfterUnusedVerticesRenumber)
{
    // Unused vertices ahead of the grid shift every index when the clean-up
    // deletes them: the border must be read afterwards.
    for (short keep : {0, 1}) {
        // The ridge runs the full length of the grid and its crest ends on the border at both
        // ends. With keep 0 border vertices therefore move as well, which shows that their staying
        // put with keep 1 comes from the flag.
        topotest::Mesh m;
        Ridge(m, 20, 0.1, 0.6, 0.15, 3);
        std::vector<GVertex1*> grid(m.v.begin() + 3, m.v.end());
        std::vector<GPointDouble> before;
        for (GVertex1* v : grid)
            before.emplace_back(*v);
        ASSERT_EQ(m.poly->DigMillingRadius(0.4f, GVector3(0, 0, 1), 0.0f, keep, nullptr), 0);
        long borderMoved = 0, interiorMoved = 0;
        // Vertices are matched through the saved pointers, since table positions no longer agree
        // with the snapshot once the three unused vertices are gone.
        for (size_t i = 0; i < grid.size(); ++i) {
            const bool moved = GPointDouble::DistSquare(*grid[i], before[i]) > 1e-12;
            (OnFreeEdge(*m.poly, grid[i]) ? borderMoved : interiorMoved) += moved ? 1 : 0;
        }
        EXPECT_GT(interiorMoved, 0);
        if (keep) {
            EXPECT_EQ(borderMoved, 0);
        } else {
            EXPECT_GT(borderMoved, 0);
        }
    }
}
