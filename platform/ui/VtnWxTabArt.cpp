/*
 * Paints a notebook's tabs by hand: face and outline, picture if there is one, then the caption in
 * a colour found by the page's index. The colour list is held by shared pointer, so a change made
 * to it elsewhere shows at the next drawing, in clones as well. No close button is drawn.
 */
#include "platform/ui/VtnWxTabArt.h"

#include <algorithm>

#include <wx/aui/auibook.h>
#include <wx/dc.h>
#include <wx/settings.h>

namespace {
constexpr uint32_t kSysGrayText = 17;
}

wxAuiTabArt* VtnWxTabArt::Clone()
{
    // The constructor takes only the colours, so the fonts must be carried over one by one.
    auto* art = new VtnWxTabArt(m_colours);
    art->SetNormalFont(m_normalFont);
    art->SetSelectedFont(m_selectedFont);
    art->SetMeasuringFont(m_measuringFont);
    return art;
}

wxColour VtnWxTabArt::ToWx(uint32_t word)
{
    // 0xFF000011 has low byte 17 and gives grey text; 0xFF000000 gives button text.
    if (word & 0xFF000000u)
        return wxSystemSettings::GetColour((word & 0xFF) == kSysGrayText ? wxSYS_COLOUR_GRAYTEXT : wxSYS_COLOUR_BTNTEXT);
    return wxColour(word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF);
}

void VtnWxTabArt::DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& inRect,
                          int closeButtonState, wxRect* outTabRect, wxRect* outButtonRect, int* xExtent)
{
    const wxSize size =
        GetTabSize(dc, wnd, page.caption, page.bitmap, page.active, closeButtonState, xExtent);
    const wxRect tab(inRect.x, inRect.y + inRect.height - size.y, size.x, size.y);

    // The tab: the face colour, the selected one in the window colour, an
    // outline open at the bottom.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(page.active ? wxSYS_COLOUR_WINDOW : wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(tab.x, tab.y + (page.active ? 0 : 2), tab.width, tab.height + 1);

    // The index of this page among the notebook's pages gives its colours.
    uint32_t word = 0xFF000000u;
    // The button text colour stays when the parent is no notebook, the page is not found or the
    // list has no entry for it.
    if (auto* book = dynamic_cast<wxAuiNotebook*>(wnd ? wnd->GetParent() : nullptr)) {
        const int index = book->GetPageIndex(page.window);
        if (index >= 0 && size_t(index) < m_colours->size()) {
            const auto& c = (*m_colours)[size_t(index)];
            word = page.hover ? c.second : c.first;
        }
    }
    dc.SetFont(page.active ? m_selectedFont : m_normalFont);
    dc.SetTextForeground(ToWx(word));
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(page.caption, &w, &h);
    // The tab's picture, when it has one, stands left of the centred text.
    int left = tab.x, width = tab.width;
    if (page.bitmap.IsOk()) {
        const wxBitmap bmp = page.bitmap.GetBitmapFor(wnd);
        const int gap = 4;
        // Picture and caption are centred as one block: tab 100, picture 16, text 40 make 60, so
        // the picture starts at 20 and the text at 40.
        const int content = bmp.GetLogicalWidth() + gap + w;
        const int x = tab.x + std::max(0, (tab.width - content) / 2);
        dc.DrawBitmap(bmp, x, tab.y + (tab.height - int(bmp.GetLogicalHeight())) / 2, true);
        left = x + int(bmp.GetLogicalWidth()) + gap;
        width = w;
    }
    dc.DrawText(page.caption, left + (width - w) / 2, tab.y + (tab.height - h) / 2);

    if (outTabRect)
        *outTabRect = tab;
    if (outButtonRect)
        *outButtonRect = wxRect();
}
