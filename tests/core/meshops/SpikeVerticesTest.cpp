#include <gtest/gtest.h>

#include <cmath>

#include "../meshedit/MeshEditTestMeshes.h"
#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

namespace {

double RadialError(const GPolyhedron& poly)
{
    double worst = 0.0;
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = poly.m_Vertices.GetAt(i);
        worst = std::max(worst, std::fabs(std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z) - 1.0));
    }
    return worst;
}

bool RecordsReleased(const GPolyhedron& poly)
{
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i)
        if (GPCritere::Of(poly.m_Vertices.GetAt(i)))
            return false;
    return true;
}

// Pushes every (step)th vertex of a unit sphere out by 0.2 along its radius.
int PushSpikes(topotest::Mesh& m, int count, int step)
{
    int pushed = 0;
    for (int k = 0; k < count; ++k) {
        GVertex1* v = m.v[static_cast<size_t>(k * step)];
        v->x *= 1.2;
        v->y *= 1.2;
        v->z *= 1.2;
        ++pushed;
    }
    return pushed;
}

}  // namespace

TEST(SuppressSpikeVertices, RemovesPushedOutVerticesAndKeepsTheSphereClosed)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 4);
    const unsigned long n0 = m.poly->m_Vertices.GetCount();
    PushSpikes(m, 20, 97);
    ASSERT_GT(RadialError(*m.poly), 0.19);

    long corrected = -1;
    const long removed = m.poly->SuppressSpikeVertices(corrected, 2, 0, 2, 0, nullptr);
    EXPECT_GE(removed, 20);
    EXPECT_GE(corrected, 0);
    EXPECT_LT(RadialError(*m.poly), 0.02);
    // A removed spike's hole is refilled: still one closed surface.
    EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0);
    EXPECT_EQ(meshedit_test::FreeEdges(*m.poly), 0);
    EXPECT_LE(m.poly->m_Vertices.GetCount(), n0 - 20);
    EXPECT_TRUE(RecordsReleased(*m.poly));
}

TEST(SuppressSpikeVertices, ZeroPassesOnlyRepairs)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 3);
    PushSpikes(m, 5, 31);
    // A vertex no triangle uses goes with the repair.
    m.poly->RegisterVertex(new GVertex1(5.0, 5.0, 5.0));
    const unsigned long n0 = m.poly->m_Vertices.GetCount();
    long corrected = -1;
    EXPECT_EQ(m.poly->SuppressSpikeVertices(corrected, 0, 0, 2, 0, nullptr), 0);
    EXPECT_EQ(corrected, 0);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), n0 - 1);
    EXPECT_GT(RadialError(*m.poly), 0.19);
    EXPECT_TRUE(RecordsReleased(*m.poly));
}

TEST(SuppressSpikeVertices, NegativeTypeFreesWhatItRemovesAndNeverReinserts)
{
    // -4 takes every vertex whose neighbours are free: on a flat patch the
    // interior goes, the border and its neighbours stay.
    topotest::Mesh m;
    meshedit_test::EquilateralGrid(m, 8);
    const unsigned long n0 = m.poly->m_Vertices.GetCount();
    long corrected = -1;
    const long removed = m.poly->SuppressSpikeVertices(corrected, 1, 0, -4, 0, nullptr);
    EXPECT_GT(removed, 0);
    EXPECT_EQ(corrected, 0);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), n0 - static_cast<unsigned long>(removed));
    EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0);
    EXPECT_TRUE(RecordsReleased(*m.poly));
}
