/*
 * Shows the measurement panel's blocks as child windows of one wxPanel, with a scroll bar placed
 * by hand at its right edge. ReplaceControl puts such a panel where a dialog control was, and the
 * constructor binds the panel's events to the callbacks. Create enters each window in a map by id,
 * and the other methods find it there through Get. SetScroll shows or hides the bar, which changes
 * the width ClientSize returns, so a layout has to ask for the size again afterwards.
 */
#include "scene/annotation/DlgPointSurfaceWx.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include "core/runtime/E_Exception.h"
#include "core/runtime/VtnString.h"
#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "platform/ui/VtnWxText.h"

namespace {

// Inner margins of a read-only edit around its text.
constexpr int kEditBorder = 8;

wxString ToWx(const std::u16string& text)
{
    return VtnWxText::ToWx(VtnString(text.c_str()).ToUtf8());
}

}  // namespace

// Returns null, with the dialog unchanged, when it has no wx peer, the id has no control or the
// control has no parent. Otherwise the old control is hidden but not destroyed, and the caller
// owns the surface.
std::unique_ptr<DlgPointSurfaceWx> DlgPointSurfaceWx::ReplaceControl(VtnDialog& dialog, int id)
{
    auto* peer = dynamic_cast<VtnWxDialogPeer*>(dialog.Peer());
    wxWindow* control = peer ? peer->Control(id) : nullptr;
    if (!control || !control->GetParent())
        return nullptr;
    auto surface = std::make_unique<DlgPointSurfaceWx>(control->GetParent());
    wxPanel* panel = surface->Window();
    // Takes over the old place directly, which matters when the control is in no sizer.
    panel->SetSize(control->GetRect());
    if (wxSizer* row = control->GetContainingSizer()) {
        panel->SetMinSize(control->GetMinSize());
        row->Replace(control, panel, true);
        // The panel takes the spare height of the window as well as its width.
        if (wxSizerItem* item = row->GetItem(panel))
            item->SetFlag(wxEXPAND | wxALL);
        wxSizer* top = control->GetParent()->GetSizer();
        // The recursive search finds the item holding the row at any depth. It finds none when the
        // row is itself the top sizer, and then no proportion is set.
        if (wxSizerItem* item = top ? top->GetItem(row, true) : nullptr) {
            item->SetProportion(1);
            item->SetFlag(item->GetFlag() | wxEXPAND);
        }
    }
    control->Hide();
    control->GetParent()->Layout();
    return surface;
}

DlgPointSurfaceWx::DlgPointSurfaceWx(wxWindow* parent)
{
    wxPanel* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 150), wxBORDER_SUNKEN);
    m_Panel = panel;
    m_Bar = new wxScrollBar(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    m_Bar->Hide();
    // Command events travel up from a child to its parent, so binding once on the panel also
    // serves controls created later.
    for (const auto& type : {wxEVT_BUTTON, wxEVT_CHECKBOX})
        panel->Bind(type, [this](wxCommandEvent& e) {
            if (m_OnClick)
                m_OnClick(e.GetId());
        });
    // The thumb track event reports positions during a drag, so the blocks can follow before the
    // thumb is released.
    for (const auto& type : {wxEVT_SCROLL_CHANGED, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_LINEUP,
                             wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN})
        m_Bar->Bind(type, [this](wxScrollEvent& e) {
            if (m_OnScroll)
                m_OnScroll(e.GetPosition());
        });
    panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        // Skip lets wx go on with its own handling of the size event.
        e.Skip();
        if (m_Panel && m_Bar->IsShown()) {
            const wxSize size = m_Panel->GetClientSize();
            const int w = m_Bar->GetBestSize().GetWidth();
            m_Bar->SetSize(size.GetWidth() - w, 0, w, size.GetHeight());
        }
        if (m_OnSize)
            m_OnSize();
    });
}

DlgPointSurfaceWx::~DlgPointSurfaceWx()
{
    // Destroying the panel also destroys its children, the bar and the controls, so the map's
    // windows need no delete of their own.
    if (m_Panel)
        m_Panel->Destroy();
}

wxWindow* DlgPointSurfaceWx::Get(int id) const
{
    auto it = m_Controls.find(id);
    if (it == m_Controls.end())
        throw E_InconsistentValue();
    return it->second;
}

void DlgPointSurfaceWx::Create(int id, Kind kind, const std::u16string& text, bool visible)
{
    if (!m_Panel)
        return;
    wxWindow* w = nullptr;
    // The text is used for buttons and edits only; a check box or picture is created without it.
    switch (kind) {
    case Button: w = new wxButton(m_Panel, id, ToWx(text), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT); break;
    case Edit:
        // The edit has no scroll bar of its own because the whole panel scrolls. Word wrap matches
        // the way TextHeight counts lines.
        w = new wxTextCtrl(m_Panel, id, ToWx(text), wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL | wxTE_WORDWRAP | wxBORDER_NONE);
        break;
    case Check: w = new wxCheckBox(m_Panel, id, wxString()); break;
    case Picture: w = new wxPanel(m_Panel, id); break;
    }
    w->Show(visible);
    m_Controls[id] = w;
}

void DlgPointSurfaceWx::Destroy(int id)
{
    // An unknown id is ignored here, whereas Get would throw.
    auto it = m_Controls.find(id);
    if (it == m_Controls.end())
        return;
    if (m_Panel)
        it->second->Destroy();
    m_Controls.erase(it);
}

void DlgPointSurfaceWx::SetRect(int id, const Rect& r)
{
    // Sizes are raised to at least 1, so a height of 0 or -1 is set as 1. wx would read -1 as its
    // default coordinate, not as a size.
    Get(id)->SetSize(r.x, r.y, std::max(1, r.width), std::max(1, r.height));
}

DlgPointSurface::Rect DlgPointSurfaceWx::GetRect(int id) const
{
    const wxRect r = Get(id)->GetRect();
    return Rect{r.x, r.y, r.width, r.height};
}

void DlgPointSurfaceWx::Show(int id, bool show)
{
    Get(id)->Show(show);
}

bool DlgPointSurfaceWx::IsShown(int id) const
{
    return Get(id)->IsShown();
}

void DlgPointSurfaceWx::SetText(int id, const std::u16string& text)
{
    wxWindow* w = Get(id);
    // ChangeValue sends no text event, which SetValue would.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(w))
        edit->ChangeValue(ToWx(text));
    else
        w->SetLabel(ToWx(text));
}

std::u16string DlgPointSurfaceWx::GetText(int id) const
{
    wxWindow* w = Get(id);
    const wxString text = dynamic_cast<wxTextCtrl*>(w) ? dynamic_cast<wxTextCtrl*>(w)->GetValue() : w->GetLabel();
    return VtnString::FromUtf8(VtnWxText::FromWx(text).c_str()).m_Wide;
}

void DlgPointSurfaceWx::SetCheck(int id, int state)
{
    // Any state but 0 ticks the box, so 2 reads back as 1. Controls of other kinds ignore the
    // call, and GetCheck gives 0 for them.
    if (auto* c = dynamic_cast<wxCheckBox*>(Get(id)))
        c->SetValue(state != 0);
}

int DlgPointSurfaceWx::GetCheck(int id) const
{
    auto* c = dynamic_cast<wxCheckBox*>(Get(id));
    return c && c->GetValue() ? 1 : 0;
}

// Wraps the text itself, word by word, to find the height before the edit is sized. With 100
// usable pixels, words of 60, 30 and 40 and a space of 5, the first two take 95 and fit. The third
// would make 140, so it starts a second line, and the height is two lines plus the border.
int DlgPointSurfaceWx::TextHeight(const std::u16string& text, int width) const
{
    if (!m_Panel)
        return 0;
    wxClientDC dc(m_Panel);
    dc.SetFont(m_Panel->GetFont());
    const int lineHeight = dc.GetCharHeight();
    const int usable = std::max(1, width - kEditBorder);
    int lines = 0;
    wxString all = ToWx(text);
    all.Replace("\r\n", "\n");
    // This mode also returns empty rows, so blank lines add to the height.
    wxStringTokenizer rows(all, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (rows.HasMoreTokens()) {
        // Words wrap onto a new line when they pass the width.
        wxStringTokenizer words(rows.GetNextToken(), " ");
        int count = 1;
        wxString line;
        while (words.HasMoreTokens()) {
            const wxString word = words.GetNextToken();
            const wxString candidate = line.empty() ? word : line + " " + word;
            // The first word of a line is taken whatever its width, so no empty line is counted
            // before a long word.
            if (!line.empty() && dc.GetTextExtent(candidate).GetWidth() > usable) {
                ++count;
                line = word;
            } else {
                line = candidate;
            }
        }
        lines += count;
    }
    // At least one line is counted, even for empty text.
    return std::max(1, lines) * lineHeight + kEditBorder;
}

int DlgPointSurfaceWx::TextWidth(const std::u16string& text) const
{
    if (!m_Panel)
        return 0;
    wxClientDC dc(m_Panel);
    dc.SetFont(m_Panel->GetFont());
    return dc.GetTextExtent(ToWx(text)).GetWidth() + kEditBorder;
}

void DlgPointSurfaceWx::ClientSize(int& width, int& height) const
{
    // Set first, so that without a panel both sizes come back as 0.
    width = height = 0;
    if (!m_Panel)
        return;
    const wxSize size = m_Panel->GetClientSize();
    width = size.GetWidth() - (m_Bar->IsShown() ? m_Bar->GetBestSize().GetWidth() : 0);
    height = size.GetHeight();
}

void DlgPointSurfaceWx::SetScroll(int range, int page, int position)
{
    if (!m_Panel)
        return;
    const bool show = range > 0;
    if (show) {
        const wxSize size = m_Panel->GetClientSize();
        const int w = m_Bar->GetBestSize().GetWidth();
        m_Bar->SetSize(size.GetWidth() - w, 0, w, size.GetHeight());
        // A wx scroll bar stops at its range less the thumb size, so the page is added to the
        // range. With range 200 and page 150 the total is 350 and the last position is 350 - 150 =
        // 200.
        m_Bar->SetScrollbar(position, std::max(1, page), range + std::max(1, page), std::max(1, page));
    }
    m_Bar->Show(show);
}

int DlgPointSurfaceWx::ScrollPosition() const
{
    // A hidden bar may still hold an old thumb position, so 0 is returned for it.
    return m_Bar->IsShown() ? m_Bar->GetThumbPosition() : 0;
}

void DlgPointSurfaceWx::Refresh()
{
    if (m_Panel)
        m_Panel->Refresh();
}
