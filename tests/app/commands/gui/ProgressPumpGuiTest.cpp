// Long computations in the running program under Xvfb: Escape cancels a
// reduction run from its dialog's OK (the mesh left as it was), the status
// text names what runs and says "Ready" again after, and a frame the
// toolkit still keeps disabled for an ended dialog takes the keyboard again.
#include <gtest/gtest.h>

#include <wx/event.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <string>

#include "app/commands/mesh/DlgReducePolyhedron.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "app/shell/WndMain.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/Thermometer.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/app/shell/gui/AppTestRun.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

std::string StatusText(WndMain& main) { return main.GetStatusBar()->GetStatusText(0).ToStdString(); }

void QueueEscape(WndMain& main)
{
    // What the frame's key hook sees first when Escape is pressed.
    auto* key = new wxKeyEvent(wxEVT_CHAR_HOOK);
    key->m_keyCode = WXK_ESCAPE;
    key->SetEventObject(&main);
    main.GetEventHandler()->QueueEvent(key);
}

}  // namespace

TEST(ProgressPumpGui, EscapeCancelsAReductionStartedFromItsDialogAndLeavesTheMesh)
{
    AppTestRun run;
    WndChildPanel* page = run.StartProject();
    ASSERT_NE(page, nullptr);
    WndMain* main = run.App().MainFrame();
    DCompTree* tree = page->Child().GetTree();
    auto* mesh = new DPolyhedron(topotest::UnselectedGrid(40));
    tree->CompInsert(mesh, 0, tree->m_GroupMesh, 0);
    const unsigned long triangles = mesh->m_Entity->m_Triangles.GetCount();
    const unsigned long undo = tree->m_UndoStack.m_Count;

    std::string during;
    run.Script().RunDialog(
        [&](VtnDialogDriver& d) {
            VtnDialogDriver angle(static_cast<DlgReducePolyhedron&>(d.Dialog()).m_Angle);
            angle.Click(DlgTabReduceAngle::IdRateMode).SetText(DlgTabReduceAngle::IdRate, "50");
            // Pressed while the computation runs: seen at its first report.
            main->CallAfter([&] { during = StatusText(*main); });
            QueueEscape(*main);
            d.Click(IDOK);
        },
        DlgReducePolyhedron::IDD);
    tree->SelectionClear();
    tree->SelectionInsert(mesh);
    EXPECT_TRUE(main->RouteCommand(32812));
    run.Pump(100);

    EXPECT_NE(during.find("Reducing the polyhedron"), std::string::npos) << during;
    EXPECT_EQ(StatusText(*main), "Ready");
    ASSERT_EQ(tree->m_GroupMesh->m_Children.m_Count, 1u);
    EXPECT_EQ(tree->m_GroupMesh->m_Children.GetAt(0), static_cast<DComp*>(mesh));
    EXPECT_EQ(mesh->m_Entity->m_Triangles.GetCount(), triangles);
    EXPECT_EQ(tree->m_GroupTrash->m_Children.m_Count, 0u);
    EXPECT_EQ(tree->m_UndoStack.m_Count, undo);
    EXPECT_EQ(run.Script().Unconsumed(), 0u);
}

TEST(ProgressPumpGui, StatusNamesTheCommandOfAnUntitledComputationAndTheFrameTakesKeysAgain)
{
    AppTestRun run;
    WndChildPanel* page = run.StartProject();
    ASSERT_NE(page, nullptr);
    WndMain* main = run.App().MainFrame();
    std::string during;
    bool enabledDuring = false, disabledBefore = false;
    // This project's own handler of the reduction's number: a computation
    // with no title, reporting while the frame is disabled as a modal
    // dialog that has just ended leaves it.
    page->Child().OnCommand(32812, [&] {
        wxWindowDisabler disabler;
        disabledBefore = !main->IsEnabled();
        Thermometer t(100, VtnString(), nullptr, run.App().m_ProgressCallback, false);
        t.m_Value = 10;
        WndMain::ProgressCallback(t);
        during = StatusText(*main);
        enabledDuring = main->IsEnabled();
    });
    EXPECT_TRUE(main->RouteCommand(32812));
    EXPECT_EQ(WndMain::CommandName(32812), "Mesh reduction");
    EXPECT_NE(during.find("Mesh reduction"), std::string::npos) << during;
    EXPECT_TRUE(disabledBefore);
    EXPECT_TRUE(enabledDuring);
    EXPECT_EQ(StatusText(*main), "Ready");
}
