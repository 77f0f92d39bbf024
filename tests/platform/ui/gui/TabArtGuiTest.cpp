// The tabs of the dialogs' tab controls on wx: each tab's text is drawn in
// the colour its tab control gives it, another one while hovered, and a
// disabled tab is refused before the notebook changes page.
#include <gtest/gtest.h>

#include <wx/aui/auibook.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>

#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnTabCtrl.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "platform/ui/VtnWxTabArt.h"

namespace {

// Whether some pixel of the picture has exactly that colour.
bool HasColour(const wxBitmap& bitmap, const wxColour& colour)
{
    // The comparison is exact, so blended pixels at the edges of letters do not count: at least
    // one pixel must have the full colour.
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
    // The notebook takes ownership of its art provider. The colours are shared by pointer between
    // this one and the one made in draw.
    book->SetArtProvider(new VtnWxTabArt(colours));
    auto* page = new wxPanel(book);
    book->AddPage(page, "General");
    // The notebook makes its tab control itself, so the test finds it by type among the children;
    // DrawTab needs it as the window it draws for.
    wxWindow* tabs = nullptr;
    for (wxWindow* child : book->GetChildren())
        if (dynamic_cast<wxAuiTabCtrl*>(child))
            tabs = child;
    ASSERT_NE(tabs, nullptr);

    // Draws a single inactive tab into a bitmap on a white ground, so red or green can come only
    // from the tab's own drawing. Only the hover flag differs between the two pictures.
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
        // The bitmap must leave the DC before anything else reads it, as HasColour does by
        // converting it to an image.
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

TEST(TabArt, ADisabledTabsPageNeverShowsEvenForAMoment)
{
    VtnUi::Install(std::make_unique<VtnUiWxBackend>());
    struct Host : VtnDialog {
        Host() : VtnDialog(420, "host") { AddTab(1707); }
    } host;
    struct Page : VtnDialog {
        explicit Page(int id) : VtnDialog(id, "page") { AddLabel(1, "text"); }
    } a(421), b(426), c(422);
    ASSERT_TRUE(host.Create());
    VtnTabCtrl tabs;
    std::vector<int> selected;
    tabs.Attach(host, 1707, [&](int i) { selected.push_back(i); });
    tabs.AddPage(a, "General");
    tabs.AddPage(b, "Point");
    tabs.AddPage(c, "Cloud");
    host.ShowWindow(true);
    // Index 1 is the page "Point", the dialog b.
    tabs.EnableTab(1, false);

    auto window = [](VtnDialog& d) { return dynamic_cast<VtnWxDialogPeer*>(d.Peer())->Window(); };
    auto* book = dynamic_cast<wxAuiNotebook*>(dynamic_cast<VtnWxDialogPeer*>(host.Peer())->Control(1707));
    ASSERT_NE(book, nullptr);
    int shownB = 0, changes = 0;
    // Bound before the selection is tried, so that a page shown and hidden again at once is still
    // counted; IsShown afterwards could not tell. Hiding sends this event too, but then adds 0.
    window(b)->Bind(wxEVT_SHOW, [&](wxShowEvent& e) {
        shownB += e.IsShown();
        e.Skip();
    });
    book->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, [&](wxAuiNotebookEvent& e) {
        ++changes;
        // Handlers bound later run first, so without Skip the event would stop here and not reach
        // those bound earlier.
        e.Skip();
    });
    // A click on a tab selects through the notebook's own selection path.
    book->SetSelection(1);
    EXPECT_EQ(book->GetSelection(), 0);
    EXPECT_EQ(shownB, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(window(b)->IsShown());
    EXPECT_TRUE(window(a)->IsShown());
    // Neither the refused tab nor the first page, selected when it was added, is reported to the
    // callback.
    EXPECT_TRUE(selected.empty());
    book->SetSelection(2);
    EXPECT_EQ(book->GetSelection(), 2);
    EXPECT_EQ(selected, std::vector<int>{2});
    tabs.EnableTab(1, true);
    book->SetSelection(1);
    // Once enabled, the same call shows the page exactly once, which also proves that the counter
    // works and the zero above meant something.
    EXPECT_EQ(shownB, 1);
    EXPECT_EQ(selected, (std::vector<int>{2, 1}));

    // The pages are destroyed before the host whose notebook holds them, and the backend is
    // removed only when all four dialogs are gone.
    for (VtnDialog* d : {static_cast<VtnDialog*>(&a), static_cast<VtnDialog*>(&b), static_cast<VtnDialog*>(&c)})
        d->DestroyWindow();
    host.DestroyWindow();
    VtnUi::Install(nullptr);
}

}  // namespace
