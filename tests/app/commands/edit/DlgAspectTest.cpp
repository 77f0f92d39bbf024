// The colours and aspect dialog on documents built in memory: the opening
// tab, the commit into one undo step, the revert on every other end, the
// limits of the stored preferences and the pages' live rules.
#include <gtest/gtest.h>

#include <memory>

#include "app/commands/edit/DlgAspect.h"
#include "app/commands/edit/DlgAspectCloud.h"
#include "app/commands/edit/DlgAspectGeneral.h"
#include "app/commands/edit/DlgAspectMesh.h"
#include "app/commands/edit/DlgAspectPoint.h"
#include "app/commands/edit/DlgAspectPolyline.h"
#include "app/commands/edit/DlgAspectSurfaceCAD.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "app/shell/SceneView.h"
#include "scene/document/DCompTree.h"
#include "scene/document/FakeMainApp.h"
#include "scene/document/FakeView.h"
#include "scene/document/Preference.h"
#include "scene/document/SettingsFixture.h"
#include "scene/document/TestComponents.h"

namespace {

// A view that keeps the background in its document, as the program's does.
class BackgroundView : public FakeView {
public:
    // Both colours are cut to 24 bits, so a set top byte does not reach the document. The colours
    // go through m_Tree without a null check, so SetUp has to set it before a dialog uses the
    // view.
    void SetBackgroundColors(unsigned long c1, unsigned long c2) override
    {
        m_Tree->m_BackColor1 = c1 & 0xFFFFFF;
        m_Tree->m_BackColor2 = c2 & 0xFFFFFF;
    }
    // The one-colour form leaves m_BackColor2 as it was.
    void SetBackgroundColor(unsigned long c) override { m_Tree->m_BackColor1 = c & 0xFFFFFF; }
};

// Holds a document with one view and at most one dialog on it. The dialog works on the document,
// the view, the global preferences and the installed backend, so TearDown destroys it before it
// takes any of those away.
class AspectDialog : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        auto backend = std::make_unique<VtnUiMemoryBackend>();
        // VtnUi takes ownership of the backend; this plain pointer is for scripting answers and
        // reading beeps or boxes, and is good until Install(nullptr) in TearDown.
        m_Backend = backend.get();
        VtnUi::Install(std::move(backend));
        // PrefGlobal is shared by the whole program, and several tests change it. The copy is
        // taken before loading and put back in TearDown, so no test passes its preferences on to
        // the next.
        m_Saved = PrefGlobal;
        PrefGlobal.Load();
        m_View.m_Tree = &m_Doc;
        m_Doc.m_Scenes.RecordNewElm_I(&m_View);
        m_Doc.m_CurScene = &m_View;
    }
    void TearDown() override
    {
        m_Dlg.reset();
        // An answer scripted for a message box or file dialog that did not appear fails the test
        // here. It has to be asked before Install(nullptr), while m_Backend still points to a live
        // backend.
        EXPECT_EQ(m_Backend->Script().Unconsumed(), 0u);
        VtnUi::Install(nullptr);
        m_Doc.m_Scenes.RemoveElm(&m_View, 1);
        m_Doc.m_CurScene = nullptr;
        PrefGlobal = m_Saved;
        SettingsFixture::TearDown();
    }

    // The mesh is empty, which is enough for colours and representation. Like the other helpers it
    // adds to the selection instead of replacing it, so several calls build up a mixed selection.
    DPolyhedron* AddMesh(unsigned long colour = 0x808080)
    {
        auto* m = new DPolyhedron(new GPolyhedron());
        m->SetColors(colour);
        m_Doc.CompInsert(m, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(m);
        return m;
    }
    // The number of points matters to the budget test, where the page shows 1000 for a cloud of
    // 1000 points.
    DCloud* AddCloud(int points)
    {
        auto* cloud = new GCloud();
        for (int i = 0; i < points; ++i)
            cloud->AddPointInMemory(GPointDouble(i, 0, 0));
        auto* c = new DCloud(cloud);
        m_Doc.CompInsert(c, 0, m_Doc.m_GroupCloud, 0);
        m_Doc.SelectionInsert(c);
        return c;
    }
    DPoint* AddPoint()
    {
        DPoint* p = NewPoint(u"p");
        m_Doc.CompInsert(p, 0, m_Doc.m_GroupContour, 0);
        m_Doc.SelectionInsert(p);
        return p;
    }
    // The new dialog is constructed before the assignment destroys the old one. A test whose first
    // dialog is still open therefore resets m_Dlg before it opens another. The returned reference
    // is good until then.
    DlgAspect& Open()
    {
        m_Dlg = std::make_unique<DlgAspect>(&m_Doc);
        m_Dlg->Create();
        return *m_Dlg;
    }
    // The cast is unchecked: Page must be the class that really sits on that tab.
    template <class Page>
    Page& P(int tab)
    {
        return *static_cast<Page*>(m_Dlg->Page(tab));
    }
    // The user brings the page forward before typing into it.
    template <class Page>
    VtnDialogDriver Show(int tab)
    {
        VtnDialogDriver(*m_Dlg).SelectTab(DlgAspect::IDC_TAB, tab);
        return VtnDialogDriver(P<Page>(tab));
    }
    unsigned long UndoSteps() const { return m_Doc.m_UndoStack.m_Count; }

    FakeAppScope m_App;
    DCompTree m_Doc;
    BackgroundView m_View;
    Preference m_Saved;
    // Declared after the document and the view, so it would be destroyed before them even without
    // the reset in TearDown.
    std::unique_ptr<DlgAspect> m_Dlg;
    VtnUiMemoryBackend* m_Backend = nullptr;
};

// ChooseTab works on bare counts, so no document is needed. Two clouds against one mesh give
// Cloud; one point and one cloud tie and give Point; two meshes and two CAD surfaces tie and give
// Mesh; all zeros give General.
TEST(DlgAspectTab, TheKindWithMostSelectedWinsTheEarlierOnATie)
{
    struct Case {
        long points, clouds, polylines, sets, meshes, surfaces, cad;
        int tab;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, DlgAspect::General}, {0, 2, 0, 0, 1, 0, 0, DlgAspect::Cloud},
        {1, 1, 0, 0, 0, 0, 0, DlgAspect::Point},   {0, 0, 1, 1, 0, 0, 0, DlgAspect::Polyline},
        {0, 0, 0, 0, 1, 2, 0, DlgAspect::Surface}, {1, 0, 0, 0, 0, 0, 2, DlgAspect::CAD},
        {0, 0, 0, 0, 2, 0, 2, DlgAspect::Mesh},
    };
    // A failing case prints its seven counts run together, so 0200100 means two clouds and one
    // mesh.
    for (const Case& c : cases)
        EXPECT_EQ(DlgAspect::ChooseTab(c.points, c.clouds, c.polylines, c.sets, c.meshes, c.surfaces, c.cad), c.tab)
            << c.points << c.clouds << c.polylines << c.sets << c.meshes << c.surfaces << c.cad;
}

TEST_F(AspectDialog, OpensOnTheTabOfTheSelection)
{
    Open();
    EXPECT_EQ(m_Dlg->Tabs().GetCurSel(), DlgAspect::General);
    EXPECT_EQ(m_Dlg->CurrentPage(), m_Dlg->Page(DlgAspect::General));
    m_Dlg.reset();
    AddMesh();
    AddCloud(3);
    AddCloud(4);
    Open();
    EXPECT_EQ(m_Dlg->Tabs().GetCurSel(), DlgAspect::Cloud);
    EXPECT_EQ(m_Dlg->CurrentPage(), m_Dlg->Page(DlgAspect::Cloud));
    EXPECT_EQ(m_Dlg->Tabs().GetItemCount(), 8);
    // An open dialog is listed among the document's running commands. That is how
    // CmdNonMod::StopAll can reach it in the revert test below.
    EXPECT_EQ(m_Doc.m_RunningCmds.m_Count, 1u);
    m_Dlg->StopCommand();
    EXPECT_EQ(m_Doc.m_RunningCmds.m_Count, 0u);
}

TEST_F(AspectDialog, OkFoldsTheColourChangeIntoOneUndoStep)
{
    DPolyhedron* mesh = AddMesh(0x808080);
    Open();
    // Counted before the colour changes, so the single extra step expected later covers the live
    // preview and OK together.
    const unsigned long before = UndoSteps();
    P<DlgAspectMesh>(DlgAspect::Mesh).m_SelectionColor.SetColor(0x00FF00);
    EXPECT_EQ(mesh->GetColor(0), 0x00FF00ul) << "shown at once";
    VtnDialogDriver(*m_Dlg).Click(IDOK);
    EXPECT_TRUE(m_Dlg->HasEnded());
    EXPECT_EQ(UndoSteps(), before + 1);
    EXPECT_EQ(mesh->GetColor(0), 0x00FF00ul);
    // The undo must give back 0x808080, the colour from before the dialog opened, although the
    // mesh already showed the new one when OK was clicked.
    m_Doc.Undo(false);
    EXPECT_EQ(mesh->GetColor(0), 0x808080ul);
}

TEST_F(AspectDialog, CancelAndOtherCommandsRevertAtOnceWithoutAStep)
{
    DPolyhedron* mesh = AddMesh(0x808080);
    // Both rounds use the same mesh and document, so the second also relies on the first having
    // put everything back. The checks run while m_Dlg still exists, which shows that the click or
    // StopAll did the revert and not the destructor.
    for (int how = 0; how < 2; ++how) {
        Open();
        const unsigned long before = UndoSteps();
        P<DlgAspectMesh>(DlgAspect::Mesh).m_SelectionColor.SetColor(0x0000FF);
        P<DlgAspectGeneral>(DlgAspect::General).m_Back1.SetColor(0x123456);
        EXPECT_EQ(m_Doc.m_BackColor1, 0x123456ul);
        if (how == 0)
            VtnDialogDriver(*m_Dlg).Click(IDCANCEL);
        else
            CmdNonMod::StopAll(m_Doc);  // another command starts
        EXPECT_EQ(mesh->GetColor(0), 0x808080ul) << how;
        // The expected background is the loaded preference cut to 24 bits, the form in which
        // BackgroundView stores a colour.
        EXPECT_EQ(m_Doc.m_BackColor1, PrefGlobal.m_ColorBackground & 0xFFFFFF) << how;
        EXPECT_EQ(UndoSteps(), before) << how;
    }
}

TEST_F(AspectDialog, PreferencesAloneAreSavedLimitedAndMakeNoStep)
{
    // With a mesh selected, the missing undo step cannot be put down to an empty selection.
    AddMesh();
    Open();
    const unsigned long before = UndoSteps();
    // Each typed value lies at or below a limit, and OK stores the limited one: 50 becomes 100
    // points, size 0 becomes 1, curve deviation -1 becomes 0.01 and width 0.5 becomes 1. The
    // surface deviation differs, as 0 is accepted and stays 0.
    Show<DlgAspectCloud>(DlgAspect::Cloud).SetText(DlgAspectCloud::IDC_DEFAULT_STATIC, "50");
    Show<DlgAspectPoint>(DlgAspect::Point).SetText(DlgAspectPoint::IDC_DEFAULT_SIZE, "0");
    VtnDialogDriver cad = Show<DlgAspectSurfaceCAD>(DlgAspect::CAD);
    cad.SetText(DlgAspectSurfaceCAD::IDC_DEFAULT_CURVE, "-1");
    cad.SetText(DlgAspectSurfaceCAD::IDC_DEFAULT_SURFACE, "0");
    Show<DlgAspectPolyline>(DlgAspect::Polyline).SetText(DlgAspectPolyline::IDC_DEFAULT_WIDTH, "0.5");
    VtnDialogDriver(*m_Dlg).Click(IDOK);
    EXPECT_EQ(PrefGlobal.m_DispNbPtCloudStatic, 100);
    EXPECT_EQ(PrefGlobal.m_SizePPoint, 1);
    EXPECT_DOUBLE_EQ(PrefGlobal.m_DefaultCADCurveDeviation, 0.01);
    EXPECT_DOUBLE_EQ(PrefGlobal.m_DefaultCADSurfaceDeviation, 0.0);
    EXPECT_DOUBLE_EQ(PrefGlobal.m_DefaultMlineWidth, 1.0);
    EXPECT_EQ(UndoSteps(), before);
    // The profile must hold the limited 100 and not the typed 50. The closing carriage return
    // keeps a longer number such as 1000 from matching.
    EXPECT_NE(Contents(ProfilePath()).find("PREF_DispNbPtCloudStatic=dword:100\r"), std::string::npos)
        << Contents(ProfilePath());
}

TEST_F(AspectDialog, RefusedValueKeepsTheDialogOpenWithNothingStored)
{
    Open();
    // No text is given, so the wording of the box is not checked; that it appeared is checked by
    // the unconsumed count in TearDown.
    m_Backend->Script().AnswerMessageBox(IDOK);
    Show<DlgAspectCloud>(DlgAspect::Cloud).SetText(DlgAspectCloud::IDC_DEFAULT_DYN, "many");
    const int before = PrefGlobal.m_DispNbPtCloudDyn;
    VtnDialogDriver(*m_Dlg).Click(IDOK);
    EXPECT_FALSE(m_Dlg->HasEnded());
    EXPECT_EQ(PrefGlobal.m_DispNbPtCloudDyn, before);
}

TEST_F(AspectDialog, RestoreDefaultsResetsOnlyTheCurrentPage)
{
    AddCloud(10);
    Open();
    VtnDialogDriver general = Show<DlgAspectGeneral>(DlgAspect::General);
    general.SetText(DlgAspectGeneral::IDC_HEIGHT_FONT, "21");
    // Cloud is brought forward last, which makes it the current page when the defaults are
    // restored. The 21 typed on the General page must survive.
    VtnDialogDriver cloud = Show<DlgAspectCloud>(DlgAspect::Cloud);
    cloud.SetText(DlgAspectCloud::IDC_DEFAULT_STATIC, "7");
    cloud.SetText(DlgAspectCloud::IDC_DEFAULT_SIZE, "9");
    VtnDialogDriver(*m_Dlg).Click(DlgAspect::IDC_RESTORE_DEFAULTS);
    EXPECT_EQ(cloud.Text(DlgAspectCloud::IDC_DEFAULT_STATIC), "500000");
    EXPECT_EQ(cloud.Text(DlgAspectCloud::IDC_DEFAULT_DYN), "100000");
    EXPECT_EQ(cloud.Text(DlgAspectCloud::IDC_DEFAULT_SIZE), "2");
    EXPECT_EQ(P<DlgAspectCloud>(DlgAspect::Cloud).m_DefaultColor.GetColor(), 0x0000FFul);
    EXPECT_EQ(general.Text(DlgAspectGeneral::IDC_HEIGHT_FONT), "21");
}

TEST_F(AspectDialog, CloudBudgetsShowOnlyWhenTheCloudsAgree)
{
    DCloud* small = AddCloud(1000);
    // The budget is far above the 1000 points of the cloud, and the page shows the smaller number,
    // 1000.
    small->m_NbStatic = 500000;
    Open();
    EXPECT_EQ(VtnDialogDriver(P<DlgAspectCloud>(DlgAspect::Cloud)).Text(DlgAspectCloud::IDC_STATIC), "1000");
    EXPECT_EQ(small->m_NbStatic, 500000u) << "showing a value applies nothing";
    m_Dlg.reset();
    // Both clouds have the same budget of 500000, but limited by their points they come to 1000
    // and 3000. These differ, so the field stays empty.
    AddCloud(3000)->m_NbStatic = 500000;
    Open();
    EXPECT_EQ(VtnDialogDriver(P<DlgAspectCloud>(DlgAspect::Cloud)).Text(DlgAspectCloud::IDC_STATIC), "");
}

TEST_F(AspectDialog, MeshTransparencySliderAndRepresentationList)
{
    DPolyhedron* mesh = AddMesh();
    Open();
    VtnDialogDriver page(P<DlgAspectMesh>(DlgAspect::Mesh));
    EXPECT_EQ(page.RowText(DlgAspectMesh::IDC_REPRESENTATION, 7), "Texture");
    EXPECT_EQ(page.RowText(DlgAspectMesh::IDC_REPRESENTATION, 8), "Inspection");
    // Position 0 is opaque and position p from 1 on means p + 9 percent. Position 1 is 10 %,
    // leaving 229 of 255 (229.5 cut down); position 81 is 90 %, leaving 25 (25.5 cut down).
    page.SetPos(DlgAspectMesh::IDC_TRANSPARENCY, 1);
    EXPECT_EQ(mesh->m_Transparency, 229);
    EXPECT_EQ(page.Text(DlgAspectMesh::IDC_TRANSPARENCY_TEXT), "10 %");
    page.SetPos(DlgAspectMesh::IDC_TRANSPARENCY, 81);
    EXPECT_EQ(mesh->m_Transparency, 25);
    page.SetPos(DlgAspectMesh::IDC_TRANSPARENCY, 0);
    EXPECT_EQ(mesh->m_Transparency, 255);
    EXPECT_EQ(page.Text(DlgAspectMesh::IDC_TRANSPARENCY_TEXT), "0 %");
    page.SelectRow(DlgAspectMesh::IDC_REPRESENTATION, 7);
    EXPECT_EQ(mesh->m_Representation, REPR_TEXTURED);
    EXPECT_EQ(DlgAspectMesh::SliderPosition(255), 0);
    // The way back from a stored value: fully transparent is 100 %, which is position 91, the far
    // end of the slider.
    EXPECT_EQ(DlgAspectMesh::SliderPosition(0), 91);
}

TEST_F(AspectDialog, PolylineWidthBelowOneAppliesOne)
{
    DMultiLine* line = NewPolyline(u"l");
    m_Doc.CompInsert(line, 0, m_Doc.m_GroupContour, 0);
    m_Doc.SelectionInsert(line);
    Open();
    // The width reaches the polyline as it is typed, without OK; 0.5 is raised to 1.
    VtnDialogDriver(P<DlgAspectPolyline>(DlgAspect::Polyline)).SetText(DlgAspectPolyline::IDC_WIDTH, "0.5");
    EXPECT_FLOAT_EQ(line->m_LineWidth, 1.0f);
}

TEST_F(AspectDialog, WithoutSelectionOnlyTheLeftColumnShows)
{
    Open();
    VtnDialogDriver page(P<DlgAspectPolyline>(DlgAspect::Polyline));
    for (int id : {1340, 1715, 1717, 1709, 1341})
        EXPECT_FALSE(page.Visible(id)) << id;
    // One control that must show guards against a page on which everything is hidden, which would
    // pass the loop above.
    EXPECT_TRUE(page.Visible(1714));
}

TEST_F(AspectDialog, TinySurfaceDeflectionChangeDoesNothing)
{
    Open();
    auto& cad = P<DlgAspectSurfaceCAD>(DlgAspect::CAD);
    // Sets the last applied value by hand as a known start. 0.050004 is only 0.000004 away, so it
    // is ignored and 0 returned; 0.06 is taken over; the negative value is ignored and leaves
    // 0.06.
    cad.m_AppliedSurface = 0.05;
    EXPECT_EQ(cad.ApplySurfaceDeviation(0.050004), 0);
    EXPECT_DOUBLE_EQ(cad.m_AppliedSurface, 0.05);
    cad.ApplySurfaceDeviation(0.06);
    EXPECT_DOUBLE_EQ(cad.m_AppliedSurface, 0.06);
    cad.ApplySurfaceDeviation(-1);
    EXPECT_DOUBLE_EQ(cad.m_AppliedSurface, 0.06);
}

TEST_F(AspectDialog, CancelAfterBrowsePutsThePreviousPictureBack)
{
    // Set before the dialog opens, so that the dialog finds it as the picture to go back to.
    PrefGlobal.m_TextureFilename = VtnString::FromUtf8("/pictures/old.bmp");
    Open();
    auto& general = P<DlgAspectGeneral>(DlgAspect::General);
    std::vector<std::string> loaded;
    // The replacement only notes the file names, so neither picture has to exist. It writes to a
    // local vector, while the dialog lives until TearDown.
    general.m_LoadBackgroundPicture = [&](const std::string& f) { loaded.push_back(f); };
    m_Backend->Script().AnswerFileDialog(IDOK, {"/pictures/new.bmp"});
    VtnDialogDriver g(general);
    g.Click(DlgAspectGeneral::IDC_TEXTURE);
    g.Click(DlgAspectGeneral::IDC_BROWSE);
    EXPECT_EQ(g.Text(DlgAspectGeneral::IDC_TEXTURE_FILE), "/pictures/new.bmp");
    VtnDialogDriver(*m_Dlg).Click(IDCANCEL);
    // Exactly two loads in this order: the new picture on Browse, the old one on Cancel. Opening
    // the dialog loads nothing.
    EXPECT_EQ(loaded, (std::vector<std::string>{"/pictures/new.bmp", "/pictures/old.bmp"}));
    EXPECT_EQ(PrefGlobal.m_TextureFilename.ToUtf8(), "/pictures/old.bmp");
}

// Without a replacement, "Browse" hands the picture to the document's
// current view, which makes it the background texture.
TEST_F(AspectDialog, BrowseGivesThePictureToTheCurrentView)
{
    struct PictureView : SceneView {
        std::vector<std::string> loaded;
        void SetBackgroundTexture(VtnString path) override { loaded.push_back(path.ToUtf8()); }
    } view;
    // Made current before the dialog opens, but not entered in the list of scenes, so putting
    // m_CurScene back is all the cleaning up it needs.
    m_Doc.m_CurScene = &view;
    Open();
    m_Backend->Script().AnswerFileDialog(IDOK, {"/pictures/new.bmp"});
    VtnDialogDriver g(P<DlgAspectGeneral>(DlgAspect::General));
    g.Click(DlgAspectGeneral::IDC_TEXTURE);
    g.Click(DlgAspectGeneral::IDC_BROWSE);
    EXPECT_EQ(view.loaded, std::vector<std::string>{"/pictures/new.bmp"});
    // The local view dies with the test body, before TearDown. It is replaced ahead of Cancel, so
    // the revert goes to m_View.
    m_Doc.m_CurScene = &m_View;
    VtnDialogDriver(*m_Dlg).Click(IDCANCEL);
}

// Command 33055 opens the dialog modeless; the retired background and cloud
// aspect commands only point to it, and starting one closes the dialog.
TEST_F(AspectDialog, TheCommandsOfTheEditMenu)
{
    // This window has its own document, so the running commands are counted there and not in
    // m_Doc.
    WndChild child;
    child.OnCommand(33055u);
    ASSERT_EQ(child.GetTree()->m_RunningCmds.m_Count, 1u);
    m_Backend->Script().AnswerMessageBox(IDOK, "Edit > Colors and Aspect");
    child.OnCommand(32795u);
    EXPECT_EQ(child.GetTree()->m_RunningCmds.m_Count, 0u);
    VtnCmdUI ui(32845);
    ASSERT_TRUE(child.OnUpdate(ui));
    EXPECT_FALSE(ui.IsEnabled()) << "no cloud selected";
}

}  // namespace
