#include "platform/system/VtnCNumber.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t CLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// The calling thread's locale is the C one while an object lives.
class CLocaleScope {
public:
    CLocaleScope() : m_Previous(CLocale() ? ::uselocale(CLocale()) : static_cast<locale_t>(0)) {}
    ~CLocaleScope()
    {
        if (m_Previous)
            ::uselocale(m_Previous);
    }

private:
    locale_t m_Previous;
};

}  // namespace

double VtnStrtodC(const char* text, char** end)
{
    if (CLocale())
        return ::strtod_l(text, end, CLocale());
    return std::strtod(text, end);
}

std::string VtnFormatDoubleC(const char* format, double value)
{
    CLocaleScope scope;
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    if (n < 0)
        return std::string();
    if (static_cast<std::size_t>(n) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(n));
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<std::size_t>(n));
    return text;
}
