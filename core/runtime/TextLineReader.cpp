#include "core/runtime/TextLineReader.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "core/runtime/E_Exception.h"

TextLineReader::TextLineReader(const VtnString& file) : m_Name(file)
{
    const std::string path = file.ToUtf8();
    if (path.empty())
        throw E_ImpossibleToOpenFile(file);
    if (m_View.Open(path)) {
        m_Text = std::string_view(m_View.Data(), m_View.Size());
        return;
    }
    // Not a regular file (a pipe, a device): read to its end.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw E_ImpossibleToOpenFile(file);
    char block[1 << 16];
    bool failed = false;
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, f);
        m_Own.append(block, n);
        if (n < sizeof block) {
            failed = std::ferror(f) != 0;
            break;
        }
    }
    std::fclose(f);
    if (failed)
        throw E_ImpossibleToOpenFile(file);
    m_Text = m_Own;
}

TextLineReader::TextLineReader(std::string text, const VtnString& name) : m_Own(std::move(text)), m_Name(name)
{
    m_Text = m_Own;
}

bool TextLineReader::Next(std::string_view& line)
{
    const std::size_t size = m_Text.size();
    if (m_At >= size)
        return false;
    const char* base = m_Text.data();
    std::size_t end = m_At;
    while (end < size && base[end] != '\n' && base[end] != '\r')
        ++end;
    line = std::string_view(base + m_At, end - m_At);
    if (end < size) {
        if (base[end] == '\r' && end + 1 < size && base[end + 1] == '\n')
            ++end;
        ++end;
    }
    m_At = end;
    ++m_Line;
    return true;
}

void TextLineReader::SkipTo(std::size_t position)
{
    const std::size_t size = m_Text.size();
    if (position > size)
        position = size;
    while (m_At < position) {
        std::size_t end = m_At;
        while (end < size && m_Text[end] != '\n' && m_Text[end] != '\r')
            ++end;
        if (end >= position)
            break;
        if (m_Text[end] == '\r' && end + 1 < size && m_Text[end + 1] == '\n')
            ++end;
        m_At = end + 1;
        ++m_Line;
    }
}

void TextLineReader::SkipBlanks(std::string_view& s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\v' || s[i] == '\f'))
        ++i;
    s.remove_prefix(i);
}

std::string_view TextLineReader::FirstToken(std::string_view s)
{
    SkipBlanks(s);
    std::size_t n = 0;
    while (n < s.size() && s[n] != ' ' && s[n] != '\t' && s[n] != '\v' && s[n] != '\f')
        ++n;
    return s.substr(0, n);
}

bool TextLineReader::ReadDouble(std::string_view& s, double& value)
{
    std::string_view t = s;
    SkipBlanks(t);
    bool negative = false;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        return false;
    const char* first = t.data() + i;
    const char* last = t.data() + t.size();
    double v = 0.0;
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // scanf gives the infinity or the denormal that strtod gives.
        std::string copy(first, static_cast<std::size_t>(r.ptr - first));
        v = std::strtod(copy.c_str(), nullptr);
    } else if (r.ec != std::errc()) {
        return false;
    }
    value = negative ? -v : v;
    s = std::string_view(r.ptr, static_cast<std::size_t>(last - r.ptr));
    return true;
}

bool TextLineReader::ReadLong(std::string_view& s, long& value)
{
    std::string_view t = s;
    SkipBlanks(t);
    std::size_t i = 0;
    if (i < t.size() && t[i] == '+')
        ++i;
    const char* first = t.data() + i;
    const char* last = t.data() + t.size();
    long v = 0;
    auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc())
        return false;
    value = v;
    s = std::string_view(r.ptr, static_cast<std::size_t>(last - r.ptr));
    return true;
}
