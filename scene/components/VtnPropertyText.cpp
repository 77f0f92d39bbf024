/*
 * Scans the format once, copying plain characters and replacing each directive whose conversion
 * suits the next value. Numbers go through snprintf with a rebuilt specifier, text is appended
 * directly. A value is used up only when a directive takes it.
 */
#include "scene/components/VtnPropertyText.h"

#include <cstdio>

VtnString VtnFormatProperty(const VtnString& format, std::initializer_list<VtnTextArg> args)
{
    const std::u16string in = format.m_Wide ? std::u16string(format.m_Wide) : std::u16string();
    std::u16string out;
    const VtnTextArg* next = args.begin();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != u'%' || i + 1 >= in.size()) {
            out += in[i];
            continue;
        }
        if (in[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        std::string spec = "%";
        while (j < in.size() && (in[j] == u'-' || in[j] == u'+' || in[j] == u' ' || in[j] == u'.' || in[j] == u'l' ||
                                 (in[j] >= u'0' && in[j] <= u'9'))) {
            // The length letter is dropped because integers are held as long and get their own
            // below: "%3d" becomes "%3ld".
            if (in[j] != u'l')
                spec += static_cast<char>(in[j]);
            ++j;
        }
        if (j >= in.size() || next == args.end()) {
            out += in[i];
            continue;
        }
        const char16_t conv = in[j];
        const VtnTextArg& arg = *next;
        char buffer[128] = {0};
        bool used = true;
        // Conversion and value kind must agree before snprintf is called, so the specifier always
        // fits the type passed.
        if ((conv == u'd' || conv == u'u') && arg.kind == 'i') {
            spec += conv == u'd' ? "ld" : "lu";
            std::snprintf(buffer, sizeof buffer, spec.c_str(), arg.number);
        } else if ((conv == u'f' || conv == u'g' || conv == u'e') && arg.kind == 'f') {
            spec += static_cast<char>(conv);
            std::snprintf(buffer, sizeof buffer, spec.c_str(), arg.real);
        } else if (conv == u's' && arg.kind == 's') {
            // The buffer stays empty for text, so the copy loop below adds nothing.
            out += arg.text;
        } else {
            used = false;
        }
        if (!used) {
            // Only the percent sign is copied; the rest follows as plain characters and the value
            // waits. "%d %.2f" given just 3.14159 yields "%d 3.14".
            out += in[i];
            continue;
        }
        for (const char* p = buffer; *p; ++p)
            out += static_cast<char16_t>(static_cast<unsigned char>(*p));
        ++next;
        i = j;
    }
    return VtnString(out.c_str());
}
