/*
 * Fills one directive of a UTF-16 format by scanning it by hand, and passes only a rebuilt narrow
 * number directive to snprintf. The inserted text is never scanned again, so a percent sign inside
 * it stays as it is.
 */
#include "scene/document/VtnTextFormat.h"

#include <cstdio>
#include <string>

namespace {

// A null wide pointer counts as the empty string.
std::u16string Wide(const VtnString& s)
{
    return s.m_Wide ? std::u16string(s.m_Wide) : std::u16string();
}

// Fills the first directive whose conversion is wanted; others stay as text.
std::u16string Fill(const std::u16string& format, char16_t wanted, long number, const std::u16string& text)
{
    std::u16string out;
    bool filled = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        if (format[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        std::string spec = "%";
        while (j < format.size() && (format[j] == u'-' || format[j] == u'+' || format[j] == u' ' ||
                                     format[j] == u'0' || format[j] == u'.' || (format[j] >= u'1' && format[j] <= u'9') ||
                                     format[j] == u'l')) {
            // The l is dropped because "ld" is appended below: "%d" and "%ld" both become "%ld",
            // matching the long argument.
            if (format[j] != u'l')
                spec += static_cast<char>(format[j]);
            ++j;
        }
        // Only the percent sign is copied and i stays on it, so the rest follows as plain text:
        // "%03d of %d" with 7 gives "007 of %d".
        if (filled || j >= format.size() || format[j] != wanted) {
            out += format[i];
            continue;
        }
        filled = true;
        // Flags and width are ignored for a text: "%10s" inserts it unpadded.
        if (wanted == u's') {
            out += text;
        } else {
            spec += "ld";
            char buffer[64];
            // Output is cut at 63 characters when the width or precision asks for more.
            std::snprintf(buffer, sizeof buffer, spec.c_str(), number);
            for (const char* p = buffer; *p; ++p)
                out += static_cast<char16_t>(static_cast<unsigned char>(*p));
        }
        i = j;
    }
    return out;
}

}  // namespace

VtnString VtnFormatNumber(const VtnString& format, long number)
{
    return VtnString(Fill(Wide(format), u'd', number, std::u16string()).c_str());
}

VtnString VtnFormatText(const VtnString& format, const VtnString& text)
{
    return VtnString(Fill(Wide(format), u's', 0, Wide(text)).c_str());
}
