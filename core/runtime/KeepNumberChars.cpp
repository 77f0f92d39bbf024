/*
 * Overwrites characters in place, so the string keeps its length and each number its position.
 */
#include "core/runtime/KeepNumberChars.h"

void KeepNumberChars(char* text)
{
    if (text == nullptr)
        return;
    for (char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        const bool keep = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
        if (!keep)
            *p = ' ';
    }
}
