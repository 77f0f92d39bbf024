/*
 * Converts fonts and colours between wx objects and the plain descriptions the controls keep, one
 * field at a time and without state. Font heights travel as pixels, not points.
 */
#include "platform/ui/VtnWxFont.h"

#include <string>

#include <wx/settings.h>

VtnLogFont VtnWxFont::FromWx(const wxFont& font)
{
    VtnLogFont f;
    f.face = std::string(font.GetFaceName().utf8_str());
    f.height = font.GetPixelSize().GetHeight();
    f.weight = font.GetNumericWeight();
    f.italic = font.GetStyle() == wxFONTSTYLE_ITALIC;
    f.underline = font.GetUnderlined();
    f.strikeOut = font.GetStrikethrough();
    return f;
}

wxFont VtnWxFont::ToWx(const VtnLogFont& f)
{
    // A height of zero or less falls back to 12 pixels.
    wxFontInfo info(wxSize(0, f.height > 0 ? f.height : 12));
    if (!f.face.empty())
        info.FaceName(wxString::FromUTF8(f.face));
    info.Italic(f.italic).Underlined(f.underline).Strikethrough(f.strikeOut);
    wxFont font(info);
    font.SetNumericWeight(f.weight);
    return font;
}

wxColour VtnWxFont::Colour(uint32_t rgb)
{
    // 0x6A240A gives red 0x0A, green 0x24 and blue 0x6A; the top byte is dropped.
    return wxColour(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

uint32_t VtnWxFont::Word(const wxColour& c)
{
    return uint32_t(c.Red()) | uint32_t(c.Green()) << 8 | uint32_t(c.Blue()) << 16;
}

uint32_t VtnWxFont::SystemColour(int index)
{
    // An index out of wx's range gives 0, the word for black.
    if (index < 0 || index >= int(wxSYS_COLOUR_MAX))
        return 0;
    return Word(wxSystemSettings::GetColour(static_cast<wxSystemColour>(index)));
}
