/*
 * Formats the pieces of IGES records and writes each record in one fwrite; a caller with long text
 * calls IgesLineWrite again with the part that its return value reports as left over.
 */
#include "core/runtime/IgesRecord.h"

#include <cstring>

#include "core/runtime/E_Exception.h"

std::string IgesHollerith(const std::string& text, char delimiter)
{
    // The length counts bytes: "abc" with a comma gives "3Habc,".
    std::string out = std::to_string(text.size()) + "H" + text;
    if (delimiter != 0)
        out += delimiter;
    return out;
}

long IgesLineWrite(const std::string& text, FILE* file, long number, char section, int* sequence)
{
    std::string digits = number == -1 ? std::string() : std::to_string(number);
    size_t room = 72;
    // For number 42 the text gets 69 columns, so at least one blank always parts it from the
    // digits.
    if (!digits.empty())
        room -= digits.size() + 1;
    const size_t used = std::min(text.size(), room);
    std::string record = text.substr(0, used);
    record.append(72 - used - digits.size(), ' ');
    record += digits;
    char tail[16];
    // The sequence number advances before the write, even if that write then fails.
    std::snprintf(tail, sizeof tail, "%c%7d\r\n", section, ++*sequence);
    record += tail;
    if (std::fwrite(record.data(), 1, record.size(), file) != record.size())
        throw E_PrematureEOF();
    return static_cast<long>(text.size() - used);
}

std::string IgesRealFormat(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15LG", static_cast<long double>(value));
    std::string s(buffer);
    if (s.find('.') != std::string::npos || s.find_first_of("NI") != std::string::npos)
        return s;
    const size_t e = s.find('E');
    if (e == std::string::npos)
        return s + ".0";
    // 1E+20 becomes 1.0E+20.
    return s.insert(e, ".0");
}
