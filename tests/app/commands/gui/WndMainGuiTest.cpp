// The projects' life cycle in the real main frame under Xvfb: File > Close
// and File > Exit from the menu leave the closed project alive until their
// command has returned, a modified project asks "Save changes to <name>?"
// (Yes, No, Cancel) before Close, Exit and the window's close button, the
// title and the tabs name the active project with its modified mark, and a
// file opened twice keeps one page.
#include <gtest/gtest.h>

#include <wx/aui/auibook.h>

#include <filesystem>

#include "app/shell/VortanaAppliDoc.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "app/shell/WndMain.h"
#include "core/mesh/GPolyhedron.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/app/shell/gui/AppTestRun.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

constexpr int kFileClose = 57602, kFileExit = 57665, kFileSave = 57603;

// A change the user makes: a mesh added as one undo step.
void AddMesh(WndChildPanel& page)
{
    DCompTree* tree = page.Child().GetTree();
    const unsigned mark = unsigned(tree->UndoStackClear());
    tree->CompInsertUndo(new DPolyhedron(topotest::UnselectedGrid(4)), 0, tree->m_GroupMesh, 0, 0);
    tree->UndoStackMerge(mark);
}

std::string SaveQuestion(const WndChildPanel& page) { return "Save changes to " + page.Document().GetTitle() + "?"; }

}  // namespace

TEST(WndMainGui, CloseAndExitFromTheMenuDestroyTheProjectOnlyAfterTheirCommand)
{
    AppTestRun run;
    WndChildPanel* page = run.StartProject();
    ASSERT_NE(page, nullptr);
    WndMain* main = run.App().MainFrame();
    const int documents = VortanaAppliDoc::Count();
    // The selection rule runs after the handler: the document it reads
    // must still be there when Close returns.
    EXPECT_TRUE(main->RouteCommand(kFileClose));
    EXPECT_EQ(main->ActiveProject(), nullptr);
    EXPECT_EQ(main->ProjectCount(), 0);
    EXPECT_EQ(VortanaAppliDoc::Count(), documents) << "destroyed under its own command";
    run.Pump(100);
    EXPECT_EQ(VortanaAppliDoc::Count(), documents - 1);
    EXPECT_EQ(main->ClosingProjects(), 0u);

    // A project opened after the close installs its hooks again (the write
    // into the freed document showed there as a double free).
    const std::string path = run.Dir() + "/after.vtn";
    {
        DCompTree tree;
        tree.CompInsert(new DPolyhedron(topotest::UnselectedGrid(3)), 0, tree.m_GroupMesh, 0);
        const VtnString wide = VtnString::FromUtf8(path.c_str());
        ASSERT_EQ(tree.SaveBin(wide.m_Wide, 0, nullptr), 0);
    }
    ASSERT_TRUE(main->OpenProject(VtnString::FromUtf8(path.c_str())));
    EXPECT_TRUE(main->RouteCommand(kFileClose));
    run.Pump(100);
    // A new project after the closes gets hooks of its own, and Exit from
    // the menu of a project closes the frame.
    ASSERT_TRUE(main->RouteCommand(57600));
    WndChildPanel* second = main->ActiveProject();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(main->RouteCommand(kFileExit));
    EXPECT_EQ(main->ProjectCount(), 0);
    run.Pump(200);
    EXPECT_EQ(run.App().MainFrame(), nullptr) << "the application forgets the frame it lost";
    EXPECT_EQ(run.Script().Unconsumed(), 0u);
}

TEST(WndMainGui, CloseAsksAboutAModifiedProject)
{
    AppTestRun run;
    WndChildPanel* page = run.StartProject();
    ASSERT_NE(page, nullptr);
    WndMain* main = run.App().MainFrame();
    AddMesh(*page);
    ASSERT_TRUE(page->Document().IsModified());
    const std::string question = SaveQuestion(*page);
    const std::string target = run.Dir() + "/saved.vtn";

    // Cancel keeps it; Yes with the file dialog cancelled keeps it; Yes
    // with a save that fails keeps it; Yes with a name saves and closes.
    run.Script().AnswerMessageBox(IDCANCEL, question);
    EXPECT_TRUE(main->RouteCommand(kFileClose));
    EXPECT_EQ(main->ActiveProject(), page);

    run.Script().AnswerMessageBox(IDYES, question);
    run.Script().AnswerFileDialog(IDCANCEL);
    EXPECT_FALSE(main->CloseProject(page));
    EXPECT_EQ(main->ActiveProject(), page);

    run.Script().AnswerMessageBox(IDYES, question);
    run.Script().AnswerFileDialog(IDOK, {run.Dir() + "/no such folder/x.vtn"});
    run.Script().AnswerMessageBox(IDOK);  // the save's own error messages
    run.Script().AnswerMessageBox(IDOK);
    EXPECT_FALSE(main->CloseProject(page));
    EXPECT_EQ(main->ActiveProject(), page);
    EXPECT_TRUE(page->Document().IsModified());

    run.Script().AnswerMessageBox(IDYES, question);
    run.Script().AnswerFileDialog(IDOK, {target});
    EXPECT_TRUE(main->CloseProject(page));
    EXPECT_EQ(main->ProjectCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(run.Script().Unconsumed(), 0u);
    for (const auto& m : run.Script().Messages()) {
        if (m.text == question) {
            EXPECT_EQ(m.type & 0xF, MB_YESNOCANCEL);
        }
    }
}

TEST(WndMainGui, NoClosesWithoutSavingAndAnUnmodifiedProjectAsksNothing)
{
    AppTestRun run;
    WndChildPanel* page = run.StartProject();
    ASSERT_NE(page, nullptr);
    WndMain* main = run.App().MainFrame();
    // Nothing changed: no question.
    EXPECT_TRUE(main->RouteCommand(kFileClose));
    EXPECT_TRUE(run.Script().Messages().empty());
    ASSERT_TRUE(main->RouteCommand(57600));
    page = main->ActiveProject();
    AddMesh(*page);
    run.Script().AnswerMessageBox(IDNO, SaveQuestion(*page));
    EXPECT_TRUE(main->RouteCommand(kFileClose));
    EXPECT_EQ(main->ProjectCount(), 0);
    EXPECT_TRUE(run.Script().FileDialogs().empty());
}

TEST(WndMainGui, ExitAndTheCloseButtonAskForEachModifiedProject)
{
    AppTestRun run;
    WndChildPanel* first = run.StartProject();
    ASSERT_NE(first, nullptr);
    WndMain* main = run.App().MainFrame();
    AddMesh(*first);
    WndChildPanel* second = main->NewProject();
    AddMesh(*second);
    // Cancel at the second question stops the exit: both stay.
    run.Script().AnswerMessageBox(IDNO, SaveQuestion(*first));
    run.Script().AnswerMessageBox(IDCANCEL, SaveQuestion(*second));
    EXPECT_TRUE(main->RouteCommand(kFileExit));
    run.Pump(100);
    ASSERT_EQ(run.App().MainFrame(), main);
    EXPECT_EQ(main->ProjectCount(), 2);
    // The window's close button asks the same; No to both closes them all.
    run.Script().AnswerMessageBox(IDNO, SaveQuestion(*first));
    run.Script().AnswerMessageBox(IDNO, SaveQuestion(*second));
    EXPECT_TRUE(main->Close());
    run.Pump(200);
    EXPECT_EQ(run.App().MainFrame(), nullptr);
    EXPECT_EQ(run.Script().Unconsumed(), 0u);
}

TEST(WndMainGui, TitleNamesTheActiveProjectWithItsModifiedMark)
{
    AppTestRun run;
    WndChildPanel* page = run.StartProject();
    ASSERT_NE(page, nullptr);
    WndMain* main = run.App().MainFrame();
    const std::string name = page->Document().GetTitle();
    EXPECT_TRUE(main->GetTitle().StartsWith(name + " - ")) << main->GetTitle();
    AddMesh(*page);
    run.Pump(50);
    EXPECT_TRUE(main->GetTitle().StartsWith(name + " * - ")) << main->GetTitle();

    const std::string path = run.Dir() + "/named.vtn";
    run.Script().AnswerFileDialog(IDOK, {path});
    EXPECT_TRUE(main->RouteCommand(kFileSave));
    run.Pump(50);
    EXPECT_TRUE(main->GetTitle().StartsWith("named.vtn - ")) << main->GetTitle();
    // The title follows the active tab.
    WndChildPanel* other = main->NewProject();
    run.Pump(50);
    EXPECT_TRUE(main->GetTitle().StartsWith(other->Document().GetTitle() + " - ")) << main->GetTitle();
    main->Notebook()->SetSelection(0);
    run.Pump(50);
    EXPECT_TRUE(main->GetTitle().StartsWith("named.vtn - ")) << main->GetTitle();
}

TEST(WndMainGui, AFileOpenedAgainActivatesItsPage)
{
    AppTestRun run;
    WndChildPanel* start = run.StartProject();
    ASSERT_NE(start, nullptr);
    WndMain* main = run.App().MainFrame();
    const std::string path = run.Dir() + "/twice.vtn";
    {
        DCompTree tree;
        tree.CompInsert(new DPolyhedron(topotest::UnselectedGrid(3)), 0, tree.m_GroupMesh, 0);
        const VtnString wide = VtnString::FromUtf8(path.c_str());
        ASSERT_EQ(tree.SaveBin(wide.m_Wide, 0, nullptr), 0);
    }
    ASSERT_TRUE(main->OpenProject(VtnString::FromUtf8(path.c_str())));
    WndChildPanel* opened = main->ActiveProject();
    EXPECT_FALSE(opened->Document().IsModified());
    const int count = main->ProjectCount();
    main->Notebook()->SetSelection(size_t(main->Notebook()->GetPageIndex(start)));
    // The same file by another spelling.
    const std::string again = run.Dir() + "/./twice.vtn";
    EXPECT_TRUE(main->OpenProject(VtnString::FromUtf8(again.c_str())));
    EXPECT_EQ(main->ProjectCount(), count);
    EXPECT_EQ(main->ActiveProject(), opened);
}
