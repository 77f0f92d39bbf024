#include "core/measure/IgesRealFormat.h"

#include <cstdio>
#include <cstring>

void IgesRealFormat(double value, char* text)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15LG", static_cast<long double>(value));
    if (!std::strchr(buffer, '.')) {
        char* exponent = std::strchr(buffer, 'E');
        const std::size_t at = exponent ? static_cast<std::size_t>(exponent - buffer) : std::strlen(buffer);
        std::memmove(buffer + at + 2, buffer + at, std::strlen(buffer) - at + 1);
        buffer[at] = '.';
        buffer[at + 1] = '0';
    }
    // At most 22 characters for any finite double; the copy is bounded all
    // the same.
    std::strncpy(text, buffer, 23);
    text[23] = '\0';
}
