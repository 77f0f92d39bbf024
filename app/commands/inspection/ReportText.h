#pragma once
// ReportText: UTF-16LE text appended to a byte string. Report rows are
// mostly ASCII: numbers are widened straight into the string, the fixed
// parts of a row are converted once and copied.
#include <cstddef>
#include <string>

class ReportText {
public:
    explicit ReportText(std::string& to) : m_To(to) {}
    // Text in UTF-8.
    void Put(const std::string& utf8) { Bytes(Utf16(utf8)); }
    // Bytes already in UTF-16LE.
    void Bytes(const std::string& bytes) { m_To.append(bytes); }
    void Raw(const char* bytes, size_t n) { m_To.append(bytes, n); }
    // ASCII text, one byte a unit.
    void Ascii(const char* text, size_t n);
    void Ascii(char ch)
    {
        m_To.push_back(ch);
        m_To.push_back(0);
    }
    void Integer(long value);
    // A number with "%.3f", its "." replaced by mark.
    void Decimal(double value, char mark);

    // "%.3f" of value into out (at least 400 bytes), without "-0.000";
    // returns its length.
    static size_t Number(double value, char* out);
    // UTF-8 to UTF-16LE bytes.
    static std::string Utf16(const std::string& utf8);

private:
    std::string& m_To;
};
