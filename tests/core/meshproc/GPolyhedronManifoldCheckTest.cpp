// Vertices whose triangles form several fans: found, and repaired to one.
#include <gtest/gtest.h>

#include "../meshedit/MeshEditTestMeshes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"

using meshedit_test::Integrity;

namespace {

// Two closed octahedra touching at one shared vertex (index 0, at x = 1).
void TwoOctahedraSharingAVertex(topotest::Mesh& m)
{
    std::vector<std::array<double, 3>> p = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
                                            {3, 0, 0},  {2, 1, 0},  {2, -1, 0}, {2, 0, 1},  {2, 0, -1}};
    // Octahedron around the origin: x+ 0, x- 1, y+ 2, y- 3, z+ 4, z- 5.
    std::vector<topotest::Tri> f = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                    {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    // The second one around (2, 0, 0): its x- corner is vertex 0.
    const int map[6] = {6, 0, 7, 8, 9, 10};
    const size_t n = f.size();
    for (size_t i = 0; i < n; ++i)
        f.push_back({map[f[i][0]], map[f[i][1]], map[f[i][2]]});
    topotest::Build(m, p, f);
}

}  // namespace

TEST(GPolyhedronManifoldCheck, CheckOnlyFindsTheSharedVertexAndChangesNothing)
{
    topotest::Mesh m;
    TwoOctahedraSharingAVertex(m);
    m.t[3]->SetLowBit(0, 0);
    const auto before = meshedit_test::Corners(*m.poly);
    long count = -1;
    EXPECT_EQ(m.poly->ManifoldCheck(nullptr, true, &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(meshedit_test::Corners(*m.poly), before);
    EXPECT_EQ(m.t[3]->GetLowBit(0), 0u);
    EXPECT_EQ(m.t[4]->GetLowBit(0), 1u);
    for (GVertex1* v : m.v)
        EXPECT_EQ(v->m_WorkInt, 0);
    for (GTriangle1* t : m.t)
        EXPECT_EQ(t->m_Link, nullptr);
    // Asked about another vertex only, nothing is found.
    EXPECT_EQ(m.poly->ManifoldCheck(m.v[4], true, nullptr), 0);
    EXPECT_EQ(m.poly->ManifoldCheck(m.v[0], true, nullptr), 1);
}

TEST(GPolyhedronManifoldCheck, RepairDetachesOneFanAndLeavesTwoClosedPieces)
{
    topotest::Mesh m;
    TwoOctahedraSharingAVertex(m);
    m.poly->OptimStruct(1, 0, nullptr);
    long count = 0;
    EXPECT_EQ(m.poly->ManifoldCheck(nullptr, false, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(m.poly->ManifoldCheck(nullptr, true, nullptr), 0);
    EXPECT_EQ(m.poly->IsClosed(), 1);
    EXPECT_EQ(Integrity(*m.poly), 0);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 8u + 6u);  // one octahedron, one bipyramid
    EXPECT_NE(m.poly->m_Search, nullptr);
    for (GVertex1* v : m.v)
        EXPECT_EQ(v->m_WorkInt, 0);
}

TEST(GPolyhedronManifoldCheck, SoundAndEmptyMeshesAreLeftAlone)
{
    topotest::Mesh sphere;
    meshedit_test::Icosphere(sphere, 2);
    const auto before = meshedit_test::Corners(*sphere.poly);
    long count = 7;
    EXPECT_EQ(sphere.poly->ManifoldCheck(nullptr, false, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(meshedit_test::Corners(*sphere.poly), before);

    GPolyhedron empty;
    EXPECT_EQ(empty.ManifoldCheck(nullptr, false, &count), 0);
}
