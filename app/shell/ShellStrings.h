#pragma once
// ShellStrings: a string of the chosen language, or the English one when the
// language's text does not keep the English text's placeholders (%s, %d,
// ...) in the same order: a translation must not change what a format
// reads.
#include <string>

class ShellStrings {
public:
    static std::string Load(int id);
    // The printf conversions of a text, in order ("%%" left out).
    static std::string Placeholders(const std::string& text);
    // The n-th line of a text ("" when it has fewer). A command's string
    // holds its status-bar prompt, a line break, then its tooltip.
    static std::string Line(const std::string& text, int n);
};
