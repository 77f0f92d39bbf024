// The ribbon and the six classic toolbars of the real main frame under
// Xvfb: every button of the layout is there with its own picture, and the
// pictures are painted.
#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/menu.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>

#include <set>
#include <string>

#include "app/res/RibbonLayout.h"
#include "app/res/ToolbarLayout.h"
#include "app/shell/VtnRibbonBar.h"
#include "app/shell/VtnToolbar.h"
#include "app/shell/WndMain.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnWxCommandBridge.h"
#include "tests/app/PlacedCommands.h"
#include "tests/app/WxGuiTest.h"
#include "tests/app/shell/gui/AppTestRun.h"

namespace {

// Starts the program in its ribbon look (216) or its classic look (213) and compares the bars of
// the real frame with the layout tables. Pictures are turned into byte strings and gathered in
// sets, so two equal pictures shrink the set and show up as a wrong count. Screenshots are judged
// by their number of distinct colours, which tells painted pictures from blank buttons. The later
// tests send commands and update events to the frame, to check what it handles, which bars it
// hides and which menu items it removes.
std::string Pixels(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    // The length is passed because pixel bytes may be zero, which would end a plain C string
    // early. A 16 x 16 picture gives 768 bytes here, and 256 more if it has alpha.
    std::string data(reinterpret_cast<const char*>(image.GetData()), size_t(image.GetWidth() * image.GetHeight() * 3));
    // With the alpha added, two pictures that differ only in transparency still count as
    // different.
    if (image.HasAlpha())
        data.append(reinterpret_cast<const char*>(image.GetAlpha()), size_t(image.GetWidth() * image.GetHeight()));
    return data;
}

// The number of distinct colours of a screenshot: a bar of plain buttons
// has a few, pictures bring many.
size_t Colours(const wxImage& shot)
{
    std::set<unsigned> colours;
    const unsigned char* p = shot.GetData();
    // The three channels are packed into one number, so the set holds each colour once however
    // many pixels have it.
    for (int i = 0; i < shot.GetWidth() * shot.GetHeight(); ++i, p += 3)
        colours.insert(unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2]);
    return colours.size();
}

}  // namespace

TEST(MainBarsGui, RibbonShowsEveryCategoryPanelAndButtonWithItsOwnPicture)
{
    AppTestRun run;
    // The look is written before Start, so that the program comes up with it.
    run.WriteLook(216);
    ASSERT_TRUE(run.Start({"-nologo"}));
    WndMain* main = run.App().MainFrame();
    VtnRibbonBar* ribbon = main->Ribbon();
    ASSERT_NE(ribbon, nullptr);
    // With the ribbon no menu bar and no classic toolbar exist.
    EXPECT_EQ(main->GetMenuBar(), nullptr);
    EXPECT_TRUE(main->Toolbars().empty());

    const auto& categories = RibbonLayout::Categories();
    ASSERT_EQ(ribbon->GetPageCount(), categories.size());
    size_t buttonCount = 0;
    for (wxRibbonButtonBar* buttons : ribbon->Bars())
        buttonCount += buttons->GetButtonCount();
    // Counted from the layout and compared with the bars' own total at the end. The search below
    // finds a missing command; the equal totals also rule out surplus buttons.
    size_t laidOut = 0;
    std::set<std::string> small, large;
    for (size_t c = 0; c < categories.size(); ++c) {
        for (const RibbonPanelDesc& panel : categories[c].panels) {
            laidOut += panel.buttons.size();
            for (const RibbonButtonDesc& b : panel.buttons) {
                // A button with command 0 has no id to look up, but it still counts and its
                // picture is still checked.
                if (b.command) {
                    bool found = false;
                    for (wxRibbonButtonBar* buttons : ribbon->Bars())
                        found = found || buttons->GetItemById(VtnWxCommandBridge::WxId(b.command)) != nullptr;
                    EXPECT_TRUE(found) << b.command;
                }
                const auto* pictures = ribbon->Pictures(b.IconId());
                ASSERT_NE(pictures, nullptr) << b.IconId();
                ASSERT_TRUE(pictures->first.IsOk() && pictures->second.IsOk()) << b.IconId();
                EXPECT_EQ(pictures->first.GetSize(), wxSize(16, 16)) << b.IconId();
                EXPECT_EQ(pictures->second.GetSize(), wxSize(32, 32)) << b.IconId();
                // Equal pictures collapse in the set, so an icon used on two panels adds one
                // entry, while two different icons drawn alike would leave the set smaller than
                // the icon list.
                small.insert(Pixels(pictures->first));
                large.insert(Pixels(pictures->second));
            }
        }
        // Each page painted: its pictures show.
        ribbon->SetActivePage(c);
        ribbon->Realize();
        main->Raise();  // over the windows of other tests sharing the display
        main->Update();
        const wxImage shot = WindowShot(ribbon);
        KeepScreenshot(shot, "ribbon-page-" + std::to_string(c) + ".png");
        EXPECT_GT(Colours(shot), 60u) << "page " << c;
    }
    EXPECT_EQ(buttonCount, laidOut);
    // One picture a command: as many distinct pictures as commands shown.
    EXPECT_EQ(small.size(), RibbonLayout::Icons().size());
    EXPECT_EQ(large.size(), RibbonLayout::Icons().size());
}

TEST(MainBarsGui, ClassicLookHasTheSixToolbarsWithDistinctPicturesAndTheirToggles)
{
    AppTestRun run;
    run.WriteLook(213);
    ASSERT_TRUE(run.Start({"-nologo"}));
    WndMain* main = run.App().MainFrame();
    EXPECT_EQ(main->Ribbon(), nullptr);
    ASSERT_NE(main->GetMenuBar(), nullptr);
    const auto& bars = main->Toolbars();
    ASSERT_EQ(bars.size(), 6u);
    std::set<std::string> pictures;
    size_t commands = 0;
    for (VtnToolbar* bar : bars) {
        const std::vector<int> buttons = ToolbarLayout::Buttons(bar->Desc().resource);
        // The zeros in the button list count as tools too; they carry no command, so the loop
        // below skips them.
        EXPECT_EQ(bar->GetToolCount(), int(buttons.size())) << bar->Desc().resource;
        for (int id : buttons) {
            if (!id)
                continue;
            ++commands;
            const wxBitmap picture = bar->GetToolBitmap(VtnWxCommandBridge::WxId(id));
            ASSERT_TRUE(picture.IsOk()) << id;
            EXPECT_EQ(picture.GetSize(), wxSize(16, 16)) << id;
            pictures.insert(Pixels(picture));
            EXPECT_FALSE(bar->GetToolShortHelp(VtnWxCommandBridge::WxId(id)).empty()) << id;
        }
        // Docked whole inside the frame's window, none of its buttons cut off.
        const wxRect inside = main->GetClientRect();
        // Brought into the frame's client coordinates, to be compared with its client rectangle.
        const wxRect at(main->ScreenToClient(bar->GetScreenPosition()), bar->GetSize());
        EXPECT_TRUE(inside.Contains(at)) << bar->Desc().resource;
        const wxSize best = bar->GetBestSize();
        // A bar docked at the right runs downwards, so its height is what could cut buttons off;
        // for the others it is the width.
        EXPECT_GE(bar->Desc().right ? at.height : at.width, bar->Desc().right ? best.y : best.x)
            << bar->Desc().resource;
        main->Raise();
        const wxImage shot = WindowShot(bar);
        KeepScreenshot(shot, "toolbar-" + std::to_string(bar->Desc().resource) + ".png");
        EXPECT_GT(Colours(shot), 40u) << bar->Desc().resource;
    }
    // The set spans all six bars, so a picture repeated on another bar is caught as well.
    EXPECT_EQ(pictures.size(), commands) << "a picture shared by two buttons";
    // A tooltip names the command's keyboard shortcut too.
    EXPECT_TRUE(bars[0]->GetToolShortHelp(VtnWxCommandBridge::WxId(32880)).EndsWith(" (Ctrl+Z)"))
        << bars[0]->GetToolShortHelp(VtnWxCommandBridge::WxId(32880));

    // The View menu's toggles hide and show them; the mesh toolbar has two.
    wxAuiManager* aui = wxAuiManager::GetManager(bars[0]);
    ASSERT_NE(aui, nullptr);
    for (VtnToolbar* bar : bars) {
        EXPECT_TRUE(aui->GetPane(bar).IsShown());
        // The frame fills in this object as it would for a showing menu; a check of 1 means that
        // the bar is visible.
        VtnCmdUI ui(bar->Desc().toggle, true);
        main->UpdateCommand(ui);
        EXPECT_TRUE(ui.IsEnabled());
        EXPECT_EQ(ui.Check(), 1);
        EXPECT_TRUE(main->RouteCommand(bar->Desc().toggle));
        EXPECT_FALSE(aui->GetPane(bar).IsShown()) << bar->Desc().resource;
        // Where toggle2 is set, the second command must bring back the bar that the first one hid.
        // Where it is 0, the same command is sent again.
        EXPECT_TRUE(main->RouteCommand(bar->Desc().toggle2 ? bar->Desc().toggle2 : bar->Desc().toggle));
        EXPECT_TRUE(aui->GetPane(bar).IsShown()) << bar->Desc().resource;
    }
    KeepScreenshot(WindowShot(main), "classic-frame.png");
}

TEST(MainBarsGui, TheRealFrameTakesEveryPlacedCommandButTheGreyedOnes)
{
    for (unsigned look : {213u, 216u}) {
        // A fresh run for each look, ended before the next one starts.
        AppTestRun run;
        run.WriteLook(look);
        ASSERT_TRUE(run.Start({"-nologo"}));
        WndMain* main = run.App().MainFrame();
        ASSERT_NE(main->ActiveProject(), nullptr);
        for (const auto& [id, where] : placed::Commands())
            EXPECT_EQ(main->HandlesCommand(id), placed::Greyed().count(id) == 0) << look << ": " << id;
        for (int id : placed::FrameCommands())
            EXPECT_TRUE(main->HandlesCommand(id)) << look << ": " << id;
    }
}

TEST(MainBarsGui, ItemsWhoseUpdateRemovesThemLeaveTheMenuWhenItShows)
{
    AppTestRun run;
    run.WriteLook(213);
    ASSERT_TRUE(run.Start({"-nologo"}));
    WndMain* main = run.App().MainFrame();
    wxMenuBar* bar = main->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // The developer tests, the three empty entries and "Boolean Self" are
    // in the menu resource; the update a showing menu sends takes them out.
    for (int id : {33017, 33062, 33063, 33068, 33072, 33106, 32776, 32784, 32793, 32994}) {
        wxMenu* owner = nullptr;
        ASSERT_NE(bar->FindItem(VtnWxCommandBridge::WxId(id), &owner), nullptr) << id;
        wxUpdateUIEvent e(VtnWxCommandBridge::WxId(id));
        // The event carries the menu that holds the item, as the update of a showing menu does.
        e.SetEventObject(owner);
        main->ProcessWindowEvent(e);
    }
    // A command that stays: updated the same way, it is kept.
    wxMenu* meshMenu = nullptr;
    ASSERT_NE(bar->FindItem(VtnWxCommandBridge::WxId(32996), &meshMenu), nullptr);
    wxUpdateUIEvent keep(VtnWxCommandBridge::WxId(32996));
    keep.SetEventObject(meshMenu);
    main->ProcessWindowEvent(keep);
    // Events are run before the menu bar is searched again, so a removal put off until after the
    // update is seen too.
    for (int i = 0; i < 5; ++i)
        wxYield();
    for (int id : {33017, 33062, 33063, 33068, 33072, 33106, 32776, 32784, 32793, 32994})
        EXPECT_EQ(bar->FindItem(VtnWxCommandBridge::WxId(id)), nullptr) << id;
    EXPECT_NE(bar->FindItem(VtnWxCommandBridge::WxId(32996)), nullptr);
}
