/*
 * Draws a list of paths in which the extension decides the text colour. SetPaths replaces the data
 * and the line count together; the list then calls OnMeasureItem and OnDrawItem for the lines it
 * shows, and the latter asks TextColour.
 */
#include "platform/ui/CListBoxColor.h"

#include <algorithm>
#include <cctype>

#include <wx/dc.h>
#include <wx/settings.h>

#include "platform/ui/VtnWxFont.h"
#include "platform/ui/VtnWxText.h"

CListBoxColor::CListBoxColor(wxWindow* parent, wxWindowID id) : wxVListBox(parent, id) {}

void CListBoxColor::SetPaths(std::vector<std::string> paths)
{
    m_paths = std::move(paths);
    SetItemCount(m_paths.size());
    RefreshAll();
}

bool CListBoxColor::IsKnownType(const std::string& path)
{
    static const char* const known[] = {"3pi", "cdm", "nsd", "iso", "stl", "dxf", "raw", "dms", "gsn"};
    // The folder part is cut off first so that a dot in it does not count: "/scans.stl/readme" has
    // no extension.
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    // The parameter is unsigned char because tolower is undefined for negative values, which UTF-8
    // bytes may be in a plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return std::find(std::begin(known), std::end(known), ext) != std::end(known);
}

uint32_t CListBoxColor::TextColour(const std::string& path, bool selected, uint32_t normal, uint32_t highlight,
                                   uint32_t other)
{
    // An unknown type keeps its own colour even when the line is selected.
    if (!IsKnownType(path))
        return other;
    return selected ? highlight : normal;
}

void CListBoxColor::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    if (n >= m_paths.size())
        return;
    const bool selected = IsSelected(n);
    const uint32_t colour = TextColour(m_paths[n], selected, VtnWxFont::Word(GetForegroundColour()),
                                       VtnWxFont::SystemColour(14), otherColor);
    // The transparent brush leaves the background visible inside the frame.
    if (IsCurrent(n) && HasFocus()) {
        dc.SetPen(wxPen(VtnWxFont::Colour(0x0000FF)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(rect);
    }
    dc.SetTextForeground(VtnWxFont::Colour(colour));
    const wxString text = VtnWxText::ToWx(m_paths[n]);
    const wxSize size = dc.GetTextExtent(text);
    // Centres the text vertically: a 16-pixel text in a 20-pixel line starts 2 pixels down.
    dc.DrawText(text, rect.x + 2, rect.y + (rect.height - size.y) / 2);
}

wxCoord CListBoxColor::OnMeasureItem(size_t) const
{
    // The same height for every line, with 4 pixels to spare around the text.
    return GetCharHeight() + 4;
}
