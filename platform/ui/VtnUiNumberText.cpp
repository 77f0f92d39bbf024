#include "platform/ui/VtnUiNumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Strips blanks at both ends; false when nothing is left.
bool Trim(const std::string& text, std::string& out)
{
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    out = text.substr(b, e - b);
    return !out.empty();
}
}

std::string VtnUiNumberText::FormatReal(double value, int digits)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    std::string s = buf;
    for (const char* from : {"e-0", "e+0"}) {
        size_t at;
        while ((at = s.find(from)) != std::string::npos)
            s.erase(at + 2, 1);
    }
    return s;
}

std::string VtnUiNumberText::FormatInt(long long value)
{
    return std::to_string(value);
}

bool VtnUiNumberText::ParseInt(const std::string& text, long long& value, long long min, long long max)
{
    std::string t;
    if (!Trim(text, t))
        return false;
    size_t i = 0;
    bool negative = false;
    if (t[i] == '+' || t[i] == '-')
        negative = t[i++] == '-';
    if (i == t.size())
        return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
        const int d = t[i] - '0';
        if (v > (std::numeric_limits<long long>::max() - d) / 10)
            return false;
        v = v * 10 + d;
    }
    if (negative)
        v = -v;
    if (v < min || v > max)
        return false;
    value = v;
    return true;
}

bool VtnUiNumberText::ParseUnsigned(const std::string& text, unsigned long long& value, unsigned long long max)
{
    std::string t;
    if (!Trim(text, t))
        return false;
    size_t i = 0;
    if (t[i] == '+')
        ++i;
    if (i == t.size())
        return false;
    unsigned long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
        const unsigned d = unsigned(t[i] - '0');
        if (v > (max - d) / 10)
            return false;
        v = v * 10 + d;
    }
    value = v;
    return true;
}

bool VtnUiNumberText::ParseReal(const std::string& text, double& value)
{
    std::string t;
    if (!Trim(text.substr(0, 32), t))
        return false;
    // Only the plain decimal syntax: no hexadecimal, no "inf" or "nan".
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0' || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

size_t VtnUiNumberText::Utf16Length(const std::string& utf8)
{
    size_t n = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) == 0x80)
            continue; // continuation byte
        n += (c >= 0xF0) ? 2 : 1; // four-byte sequences are surrogate pairs
    }
    return n;
}
