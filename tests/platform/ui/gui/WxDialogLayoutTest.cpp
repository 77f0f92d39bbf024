// The wx backend sizes a dialog to what its controls need: never smaller
// than its template's extent in dialog units of its font, nor than its
// sizer's least size; a hint never cuts a control's own text; a group box is
// as wide as its caption; what the dialog shows or lengthens after opening
// makes the window grow, and a window that grows stays on the screen.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/statbox.h>

#include <memory>
#include <string>

#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"

namespace {
class WxDialogLayout : public ::testing::Test {
protected:
    void SetUp() override { VtnUi::Install(std::make_unique<VtnUiWxBackend>()); }
    void TearDown() override { VtnUi::Install(nullptr); }

    static VtnWxDialogPeer& Peer(VtnDialog& dlg) { return dynamic_cast<VtnWxDialogPeer&>(*dlg.Peer()); }
    static wxSize Client(VtnDialog& dlg) { return Peer(dlg).Window()->GetClientSize(); }
    static wxSize Text(wxWindow* w, const wxString& text)
    {
        wxClientDC dc(w);
        dc.SetFont(w->GetFont());
        return dc.GetTextExtent(text);
    }
    // The control lies inside the dialog's client area.
    static bool Inside(VtnDialog& dlg, int id)
    {
        wxWindow* top = Peer(dlg).Window();
        const wxRect client(top->ClientToScreen(wxPoint(0, 0)), top->GetClientSize());
        // From the control's place in its parent: a group box's own screen
        // position is where its caption ends.
        wxWindow* w = Peer(dlg).Control(id);
        return client.Contains(wxRect(w->GetParent()->ClientToScreen(w->GetPosition()), w->GetSize()));
    }
};

const char* const kCaption = "Which interface do you want to use, and for how long will you keep it ?";
}

TEST_F(WxDialogLayout, GroupBoxIsAsWideAsItsCaptionAndHoldsItsRadios)
{
    VtnDialog dlg(1, "Choice");
    dlg.AddGroupBox(10, kCaption);
    dlg.AddRadio(11, "One", VtnStyleGroup, 10);
    dlg.AddRadio(12, "Two", 0, 10);
    dlg.Create();
    wxWindow* box = Peer(dlg).Control(10);
    EXPECT_GE(box->GetSize().x, Text(box, kCaption).x);
    for (int id : {10, 11, 12})
        EXPECT_TRUE(Inside(dlg, id)) << id;
    dlg.DestroyWindow();
}

TEST_F(WxDialogLayout, TemplateExtentInDialogUnitsIsTheLeastClientSize)
{
    VtnDialog dlg(2, "Template");
    dlg.TemplateSize(200, 100);
    dlg.AddButton(IDOK, "OK");
    dlg.Create();
    wxWindow* top = Peer(dlg).Window();
    const wxSize units = top->ConvertDialogToPixels(wxSize(200, 100));
    EXPECT_GE(Client(dlg).x, units.x);
    EXPECT_GE(Client(dlg).y, units.y);
    dlg.DestroyWindow();
}

TEST_F(WxDialogLayout, HintsNeverCutAControlsOwnText)
{
    VtnDialog dlg(3, "Hints");
    dlg.AddButton(20, "A button with a rather long caption").Size(20, 8);
    dlg.AddButton(21, "Narrow in units").Extent(4, 4);
    dlg.AddEdit(22).Extent(120);
    dlg.Create();
    for (int id : {20, 21}) {
        wxWindow* b = Peer(dlg).Control(id);
        const wxSize text = Text(b, wxControl::RemoveMnemonics(b->GetLabel()));
        EXPECT_GE(b->GetSize().x, text.x) << id;
        EXPECT_GE(b->GetSize().y, text.y) << id;
        EXPECT_TRUE(Inside(dlg, id)) << id;
    }
    // An extent wider than the natural size widens the control.
    wxWindow* edit = Peer(dlg).Control(22);
    EXPECT_GE(edit->GetSize().x, edit->ConvertDialogToPixels(wxSize(120, 0)).x);
    dlg.DestroyWindow();
}

TEST_F(WxDialogLayout, WhatTheDialogShowsOrLengthensLaterStillFits)
{
    VtnDialog dlg(4, "Later");
    dlg.AddLabel(30, "Short");
    dlg.AddButton(31, "A hidden button with a very long caption indeed, wider than the rest", VtnStyleHidden);
    dlg.AddButton(IDOK, "OK");
    dlg.Create();
    dlg.ShowItem(31);
    EXPECT_TRUE(Inside(dlg, 31));
    const std::string longer(120, 'W');
    dlg.SetItemText(30, longer);
    EXPECT_TRUE(Inside(dlg, 30));
    EXPECT_GE(Peer(dlg).Control(30)->GetSize().x, Text(Peer(dlg).Control(30), longer).x);
    dlg.DestroyWindow();
}

TEST_F(WxDialogLayout, AWindowThatGrowsOnceShownStaysOnTheScreen)
{
    VtnDialog dlg(6, "Growing");
    dlg.AddLabel(50, "Short");
    dlg.AddButton(IDOK, "OK");
    dlg.Create();
    wxWindow* top = Peer(dlg).Window();
    ASSERT_TRUE(top->IsShown());
    const wxRect area = wxDisplay(0u).GetClientArea();
    // In the screen's bottom right corner, then longer and wider.
    top->Move(area.GetRight() - top->GetSize().x + 1, area.GetBottom() - top->GetSize().y + 1);
    std::string lines(60, 'W');
    for (int i = 0; i < 12; ++i)
        lines += "\nline " + std::to_string(i);
    dlg.SetItemText(50, lines);
    EXPECT_GT(top->GetSize().y, 100);
    EXPECT_TRUE(area.Contains(top->GetRect())) << top->GetRect().x << "," << top->GetRect().y;
    dlg.DestroyWindow();
}

// A dialog that its pages make larger before it shows opens centred on its
// final size: centred on its first size it would reach below the screen
// until moved back, which a screen without a window manager may not do
// before the first picture of it.
TEST_F(WxDialogLayout, ADialogGrownByItsPagesOpensCentredOnItsFinalSize)
{
    struct Paged : VtnDialog {
        Paged() : VtnDialog(7, "Paged"), page(8, "Page")
        {
            AddTab(60);
            AddButton(IDOK, "OK");
            for (int i = 0; i < 30; ++i)
                page.AddLabel(100 + i, "A line of the page, number " + std::to_string(i));
        }
        bool OnInitDialog() override
        {
            VtnDialog::OnInitDialog();
            page.CreatePage(*this, 60, "Page");
            return true;
        }
        VtnDialog page;
    } dlg;
    dlg.Create();
    const wxRect r = Peer(dlg).Window()->GetRect(), area = wxDisplay(0u).GetClientArea();
    EXPECT_GT(r.height, 300);
    EXPECT_NEAR(r.x + r.width / 2, area.x + area.width / 2, 2);
    EXPECT_NEAR(r.y + r.height / 2, area.y + area.height / 2, 2);
    dlg.DestroyWindow();
}

TEST_F(WxDialogLayout, LongTextsWrapWithinTheDialogAndReadBackWhole)
{
    std::string sentence;
    for (int i = 0; i < 40; ++i)
        sentence += "word" + std::to_string(i) + " ";
    sentence += "end";
    VtnDialog dlg(5, "Wrapping");
    dlg.TemplateSize(160, 60);
    dlg.AddLabel(40, sentence);
    dlg.AddCheckBox(41, "&" + sentence);
    dlg.Create();
    wxWindow* top = Peer(dlg).Window();
    const int width = top->ConvertDialogToPixels(wxSize(160, 0)).x;
    for (int id : {40, 41}) {
        EXPECT_LE(Peer(dlg).Control(id)->GetSize().x, width) << id;
        EXPECT_TRUE(Inside(dlg, id)) << id;
    }
    EXPECT_LE(Client(dlg).x, width + 8);
    EXPECT_EQ(dlg.GetItemText(40), sentence);
    EXPECT_EQ(dlg.GetItemText(41), "&" + sentence);
    dlg.SetItemText(40, "Short now");
    EXPECT_EQ(dlg.GetItemText(40), "Short now");
    dlg.DestroyWindow();
}

