/*
 * Escapes byte by byte. The "_" is escaped as well, which keeps results distinct: "a/b" gives
 * "a_2Fb", while the text "a_2Fb" gives "a_5F2Fb".
 */
#include "platform/system/VtnSafeName.h"

std::string VtnSafeName(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '_';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}
