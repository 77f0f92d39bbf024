// The surface set's material block and projection onto its faces, and a
// surface set as the reference of a best fit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

GPolyhedron* Face(int n, double dx, double dz)
{
    topotest::Mesh m;
    topotest::Grid(m, n);
    GPolyhedron* poly = m.poly;
    m.poly = nullptr;
    *poly += GVector3(dx, 0.0, dz);
    return poly;
}

}  // namespace

TEST(GSurf, GetMatDefGivesTheBlockOrANewOneWithAZeroLength)
{
    GSurf set;
    EXPECT_EQ(set.GetMatDef(0), nullptr);
    uint32_t* block = set.GetMatDef(16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0u);
    EXPECT_EQ(set.GetMatDef(0), block);
    // A copy made before the caller fills the block reads only its length word.
    std::unique_ptr<GSurf> copy(dynamic_cast<GSurf*>(set.GetCopy()));
    ASSERT_NE(copy->GetMatDef(0), nullptr);
    EXPECT_EQ(copy->GetMatDef(0)[0], 0u);
    block[0] = 8;
    std::memcpy(block + 1, "payload!", 8);
    EXPECT_EQ(set.GetMatDef(0)[0], 8u);
    uint32_t* small = set.GetMatDef(1);  // still room for the length word
    EXPECT_EQ(small[0], 0u);
}

TEST(GSurf, GetProjPointProjectsOntoTheNearestFace)
{
    GSurf set;
    set.Group(GSurf::Faces).m_Children.RecordNewElm_I(Face(2, 0.0, 0.0));
    set.Group(GSurf::Faces).m_Children.RecordNewElm_I(Face(2, 10.0, 1.0));
    GPointDouble projected;
    GTriangle1* triangle = nullptr;
    char error[200] = "";
    ASSERT_EQ(set.GetProjPoint(GPointDouble(11.0, 0.5, 3.0), nullptr, projected, triangle, error), 0);
    EXPECT_NE(triangle, nullptr);
    EXPECT_NEAR(projected.x, 11.0, 1e-9);
    EXPECT_NEAR(projected.y, 0.5, 1e-9);
    EXPECT_NEAR(projected.z, 1.0, 1e-9);
    const GVector3 down(0, 0, -1);
    ASSERT_EQ(set.GetProjPoint(GPointDouble(0.5, 1.5, 2.0), &down, projected, triangle, error), 0);
    EXPECT_NEAR(projected.z, 0.0, 1e-9);
}

TEST(GSurf, ASurfaceSetIsTheReferenceOfABestFit)
{
    GSurf set;
    set.Group(GSurf::Faces).m_Children.RecordNewElm_I(Face(10, 0.0, 0.0));
    // A bowl-shaped cloud needs a curved face: bend the grid.
    GPolyhedron* face = dynamic_cast<GPolyhedron*>(set.Group(GSurf::Faces).m_Children.GetAt(0));
    for (auto it = face->m_Vertices.First(); it != face->m_Vertices.End(); ++it) {
        GVertex1* v = *it;
        v->z = 0.05 * ((v->x - 4) * (v->x - 4) + 0.5 * (v->y - 6) * (v->y - 6)) + 0.02 * v->x * v->y;
    }
    auto* cloud = new GCloud(0);
    face->Sample(0.2f, *cloud);
    TableSimpleOf<GComp> list;
    list.RecordNewElm_I(&set);
    list.RecordNewElm_I(cloud);
    TableSimpleOf<Matrix3x4> matrices;
    float spacing = 0;
    ASSERT_EQ(Matrix3x4::BestFitInit(list, matrices, spacing, 0, 0, nullptr), 0);
    EXPECT_NE(set.m_Attachment, nullptr);  // the compound mesh
    *matrices[1] = Matrix3x4(GVector3(0.05, -0.03, 0.02));
    ASSERT_EQ(Matrix3x4::BestFitCompute(list, matrices, spacing, 0, 0, nullptr, nullptr, 0, 2, nullptr, 1, nullptr),
              0);
    EXPECT_EQ(Matrix3x4::BestFitEnd(list), 0);
    EXPECT_EQ(set.m_Attachment, nullptr);
    // Back on the face: every corner of the grid's box within 1e-3 of its place.
    for (int i = 0; i < 8; ++i) {
        const GPointDouble c((i & 4) ? 10 : 0, (i & 2) ? 10 : 0, (i & 1) ? 5 : 0);
        EXPECT_LT(GPointDouble::Distance(*matrices[1] * c, c), 1e-3) << i;
    }
    matrices.DeleteAll();
    list.Empty();
    delete cloud;
}
