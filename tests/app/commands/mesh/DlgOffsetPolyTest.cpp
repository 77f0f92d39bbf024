// The offset mesh command on documents built in memory: a sphere offset by
// d, the names and the single undo step, a failed offset left out, and the
// preview discarded by a change.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/commands/mesh/DlgOffsetPoly.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/runtime/GVertex1.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace mesh_test {
namespace {

using D = ::DlgOffsetPoly;

class DlgOffsetPoly : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    DPolyhedron* AddMesh(GPolyhedron* mesh, const char16_t* name)
    {
        auto* comp = new DPolyhedron(mesh);
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    DPolyhedron* Sphere(double radius, const char16_t* name)
    {
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 3, radius);
        GPolyhedron* mesh = m.poly;
        m.poly = nullptr;
        return AddMesh(mesh, name);
    }
    DCompTree m_Doc;
};

}  // namespace

// OK without PreView: a sphere of radius 10 offset by 2 has its vertices at
// 12, named "Offset Ball", inserted as one undo step beside the unchanged
// source; the settings are written then.
TEST_F(DlgOffsetPoly, SphereOffsetByDHasItsVerticesAtRPlusD)
{
    DPolyhedron* ball = Sphere(10.0, u"Ball");
    DPolyhedron* other = Sphere(5.0, u"Small");
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.SetText(D::IDC_DISTANCE, "2");
    d.Click(IDOK);
    EXPECT_FALSE(dlg->IsWindow());
    DGroup* g = m_Doc.m_GroupMesh;
    ASSERT_EQ(g->m_Children.m_Count, 4u);
    auto* offset = dynamic_cast<DPolyhedron*>(g->m_Children.GetAt(2));
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->GetName().ToUtf8(), "Offset Ball");
    EXPECT_EQ(g->m_Children.GetAt(3)->GetName().ToUtf8(), "Offset Small");
    const GPolyhedron& mesh = *offset->m_Entity;
    ASSERT_GT(mesh.m_Vertices.GetCount(), 100u);
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = mesh.m_Vertices.GetAt(i);
        EXPECT_NEAR(std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z), 12.0, 0.05);
    }
    EXPECT_TRUE(ball->IsVisible(nullptr));
    CIniFile ini{VtnString(u"DlgOffsetPoly")};
    EXPECT_EQ(ini.Load(VtnString(u"m_Distance"), 0.0, 5), 2.0);
    m_Doc.Undo(false);
    EXPECT_EQ(g->m_Children.m_Count, 2u) << "one undo takes both offsets";
    EXPECT_EQ(other->m_Parent, g);
}

// A change of the distance discards the preview; a mesh whose offset fails
// gets no preview and no result, and is named in one message.
TEST_F(DlgOffsetPoly, AFailedOffsetIsNamedAndLeftOut)
{
    Sphere(10.0, u"Ball");
    AddMesh(new GPolyhedron(), u"Empty");
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.SetText(D::IDC_DISTANCE, "1");
    Script().AnswerMessageBox(IDOK, "The offset could not be computed for: Empty");
    d.Click(D::IDC_PREVIEW);
    ASSERT_EQ(dlg->Previews().size(), 1u);
    EXPECT_EQ(dlg->Previews()[0].result->m_Parent, m_Doc.m_GroupTemp);
    d.SetText(D::IDC_DISTANCE, "1.5");
    EXPECT_TRUE(dlg->Previews().empty());
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    Script().AnswerMessageBox(IDOK, "Empty");
    d.Click(IDOK);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 3u) << "only the real offset is kept";
}

}  // namespace mesh_test
