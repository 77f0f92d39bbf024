#pragma once
// Turns any text into one safe file-name component: letters, digits and "-"
// stay; every other byte, "/" and "." included, becomes "_" and two
// hexadecimal digits. The result can never name another folder or a
// hidden file, and two different texts never give the same name.
#include <string>

std::string VtnSafeName(const std::string& text);
