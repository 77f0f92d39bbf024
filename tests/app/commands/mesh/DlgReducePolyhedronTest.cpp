// The polyhedron reduction dialog on documents built in memory: page rules,
// validation of the visible mode only, the replacement of each mesh in one
// undo step, the cancel, the settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "../../../core/meshedit/MeshEditTestMeshes.h"
#include "app/commands/mesh/DlgReducePolyhedron.h"
#include "core/mesh/GPolyhedron.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "tests/scene/document/DialogFixture.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"

namespace {

// Each test gets settings folders of its own (SettingsFixture), so the saved
// page and values of one never reach another running beside it.
class ReduceDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    void TearDown() override
    {
        // A script that did not run as planned fails the test here, before the base fixture is
        // torn down. The message is streamed only when the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(Script().Failures().empty()) << Script().Failures().front();
        DialogFixture::TearDown();
    }

    // A closed sphere mesh named name in the mesh group, selected.
    DPolyhedron* AddSphere(const char16_t* name, int level) { return AddSphere(m_Doc, name, level); }
    // Takes the document as a parameter so that a test can fill one other than m_Doc, as the
    // command test does with the tree of its child frame.
    static DPolyhedron* AddSphere(DCompTree& doc, const char16_t* name, int level)
    {
        topotest::Mesh m;
        meshedit_test::Icosphere(m, level);
        auto* comp = new DPolyhedron(m.poly);
        // The component has taken over the polyhedron, so the helper mesh must let go of it before
        // it leaves scope.
        m.poly = nullptr;
        comp->SetName(name);
        doc.CompInsert(comp, 0, doc.m_GroupMesh, 0);
        doc.SelectionInsert(comp);
        return comp;
    }
    static std::string Name(DComp* c) { return c->GetName().ToUtf8(); }
    static unsigned long Vertices(DComp* c)
    {
        return dynamic_cast<DPolyhedron*>(c)->m_Entity->m_Vertices.GetCount();
    }

    DCompTree m_Doc;
};

// Cancels once the progress has passed the given share of the range.
struct CancelAfter {
    // Static because the thermometer takes a plain function without captured state. A test has to
    // set it before it starts a run.
    static double s_Limit;
    static void Callback(Thermometer& t)
    {
        // The limit is in the thermometer's own units, so 60 means 60 % only for a range of 100.
        // The callback merely raises the flag; the reduction stops when it next looks at it.
        if (t.m_Value.load() >= s_Limit)
            t.m_Cancel = 1;
    }
};
double CancelAfter::s_Limit = 0.0;

}  // namespace

TEST_F(ReduceDialog, RateFiftyOnTwoMeshesReplacesBothInOneUndoStep)
{
    DPolyhedron* a = AddSphere(u"A", 3);
    DPolyhedron* b = AddSphere(u"B", 2);
    // Counted after the two insertions, so that the later comparison sees the reduction alone.
    const unsigned long undoBefore = m_Doc.m_UndoStack.m_Count;
    DlgReducePolyhedron dlg(m_Doc);
    dlg.CollectSelection();
    // The script is handed over before DoModal, which does not return until the dialog closes; the
    // lambda runs while it is open.
    Script().RunDialog([&](VtnDialogDriver& d) {
        // The controls of a page are reached through a driver on the page, while OK and Cancel
        // belong to the frame and go through d.
        VtnDialogDriver angle(dlg.m_Angle);
        EXPECT_EQ(angle.Check(DlgTabReduceAngle::IdRateMode), 1);  // several meshes: rate mode
        EXPECT_TRUE(angle.Visible(DlgTabReduceAngle::IdRate));
        EXPECT_FALSE(angle.Visible(DlgTabReduceAngle::IdVertexTarget));
        // An icosphere of level n has 10 * 4^n + 2 vertices and 20 * 4^n triangles: 642 and 1280
        // for A at level 3, 162 and 320 for B at level 2. The text must therefore describe A.
        EXPECT_NE(angle.Text(DlgTabReduceAngle::IdInfo).find("The biggest polyhedron of your selection contains : 642 "
                                                              "points and 1280 triangles."),
                  std::string::npos);
        angle.SetText(DlgTabReduceAngle::IdRate, "50");
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);

    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 2u);
    for (unsigned long i = 0; i < 2; ++i) {
        DComp* c = m_Doc.m_GroupMesh->m_Children.GetAt(i);
        // The replacements are new components; the sources were moved to the trash group and not
        // edited in place, so a and b stay usable below.
        EXPECT_NE(c, a);
        EXPECT_NE(c, b);
        const unsigned long n = Vertices(c);
        // Half of 642 is 321 and half of 162 is 81. The target is chosen by name, so the order of
        // the children does not matter. The reduction may stop up to five vertices above its
        // target but not below it.
        const unsigned long target = Name(c) == "A" ? 321u : 81u;
        EXPECT_GE(n, target) << Name(c);
        EXPECT_LE(n, target + 5) << Name(c);
    }
    ASSERT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 2u);
    EXPECT_EQ(Name(m_Doc.m_GroupTrash->m_Children.GetAt(0)), "Original A");
    EXPECT_EQ(Name(m_Doc.m_GroupTrash->m_Children.GetAt(1)), "Original B");
    // Two meshes replaced, yet one step more: a single Undo has to bring back both.
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore + 1);

    m_Doc.Undo(false);
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 2u);
    // Compared by pointer: Undo returns the very same components, not equal copies.
    EXPECT_TRUE(m_Doc.m_GroupMesh->m_Children.IsPresent(a));
    EXPECT_TRUE(m_Doc.m_GroupMesh->m_Children.IsPresent(b));
    EXPECT_EQ(Vertices(a), 642u);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 0u);

    // Saved for the next opening.
    DlgTabReduceAngle again(nullptr);
    // A page built without any dialog already holds the saved rate, so the values are loaded in
    // its constructor.
    EXPECT_EQ(again.m_TauxReduction, 50);
}

TEST_F(ReduceDialog, OneMeshOpensInVertexCountModeAndCancelChangesNothing)
{
    DPolyhedron* a = AddSphere(u"A", 3);
    DlgReducePolyhedron dlg(m_Doc);
    dlg.CollectSelection();
    Script().RunDialog([&](VtnDialogDriver& d) {
        VtnDialogDriver angle(dlg.m_Angle);
        EXPECT_EQ(angle.Check(DlgTabReduceAngle::IdCountMode), 1);
        // With one mesh the targets start at its present counts, so the user types down from 642.
        EXPECT_EQ(angle.Text(DlgTabReduceAngle::IdVertexTarget), "642");
        EXPECT_EQ(angle.Text(DlgTabReduceAngle::IdTriangleTarget), "1280");
        EXPECT_FALSE(angle.Enabled(DlgTabReduceAngle::IdTriangleTarget));
        EXPECT_NE(angle.Text(DlgTabReduceAngle::IdInfo).find("POLYHEDRON\r\n\t642 points ; 1280 triangles."),
                  std::string::npos);
        angle.SetText(DlgTabReduceAngle::IdVertexTarget, "500");
        // The triangle target follows the typed vertex count as twice its value, 2 * 500 = 1000.
        // Scaling by the mesh's own ratio, 1280 / 642, would give about 997.
        EXPECT_EQ(angle.Text(DlgTabReduceAngle::IdTriangleTarget), "1000");
        // Sharp triangles: checked disables the angle (0.006), unchecked
        // enables it with 10 degrees.
        EXPECT_EQ(angle.Check(DlgTabReduceAngle::IdThinTriangles), 1);
        EXPECT_FALSE(angle.Enabled(DlgTabReduceAngle::IdMinAngle));
        angle.Click(DlgTabReduceAngle::IdThinTriangles);
        EXPECT_TRUE(angle.Enabled(DlgTabReduceAngle::IdMinAngle));
        EXPECT_EQ(std::stod(angle.Text(DlgTabReduceAngle::IdMinAngle)), 10.0);
        angle.Click(DlgTabReduceAngle::IdThinTriangles);
        // Ticking the box again puts the fixed 0.006 back in place of the 10 degrees shown a
        // moment before.
        EXPECT_NEAR(std::stod(angle.Text(DlgTabReduceAngle::IdMinAngle)), 0.006, 1e-9);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(0), a);
    EXPECT_EQ(Vertices(a), 642u);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 0u);
    // Cancel must not write settings either. The check works because the test has a settings
    // folder of its own, where no profile exists yet.
    EXPECT_FALSE(std::filesystem::exists(CIniFile::ProfilePath()));
}

TEST_F(ReduceDialog, OnlyTheVisibleModeIsValidatedAndARefusalKeepsTheDialogOpen)
{
    AddSphere(u"A", 2);
    AddSphere(u"B", 2);
    // Rate mode: a hidden vertex target above the limit is not read.
    {
        DlgReducePolyhedron dlg(m_Doc);
        dlg.CollectSelection();
        Script().RunDialog([&](VtnDialogDriver& d) {
            // Two selected meshes open in rate mode, where this field is hidden. The value is
            // twice the accepted limit of 10000000, so reading it would have the dialog refuse OK;
            // no message box is scripted in this block.
            dlg.m_Angle.SetItemText(DlgTabReduceAngle::IdVertexTarget, "20000000");
            VtnDialogDriver(dlg.m_Angle).SetText(DlgTabReduceAngle::IdRate, "10");
            d.Click(IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 2u);
    }
    // Vertex-count mode: the same target is refused before the dialog
    // closes, so it can be corrected.
    {
        DlgReducePolyhedron dlg(m_Doc);
        dlg.CollectSelection();
        // The answer has to be queued before the dialog runs. The text given with it is the limit
        // that the refusal must mention.
        Script().AnswerMessageBox(IDOK, "10000000");
        Script().RunDialog([&](VtnDialogDriver& d) {
            VtnDialogDriver angle(dlg.m_Angle);
            angle.Click(DlgTabReduceAngle::IdCountMode).SetText(DlgTabReduceAngle::IdVertexTarget, "20000000");
            d.Click(IDOK);
            // After the refusal the dialog still waits for the user, so the script has to close it
            // with Cancel for DoModal to return.
            EXPECT_TRUE(d.IsOpen());
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        // Still the two originals from the first block: the refused run added nothing.
        EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 2u);
    }
}

TEST_F(ReduceDialog, ACancelStopsTheLoopAndKeepsTheMeshesDoneInTheStep)
{
    DPolyhedron* a = AddSphere(u"A", 3);
    DPolyhedron* b = AddSphere(u"B", 3);
    TableSimpleOf<DPolyhedron> meshes;
    // The order of insertion decides which mesh is reduced first, and so which one the cancel
    // spares.
    meshes.insert(a);
    meshes.insert(b);
    CancelAfter::s_Limit = 60.0;  // during the second mesh (each holds half)
    Thermometer root(100, VtnString("test"), nullptr, &CancelAfter::Callback, true);
    DlgReducePolyhedron::AngleValues v;
    // Type 0 reduces by rate, so no vertex target has to be filled in.
    v.typeReduce = 0;
    v.rate = 50;
    // The result is the number of meshes replaced. Mesh a, done in the first half of the range,
    // counts; b, interrupted at about 60, does not and stays in its group.
    EXPECT_EQ(DlgReducePolyhedron::ReduceAngle(m_Doc, meshes, v, &root), 1);
    EXPECT_TRUE(m_Doc.m_GroupMesh->m_Children.IsPresent(b));
    EXPECT_FALSE(m_Doc.m_GroupMesh->m_Children.IsPresent(a));
    ASSERT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 1u);
    // The partial result is an undo step like a complete one, so the finished mesh can still be
    // taken back.
    m_Doc.Undo(false);
    EXPECT_TRUE(m_Doc.m_GroupMesh->m_Children.IsPresent(a));
}

// Without a thermometer of the caller's, a run reports through the main
// window's progress routine: the gauge moves, and a cancel there (Escape)
// stops the run with the mesh left in place.
TEST_F(ReduceDialog, ProgressGoesThroughTheMainWindowsRoutine)
{
    DPolyhedron* a = AddSphere(u"A", 3);
    TableSimpleOf<DPolyhedron> meshes;
    meshes.insert(a);
    DlgReducePolyhedron::AngleValues v;
    v.typeReduce = 0;
    v.rate = 50;
    FakeMainApp app;
    // Static so that a lambda without captures can count in it. It is set to zero separately
    // because a static keeps its value if the test is repeated in the same process.
    static int s_Calls;
    s_Calls = 0;
    app.m_ProgressCallback = [](Thermometer& t) {
        ++s_Calls;
        t.m_Cancel = 1;
    };
    CVtnDCompApp::SetMainAppli(&app, nullptr);
    const long replaced = DlgReducePolyhedron::ReduceAngle(m_Doc, meshes, v, nullptr);
    // Unregistered before app goes out of scope; otherwise the program would keep a pointer to a
    // destroyed object for the tests that follow.
    CVtnDCompApp::SetMainAppli(nullptr, nullptr);
    EXPECT_GT(s_Calls, 0);
    // The first report already cancels, so the only mesh is not replaced and the count is 0.
    EXPECT_EQ(replaced, 0);
    EXPECT_TRUE(m_Doc.m_GroupMesh->m_Children.IsPresent(a));
    EXPECT_EQ(Vertices(a), 642u);
}

TEST_F(ReduceDialog, MinimumAngleReachesTheSwapsAsSquaredSineAndTargetsUseSixtyFourBits)
{
    // sin(10°) is 0.17365 and its square 0.03015, which lies within 5e-5 of 0.0302.
    EXPECT_NEAR(DlgReducePolyhedron::ParallelTolerance(0, 10.0f), 0.0302, 5e-5);
    // With the flag set the angle passed in has no effect. The constant is a float widened to
    // double, which differs from the double 0.006 by more than this comparison allows.
    EXPECT_DOUBLE_EQ(DlgReducePolyhedron::ParallelTolerance(1, 10.0f), double(0.006f));
    EXPECT_DOUBLE_EQ(DlgReducePolyhedron::ParallelTolerance(0, 0.0f), 0.0);
    // The rate is the share removed, so 30 keeps 70 %. The product 60000000 * 70 = 4200000000
    // exceeds a signed 32-bit integer, although the result, 42000000, fits.
    EXPECT_EQ(DlgReducePolyhedron::RateTarget(60000000ul, 30), 42000000L);
    EXPECT_EQ(DlgReducePolyhedron::RateTarget(642ul, 50), 321L);
    // A rate of 100 gives a target of zero: no minimum is applied at this point.
    EXPECT_EQ(DlgReducePolyhedron::RateTarget(642ul, 100), 0L);
}

TEST_F(ReduceDialog, DeviationPageReportsSquareRootsAndReplacesTheMesh)
{
    AddSphere(u"Ball", 4);
    DlgReducePolyhedron dlg(m_Doc);
    dlg.CollectSelection();
    Script().RunDialog([&](VtnDialogDriver& d) {
        d.SelectTab(DlgReducePolyhedron::IdTab, 1);
        VtnDialogDriver page(dlg.m_Deviation);
        EXPECT_FALSE(page.Visible(DlgTabReduceDeviation::IdSharpAngle));
        page.Click(DlgTabReduceDeviation::IdKeepSharp);
        EXPECT_TRUE(page.Visible(DlgTabReduceDeviation::IdSharpAngle));
        // The second click unticks the box again, so the reduction below runs without keeping
        // sharp edges.
        page.Click(DlgTabReduceDeviation::IdKeepSharp);
        page.SetText(DlgTabReduceDeviation::IdDeviation, "0.01");
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    const std::string report = dlg.m_Report.ToUtf8();
    const size_t at = report.find("Maximal deviation : ");
    ASSERT_NE(at, std::string::npos) << report;
    // The searched label is 20 characters long, so the number starts right after it; stod stops at
    // the first character that is not part of it.
    const double shown = std::stod(report.substr(at + 20));
    // A square root: near the bound, far above its square.
    EXPECT_LE(shown, 0.01 + 1e-4);
    // A squared deviation would be at most about 0.01 * 0.01 = 0.0001 and would fail here.
    EXPECT_GT(shown, 1e-3);
    // Elements are numbered from 0, so the only mesh is number 0.
    EXPECT_NE(report.find("Element n\u00b00 -> Information on the reduction :"), std::string::npos) << report;
    ASSERT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 1u);
    EXPECT_EQ(Name(m_Doc.m_GroupTrash->m_Children.GetAt(0)), "Original Ball");
    // The level 4 sphere starts with 10 * 256 + 2 = 2562 vertices.
    EXPECT_LT(Vertices(m_Doc.m_GroupMesh->m_Children.GetAt(0)), 2562u);
    DlgReducePolyhedron next(m_Doc);
    // OK saved the page in use, so a new dialog starts on the deviation page.
    EXPECT_EQ(next.m_SelectedTab, 1);
}

TEST_F(ReduceDialog, SettingsOutOfRangeAreClampedWhenLoaded)
{
    {
        CIniFile ini(DlgReducePolyhedron::kSection);
        const unsigned long f = CIniFile::SaveProfile;
        // Each value lies outside its range on purpose. They are written before the dialog is
        // built, because its constructor loads them.
        ini.Save(VtnString(u"m_SelectedTab"), 7, f);
        ini.Save(VtnString(u"m_TauxReduction"), 250, f);
        ini.Save(VtnString(u"m_ReorgMinAngle"), 80.0f, f);
        ini.Save(VtnString(u"m_TypeReduce"), -3, f);
        ini.Save(VtnString(u"m_DeviationError"), -5.0, f);
    }
    DlgReducePolyhedron dlg(m_Doc);
    // An unknown page falls back to the first one, not to the nearest, which would be 1. The other
    // values go to their nearest bound: 250 to 100, 80 to 59, -3 and -5 to 0.
    EXPECT_EQ(dlg.m_SelectedTab, 0);
    EXPECT_EQ(dlg.m_Angle.m_TauxReduction, 100);
    EXPECT_FLOAT_EQ(dlg.m_Angle.m_ReorgMinAngle, 59.0f);
    EXPECT_EQ(dlg.m_Angle.m_TypeReduce, 0);
    EXPECT_DOUBLE_EQ(dlg.m_Deviation.m_DeviationError, 0.0);
}

// Command 32812 of the program's child frame opens the dialog on its
// document's selected meshes, and is disabled without one.
TEST_F(ReduceDialog, TheCommandOpensTheDialogOnTheSelectedMeshes)
{
    WndChild child;
    VtnCmdUI ui(32812);
    // OnUpdate returns true even while the command is disabled: true says that the frame knows the
    // command, and IsEnabled tells whether it can run.
    ASSERT_TRUE(child.OnUpdate(ui));
    EXPECT_FALSE(ui.IsEnabled());
    // The mesh goes into the frame's own document; m_Doc plays no part in this test.
    AddSphere(*child.GetTree(), u"A", 3);
    VtnCmdUI again(32812);
    ASSERT_TRUE(child.OnUpdate(again));
    EXPECT_TRUE(again.IsEnabled());
    bool shown = false;
    Script().RunDialog([&](VtnDialogDriver& d) {
        shown = true;
        EXPECT_EQ(d.CurSel(DlgReducePolyhedron::IdTab), 0);
        d.Click(IDCANCEL);
    });
    child.OnCommand(32812u);
    // The flag proves that the script ran, since a command that did nothing would fail none of the
    // checks inside the lambda.
    EXPECT_TRUE(shown);
}
