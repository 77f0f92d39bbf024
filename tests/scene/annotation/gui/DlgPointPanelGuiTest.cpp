// The point dialog's measurement panel on wx under Xvfb: real buttons and
// edits in the report's place, expansion moving the later blocks, and the
// scroll bar narrowing the blocks when the report overflows.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "platform/ui/VtnDialogPeer.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/annotation/DlgPointBloc.h"
#include "scene/annotation/DlgPointSurfaceWx.h"
#include "scene/annotation/DlgPointTxt.h"
#include "scene/document/DCompTree.h"
#include "tests/app/WxGuiTest.h"
#include "tests/scene/annotation/gui/SceneWxEnvironment.h"
#include "tests/scene/document/FakeMainApp.h"
#include "tests/scene/document/FakeView.h"
#include "tests/scene/document/SettingsFixture.h"

namespace {

const auto* const g_Environment = ::testing::AddGlobalTestEnvironment(new SceneWxEnvironment);

class PointPanelGui : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        VtnUi::Install(std::make_unique<VtnUiWxBackend>());
        view.m_Tree = &doc;
        doc.m_Scenes.RecordNewElm_I(&view);
        doc.m_CurScene = &view;
        dlg = new DlgPoint(&doc);
        ASSERT_TRUE(dlg->Create());
    }
    void TearDown() override
    {
        delete dlg;
        doc.m_Scenes.Clear();
        VtnUi::Install(nullptr);
        SettingsFixture::TearDown();
    }
    DlgPointBloc* Block(int i)
    {
        DlgPointBloc* b = dlg->m_Panel->m_FirstBlock;
        while (b && i-- > 0)
            b = b->m_Next;
        return b;
    }

    FakeAppScope app;
    DCompTree doc;
    FakeView view;
    DlgPoint* dlg = nullptr;
};

TEST_F(PointPanelGui, SixBlocksShowButtonsTitlesAndScroll)
{
    auto* surface = dynamic_cast<DlgPointSurfaceWx*>(&dlg->m_Panel->Surface());
    ASSERT_NE(surface, nullptr);
    wxWindow* window = dynamic_cast<VtnWxDialogPeer*>(dlg->Peer())->Window();
    window->SetSize(460, 420);
    window->Layout();
    const int kinds[] = {DlgPoint::BlocCoor, DlgPoint::BlocAngPlane, DlgPoint::BlocDistPtPl,
                         DlgPoint::BlocPlPl, DlgPoint::BlocAngSeg,   DlgPoint::BlocSegSeg};
    for (int i = 0; i < 6; ++i)
        dlg->m_Report.push_back({kinds[i], u"BLOCK " + std::u16string(1, u'1' + i),
                                 u"First line of the detail\r\nSecond line\r\nThird line"});
    dlg->m_Panel->ShowReport(*dlg);
    for (int i = 0; i < 6; ++i) {
        auto* button = dynamic_cast<wxButton*>(surface->Window()->FindWindow(Block(i)->m_ButtonId));
        auto* title = dynamic_cast<wxTextCtrl*>(surface->Window()->FindWindow(Block(i)->m_TitleId));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(button->GetLabel(), "+");
        EXPECT_EQ(title->GetValue(), wxString::Format("BLOCK %d", i + 1));
        EXPECT_TRUE(button->IsShown());
    }
    const wxImage shot = WindowShot(window);
    EXPECT_FALSE(KeepScreenshot(shot, "DlgPointPanel.png").empty());

    // Expanding, then collapsing, the first block moves the others by its detail.
    wxWindow* second = surface->Window()->FindWindow(Block(1)->m_ButtonId);
    const int top = second->GetPosition().y;
    dlg->m_Panel->OnCommand(Block(0)->m_ButtonId);
    EXPECT_EQ(surface->Window()->FindWindow(Block(0)->m_ButtonId)->GetLabel(), "-");
    const int detail = Block(0)->GetBottom() - surface->GetRect(Block(0)->m_TitleId).Bottom();
    EXPECT_EQ(second->GetPosition().y, top + detail);
    dlg->m_Panel->OnCommand(Block(0)->m_ButtonId);
    EXPECT_EQ(second->GetPosition().y, top);

    // Every block open: the report overflows, the bar shows and the blocks
    // are laid out again narrower.
    const int wide = surface->GetRect(Block(0)->m_TitleId).width;
    for (int i = 0; i < 6; ++i)
        dlg->m_Panel->OnCommand(Block(i)->m_ButtonId);
    EXPECT_GT(dlg->m_Panel->m_Range, 0);
    EXPECT_LT(surface->GetRect(Block(0)->m_TitleId).width, wide);
    KeepScreenshot(WindowShot(window), "DlgPointPanelExpanded.png");
}

// Docking on wx: the point dialog's window lies under its owner's, as wide,
// without a caption, and follows the owner when the owner is moved or
// resized (the owner docks it again from its move and size events, as the
// command dialogs do).
TEST_F(PointPanelGui, DocksUnderItsOwnerWindowAndFollowsIt)
{
    delete dlg;
    dlg = new DlgPoint(&doc);
    class Owner : public VtnDialog {
    public:
        explicit Owner(DlgPoint*& point) : VtnDialog(1, "Command"), m_Point(point) {}
        void OnMove(int, int) override { m_Point->UpdatePosition(this); }
        void OnSize(int, int) override { m_Point->UpdatePosition(this); }
        DlgPoint*& m_Point;
    } owner(dlg);
    owner.AddButton(IDOK, "OK");
    ASSERT_TRUE(owner.Create());
    owner.Peer()->SetWindowRect(120, 60, 380, 240);
    wxYield();
    dlg->AttachDialog(&owner);
    wxYield();
    int l, t, r, b;
    owner.GetWindowRect(l, t, r, b);
    int pl, pt, pr, pb;
    dlg->GetWindowRect(pl, pt, pr, pb);
    EXPECT_EQ(pl, l);
    EXPECT_EQ(pt, b);
    EXPECT_EQ(pr - pl, r - l);
    EXPECT_TRUE(dlg->Peer()->IsDockedFrame());
    const int height = pb - pt;
    // The window system reports the new place asynchronously: wait for it.
    auto follows = [&] {
        for (int i = 0; i < 100; ++i) {
            wxYield();
            owner.GetWindowRect(l, t, r, b);
            dlg->GetWindowRect(pl, pt, pr, pb);
            if (pl == l && pt == b && pr == r)
                return true;
            wxMilliSleep(20);
        }
        return false;
    };
    owner.MoveWindow(200, 90);
    EXPECT_TRUE(follows()) << pl << " " << pt << " under " << l << " " << b;
    EXPECT_EQ(l, 200);
    EXPECT_EQ(pb - pt, height);
    owner.Peer()->SetWindowRect(150, 80, 460, 260);
    EXPECT_TRUE(follows()) << pl << " " << pt << " " << pr << " under " << l << " " << b << " " << r;
    EXPECT_EQ(r - l, 460);
    EXPECT_EQ(pb - pt, height);
    owner.DestroyWindow();
}

}  // namespace
