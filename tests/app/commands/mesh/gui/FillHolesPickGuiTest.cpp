// The fill-holes command in the running program under Xvfb: in mode 0 the
// command picks borders through the program's own pick loop (a nested wx
// event loop); a click in the view picks the hole's border, and OK, clicked
// while the pick runs, ends it with Enter posted to the view, which applies
// the filling.
#include <gtest/gtest.h>

#include <wx/app.h>

#include <cmath>

#include "app/commands/mesh/DlgFillHoles.h"
#include "app/commands/mesh/FillHolesJob.h"
#include "app/shell/GLSceneView.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "platform/ui/VtnDialogDriver.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/app/shell/gui/AppTestRun.h"

namespace {

// A 6 x 6 grid facing +z with the cell (2, 2) removed.
std::string WriteHoledGridProject(const std::string& dir)
{
    topotest::Mesh m;
    topotest::Grid(m, 6);
    meshedit_test::RemoveCells(m, 6, {{2, 2}});
    m.poly->UpdateTriUsing(1);
    GPolyhedron* poly = m.poly;
    m.poly = nullptr;
    DCompTree tree;
    tree.CompInsert(new DPolyhedron(poly), 0, tree.m_GroupMesh, 0);
    const std::string path = dir + "/holed.vtn";
    const VtnString wide = VtnString::FromUtf8(path.c_str());
    EXPECT_EQ(tree.SaveBin(wide.m_Wide, 0, nullptr), 0);
    return path;
}

}  // namespace

TEST(FillHolesPickGui, ClickInTheViewPicksTheBorderAndOkAppliesThroughThePickLoop)
{
    AppTestRun run;
    run.WriteLook(213);
    const std::string project = WriteHoledGridProject(run.Dir());
    FillHolesValues stored;
    stored.m_WhichContour = 0;
    stored.Save();
    ASSERT_TRUE(run.Start({"-nologo", project}));
    run.Pump(1500);
    WndMain* main = run.App().MainFrame();
    ASSERT_NE(main, nullptr);
    WndChildPanel* page = main->ActiveProject();
    ASSERT_NE(page, nullptr);
    DCompTree& tree = *page->Child().GetTree();
    ASSERT_EQ(tree.m_GroupMesh->m_Children.m_Count, 1u);
    auto* mesh = dynamic_cast<DPolyhedron*>(tree.m_GroupMesh->m_Children.GetAt(0));
    ASSERT_NE(mesh, nullptr);
    const unsigned long triangles = mesh->m_Entity->m_Triangles.GetCount();
    tree.SelectionInsert(mesh);
    GLSceneView* view = page->FirstView();
    ASSERT_NE(view, nullptr);

    // Once the pick runs: a click on the middle of the hole's lower edge,
    // then OK in the dialog.
    wxTheApp->CallAfter([&] {
        const GPointDouble gl = view->WorldToWindow(GPointDouble(2.5, 2.0, 0.0), 1, 1, 0);
        const GPointDouble w = view->FlipWindowPoint(gl);
        const double f = view->GetContentScaleFactor();
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.m_x = int(std::lround(w.x / f));
        press.m_y = int(std::lround(w.y / f));
        press.SetEventObject(view);
        press.SetId(view->GetId());
        view->GetEventHandler()->ProcessEvent(press);
        wxTheApp->CallAfter([&] {
            ASSERT_EQ(tree.m_RunningCmds.m_Count, 1u);
            auto* dialog = dynamic_cast<DlgFillHoles*>(tree.m_RunningCmds.GetAt(0));
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->IsPicking());
            VtnDialogDriver(*dialog).Click(IDOK);
        });
    });
    page->Child().OnCommand(32827u);
    run.Pump(200);

    EXPECT_EQ(tree.m_RunningCmds.m_Count, 0u);
    EXPECT_TRUE(tree.IsInTrash(mesh));
    ASSERT_EQ(tree.m_GroupMesh->m_Children.m_Count, 1u);
    auto* filled = dynamic_cast<DPolyhedron*>(tree.m_GroupMesh->m_Children.GetAt(0));
    ASSERT_NE(filled, nullptr);
    // Only the picked hole is closed; the outer border stays open.
    EXPECT_EQ(filled->m_Entity->m_Triangles.GetCount(), triangles + 2);
}
