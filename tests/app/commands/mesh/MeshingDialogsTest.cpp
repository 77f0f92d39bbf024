// The 2D mesh creation and constraint meshing commands on documents built
// in memory: what is meshed, the names and aspects of the results, the
// sources hidden or binned, one undo step, the settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/commands/mesh/Dlg2DMeshCreation.h"
#include "app/commands/mesh/DlgContourMesh.h"
#include "app/commands/mesh/MeshDirection.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/polyline/GMultiLine.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DMultiLine.h"
#include "scene/annotation/CmdNonMod.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

// Builds a closed ring, counter-clockwise seen from +Z for a positive side: Square(0, 0, 4) runs
// (0,0), (4,0), (4,4), (0,4). The caller decides who owns the result: AddLine hands it to a
// component, while the mesh replacement test keeps it in a unique_ptr.
GMultiLine* Square(double x0, double y0, double side, double z = 0.0)
{
    auto* l = new GMultiLine();
    l->InsertLast(GPointDouble(x0, y0, z), -1.0f);
    l->InsertLast(GPointDouble(x0 + side, y0, z), -1.0f);
    l->InsertLast(GPointDouble(x0 + side, y0 + side, z), -1.0f);
    l->InsertLast(GPointDouble(x0, y0 + side, z), -1.0f);
    l->Close();
    return l;
}

class MeshingDialogs : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    DMultiLine* AddLine(GMultiLine* line, bool select = true)
    {
        auto* comp = new DMultiLine(line);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
        // The line is in the document either way; the flag only decides whether a command working
        // on the selection finds it.
        if (select)
            m_Doc.SelectionInsert(comp);
        return comp;
    }
    DPolyhedron* AddGrid(int n, const char16_t* name)
    {
        topotest::Mesh m;
        topotest::Grid(m, n);
        auto* comp = new DPolyhedron(m.poly);
        // The component has taken the mesh, so the local helper lets go of it.
        m.poly = nullptr;
        comp->SetName(name);
        comp->SetColors(0x123456);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    // Lists the names in child order, so comparing with an expected vector checks count, order and
    // text together.
    std::vector<std::string> Names(DGroup* g)
    {
        std::vector<std::string> names;
        for (unsigned long i = 0; i < g->m_Children.m_Count; ++i)
            names.push_back(g->m_Children.GetAt(i)->GetName().ToUtf8());
        return names;
    }

    DCompTree m_Doc;
};

}  // namespace

TEST_F(MeshingDialogs, DirectionChoicesFollowTheActiveCoordinateSystem)
{
    GVector3 d;
    // With no active coordinate system, Z is the global axis.
    ASSERT_TRUE(MeshDirection::FromChoice(m_Doc, MeshDirection::Z, d));
    EXPECT_NEAR(d.z, 1.0, 1e-12);
    // Choice 4 is the 3D one, which stands for no single direction, so the call reports false.
    EXPECT_FALSE(MeshDirection::FromChoice(m_Doc, 4, d));
    DCoorSys cs;
    // Local Z is X cross Y, here (1,0,0) x (0,0,1) = (0,-1,0). The check below takes the absolute
    // value and so accepts either sign.
    cs.Init(GPointDouble(0, 0, 0), GVector3(1, 0, 0), 0, GVector3(0, 0, 1), 1);  // local Y along global Z
    m_Doc.m_ActiveCoorSys = &cs;
    ASSERT_TRUE(MeshDirection::FromChoice(m_Doc, MeshDirection::Z, d));
    EXPECT_NEAR(std::fabs(d.y), 1.0, 1e-9);
    // The document holds a plain pointer to a local object and outlives it, so the pointer is
    // cleared before cs is destroyed.
    m_Doc.m_ActiveCoorSys = nullptr;
}

// Polylines alone are meshed from their points; the mesh takes their place
// in view in one undo step and is selected alone.
TEST_F(MeshingDialogs, TwoDMeshOfPolylinesHidesThemInOneUndoStep)
{
    DMultiLine* a = AddLine(Square(0, 0, 4));
    GMultiLine* zigzag = new GMultiLine();
    // Five points, (0.5,1), (1.25,2), (2,1), (2.75,2) and (3.5,1), all inside the square but 0.3
    // above its plane.
    for (int i = 0; i <= 4; ++i)
        zigzag->InsertLast(GPointDouble(0.5 + 0.75 * i, 1.0 + (i % 2), 0.3), -1.0f);
    DMultiLine* b = AddLine(zigzag);
    GCloud cloud;
    // The points are gathered while the polylines are still selected; Apply leaves only the new
    // mesh in the selection.
    ASSERT_GT(m_Doc.GetCloudFromSel(cloud, 0x4 | 0x8 | 0x10, 0.0f, 0, nullptr, nullptr), 0);
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    DPolyhedron* mesh = Dlg2DMeshCreation::Apply(m_Doc, cloud, GVector3(0, 0, 1), 0.1f, nullptr);
    ASSERT_NE(mesh, nullptr);
    // The square alone would need just two triangles. Nine points with four on the outline
    // triangulate into 2 * 9 - 2 - 4 = 12, so more than four shows that the zigzag took part.
    EXPECT_GT(mesh->m_Entity->m_Triangles.GetCount(), 4u);
    EXPECT_EQ(mesh->GetName().ToUtf8().find("Component"), std::string::npos);
    EXPECT_NE(mesh->GetName().ToUtf8().find("Mesh"), std::string::npos);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    EXPECT_FALSE(a->IsVisible(nullptr));
    EXPECT_FALSE(b->IsVisible(nullptr));
    ASSERT_EQ(m_Doc.m_Sel.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_Sel.GetAt(0), mesh);
    // A single undo has to bring both sources back into view, which ties the hiding to the same
    // step as the insertion.
    m_Doc.Undo(false);
    EXPECT_TRUE(a->IsVisible(nullptr));
    EXPECT_TRUE(b->IsVisible(nullptr));
}

TEST_F(MeshingDialogs, TwoDMeshWithoutFacetsWarnsAndChangesNothing)
{
    GCloud cloud;
    // Two points cannot span a triangle, so the meshing comes back empty.
    cloud.AddPointInMemory(GPointDouble(0, 0, 0));
    cloud.AddPointInMemory(GPointDouble(1, 0, 0));
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    Script().AnswerMessageBox(IDOK, "A null polyhedron has been obtained");
    EXPECT_EQ(Dlg2DMeshCreation::Apply(m_Doc, cloud, GVector3(0, 0, 1), 0.1f, nullptr), nullptr);
    // An unchanged count shows that the failed run leaves no empty step on the undo stack.
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 0u);
}

TEST_F(MeshingDialogs, TwoDMeshCancelLeavesTheDocumentAndSavesOnOk)
{
    AddLine(Square(0, 0, 4));
    // The lambda is only queued here; it runs when Command opens the dialog with this IDD.
    Script().RunDialog([](VtnDialogDriver& d) { d.Click(IDCANCEL); }, Dlg2DMeshCreation::IDD);
    EXPECT_EQ(Dlg2DMeshCreation::Command(m_Doc), nullptr);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 0u);

    Script().RunDialog(
        [](VtnDialogDriver& d) {
            // 0.25 is exact in binary, so the trip through text and the stored settings loses
            // nothing.
            d.SetText(Dlg2DMeshCreation::IDC_DEVIATION, "0.25");
            d.Click(Dlg2DMeshCreation::IDC_DIR_Z);
            d.Click(IDOK);
        },
        Dlg2DMeshCreation::IDD);
    EXPECT_NE(Dlg2DMeshCreation::Command(m_Doc), nullptr);
    // The contour restrictions opened on the new mesh: ended here.
    CmdNonMod::StopAll(m_Doc);
    // A newly built dialog shares nothing with the earlier one except the saved settings, so
    // matching values prove that OK stored them.
    Dlg2DMeshCreation again;
    EXPECT_FLOAT_EQ(again.m_CordalError, 0.25f);
    EXPECT_EQ(again.m_Direction, 2);
}

// Polylines only: the dialog hides the deviation and the 3D choice (a
// stored 3D becomes Z); the result is named "Poly part n°1" and listed.
TEST_F(MeshingDialogs, ConstraintMeshingOfPolylinesAlone)
{
    {
        // The setting has to be written before Start, which loads it. The block ends the life of
        // ini before the dialog is made.
        CIniFile ini(VtnString(u"ContourMesh"));
        ini.Save(VtnString(u"m_Direction"), 4, CIniFile::SaveProfile);
    }
    AddLine(Square(0, 0, 4));
    // Lies wholly inside the first square, covering 1 to 2 on both axes.
    AddLine(Square(1, 1, 1));
    auto dialog = DlgContourMesh::Start(m_Doc, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->IsItemVisible(DlgContourMesh::IDC_DEVIATION));
    EXPECT_FALSE(dialog->IsItemVisible(DlgContourMesh::IDC_DIR_3D));
    EXPECT_EQ(dialog->Values().m_Direction, 2);
    EXPECT_EQ(dialog->Lines().m_Count, 2u);

    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    // The literal is split because a hex escape swallows every hex digit after it: "\xB01" would
    // be read as one escape, not as the byte B0 followed by the digit 1.
    Script().AnswerMessageBox(IDOK, "Element n\xC2\xB0"
                                    "1 -> POLYHEDRON");
    // The return value is the number of meshes added. Apply takes the lines and values as
    // arguments, so no click in the dialog is needed.
    EXPECT_EQ(DlgContourMesh::Apply(m_Doc, nullptr, nullptr, &dialog->Lines(), dialog->Values(), nullptr), 1);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    EXPECT_EQ(Names(m_Doc.m_GroupMesh), std::vector<std::string>{"Poly part n\xC2\xB0"
                                                                  "1"});
}

// One mesh re-meshed into one: the new mesh keeps the name and colours, the
// old one goes to the bin, nothing is listed. Kept apart, the parts are
// named and listed, and the mesh still goes to the bin.
TEST_F(MeshingDialogs, ConstraintMeshingOfOneMeshReplacesIt)
{
    // Mind the sense of the flag: 0 gives one mesh that replaces the old one, 1 gives the parts as
    // two meshes. Each pass has its own document, so the bin and the group counts start empty.
    for (int onePoly : {0, 1}) {
        DCompTree doc;
        topotest::Mesh m;
        topotest::Grid(m, 4);
        auto* mesh = new DPolyhedron(m.poly);
        m.poly = nullptr;
        mesh->SetName(u"Ground");
        mesh->SetColors(0x123456);
        doc.CompInsert(mesh, 0, doc.m_GroupMesh, 0);
        TableSimpleOf<GMultiLine> lines;
        std::unique_ptr<GMultiLine> inner(Square(1.5, 1.5, 1.0));
        // The table receives a plain pointer; the line itself stays owned by inner.
        lines.RecordNewElm_I(inner.get());
        ContourMeshValues v;
        v.m_Direction = 2;
        v.m_OnePoly = onePoly;
        if (onePoly)
            Script().AnswerMessageBox(IDOK, "POLYHEDRON");
        const int added = DlgContourMesh::Apply(doc, mesh, nullptr, &lines, v, nullptr);
        // Kept apart, the square's inside and the ring around it.
        ASSERT_EQ(added, onePoly ? 2 : 1) << onePoly;
        // The replaced mesh is moved to the bin and not deleted, so its pointer can still be asked
        // about here.
        EXPECT_TRUE(doc.IsInTrash(mesh)) << onePoly;
        // Stops the test on a wrong count, so that GetAt(0) below has an element to return.
        ASSERT_EQ(doc.m_GroupMesh->m_Children.m_Count, static_cast<unsigned long>(added));
        auto* first = dynamic_cast<DPolyhedron*>(doc.m_GroupMesh->m_Children.GetAt(0));
        ASSERT_NE(first, nullptr);
        // The colour carries over in both modes; only the name depends on the flag.
        EXPECT_EQ(DAspect::ConvertRGB2ColorRef(first->m_Red, first->m_Green, first->m_Blue), 0x123456u);
        if (onePoly == 0)
            EXPECT_EQ(first->GetName().ToUtf8(), "Ground");
        else
            EXPECT_EQ(first->GetName().ToUtf8(), "Poly part n\xC2\xB0"
                                                 "1");
    }
}

TEST_F(MeshingDialogs, ConstraintMeshingNeedsSomethingToMesh)
{
    // The three refusals build on each other in one document: nothing selected, then one mesh
    // without lines or points, then two meshes with a line. In the last case a line is present, so
    // the second mesh is what causes the refusal.
    EXPECT_EQ(DlgContourMesh::Start(m_Doc, nullptr, nullptr, nullptr), nullptr);
    AddGrid(2, u"a");
    EXPECT_EQ(DlgContourMesh::Start(m_Doc, nullptr, nullptr, nullptr), nullptr);  // neither lines nor points
    AddGrid(2, u"b");
    AddLine(Square(0, 0, 1));
    EXPECT_EQ(DlgContourMesh::Start(m_Doc, nullptr, nullptr, nullptr), nullptr);  // two meshes
}
