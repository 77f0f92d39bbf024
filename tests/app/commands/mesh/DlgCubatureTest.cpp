// The volume and cubature command on documents built in memory: the volume
// list, the dialog's modes, the markers and the liquid volume below a
// height in one undo step, the clicked direction required.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/commands/mesh/DlgCubature.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

// Each test gets a new fixture and so an empty document. The helpers both insert and select what
// they build, because DlgCubature::Command is given only the document.
class CubatureTest : public DialogFixture {
protected:
    void SetUp() override
    {
        // The test framework calls just this override, so the base SetUp has to be called by hand.
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    DPolyhedron* Add(topotest::Mesh& m)
    {
        // The component takes over the polyhedron. m.poly is then nulled so that the local mesh
        // lets go of it when the helper returns.
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    DPolyhedron* AddTetrahedron(bool reversed)
    {
        topotest::Mesh m;
        topotest::Tetrahedron(m);
        // Every triangle is turned, not just some, so neighbours still agree on their orientation
        // and the signed volume changes from 1/6 to -1/6.
        if (reversed)
            for (GTriangle1* t : m.t)
                t->FlipOrientation();
        return Add(m);
    }
    // A 4 x 4 terrain rising along X (z = x), or with a hole in its middle.
    DPolyhedron* AddTerrain(bool hole = false)
    {
        topotest::Mesh m;
        topotest::Grid(m, 4);
        // Heights run from 0 at x = 0 to 4 at x = 4. The slider and volume figures in the tests
        // below follow from this slope.
        for (GVertex1* v : m.v)
            v->z = v->x;
        if (hole)
            meshedit_test::RemoveCells(m, 4, {{1, 1}});
        return Add(m);
    }

    DCompTree m_Doc;
};

}  // namespace

TEST_F(CubatureTest, ClosedMeshesAreListedWithTheirTotal)
{
    AddTetrahedron(false);
    AddTetrahedron(true);
    // The answer is scripted before the command runs, since the message box opens inside the call.
    Script().AnswerMessageBox(IDOK, "Total volume");
    EXPECT_EQ(DlgCubature::Command(m_Doc), nullptr);
    const std::string text = Script().Messages().at(0).text;
    EXPECT_NE(text.find("Volume of element number 1 is: 0.166667\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Volume of element number 2 is: -0.166667 (normal reversed)\r\n"), std::string::npos);
    // The total is signed: 1/6 - 1/6 = 0, so the reversed mesh cancels the other one.
    EXPECT_NE(text.find("Total volume: 0"), std::string::npos);
}

TEST_F(CubatureTest, UnsuitableSelectionsAreRefused)
{
    // One closed mesh together with one open mesh fits neither the volume list nor the dialog,
    // hence the null result.
    AddTetrahedron(false);
    AddTerrain();
    Script().AnswerMessageBox(IDOK, "not relevant");
    EXPECT_EQ(DlgCubature::Command(m_Doc), nullptr);
}

TEST_F(CubatureTest, OneMeshOpensTheDialogByItsBorders)
{
    // Without a hole the terrain has a single free border, its outer edge, which selects the
    // height plane mode.
    DPolyhedron* terrain = AddTerrain();
    auto dialog = DlgCubature::Command(m_Doc);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Mode(), DlgCubature::ModeOneBorder);
    ASSERT_NE(dialog->Plane(), nullptr);
    EXPECT_EQ(dialog->Plane()->m_Parent, m_Doc.m_GroupTemp);
    EXPECT_FALSE(dialog->IsItemVisible(DlgCubature::IDC_CUBATURE));
    EXPECT_TRUE(dialog->IsItemVisible(DlgCubature::IDC_SLIDER));
    // Destroying the dialog must also take its plane out of the temporary group.
    dialog.reset();
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);

    // CompRemove detaches the terrain without freeing it, so the test deletes it. The selection is
    // cleared first so that it does not keep a pointer to the deleted mesh.
    m_Doc.SelectionClear();
    m_Doc.CompRemove(terrain, 0);
    delete terrain;
    AddTerrain(true);  // two free borders
    dialog = DlgCubature::Command(m_Doc);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Mode(), DlgCubature::ModeCubature);
    EXPECT_TRUE(dialog->IsItemVisible(DlgCubature::IDC_CUBATURE));
}

// Against a plane at z = 1.5 along Z: 4.5 below, 12.5 above. The markers
// take red and the larger size on the larger side; the plane is kept,
// named with the liquid volume, all in one undo step.
TEST_F(CubatureTest, CubatureAgainstAHeightPlane)
{
    DPolyhedron* terrain = AddTerrain();
    auto dialog = DlgCubature::Command(m_Doc);
    ASSERT_NE(dialog, nullptr);
    // The height is written straight into the dialog's values, so BuildPlane has to be called to
    // move the plane to it.
    dialog->GetValues().m_Z = 1.5;
    ASSERT_TRUE(dialog->BuildPlane());
    DlgCubature::Values v = dialog->GetValues();
    v.m_Direction = 2;
    // Counted after the plane is built, so the difference checked later belongs to Apply alone.
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    std::string text;
    bool taken = false;
    // The dialog gives the plane up here. Apply receives it both as the second surface and as the
    // component to keep.
    DPolyhedron* height = dialog->ReleasePlane();
    ASSERT_TRUE(
        DlgCubature::Apply(m_Doc, terrain->m_Entity, height->m_Entity, height, v, nullptr, nullptr, text, taken));
    ASSERT_TRUE(taken);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    // The terrain lies above the plane from x = 1.5 to 4, which gives 2.5 * 2.5 / 2 * 4 = 12.5.
    // Below it, from x = 0 to 1.5, it is 1.5 * 1.5 / 2 * 4 = 4.5.
    EXPECT_NE(text.find("Biggest volume on red ball side: 12.5"), std::string::npos) << text;
    EXPECT_NE(text.find("Smallest volume on green ball side: 4.5"), std::string::npos) << text;
    std::vector<DPoint*> markers;
    DPolyhedron* plane = nullptr;
    for (unsigned long i = 0; i < m_Doc.m_GroupMesh->m_Children.m_Count; ++i) {
        DComp* c = m_Doc.m_GroupMesh->m_Children.GetAt(i);
        if (auto* p = dynamic_cast<DPolyhedron*>(c); p && p != terrain)
            plane = p;
    }
    // The test does not depend on which group receives the markers, so it searches all four.
    for (DGroup* g : {m_Doc.m_GroupCloud, m_Doc.m_GroupMesh, m_Doc.m_GroupContour, m_Doc.m_GroupCAD})
        for (unsigned long i = 0; i < g->m_Children.m_Count; ++i)
            if (auto* p = dynamic_cast<DPoint*>(g->m_Children.GetAt(i)))
                markers.push_back(p);
    ASSERT_EQ(markers.size(), 2u);
    DPoint* big = markers[0]->m_PointSize > markers[1]->m_PointSize ? markers[0] : markers[1];
    DPoint* small = big == markers[0] ? markers[1] : markers[0];
    // A colour reference holds red in its lowest byte, so 0x0000FF is red and 0x00FF00 is green.
    EXPECT_EQ(DAspect::ConvertRGB2ColorRef(big->m_Red, big->m_Green, big->m_Blue), 0x0000FFu);
    EXPECT_EQ(DAspect::ConvertRGB2ColorRef(small->m_Red, small->m_Green, small->m_Blue), 0x00FF00u);
    EXPECT_NEAR(big->m_PointSize / small->m_PointSize, 1.4 * 1.4, 1e-4);
    EXPECT_EQ(big->GetName().ToUtf8(), "Side volume: 12.5");
    EXPECT_EQ(big->m_PointStyle, 2);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->GetName().ToUtf8(), "Volume below Z=1.5 is: 4.5");
    // A single undo leaves just the terrain in the mesh group.
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
}

TEST_F(CubatureTest, TwoPointsWithoutAClickedDirectionWarns)
{
    DPolyhedron* terrain = AddTerrain();
    DPolyhedron* other = AddTerrain();
    DlgCubature::Values v;
    v.m_Direction = DlgCubature::DirPoints;
    std::string text;
    bool taken = false;
    Script().AnswerMessageBox(IDOK, "You must enter a direction");
    // Both clicked points are null while the direction is to come from points, so Apply warns and
    // returns false before adding anything.
    EXPECT_FALSE(DlgCubature::Apply(m_Doc, terrain->m_Entity, other->m_Entity, nullptr, v, nullptr, nullptr, text,
                                    taken));
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 2u);

    // The volume of one closed mesh, as the dialog's "Volume" choice.
    v.m_WhatToDo = 1;
    topotest::Mesh m;
    topotest::Tetrahedron(m);
    // The direction is still DirPoints, yet no warning comes: a plain volume needs neither a
    // direction nor a second mesh. The exact comparison also shows that one mesh gets no total
    // line.
    ASSERT_TRUE(DlgCubature::Apply(m_Doc, m.poly, nullptr, nullptr, v, nullptr, nullptr, text, taken));
    EXPECT_EQ(text, "Volume of element number 1 is: 0.166667\r\n");
}

// The slider spans the mesh's height; a typed height outside it still
// builds the plane there.
TEST_F(CubatureTest, SliderAndTypedHeightMoveThePlane)
{
    AddTerrain();
    auto dialog = DlgCubature::Command(m_Doc);
    ASSERT_NE(dialog, nullptr);
    // The plane starts halfway up the terrain, between 0 and 4.
    EXPECT_NEAR(dialog->GetValues().m_Z, 2.0, 1e-9);
    // The plane is fetched from the dialog at each call, so the check still holds if a move
    // replaces the component.
    auto planeZ = [&]() {
        const GPolyhedron& p = *dialog->Plane()->m_Entity;
        return p.m_Vertices.GetAt(0)->z;
    };
    EXPECT_NEAR(planeZ(), 2.0, 1e-9);
    // Position 250 stands for a quarter of the height, 0 + 4 * 250 / 1000 = 1, so the full travel
    // is 1000 steps.
    dialog->SetPos(DlgCubature::IDC_SLIDER, 250);
    dialog->Dispatch(VtnControlEvent::Scroll, DlgCubature::IDC_SLIDER);
    EXPECT_NEAR(dialog->GetValues().m_Z, 1.0, 1e-9);
    EXPECT_NEAR(planeZ(), 1.0, 1e-9);
    dialog->SetItemText(DlgCubature::IDC_HEIGHT, "10");
    dialog->Dispatch(VtnControlEvent::Changed, DlgCubature::IDC_HEIGHT);
    EXPECT_NEAR(planeZ(), 10.0, 1e-9);
    // After three heights there is still one plane, so moves do not pile up components.
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 1u);
}
