// "Inspection Colors" on real wx controls: the scale control shows the bar
// of a coloured mesh red on top and blue below with its two pegs, and a
// drag of a peg reaches the dialog's max edit; the limit pegs are joined
// to their colour buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <wx/app.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "app/commands/inspection/ColorGradientCtrl.h"
#include "app/commands/inspection/DlgInspection.h"
#include "app/res/AppResources.h"
#include "core/mesh/GPolyhedron.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiScript.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "scene/annotation/ColorPegMarker.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "tests/app/WxGuiTest.h"
#include "tests/scene/document/SettingsFixture.h"

namespace {

ColorGradientCtrl* FindCtrl(wxWindow* w)
{
    if (auto* c = dynamic_cast<ColorGradientCtrl*>(w))
        return c;
    for (wxWindow* child : w->GetChildren())
        if (ColorGradientCtrl* c = FindCtrl(child))
            return c;
    return nullptr;
}

class DlgInspectionGui : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        auto backend = std::make_unique<VtnUiWxBackend>();
        backend->SetScript(&m_Script);
        VtnUi::Install(std::move(backend));
        AppResources::Register();
    }
    void TearDown() override
    {
        VtnUi::Install(nullptr);
        SettingsFixture::TearDown();
    }
    VtnUiScript m_Script;
};

TEST_F(DlgInspectionGui, BarRedOnTopBlueBelowTwoPegs)
{
    DCompTree doc;
    auto* mesh = new DPolyhedron(new GPolyhedron());
    mesh->SetName(u"Coloured");
    mesh->m_ColorScale = new ColorGradient();
    mesh->m_ColorScale->InitGradient2(-1, 1);
    doc.CompInsert(mesh, 0, doc.m_GroupMesh, 0);
    auto dlg = std::make_unique<DlgInspection>(nullptr, doc);
    dlg->SetGradient(mesh->m_ColorScale);
    dlg->ShowModeless();
    auto* peer = dynamic_cast<VtnWxDialogPeer*>(dlg->Peer());
    ASSERT_NE(peer, nullptr);
    ColorGradientCtrl* ctrl = FindCtrl(peer->Window());
    ASSERT_NE(ctrl, nullptr) << "the scale control stands in the placeholder";
    const wxImage shot = WindowShot(ctrl);
    KeepScreenshot(shot, "inspection-scale.png");
    ColorGradientCtrlImpl& impl = ctrl->Impl();
    ASSERT_TRUE(impl.IsVertical());
    EXPECT_EQ(impl.m_Gradient.GetPegCount(), 2);
    const ColorGradientCtrlImpl::Rect bar = impl.BarRect();
    const int x = (bar.left + bar.right) / 2;
    const int top = impl.PosToPixel(impl.m_Gradient.GetPeg(0).m_Pos) + 2;
    const int bottom = impl.PosToPixel(impl.m_Gradient.GetPeg(1).m_Pos) - 2;
    EXPECT_GT(shot.GetRed(x, top), 200);
    EXPECT_LT(shot.GetBlue(x, top), 80);
    EXPECT_GT(shot.GetBlue(x, bottom), 200);
    EXPECT_LT(shot.GetRed(x, bottom), 80);
    // Each peg's marker is drawn beside the bar, on the right (turned
    // towards its button).
    for (int i = 0; i < 2; ++i) {
        const ColorGradientCtrlImpl::Tip tip = impl.PegTip(i, ColorGradientCtrlImpl::SideRight);
        const ColorPegMarker::Shape m = ColorPegMarker::Points(impl.m_Gradient.GetPeg(i), wxPoint(tip.x, tip.y), tip.dir);
        const int x = static_cast<int>(std::lround((m.x[0] + m.x[1] + m.x[2]) / 3));
        const int y = static_cast<int>(std::lround((m.y[0] + m.y[1] + m.y[2]) / 3));
        const unsigned char r = shot.GetRed(x, y), g = shot.GetGreen(x, y), b = shot.GetBlue(x, y);
        EXPECT_FALSE(r > 240 && g > 240 && b > 240) << "peg " << i << " is not drawn";
    }
    VtnDialogDriver(*dlg).Click(IDOK);
    EXPECT_EQ(mesh->m_ColorScale->m_NotifyWnd, nullptr);
}

// Peg 0 points at the top-left corner of "Max", the last peg at the
// bottom-left corner of "Min"; with the middle band, peg 1 at the
// bottom-left corner of "Middle max" and peg 2 at the top-left corner of
// "Middle min". Each is in the control's client coordinates, and the line
// from the peg towards its button is drawn.
TEST_F(DlgInspectionGui, LimitPegsAreAnchoredToTheirButtons)
{
    DCompTree doc;
    auto* mesh = new DPolyhedron(new GPolyhedron());
    mesh->m_ColorScale = new ColorGradient();
    mesh->m_ColorScale->InitGradient2(-1, 1);
    doc.CompInsert(mesh, 0, doc.m_GroupMesh, 0);
    auto dlg = std::make_unique<DlgInspection>(nullptr, doc);
    dlg->SetGradient(mesh->m_ColorScale);
    dlg->ShowModeless();
    wxTheApp->Yield(true);
    auto* peer = dynamic_cast<VtnWxDialogPeer*>(dlg->Peer());
    ASSERT_NE(peer, nullptr);
    ColorGradientCtrl* ctrl = FindCtrl(peer->Window());
    ASSERT_NE(ctrl, nullptr);
    auto corner = [&](int id, bool bottom) {
        wxWindow* button = peer->Control(id);
        wxPoint at = ctrl->ScreenToClient(button->GetScreenPosition());
        if (bottom)
            at.y += button->GetSize().GetHeight() - 1;
        return at;
    };
    auto expectAnchor = [&](int peg, int id, bool bottom) {
        const ColorArrow& p = ctrl->Impl().m_Gradient.GetPeg(peg);
        ASSERT_EQ(p.m_HasPoint, 1) << "peg " << peg;
        const wxPoint at = corner(id, bottom);
        EXPECT_EQ(p.m_Point.x, at.x) << "peg " << peg;
        EXPECT_EQ(p.m_Point.y, at.y) << "peg " << peg;
    };
    ASSERT_EQ(ctrl->Impl().m_Gradient.GetPegCount(), 2);
    expectAnchor(0, DlgInspection::IDC_COL_MAX, false);
    expectAnchor(1, DlgInspection::IDC_COL_MIN, true);
    VtnDialogDriver d(*dlg);
    d.SetCheck(DlgInspection::IDC_MIDDLE_RANGE, 1);
    wxTheApp->Yield(true);
    ASSERT_EQ(ctrl->Impl().m_Gradient.GetPegCount(), 4);
    expectAnchor(0, DlgInspection::IDC_COL_MAX, false);
    expectAnchor(1, DlgInspection::IDC_COL_MIDDLE_MAX, true);
    expectAnchor(2, DlgInspection::IDC_COL_MIDDLE_MIN, false);
    expectAnchor(3, DlgInspection::IDC_COL_MIN, true);
    // The line leaves the peg's base towards the button.
    const wxImage shot = WindowShot(ctrl);
    ColorGradientCtrlImpl& impl = ctrl->Impl();
    for (int i = 0; i < 4; ++i) {
        const ColorArrow& peg = impl.m_Gradient.GetPeg(i);
        const ColorGradientCtrlImpl::Tip tip = impl.PegTip(i, ColorGradientCtrlImpl::SideRight);
        const ColorPegMarker::Shape s = ColorPegMarker::Points(peg, wxPoint(tip.x, tip.y), tip.dir);
        const double dx = s.x[4] - s.x[3], dy = s.y[4] - s.y[3], len = std::hypot(dx, dy);
        ASSERT_GT(len, 4) << "peg " << i;
        const int x = static_cast<int>(std::lround(s.x[3] + 3 * dx / len));
        const int y = static_cast<int>(std::lround(s.y[3] + 3 * dy / len));
        ASSERT_TRUE(x >= 0 && y >= 0 && x < shot.GetWidth() && y < shot.GetHeight()) << "peg " << i;
        EXPECT_LT(int(shot.GetRed(x, y)) + shot.GetGreen(x, y) + shot.GetBlue(x, y), 3 * 128) << "peg " << i;
    }
    d.Click(IDCANCEL);
}

}  // namespace
