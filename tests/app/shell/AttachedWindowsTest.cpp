// Floating windows that follow the main frame, on the in-memory window
// layer: moves, restore-sizes, and the rectangle filter's place.
#include <gtest/gtest.h>

#include <memory>

#include "app/res/AppResources.h"
#include "app/shell/AttachedWindows.h"
#include "app/shell/DlgRectFilter.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/document/FakeMainApp.h"

namespace {

using Rect = AttachedWindows::Rect;

class Floating : public VtnDialog {
public:
    Floating() : VtnDialog(991, "floating") { AddLabel(1, "x"); }
};

class AttachedWindowsTest : public ::testing::Test {
protected:
    void SetUp() override { VtnUi::Install(std::make_unique<VtnUiMemoryBackend>()); }
    void TearDown() override
    {
        AttachedWindows::Main().ClearFrame();
        VtnUi::Install(nullptr);
    }
    // A 300 x 200 window at (x, y), attached to list.
    std::unique_ptr<Floating> Open(AttachedWindows& list, int x, int y)
    {
        auto w = std::make_unique<Floating>();
        w->Create();
        w->MoveWindow(x, y);
        list.Attach(w.get());
        return w;
    }
    static Rect At(VtnDialog& w)
    {
        Rect r;
        w.GetWindowRect(r.left, r.top, r.right, r.bottom);
        return r;
    }
};

}  // namespace

TEST_F(AttachedWindowsTest, WindowsFollowTheFrameAndItsNearerEdges)
{
    AttachedWindows list;
    list.SetFrame({100, 100, 900, 700}, 20);
    auto nearLeft = Open(list, 150, 200);   // nearer the left and top edges
    auto nearRight = Open(list, 580, 480);  // nearer the right and bottom edges
    list.FrameMoved({120, 130, 920, 730});
    EXPECT_EQ(At(*nearLeft), (Rect{170, 230, 470, 430}));
    EXPECT_EQ(At(*nearRight), (Rect{600, 510, 900, 710}));
    // Moved by the top-left corner: the right and bottom edges stay, so do
    // the windows near them; those near the moved edges go with them.
    list.FrameMoved({100, 100, 920, 730});
    EXPECT_EQ(At(*nearLeft), (Rect{150, 200, 450, 400}));
    EXPECT_EQ(At(*nearRight), (Rect{600, 510, 900, 710}));
    EXPECT_EQ(list.LastFrame(), (Rect{100, 100, 920, 730}));

    // Detached windows stay where they are.
    list.Detach(nearLeft.get());
    list.FrameMoved({0, 0, 820, 630});
    EXPECT_EQ(At(*nearLeft), (Rect{150, 200, 450, 400}));
    EXPECT_EQ(At(*nearRight), (Rect{500, 410, 800, 610}));
}

TEST_F(AttachedWindowsTest, ResizingKeepsDistancesToTheNearerEdgesOfWindowsOverTheFrame)
{
    AttachedWindows list;
    list.SetFrame({100, 100, 900, 700}, 20);
    auto docked = Open(list, 580, 120);    // 20 from the right edge, 20 from the top
    auto outside = Open(list, 1000, 120);  // beside the frame
    list.FrameSized({100, 100, 1100, 800});
    EXPECT_EQ(At(*docked), (Rect{780, 120, 1080, 320}));
    EXPECT_EQ(At(*outside), (Rect{1000, 120, 1300, 320}));
    list.FrameSized({100, 100, 700, 500});
    EXPECT_EQ(At(*docked), (Rect{380, 120, 680, 320}));
}

TEST_F(AttachedWindowsTest, RectangleFilterOpensAtTheBottomLeftAboveTheStatusBarAndLeavesWhenClosed)
{
    FakeAppScope scope;
    AppResources::Register();
    AttachedWindows& main = AttachedWindows::Main();
    main.SetFrame({100, 50, 1100, 850}, 24);
    WndChild frame;
    frame.OnCommand(WndChild::ID_RECT_FILTER);
    DlgRectFilter* filter = frame.m_RectFilter;
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(main.IsAttached(filter));
    const Rect r = At(*filter);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 850 - 24);
    main.FrameMoved({110, 60, 1110, 860});
    EXPECT_EQ(At(*filter).left, 110);
    VtnDialogDriver(*filter).Close();
    EXPECT_EQ(frame.m_RectFilter, nullptr);
    EXPECT_EQ(main.Count(), 0u);
}
