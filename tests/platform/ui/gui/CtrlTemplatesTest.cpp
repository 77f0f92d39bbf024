// CtrlFont and CtrlColor on real wx controls.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/ui/CtrlColor.h"
#include "platform/ui/CtrlFont.h"

namespace {

TEST(CtrlTemplates, ColouredBlinkingLabelWithItsOwnFont)
{
    // The frame owns its child controls: Destroy at the end of the test removes the label with it,
    // so nothing is deleted by hand.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "ctrl");
    auto* label = new CtrlColor<CtrlFont<wxStaticText>>(frame, wxID_ANY, "12.5");
    VtnLogFont arial;
    arial.face = "Arial";
    arial.height = 12;
    label->SetLogFont(arial);
    label->SetFontStyle(CtrlFontState::Bold, 0);
    label->SetFontStyle(CtrlFontState::Italic, 0);
    // The height replaces the 12 of the LogFont and leaves the bold and italic set before it, so
    // one font must carry all three.
    label->SetFontHeight(28);
    EXPECT_EQ(label->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(label->GetFont().GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(label->GetFont().GetPixelSize().GetHeight(), 28);

    label->SetTextColor(0x0000FF);
    EXPECT_EQ(VtnWxFont::Word(label->GetForegroundColour()), 0x0000FFu);
    // No background was set, so the label must report the system's button face.
    EXPECT_EQ(VtnWxFont::Word(label->GetBackgroundColour()), VtnWxFont::SystemColour(CtrlColorState::SysBtnFace));

    // The timer stays idle until SetBlink starts it.
    EXPECT_FALSE(label->BlinkTimer().IsRunning());
    label->SetBlinkTextColors(0x00FF00, 0x0040FF);
    label->SetBlink(1, 0);
    EXPECT_TRUE(label->BlinkTimer().IsRunning());
    EXPECT_EQ(label->BlinkTimer().GetInterval(), 1000);
    frame->Destroy();
}

TEST(CtrlTemplates, EditWithoutChangesKeepsItsFont)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "ctrl");
    auto* plain = new wxTextCtrl(frame, wxID_ANY);
    auto* edit = new CtrlFont<wxTextCtrl>(frame, wxID_ANY);
    EXPECT_EQ(edit->GetFont(), plain->GetFont());
    // Zero counts as no change of height, so the font still equals that of the untouched control.
    edit->SetFontHeight(0);
    EXPECT_EQ(edit->GetFont(), plain->GetFont());
    frame->Destroy();
}

}  // namespace
