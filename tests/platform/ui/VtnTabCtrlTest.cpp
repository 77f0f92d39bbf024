// The tab control of the multi-page dialogs on the in-memory window layer.
#include <gtest/gtest.h>

#include <memory>

#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnMemoryDialogPeer.h"
#include "platform/ui/VtnTabCtrl.h"
#include "UiTestFixture.h"

namespace {

constexpr int kTab = 1707;

class Host : public VtnDialog {
public:
    Host() : VtnDialog(420, "host")
    {
        AddTab(kTab);
        AddButton(IDCANCEL, "Cancel");
    }
};

class Page : public VtnDialog {
public:
    explicit Page(int id) : VtnDialog(id, "page") { AddLabel(1, "text"); }
};

// Three pages sit on tabs 0 to 2, with image indexes equal to their tab numbers. Tests act on the
// control directly or, through the dialog driver, as the user would.
class VtnTabCtrlTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        host.Create();
        // The host window is created before the control is attached to it, and pages are added
        // after that. The first page added becomes the selected one without a call to this
        // callback.
        tabs.Attach(host, kTab, [this](int i) { shown.push_back(i); });
        tabs.AddPage(a, "General", 0);
        tabs.AddPage(b, "Point", 1);
        tabs.AddPage(c, "Cloud", 2);
    }
    void TearDown() override
    {
        // Undone in reverse: the pages go before the host window that carries them, and the base
        // fixture comes last.
        a.DestroyWindow();
        b.DestroyWindow();
        c.DestroyWindow();
        host.DestroyWindow();
        UiTest::TearDown();
    }
    Host host;
    Page a{421}, b{426}, c{422};
    VtnTabCtrl tabs;
    // Tab indexes reported by the callback, in order.
    std::vector<int> shown;
};

TEST_F(VtnTabCtrlTest, FirstPageShownAtTheOffset)
{
    EXPECT_EQ(tabs.GetItemCount(), 3);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(tabs.m_PageOffsetX, 4);
    EXPECT_EQ(tabs.m_PageOffsetY, 28);
    EXPECT_EQ(tabs.GetPage(2), static_cast<VtnDialog*>(&c));
    EXPECT_EQ(tabs.GetImage(1), 1);
}

TEST_F(VtnTabCtrlTest, DisabledTabCannotBeSelected)
{
    tabs.EnableTab(1, false);
    // The result is a success flag, not an index: 0 means the selection was refused.
    EXPECT_EQ(tabs.SelectTab(1), 0);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    // By the user: the choice is taken back, the previous page stays.
    VtnDialogDriver(host).SelectTab(kTab, 1);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    // A choice taken back is not reported at all, not even as a change there and back.
    EXPECT_TRUE(shown.empty());
    VtnDialogDriver(host).SelectTab(kTab, 2);
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_EQ(shown, std::vector<int>{2});
    EXPECT_EQ(tabs.SelectTab(2), 1) << "already selected";
    // "General" is tab 0, yet the answer is 1 because the tab was found and selected.
    EXPECT_EQ(tabs.SelectTabByText("General"), 1);
    EXPECT_EQ(tabs.SelectTabByText("Nothing"), 0);
}

TEST_F(VtnTabCtrlTest, NextTabSkipsDisabledAndStopsAtTheEnds)
{
    tabs.EnableTab(1, false);
    // 1 steps forward and 0 steps back. With tab 1 disabled, the step from 0 lands on 2.
    EXPECT_EQ(tabs.SelectNextTab(1), 1);
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_EQ(tabs.SelectNextTab(1), 0) << "no wrapping";
    EXPECT_EQ(tabs.SelectNextTab(0), 1);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(tabs.SelectNextTab(0), 0);
}

TEST_F(VtnTabCtrlTest, TextColourFollowsTheTabsState)
{
    // Replaces the system colour lookup with two distinct answers, so the expected values show
    // whether a tab asked for index 17 or for another one.
    auto system = [](int index) { return index == 17 ? 0x808080u : 0x111111u; };
    tabs.EnableTab(2, false);
    tabs.SetHoverTab(1);
    EXPECT_EQ(tabs.TabTextColour(0, system), 0xFF0000u);
    EXPECT_EQ(tabs.TabTextColour(1, system), 0x0080FFu);
    EXPECT_EQ(tabs.TabTextColour(2, system), 0x808080u);
    // Without hovering, the tab under the mouse falls back to the normal text colour.
    tabs.m_HoverEnabled = false;
    EXPECT_EQ(tabs.TabTextColour(1, system), 0x111111u);
    tabs.EnableTab(2, true);
    EXPECT_EQ(tabs.TabTextColour(2, system), 0x111111u);
}

// The window draws the tabs in the colours handed to it at every change:
// each tab as it is and while hovered (system colours as 0xFF0000nn).
TEST_F(VtnTabCtrlTest, TheWindowGetsEachTabsColoursAtOnce)
{
    // The colours can be read back only from the in-memory window, so the cast must succeed before
    // anything else is checked.
    auto* peer = dynamic_cast<VtnMemoryDialogPeer*>(host.Peer());
    ASSERT_NE(peer, nullptr);
    using Pair = std::pair<uint32_t, uint32_t>;
    // The low byte is the system colour index: 0x11 is 17, the one used for disabled tabs.
    constexpr uint32_t kButtonText = 0xFF000012u, kGrey = 0xFF000011u;
    EXPECT_EQ(peer->TabColours(kTab, 0), Pair(0xFF0000u, 0xFF0000u)) << "selected";
    EXPECT_EQ(peer->TabColours(kTab, 1), Pair(kButtonText, 0x0080FFu));
    tabs.EnableTab(1, false);
    EXPECT_EQ(peer->TabColours(kTab, 1), Pair(kGrey, kGrey)) << "disabled, even under the mouse";
    tabs.EnableTab(1, true);
    EXPECT_EQ(peer->TabColours(kTab, 1), Pair(kButtonText, 0x0080FFu));
    // One selection changes two tabs: the new one gets the selected colour and the old one goes
    // back to the normal pair.
    VtnDialogDriver(host).SelectTab(kTab, 2);
    EXPECT_EQ(peer->TabColours(kTab, 2), Pair(0xFF0000u, 0xFF0000u));
    EXPECT_EQ(peer->TabColours(kTab, 0), Pair(kButtonText, 0x0080FFu));
}

// The image list is a strip of equal images: each tab shows the one its
// index picks, also a tab added afterwards; an index outside the strip
// shows none, and the mask colour goes with each picture.
TEST_F(VtnTabCtrlTest, EachTabShowsTheImageOfItsIndex)
{
    VtnImage::Pixels pixels;
    ASSERT_TRUE(pixels.Allocate(6, 2));
    // Three images 2 pixels wide: red, green, blue; the top-right pixel of
    // the blue one white.
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 6; ++x) {
            // Rows follow one another with 3 bytes per pixel. For x = 4, y = 1 the offset is 3 *
            // 10 = 30, and x / 2 = 2 then sets byte 32, the blue one.
            uint8_t* p = &pixels.rgb[3 * size_t(y * 6 + x)];
            p[x / 2] = 255;
        }
    // Pixel 5 is the last of the first row; filling bytes 15 to 17 makes it white.
    for (int k = 0; k < 3; ++k)
        pixels.rgb[3 * 5 + size_t(k)] = 255;
    auto strip = std::make_shared<VtnImage>();
    ASSERT_TRUE(strip->SetPixels(std::move(pixels)));
    // A strip 6 pixels wide cut into images of width 2 gives 3 images.
    tabs.SetImageList(strip, 2, 0x00FF00);
    EXPECT_EQ(tabs.GetImageCount(), 3);
    // Local pages are unknown to TearDown, so the test destroys their windows itself before they
    // go out of scope.
    Page d{423}, e{424};
    tabs.AddPage(d, "Late", 1);
    tabs.AddPage(e, "None", 8);
    auto* peer = dynamic_cast<VtnMemoryDialogPeer*>(host.Peer());
    ASSERT_NE(peer, nullptr);
    // Gives the channel that must be bright on each tab. Tab 3 was added later with image 1, so it
    // is green like tab 1.
    const int expected[4] = {0, 1, 2, 1};
    for (int tab = 0; tab < 4; ++tab) {
        uint32_t mask = 0;
        const auto image = peer->TabImage(kTab, tab, &mask);
        ASSERT_TRUE(image) << tab;
        EXPECT_EQ(mask, 0x00FF00u);
        ASSERT_EQ(image->GetWidth(), 2);
        ASSERT_EQ(image->GetHeight(), 2);
        uint8_t b, g, r;
        image->GetPixelColor(0, 0, b, g, r);
        // Put back into red, green, blue order so that the expected channel can serve as index.
        const uint8_t rgb[3] = {r, g, b};
        EXPECT_EQ(rgb[expected[tab]], 255) << tab;
        EXPECT_EQ(rgb[(expected[tab] + 1) % 3], 0) << tab;
    }
    uint8_t b, g, r;
    // In an image 2 high, y = 1 is the top row, so (1, 1) is the white pixel set above.
    peer->TabImage(kTab, 2)->GetPixelColor(1, 1, b, g, r);
    EXPECT_EQ(int(r) + g + b, 3 * 255) << "the strip's top row is the image's top row";
    EXPECT_FALSE(peer->TabImage(kTab, 4));
    d.DestroyWindow();
    e.DestroyWindow();
}

}  // namespace
