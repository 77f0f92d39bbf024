// Sewing the faces of a surface set: shared borders welded into one mesh,
// one face copied without sewing, and the modes GetPolyCompound refuses.
#include <gtest/gtest.h>

#include <memory>

#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GVector3.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

// An n x n grid of unit cells moved by dx along x; the caller owns it.
GPolyhedron* Face(int n, double dx)
{
    topotest::Mesh m;
    topotest::Grid(m, n);
    GPolyhedron* poly = m.poly;
    m.poly = nullptr;
    *poly += GVector3(dx, 0.0, 0.0);
    return poly;
}

// Faces side by side sharing their borders at x = 2, 4, ...
std::unique_ptr<GSurf> Set(int faces)
{
    auto set = std::make_unique<GSurf>();
    for (int i = 0; i < faces; ++i)
        set->Group(GSurf::Faces).m_Children.RecordNewElm_I(Face(2, 2.0 * i));
    return set;
}

}  // namespace

TEST(GSurfSewing, SharedBordersAreWeldedIntoOneMesh)
{
    auto set = Set(2);
    std::unique_ptr<TableSimpleOf<GPolyhedron>> sewn(set->GetSewedPolyTable(0, nullptr, nullptr, 0.0f));
    ASSERT_TRUE(sewn);
    ASSERT_EQ(sewn->m_Count, 1u);
    // 2 x 9 vertices less the 3 of the shared border.
    EXPECT_EQ(sewn->GetAt(0)->m_Vertices.GetCount(), 15u);
    EXPECT_EQ(sewn->GetAt(0)->m_Triangles.GetCount(), 16u);
    sewn->DeleteAll();

    std::unique_ptr<GPolyhedron> sewnCompound(set->GetPolyCompound(0, 0.0f, nullptr, nullptr, 0.0f));
    std::unique_ptr<GPolyhedron> copied(set->GetPolyCompound(4, 0.0f, nullptr, nullptr, 0.0f));
    ASSERT_TRUE(sewnCompound && copied);
    EXPECT_EQ(sewnCompound->m_Vertices.GetCount(), 15u);
    EXPECT_EQ(copied->m_Vertices.GetCount(), 18u);
    // The set keeps its faces.
    EXPECT_EQ(set->Group(GSurf::Faces).m_Children.m_Count, 2u);
}

TEST(GSurfSewing, OneFaceIsCopiedAndOtherModesGiveNothing)
{
    auto set = Set(1);
    std::unique_ptr<TableSimpleOf<GPolyhedron>> one(set->GetSewedPolyTable(1, nullptr, nullptr, 0.0f));
    ASSERT_TRUE(one);
    ASSERT_EQ(one->m_Count, 1u);
    EXPECT_NE(static_cast<void*>(one->GetAt(0)), static_cast<void*>(set->Group(GSurf::Faces).m_Children.GetAt(0)));
    EXPECT_EQ(one->GetAt(0)->m_Vertices.GetCount(), 9u);
    one->DeleteAll();
    for (long mode : {-1L, 2L, 3L, 5L})
        EXPECT_EQ(set->GetPolyCompound(mode, 0.0f, nullptr, nullptr, 0.0f), nullptr) << mode;
    std::unique_ptr<GPolyhedron> empty(GSurf().GetPolyCompound(4, 0.0f, nullptr, nullptr, 0.0f));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->m_Triangles.GetCount(), 0u);
}
