/*
 * Looks a string up in English and in the chosen language, and compares the conversions of both
 * before it hands out the translation. The texts can then serve as formats whose arguments were
 * written for the English one.
 */
#include "app/shell/ShellStrings.h"

#include <cctype>

#include "platform/ui/VtnResourceSet.h"
#include "platform/ui/VtnResources.h"

std::string ShellStrings::Placeholders(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (text[i + 1] == '%') {
            ++i;
            continue;
        }
        // For "%5.2lf" this skips to 'l', then past it to 'f', and adds "%5.2lf " to the result; a
        // '%' with no letter after it adds nothing.
        size_t j = i + 1;
        while (j < text.size() && !std::isalpha(static_cast<unsigned char>(text[j])))
            ++j;
        while (j < text.size() && (text[j] == 'l' || text[j] == 'h'))
            ++j;
        if (j < text.size())
            out += text.substr(i, j - i + 1) + ' ';
        i = j;
    }
    return out;
}

std::string ShellStrings::Line(const std::string& text, int n)
{
    size_t begin = 0;
    for (int i = 0; i < n; ++i) {
        const size_t brk = text.find('\n', begin);
        if (brk == std::string::npos)
            return {};
        begin = brk + 1;
    }
    // Without a further break, find gives npos; the count is then at least the rest of the text,
    // and substr stops at the end.
    return text.substr(begin, text.find('\n', begin) - begin);
}

std::string ShellStrings::Load(int id)
{
    const std::string* english = VtnResources::English().FindString(id);
    const auto language = VtnResources::Language();
    const std::string* translated = language ? language->FindString(id) : nullptr;
    // With no English text there is nothing to compare, so the translation is taken as it is.
    if (translated && (!english || Placeholders(*translated) == Placeholders(*english)))
        return *translated;
    return english ? *english : std::string();
}
