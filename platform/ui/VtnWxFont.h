#pragma once
// Fonts and colour words between the controls' own descriptions and wx.
#include <cstdint>

#include <wx/colour.h>
#include <wx/font.h>

#include "platform/ui/VtnLogFont.h"

class VtnWxFont {
public:
    static VtnLogFont FromWx(const wxFont& font);
    static wxFont ToWx(const VtnLogFont& font);
    // 0x00BBGGRR colour words.
    static wxColour Colour(uint32_t rgb);
    static uint32_t Word(const wxColour& colour);
    // A system colour by its index (0 to 30), as a colour word.
    static uint32_t SystemColour(int index);
};
