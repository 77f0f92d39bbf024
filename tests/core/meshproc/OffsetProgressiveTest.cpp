#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../meshedit/MeshEditTestMeshes.h"
#include "core/mesh/GPolyhedron.h"

namespace {

GVertex1* At(topotest::Mesh& m, int n, int i, int j)
{
    return m.v[static_cast<size_t>(j * (n + 1) + i)];
}

}  // namespace

TEST(OffsetProgressive, DiscKeepsItsBorderAndRisesInTheMiddleWithASmoothRamp)
{
    const int n = 12;
    topotest::Mesh m;
    topotest::Grid(m, n);
    ASSERT_EQ(m.poly->OffsetProgressive(0.0, 1.0, 0.5, 4.0, nullptr), 0);
    ASSERT_EQ(m.poly->m_Vertices.GetCount(), static_cast<unsigned long>((n + 1) * (n + 1)));
    for (int k = 0; k <= n; ++k)
        for (GVertex1* v : {At(m, n, k, 0), At(m, n, k, n), At(m, n, 0, k), At(m, n, n, k)})
            EXPECT_DOUBLE_EQ(v->z, 0.0);
    // Distance 4 or more from the border (edge paths): the far offset, unsmoothed.
    for (int j = 4; j <= n - 4; ++j)
        for (int i = 4; i <= n - 4; ++i)
            EXPECT_NEAR(At(m, n, i, j)->z, 1.0, 1e-12);
    // The ramp climbs from the border to the plateau, every vertex between
    // the two offsets, and nothing turns over.
    const int mid = n / 2;
    EXPECT_LT(0.0, At(m, n, 1, mid)->z);
    EXPECT_LT(At(m, n, 1, mid)->z, At(m, n, 2, mid)->z);
    EXPECT_LT(At(m, n, 2, mid)->z, At(m, n, 3, mid)->z);
    EXPECT_LT(At(m, n, 3, mid)->z, 1.0);
    for (GVertex1* v : m.v)
        EXPECT_TRUE(v->z >= -1e-9 && v->z <= 1.0 + 1e-9) << v->z;
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i)
        EXPECT_GT(m.poly->m_Triangles.GetAt(i)->GetNormal(0).z, 0.0);
    // The selection marks the blend band only.
    EXPECT_EQ(At(m, n, 0, 0)->GetAttribSelect(), 0u);
    EXPECT_EQ(At(m, n, mid, mid)->GetAttribSelect(), 0u);
    EXPECT_EQ(At(m, n, 2, mid)->GetAttribSelect(), 1u);
    for (GVertex1* v : m.v)
        EXPECT_EQ(v->m_WorkPtr, nullptr);
}

TEST(OffsetProgressive, ClosedMeshMovesByTheFarOffsetEverywhere)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 3);
    ASSERT_EQ(m.poly->OffsetProgressive(0.0, 0.1, 1.0, 2.0, nullptr), 0);
    ASSERT_EQ(m.poly->m_Vertices.GetCount(), m.v.size());
    for (GVertex1* v : m.v) {
        EXPECT_NEAR(std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z), 1.1, 2e-3);
        EXPECT_EQ(v->GetAttribSelect(), 0u);
    }
}

TEST(OffsetProgressive, ExactBandLimitsTakeTheirOffsetsAndAnEmptyBandBlendsNothing)
{
    // Grid row distances are whole numbers: distance 1 is the band start,
    // distance 3 its end.
    const int n = 8;
    topotest::Mesh m;
    topotest::Grid(m, n);
    ASSERT_EQ(m.poly->OffsetProgressive(0.25, 0.5, 1.0, 3.0, nullptr), 0);
    EXPECT_NEAR(At(m, n, 1, n / 2)->z, 0.25, 1e-12);
    EXPECT_NEAR(At(m, n, 3, n / 2)->z, 0.5, 1e-12);

    topotest::Mesh e;
    topotest::Grid(e, n);
    ASSERT_EQ(e.poly->OffsetProgressive(0.25, 0.5, 3.0, 1.0, nullptr), 0);
    for (GVertex1* v : e.v) {
        EXPECT_EQ(v->GetAttribSelect(), 0u);
        EXPECT_TRUE(v->z == 0.25 || v->z == 0.5) << v->z;
    }
}

TEST(OffsetProgressive, RefusesOffsetsAndDistancesThatAreNotNumbers)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    const double cases[][4] = {{nan, 1, 1, 2}, {0, inf, 1, 2}, {0, 1, nan, 2}, {0, 1, 1, -inf}};
    for (const auto& c : cases) {
        topotest::Mesh m;
        topotest::Grid(m, 4);
        EXPECT_EQ(m.poly->OffsetProgressive(c[0], c[1], c[2], c[3], nullptr), 1);
        for (GVertex1* v : m.v)
            EXPECT_EQ(v->z, 0.0);
    }
}

TEST(OffsetProgressive, FailedSafeDisplacementReturnsOneWithRecordsReleased)
{
    // Offset inwards by half its size, the tetrahedron turns three faces
    // over, and no vertex of a tetrahedron can be removed to prevent it.
    topotest::Mesh m;
    topotest::Tetrahedron(m);
    std::vector<GPointDouble> before;
    for (GVertex1* v : m.v)
        before.emplace_back(v->x, v->y, v->z);
    EXPECT_EQ(m.poly->OffsetProgressive(0.0, -0.5, 1.0, 2.0, nullptr), 1);
    for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i) {
        const GVertex1* v = m.poly->m_Vertices.GetAt(i);
        EXPECT_EQ(v->m_WorkPtr, nullptr);
        bool unmoved = false;
        for (const GPointDouble& p : before)
            unmoved |= p.x == v->x && p.y == v->y && p.z == v->z;
        EXPECT_TRUE(unmoved);
    }
}
