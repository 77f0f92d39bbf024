// Start-up of the program under Xvfb: the look question at first start, the
// project named on the command line, and a project holding a red mesh shown
// shaded in the view, with its groups in the explorer, in both looks.
#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/menu.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include <algorithm>

#include "app/res/SplashPicture.h"
#include "app/shell/DlgInterfaceChoice.h"
#include "app/shell/GLSceneView.h"
#include "app/shell/PluginManager.h"
#include "app/shell/SplashWnd.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndMain.h"
#include "app/shell/WndChildPanel.h"
#include "app/shell/WndExplorer.h"
#include "core/mesh/GPolyhedron.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnWxCommandBridge.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/app/shell/gui/AppTestRun.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

#ifndef VTN_TEST_PLUGIN_DIR
// A build that names no plug-in folder gets one relative to the working directory.
#define VTN_TEST_PLUGIN_DIR "testplugins"
#endif

namespace {

// Gives the place of the first match, or trace.size() when there is none. A missing entry thus
// compares as later than each present one, so tests check an index against the size before they
// rely on its order.
size_t IndexOf(const std::vector<std::string>& trace, const std::string& what)
{
    return size_t(std::find(trace.begin(), trace.end(), what) - trace.begin());
}

// A project file holding one red mesh (a flat grid facing +z).
std::string WriteRedMeshProject(const std::string& dir)
{
    DCompTree tree;
    // CompInsert hands the mesh to the tree's mesh group; it is not deleted here.
    auto* mesh = new DPolyhedron(topotest::UnselectedGrid(6));
    mesh->SetColors(0x0000FFul);  // red, as 0x00BBGGRR
    tree.CompInsert(mesh, 0, tree.m_GroupMesh, 0);
    const std::string path = dir + "/red.vtn";
    const VtnString wide = VtnString::FromUtf8(path.c_str());
    // SaveBin reports success as 0. A failure is recorded, but the path is still returned, and the
    // test then fails again when it opens the file.
    EXPECT_EQ(tree.SaveBin(wide.m_Wide, 0, nullptr), 0);
    return path;
}

// Collects the items directly under the root only, which is where the explorer shows the groups;
// deeper items are not visited.
std::vector<std::string> TreeTexts(wxTreeCtrl* tree)
{
    std::vector<std::string> texts;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(tree->GetRootItem(), cookie); c.IsOk();
         c = tree->GetNextChild(tree->GetRootItem(), cookie))
        texts.push_back(tree->GetItemText(c).ToStdString());
    return texts;
}

// Body shared by the classic and the ribbon test. An ASSERT in here returns from this function
// only, which is enough because the callers do nothing after it.
void ExpectRedMeshShown(unsigned look)
{
    AppTestRun run;
    // The look must be stored before Start; without it the program would ask for one, as at a
    // first start.
    run.WriteLook(look);
    const std::string project = WriteRedMeshProject(run.Dir());
    ASSERT_TRUE(run.Start({"-nologo", project}));
    run.Pump(1500);
    WndMain* main = run.App().MainFrame();
    ASSERT_NE(main, nullptr);
    // Looks from 215 up have the ribbon: 213 gives the classic frame, 216 the ribbon.
    EXPECT_EQ(main->HasRibbon(), look >= 215);
    WndChildPanel* page = main->ActiveProject();
    ASSERT_NE(page, nullptr);
    DCompTree* tree = page->Child().GetTree();
    ASSERT_EQ(tree->m_GroupMesh->m_Children.m_Count, 1u);

    const std::vector<std::string> texts = TreeTexts(page->Explorer());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Mesh Group"), texts.end());

    GLSceneView* view = page->FirstView();
    ASSERT_GT(view->PaintCount(), 0);
    // Idle time asked every window about its own state: the frame and its
    // view must still take the mouse.
    EXPECT_TRUE(main->IsEnabled());
    EXPECT_TRUE(view->IsEnabled());
    const VtnGlKeptImage& image = view->KeptImage();
    ASSERT_TRUE(image.IsValid());
    uint32_t rgb = 0;
    // The middle of the kept image, where the mesh is expected to cover the background.
    ASSERT_TRUE(image.ColourAt(image.Width() / 2, image.Height() / 2, rgb));
    // Red sits in the high byte here, the reverse of the order SetColors takes: full red is
    // 0xFF0000 in this value and 0x0000FF there.
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // Lighting decides the exact shade, so the checks compare channels: a red of 150 passes only
    // with green and blue below 75.
    EXPECT_GT(r, 60) << std::hex << rgb;
    EXPECT_GT(r, 2 * g) << std::hex << rgb;
    EXPECT_GT(r, 2 * b) << std::hex << rgb;
    // Lit, not flat colour: shading darkens the full red.
    EXPECT_LT(r, 255) << std::hex << rgb;
}

}  // namespace

TEST(StartupGui, FirstStartAsksTheLookBeforeTheSplash)
{
    AppTestRun run;
    // Queued before Start, because the dialog opens and must be answered while Start is still
    // running. No look is written, which makes this a first start, and -nologo is left out so that
    // the splash appears too.
    run.Script().RunDialog([](VtnDialogDriver& d) { d.Click(DlgInterfaceChoice::IDC_CLASSICAL); },
                           DlgInterfaceChoice::IDD);
    ASSERT_TRUE(run.Start({}));
    const auto& trace = run.App().m_StartupTrace;
    // Both entries must be present before their order means anything.
    ASSERT_LT(IndexOf(trace, "interface-choice"), trace.size());
    ASSERT_LT(IndexOf(trace, "splash"), trace.size());
    EXPECT_LT(IndexOf(trace, "interface-choice"), IndexOf(trace, "splash"));
    EXPECT_EQ(run.App().m_nAppLook, 213u);
    EXPECT_FALSE(run.App().MainFrame()->HasRibbon());
}

TEST(StartupGui, LaterStartDoesNotAsk)
{
    AppTestRun run;
    run.WriteLook(216);
    ASSERT_TRUE(run.Start({}));
    const auto& trace = run.App().m_StartupTrace;
    // An index equal to the size means that the entry is not in the trace.
    EXPECT_EQ(IndexOf(trace, "interface-choice"), trace.size());
    EXPECT_TRUE(run.App().MainFrame()->HasRibbon());
    EXPECT_EQ(run.Script().Unconsumed(), 0u);
    EXPECT_EQ(CVtnDCompApp::Get().m_MainApp, static_cast<VtnMainApp*>(&run.App()));
    // Stopped by hand instead of by the destructor, so that the pointer can be looked at once the
    // application has gone.
    run.Stop();
    EXPECT_EQ(CVtnDCompApp::Get().m_MainApp, nullptr) << "the scene library keeps no application that is gone";
}

TEST(StartupGui, ProjectArgumentOpensAfterMainFrameBeforePlugins)
{
    AppTestRun run;
    run.WriteLook(213);
    const std::string project = WriteRedMeshProject(run.Dir());
    // The two switches stand before the path to show that neither is taken for a project file; the
    // count of 1 below confirms that they add no page.
    ASSERT_TRUE(run.Start({"/Tsc2", "-sc2", project}));
    const auto& trace = run.App().m_StartupTrace;
    const size_t open = IndexOf(trace, "open:" + project);
    ASSERT_LT(open, trace.size());
    EXPECT_LT(IndexOf(trace, "main-frame"), open);
    EXPECT_LT(open, IndexOf(trace, "plugins"));
    EXPECT_EQ(run.App().MainFrame()->ProjectCount(), 1);
}

TEST(StartupGui, RedMeshShownShadedInClassicLook) { ExpectRedMeshShown(213); }

TEST(StartupGui, RedMeshShownShadedInRibbonLook) { ExpectRedMeshShown(216); }

TEST(StartupGui, SplashIgnoresClicksWhileLoadingAndClosesOnALaterOne)
{
    AppTestRun run;
    run.WriteLook(213);
    // Started without -nologo, since the test needs a splash window.
    ASSERT_TRUE(run.Start({}));
    SplashWnd* splash = SplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->GetSize(), wxSize(SplashPicture::kWidth, SplashPicture::kHeight)) << "bitmap 263's size";
    splash->SetLoadingName("/opt/addons60/tool.so");
    // Only the file name is shown, without its folders.
    EXPECT_EQ(splash->StatusText(), "Loading tool.so.");
    // While loading goes on, a click is neither consumed nor able to close the splash.
    EXPECT_FALSE(SplashWnd::PreTranslateAppMessage(true));
    EXPECT_EQ(SplashWnd::Current(), splash);
    // From this call on, a click is consumed and closes the splash at once, without waiting for
    // the delay to run out.
    splash->CloseAfter(10000);
    EXPECT_TRUE(SplashWnd::PreTranslateAppMessage(true));
    EXPECT_EQ(SplashWnd::Current(), nullptr);
}

TEST(StartupGui, ClearSettingsIsNotUndoneByTheExitSaves)
{
    AppTestRun run;
    run.WriteLook(213);
    const std::string profile = run.Dir() + "/config/Ostrandel/3DVortana Application.ini";
    ASSERT_TRUE(run.Start({"-nologo"}));
    // The profile has to exist first, or its absence after the command would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(profile));
    run.Script().AnswerMessageBox(IDYES, "Caution: This command will clear all your saved parameters");
    EXPECT_TRUE(run.App().MainFrame()->RouteCommand(32909));
    EXPECT_FALSE(std::filesystem::exists(profile));
    // Stopping runs the saves made at exit, which must not write the cleared profile again; hence
    // the second look at the file.
    run.Stop();
    EXPECT_FALSE(std::filesystem::exists(profile));
}

TEST(StartupGui, PluginCommandsDisabledWithoutAProject)
{
    AppTestRun run;
    run.WriteLook(213);
    ASSERT_TRUE(run.Start({"-nologo"}));
    WndMain* main = run.App().MainFrame();
    // The program starts with an empty project, which has to be closed to reach the state under
    // test.
    ASSERT_NE(main->ActiveProject(), nullptr);
    main->CloseProject(main->ActiveProject());
    EXPECT_EQ(main->ActiveProject(), nullptr);
    // A plug-in command (numbered as the host numbers them) is disabled.
    int owner = 0;
    // No plug-in is loaded here: the address of a local variable serves as the owner under which
    // the host numbers command 100.
    const int number = run.App().m_Plugins->MapCommandId(100, &owner, 0, true);
    VtnCmdUI ui(number);
    main->UpdateCommand(ui);
    EXPECT_FALSE(ui.IsEnabled());
    // The counterpart: a command that needs no project stays enabled, so the frame does not simply
    // disable everything.
    VtnCmdUI about(57664);
    main->UpdateCommand(about);
    EXPECT_TRUE(about.IsEnabled());
}

TEST(StartupGui, PluginToolbarJoinsTheClassicLookWithItsShowItemAndPrompts)
{
    AppTestRun run;
    run.WriteLook(213);
    ASSERT_TRUE(run.Start({"-nologo"}));
    WndMain* main = run.App().MainFrame();
    PluginManager& host = *run.App().m_Plugins;
    // Loaded after Start, so the toolbar has to join a frame that is already up.
    ASSERT_EQ(host.LoadPlugin(std::string(VTN_TEST_PLUGIN_DIR) + "/addons60/accept.so"), 0);
    ASSERT_EQ(host.Toolbars().size(), 1u);
    const PluginToolbar& toolbar = *host.Toolbars()[0];
    wxAuiToolBar* bar = main->PluginToolbarWindow(toolbar);
    ASSERT_NE(bar, nullptr);
    run.Pump(200);

    // The plug-in's list 100, 0, 104 makes three tools, the 0 being the separator.
    ASSERT_EQ(bar->GetToolCount(), 3);
    wxAuiToolBarItem* first = bar->FindToolByIndex(0);
    // Three numberings meet here: the plug-in's own 100, the host's number for it in
    // toolbar.buttons, and the wx id of the tool, which CommandId turns back into the host's
    // number.
    EXPECT_EQ(VtnWxCommandBridge::CommandId(first->GetId()), toolbar.buttons[0].command);
    // The plug-in's string for command 100 holds two parts split by a line break: the first is the
    // status bar prompt, the second this tooltip.
    EXPECT_EQ(bar->GetToolShortHelp(first->GetId()), "Run the tool");
    // Its picture is the first image of the strip: red.
    const wxImage picture = first->GetBitmapFor(bar).ConvertToImage();
    EXPECT_EQ(picture.GetWidth(), 16);
    EXPECT_EQ(picture.GetRed(8, 8), 255);
    EXPECT_EQ(picture.GetBlue(8, 8), 0);
    EXPECT_EQ(bar->FindToolByIndex(1)->GetKind(), wxITEM_SEPARATOR);

    // The show or hide item sits in the menu before the last, checked while
    // the toolbar shows; the command hides and shows it again.
    wxMenuBar* menus = main->GetMenuBar();
    wxMenu* second = menus->GetMenu(menus->GetMenuCount() - 2);
    EXPECT_NE(second->FindItem(VtnWxCommandBridge::WxId(toolbar.toggleCommand)), nullptr);
    // Each call asks with a new VtnCmdUI, so the result is the state set by this update and
    // nothing left from an earlier one: 1 while the toolbar shows, 0 while it is hidden.
    auto checked = [&] {
        VtnCmdUI ui(toolbar.toggleCommand);
        main->UpdateCommand(ui);
        EXPECT_TRUE(ui.IsEnabled());
        return ui.Check();
    };
    EXPECT_EQ(checked(), 1);
    EXPECT_TRUE(main->RouteCommand(toolbar.toggleCommand));
    EXPECT_EQ(checked(), 0);
    EXPECT_FALSE(bar->IsShown());
    EXPECT_TRUE(main->RouteCommand(toolbar.toggleCommand));
    EXPECT_EQ(checked(), 1);
    // The toolbar has just been shown again; pending events run before its button's rectangle is
    // read.
    run.Pump(100);

    // Prompts in the status bar: over a plug-in button, and for a
    // highlighted plug-in menu item.
    const wxRect rect = bar->GetToolRect(first->GetId());
    ASSERT_FALSE(rect.IsEmpty());
    // The event is built by hand and given straight to the handler, so no real pointer has to
    // move. Its position is the middle of the button, in the toolbar's own coordinates.
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    move.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(main->Prompt(toolbar.buttons[0].command), "Runs the plug-in's tool");
    EXPECT_EQ(bar->FindToolByPosition(move.GetX(), move.GetY()), first) << rect.x << "," << rect.y;
    EXPECT_EQ(main->GetStatusBar()->GetStatusText(0), "Runs the plug-in's tool");
    // Leaving the toolbar must take the prompt away again.
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    leave.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(leave);
    EXPECT_EQ(main->GetStatusBar()->GetStatusText(0), "Ready");
    wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, VtnWxCommandBridge::WxId(toolbar.toggleCommand));
    highlight.SetEventObject(main);
    main->GetEventHandler()->ProcessEvent(highlight);
    EXPECT_EQ(main->GetStatusBar()->GetStatusText(0), "Show or hide plugin toolbar");
    // The program's own commands: a menu item and a standard toolbar button.
    wxMenuEvent importCloud(wxEVT_MENU_HIGHLIGHT, VtnWxCommandBridge::WxId(32775));
    importCloud.SetEventObject(main);
    main->GetEventHandler()->ProcessEvent(importCloud);
    EXPECT_EQ(main->GetStatusBar()->GetStatusText(0), "Import cloud. Several cloud files can be imported together");
    EXPECT_EQ(main->ToolTip(32775), "Import cloud(s)");
    EXPECT_EQ(main->Prompt(57600), "Create a new project");

    // With a project open the plug-in's button runs its command.
    ASSERT_NE(main->ActiveProject(), nullptr);
    VtnCmdUI ui(toolbar.buttons[0].command);
    main->UpdateCommand(ui);
    EXPECT_FALSE(ui.IsEnabled()) << "the plug-in has no update export, so nobody enables it";
    // Routing does not ask for the enabled state: the command is handled although the update above
    // left it disabled.
    EXPECT_TRUE(main->RouteCommand(toolbar.buttons[0].command));
}

// The ribbon: a plug-in's buttons carry their label and description as
// tooltip, and every button's prompt shows in the status bar under the mouse.
TEST(StartupGui, RibbonButtonsShowTheirTooltipsAndPrompts)
{
    AppTestRun run;
    run.WriteLook(216);
    ASSERT_TRUE(run.Start({"-nologo"}));
    WndMain* main = run.App().MainFrame();
    ASSERT_TRUE(main->HasRibbon());
    PluginManager& host = *run.App().m_Plugins;
    ASSERT_EQ(host.LoadPlugin(std::string(VTN_TEST_PLUGIN_DIR) + "/addons60/accept.so"), 0);
    // Turns the plug-in's own number 100 into the host's, with the plug-in object as owner. The
    // check that follows makes sure that the result lies in the range for plug-in commands before
    // it is used to search the ribbon.
    const int run100 = host.MapCommandId(100, host.Plugins().back().get(), 0, false);
    ASSERT_GE(run100, int(PluginManager::kFirstCommandId));
    run.Pump(200);
    // The button bars of the ribbon, found under the frame.
    auto barOf = [&](int command) {
        std::vector<wxWindow*> todo{main};
        // Walks the window tree with a stack and returns the first button bar that holds the
        // command, or null when no window is left.
        while (!todo.empty()) {
            wxWindow* w = todo.back();
            todo.pop_back();
            if (auto* bar = dynamic_cast<wxRibbonButtonBar*>(w); bar && bar->GetItemById(VtnWxCommandBridge::WxId(command)))
                return bar;
            for (wxWindow* child : w->GetChildren())
                todo.push_back(child);
        }
        // The cast gives both returns the same type, which the lambda's deduced return type
        // requires.
        return static_cast<wxRibbonButtonBar*>(nullptr);
    };
    auto hover = [&](wxRibbonButtonBar* bar, int command) {
        // The bar may lie on a page that is not in front, so it is shown, laid out and given its
        // best size first; its button has a usable rectangle only after that. The rectangle is
        // returned so that callers can check that it is not empty.
        bar->GetParent()->Show();
        bar->Show();
        bar->Realize();
        bar->SetSize(bar->GetBestSize());
        const wxRect rect = bar->GetItemRect(VtnWxCommandBridge::WxId(command));
        wxMouseEvent move(wxEVT_MOTION);
        move.SetPosition(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
        move.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(move);
        return rect;
    };
    wxRibbonButtonBar* plugin = barOf(run100);
    ASSERT_NE(plugin, nullptr);
    EXPECT_FALSE(hover(plugin, run100).IsEmpty());
    // (The test plug-in enables none of its commands: a disabled button
    // still says what it does.)
    EXPECT_EQ(plugin->GetToolTipText(), "Run\nRuns the plug-in's tool");
    EXPECT_EQ(main->GetStatusBar()->GetStatusText(0), "Runs the plug-in's tool");
    wxRibbonButtonBar* own = barOf(57600);
    ASSERT_NE(own, nullptr);
    hover(own, 57600);
    EXPECT_EQ(own->GetToolTipText(), "New\nCreate a new project");
    EXPECT_EQ(main->GetStatusBar()->GetStatusText(0), "Create a new project");
}

// A cursor scope gives back the cursor it found when it ends, after nested
// scopes changed it again: the handle it kept must still name that cursor.
TEST(StartupGui, ACursorHandleOutlivesLaterCursorChanges)
{
    AppTestRun run;
    run.WriteLook(213);
    ASSERT_TRUE(run.Start({"-nologo"}));
    VtnMainApp& app = run.App();
    app.SetCursorByName(u"Cursor_Wait");
    // SetCursorByName returns the handle of the cursor it replaces, so outer names Cursor_Wait and
    // inner, one call later, NO_DROP.
    const auto outer = static_cast<const char16_t*>(app.SetCursorByName(u"NO_DROP"));
    const auto inner = static_cast<const char16_t*>(app.SetCursorByName(u"Cursor_pointing"));
    // A further change after both handles were taken: if they pointed into storage that each
    // change reuses, the names read below would be wrong.
    app.SetCursorByName(u"A cursor name long enough to need a string of its own on the heap");
    EXPECT_EQ(std::u16string(outer), u"Cursor_Wait");
    EXPECT_EQ(std::u16string(inner), u"NO_DROP");
    // Restores by handle. The next call then reveals which cursor was in force, because it returns
    // the one it replaces.
    app.SetCursorHandle(outer);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(app.SetCursorByName(u"Cursor_Arrow"))), u"Cursor_Wait");
}
