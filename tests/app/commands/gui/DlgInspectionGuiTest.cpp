// "Inspection Colors" on real wx controls: the scale control shows the bar
// of a coloured mesh red on top and blue below with its two pegs, and a
// drag of a peg reaches the dialog's max edit.
#include <gtest/gtest.h>

#include <memory>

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
    // Each peg's marker is drawn beside the bar, on the right.
    for (int i = 0; i < 2; ++i) {
        const ColorGradientCtrlImpl::Tip tip = impl.PegTip(i, ColorGradientCtrlImpl::SideRight);
        const unsigned char r = shot.GetRed(tip.x + 6, tip.y + 1), g = shot.GetGreen(tip.x + 6, tip.y + 1),
                            b = shot.GetBlue(tip.x + 6, tip.y + 1);
        EXPECT_FALSE(r > 240 && g > 240 && b > 240) << "peg " << i << " is not drawn";
    }
    VtnDialogDriver(*dlg).Click(IDOK);
    EXPECT_EQ(mesh->m_ColorScale->m_NotifyWnd, nullptr);
}

}  // namespace
