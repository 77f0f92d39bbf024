#pragma once
// CListBoxColor: a list of file paths drawn by itself, where the paths of
// other types than the scanner formats the program reads directly are
// written in a colour of their own (otherColor).
#include <cstdint>
#include <string>
#include <vector>

#include <wx/vlbox.h>

class CListBoxColor : public wxVListBox {
public:
    CListBoxColor(wxWindow* parent, wxWindowID id);

    void SetPaths(std::vector<std::string> paths);
    const std::vector<std::string>& Paths() const { return m_paths; }

    // True for a path whose extension (after the last '.' of the part after
    // the last separator) is one of the known types, in any case.
    static bool IsKnownType(const std::string& path);
    // The colour a line's text is drawn in.
    static uint32_t TextColour(const std::string& path, bool selected, uint32_t normal, uint32_t highlight,
                               uint32_t other);

    uint32_t otherColor = 0xD51717;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

private:
    std::vector<std::string> m_paths;
};
