/*
 * Formats into a stack buffer first and goes to the heap only when the result does not fit; a
 * formatting error gives an empty string.
 */
#include "scene/annotation/VtnFormat.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

VtnString VtnFormat(const char* format, ...)
{
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return VtnString("");
    }
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        return VtnString::FromUtf8(small);
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    return VtnString::FromUtf8(big.data());
}
