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
};
