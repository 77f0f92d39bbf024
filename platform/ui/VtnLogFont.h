#pragma once
// A font as the controls describe it: face, height in pixels and the four
// style attributes. The wx templates convert it to and from wxFont, so the
// style rules can be computed (and tested) without a display.
#include <string>

struct VtnLogFont {
    std::string face;
    int height = 0;     // character height in pixels; 0 lets the toolkit choose
    int weight = 400;   // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const VtnLogFont&) const = default;
};
