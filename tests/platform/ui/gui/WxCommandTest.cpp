/*
 * Sends menu commands through a wx frame and checks which command target answers and how the menu
 * items change. Shell registers five targets with one router and attaches the router to a frame
 * with a menu bar, so that an event given to the frame travels through the bridge to a target's
 * handler. The handlers write to a log or read flags of the test, where the results show. WxId
 * turns a command's id into the one wx uses, and CommandId turns it back.
 */
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include <string>

#include "platform/ui/VtnCommandRouter.h"
#include "platform/ui/VtnMenuDesc.h"
#include "platform/ui/VtnWxCommandBridge.h"

namespace {
struct Shell {
    VtnCommandTarget frame{"frame"}, child{"child"}, view{"view"}, doc{"document"}, app{"application"};
    VtnCommandRouter router;
    std::string log;
    wxFrame* window = nullptr;

    Shell()
    {
        router.SetTarget(VtnCommandRouter::Frame, &frame);
        router.SetTarget(VtnCommandRouter::ChildFrame, &child);
        router.SetTarget(VtnCommandRouter::View, &view);
        router.SetTarget(VtnCommandRouter::Document, &doc);
        router.SetTarget(VtnCommandRouter::Application, &app);
        VtnMenuDesc menu;
        menu.items.push_back(VtnMenuItemDesc::Popup(
            "&Window", {VtnMenuItemDesc::Command(32898, "Zoom &All"), VtnMenuItemDesc::Command(32885, "&Delete"),
                        VtnMenuItemDesc::Command(32904, "Full Undo", true), VtnMenuItemDesc::Separator(),
                        VtnMenuItemDesc::Command(57664, "&About")}));
        window = new wxFrame(nullptr, wxID_ANY, "Shell");
        window->SetMenuBar(VtnWxCommandBridge::BuildMenuBar(menu));
        VtnWxCommandBridge::Attach(window, router);
    }
    ~Shell() { window->Destroy(); }

    bool Send(int id)
    {
        wxCommandEvent e(wxEVT_MENU, VtnWxCommandBridge::WxId(id));
        e.SetEventObject(window);
        // True only if some handler took the event without skipping it, so the tests read false as
        // unhandled.
        return window->ProcessWindowEvent(e);
    }
};
}

TEST(WxCommands, AMenuCommandReachesTheViewBeforeTheDocumentAndTheApplication)
{
    Shell s;
    for (VtnCommandTarget* t : {&s.view, &s.doc, &s.app})
        t->OnCommand(32898, [&s, t] { s.log += t->Name() + " "; });
    s.app.OnCommand(57664, [&s] { s.log += "about "; });
    EXPECT_TRUE(s.Send(32898));
    EXPECT_TRUE(s.Send(57664));
    // All three targets handle 32898 but only the view's entry appears: the first handler ends the
    // search. 57664 has its only handler in the application and still gets there.
    EXPECT_EQ(s.log, "view about ");
    EXPECT_FALSE(s.Send(35001)); // nobody handles it: left for the plug-in host
    EXPECT_EQ(VtnWxCommandBridge::CommandId(VtnWxCommandBridge::WxId(57664)), 57664);
    EXPECT_EQ(VtnWxCommandBridge::WxId(126), 126);
}

TEST(WxCommands, AWindowAskingAboutItselfIsNoCommandAndStaysEnabled)
{
    Shell s;
    // The id a command has, which nobody enables.
    auto* panel = new wxPanel(s.window, VtnWxCommandBridge::WxId(32885));
    auto* other = new wxPanel(s.window);
    // Asks every window in the frame for its state. The panel shares its id with a command nobody
    // handles, so taking the question for a command would disable the panel.
    s.window->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(s.window->IsThisEnabled());
    EXPECT_TRUE(panel->IsThisEnabled());
    EXPECT_TRUE(other->IsThisEnabled());
}

TEST(WxCommands, UpdateHandlersEnableAndCheckTheMenuItems)
{
    Shell s;
    bool selection = false, fullUndo = true;
    s.doc.OnCommand(32885, [] {});
    // The update handler sits in another target than the command's handler, and both are found.
    // The flags are captured by reference, so the second UpdateMenus sees their new values.
    s.child.OnUpdate(32885, [&](VtnCmdUI& ui) { ui.Enable(selection); });
    s.child.OnCommand(32904, [] {});
    s.child.OnUpdate(32904, [&](VtnCmdUI& ui) { ui.SetCheck(fullUndo ? 1 : 0); });
    s.view.OnCommand(32898, [] {});
    wxMenuBar* bar = s.window->GetMenuBar();
    bar->UpdateMenus();
    EXPECT_FALSE(bar->IsEnabled(VtnWxCommandBridge::WxId(32885)));
    // A command handler without an update handler is enough to enable the item.
    EXPECT_TRUE(bar->IsEnabled(VtnWxCommandBridge::WxId(32898)));
    EXPECT_FALSE(bar->IsEnabled(VtnWxCommandBridge::WxId(57664))); // no handler anywhere
    EXPECT_TRUE(bar->IsChecked(VtnWxCommandBridge::WxId(32904)));
    selection = true;
    fullUndo = false;
    bar->UpdateMenus();
    EXPECT_TRUE(bar->IsEnabled(VtnWxCommandBridge::WxId(32885)));
    EXPECT_FALSE(bar->IsChecked(VtnWxCommandBridge::WxId(32904)));
}
