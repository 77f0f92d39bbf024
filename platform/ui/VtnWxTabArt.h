#pragma once
// VtnWxTabArt: the drawing of the tabs of a dialog's tab control on wx. A
// native notebook draws every tab in the theme's colours; the dialogs'
// tabs carry their own text colours (selected, disabled, hovered), which
// the tab control hands over per tab. A colour with the high byte set
// stands for a system colour (its low byte: 17 grey text, else button text).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <wx/aui/tabart.h>

class VtnWxTabArt : public wxAuiGenericTabArt {
public:
    // Per tab: the text colour, and the colour while the mouse is over it.
    using Colours = std::vector<std::pair<uint32_t, uint32_t>>;

    explicit VtnWxTabArt(std::shared_ptr<Colours> colours) : m_colours(std::move(colours)) {}

    wxAuiTabArt* Clone() override;
    void DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& inRect, int closeButtonState,
                 wxRect* outTabRect, wxRect* outButtonRect, int* xExtent) override;

    // The colour a word stands for.
    static wxColour ToWx(uint32_t word);

private:
    std::shared_ptr<Colours> m_colours;
};
