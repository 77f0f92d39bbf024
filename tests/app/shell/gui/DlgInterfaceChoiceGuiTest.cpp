// The interface choice has no OK button: a real click on either choice ends
// it, the one already chosen (which a radio button reports clicked all the
// same) as well as the other.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/gdicmn.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <memory>

#include "app/res/AppResources.h"
#include "app/shell/DlgInterfaceChoice.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "tests/app/WxGuiTest.h"

namespace {
// Runs the dialog and clicks the middle of the indicator of choice id with
// the mouse once it shows; gives the dialog's result.
int RunAndClick(DlgInterfaceChoice& dlg, int id)
{
    wxTimer click, giveUp;
    click.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* peer = dynamic_cast<VtnWxDialogPeer*>(dlg.Peer());
        if (!peer || !peer->Window()->IsShownOnScreen())
            return;
        click.Stop();
        // Other window tests may share the display: the dialog goes to a
        // corner of its own, on top, before the pointer moves.
        wxWindow* top = peer->Window();
        const wxRect screen = wxGetClientDisplayRect();
        top->Move(screen.GetRight() - top->GetSize().x - 4, screen.GetBottom() - top->GetSize().y - 4);
        top->Raise();
        for (int i = 0; i < 5; ++i)
            wxYield();
        wxWindow* radio = peer->Control(id);
        const wxPoint at = radio->ClientToScreen(wxPoint(8, radio->GetSize().y / 2));
        wxUIActionSimulator mouse;
        mouse.MouseMove(at);
        wxYield();
        mouse.MouseClick();
    });
    giveUp.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dlg.EndDialog(IDABORT); });
    click.Start(100);
    giveUp.StartOnce(8000);
    return dlg.DoModal();
}
}

TEST(DlgInterfaceChoiceGui, AClickOnEitherChoiceEndsTheDialogWithIt)
{
    VtnUi::Install(std::make_unique<VtnUiWxBackend>());
    AppResources::Register();
    {
        DlgInterfaceChoice first(0, 0u);  // the modern interface preselected
        EXPECT_EQ(RunAndClick(first, DlgInterfaceChoice::IDC_MODERN), IDOK);
        EXPECT_EQ(first.m_Choice, 1);
    }
    {
        DlgInterfaceChoice first(0, 0u);
        EXPECT_EQ(RunAndClick(first, DlgInterfaceChoice::IDC_CLASSICAL), IDOK);
        EXPECT_EQ(first.m_Choice, 0);
    }
    VtnUi::Install(nullptr);
}
