#include "app/commands/inspection/ReportText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

void ReportText::Ascii(const char* text, size_t n)
{
    const size_t at = m_To.size();
    m_To.resize(at + 2 * n);
    char* to = &m_To[at];
    for (size_t i = 0; i < n; ++i) {
        to[2 * i] = text[i];
        to[2 * i + 1] = 0;
    }
}

void ReportText::Integer(long value)
{
    char buffer[24];
    Ascii(buffer, static_cast<size_t>(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer));
}

void ReportText::Decimal(double value, char mark)
{
    char buffer[400];
    const size_t n = Number(value, buffer);
    if (mark != '.')
        for (size_t i = 0; i < n; ++i)
            if (buffer[i] == '.')
                buffer[i] = mark;
    Ascii(buffer, n);
}

// A number as "%.3f" would give it (to_chars rounds the exact binary value
// as printf does), into out; returns its length.
size_t ReportText::Number(double value, char* out)
{
    // Coordinates carry float noise: no "-0.000" for a zero difference.
    if (value > -0.0005 && value < 0.0005)
        value = 0.0;
    // Thousandths as an integer unless the product falls near a half (its
    // rounding error is below 1e-4 here), where only the exact binary
    // value decides: those, and huge values, go the long way.
    const double scaled = value * 1000.0;
    if (scaled > -1e12 && scaled < 1e12) {
        const double below = std::floor(scaled), fraction = scaled - below;
        if (std::fabs(fraction - 0.5) > 1e-3) {
            long long thousandths = static_cast<long long>(fraction > 0.5 ? below + 1.0 : below);
            if (thousandths != 0) {
                char* at = out;
                if (thousandths < 0) {
                    *at++ = '-';
                    thousandths = -thousandths;
                }
                at = std::to_chars(at, at + 24, thousandths / 1000).ptr;
                const int rest = static_cast<int>(thousandths % 1000);
                at[0] = '.';
                at[1] = static_cast<char>('0' + rest / 100);
                at[2] = static_cast<char>('0' + rest / 10 % 10);
                at[3] = static_cast<char>('0' + rest % 10);
                return static_cast<size_t>(at + 4 - out);
            }
        }
    }
    if (!std::isfinite(value))
        return static_cast<size_t>(std::snprintf(out, 64, "%.3f", value));
    const std::to_chars_result r = std::to_chars(out, out + 400, value, std::chars_format::fixed, 3);
    return static_cast<size_t>(r.ptr - out);
}

std::string ReportText::Utf16(const std::string& utf8)
{
    // Decoded here: the rows are mostly ASCII and this runs once a line.
    std::string bytes;
    bytes.reserve(utf8.size() * 2);
    auto unit = [&bytes](unsigned u) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>((u >> 8) & 0xFF);
    };
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < n) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((c >> 4) == 0xE && i + 2 < n) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < n) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 3]) & 0x3Fu);
            len = 4;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
        i += len;
    }
    return bytes;
}
