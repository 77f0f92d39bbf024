// The tabs of the dialogs' tab controls on wx: each tab's text is drawn in
// the colour its tab control gives it, another one while hovered.
#include <gtest/gtest.h>

#include <wx/aui/auibook.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>

#include "platform/ui/VtnWxTabArt.h"

namespace {

// Whether some pixel of the picture has exactly that colour.
bool HasColour(const wxBitmap& bitmap, const wxColour& colour)
{
    const wxImage image = bitmap.ConvertToImage();
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                image.GetBlue(x, y) == colour.Blue())
                return true;
    return false;
}

TEST(TabArt, TextTakesTheTabsColourAndItsHoverColour)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tabs");
    auto* book = new wxAuiNotebook(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 200), wxAUI_NB_TOP);
    auto colours = std::make_shared<VtnWxTabArt::Colours>();
    colours->push_back({0x0000FF, 0x00FF00});  // red, green while hovered
    book->SetArtProvider(new VtnWxTabArt(colours));
    auto* page = new wxPanel(book);
    book->AddPage(page, "General");
    wxWindow* tabs = nullptr;
    for (wxWindow* child : book->GetChildren())
        if (dynamic_cast<wxAuiTabCtrl*>(child))
            tabs = child;
    ASSERT_NE(tabs, nullptr);

    auto draw = [&](bool hover) {
        wxBitmap bitmap(200, 40);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        wxAuiNotebookPage p;
        p.window = page;
        p.caption = "General";
        p.active = false;
        p.hover = hover;
        wxRect tab, button;
        int extent = 0;
        VtnWxTabArt art(colours);
        art.SetNormalFont(*wxNORMAL_FONT);
        art.SetSelectedFont(*wxNORMAL_FONT);
        art.SetMeasuringFont(*wxNORMAL_FONT);
        art.DrawTab(dc, tabs, p, wxRect(0, 0, 200, 40), wxAUI_BUTTON_STATE_HIDDEN, &tab, &button, &extent);
        dc.SelectObject(wxNullBitmap);
        EXPECT_GT(extent, 0);
        return bitmap;
    };
    const wxBitmap plain = draw(false), hovered = draw(true);
    EXPECT_TRUE(HasColour(plain, *wxRED));
    EXPECT_FALSE(HasColour(plain, wxColour(0, 255, 0)));
    EXPECT_TRUE(HasColour(hovered, wxColour(0, 255, 0)));
    EXPECT_FALSE(HasColour(hovered, *wxRED));
    frame->Destroy();
}

}  // namespace
