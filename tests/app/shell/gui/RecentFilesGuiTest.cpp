// The recent project files under Xvfb: listed in the classic File menu and
// in the ribbon's "Recent documents" panel, opened by their commands, and
// dropped when they no longer open.
#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/ribbon/buttonbar.h>

#include <cstdio>
#include <filesystem>

#include "app/shell/RecentFileList.h"
#include "app/shell/WndChildPanel.h"
#include "app/shell/VortanaAppliDoc.h"
#include "platform/ui/VtnWxCommandBridge.h"
#include "tests/app/shell/gui/AppTestRun.h"

namespace {

// Saves the active (empty) project under name in the run's folder.
std::string SaveProject(AppTestRun& run, const std::string& name)
{
    const std::string path = run.Dir() + "/" + name;
    WndChildPanel* page = run.App().MainFrame()->ActiveProject();
    EXPECT_NE(page, nullptr);
    if (page) {
        EXPECT_TRUE(page->Document().OnSaveDocument(VtnString::FromUtf8(path.c_str())));
    }
    return path;
}

wxMenuItem* RecentItem(WndMain* main, int index)
{
    wxMenuBar* bar = main->GetMenuBar();
    return bar ? bar->FindItem(VtnWxCommandBridge::WxId(57616 + index)) : nullptr;
}

}  // namespace

TEST(RecentFilesGui, SavedAndOpenedFilesHeadTheFileMenu)
{
    AppTestRun run;
    run.WriteLook(213);
    ASSERT_TRUE(run.Start({"-nologo"}));
    const std::string a = SaveProject(run, "a.vtn");
    const std::string b = SaveProject(run, "b.vtn");
    WndMain* main = run.App().MainFrame();
    ASSERT_NE(RecentItem(main, 0), nullptr);
    EXPECT_EQ(RecentItem(main, 0)->GetItemLabelText().ToStdString(), "1 " + b);
    ASSERT_NE(RecentItem(main, 1), nullptr);
    EXPECT_EQ(RecentItem(main, 2), nullptr);

    // The second entry's command opens it in a page of its own; it moves up.
    EXPECT_TRUE(main->RouteCommand(57617));
    EXPECT_EQ(main->ProjectCount(), 2);
    EXPECT_EQ(main->ActiveProject()->Document().GetPathName().ToUtf8(), a);
    EXPECT_EQ(run.App().RecentFiles().Files(), (std::vector<std::string>{a, b}));
}

TEST(RecentFilesGui, AFileThatNoLongerOpensLeavesTheList)
{
    AppTestRun run;
    run.WriteLook(213);
    ASSERT_TRUE(run.Start({"-nologo"}));
    const std::string a = SaveProject(run, "gone.vtn");
    WndMain* main = run.App().MainFrame();
    // A file open in a page is shown again, not read: the project goes first.
    main->CloseProject(main->ActiveProject(), false);
    main->NewProject();
    std::filesystem::remove(a);
    run.Script().AnswerMessageBox(IDOK);
    EXPECT_TRUE(main->RouteCommand(57616));
    EXPECT_EQ(run.App().RecentFiles().Count(), 0u);
    EXPECT_EQ(RecentItem(main, 0), nullptr);
    EXPECT_EQ(main->ProjectCount(), 1);
}

TEST(RecentFilesGui, RibbonListsThemInRecentDocumentsFromTheProfile)
{
    AppTestRun run;
    run.WriteLook(216);
    // An earlier run's list.
    RecentFileList earlier;
    earlier.Add(run.Dir() + "/earlier.vtn");
    ASSERT_TRUE(run.Start({"-nologo"}));
    wxRibbonButtonBar* bar = run.App().MainFrame()->RecentBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetButtonCount(), 1u);
    EXPECT_EQ(bar->GetItemId(bar->GetItem(0)), VtnWxCommandBridge::WxId(57616));
    SaveProject(run, "ribbon.vtn");
    ASSERT_EQ(bar->GetButtonCount(), 2u);
    EXPECT_EQ(run.App().RecentFiles().Files()[0], run.Dir() + "/ribbon.vtn");
}
