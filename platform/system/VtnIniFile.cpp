#include "platform/system/VtnIniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/system/VtnOwnerFile.h"
#include "platform/system/VtnReplacementFile.h"

namespace {

std::string Trim(const std::string& text)
{
    const char* blanks = " \t";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code points of valid UTF-8 text; false at the first invalid sequence
// (overlong forms, surrogates and values above U+10FFFF are invalid).
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* out)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        uint32_t c = 0, least = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(extra) >= text.size() && extra > 0)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char n = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((n & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (n & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (out)
            out->push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// UTF-16LE bytes (after the mark) as UTF-8; a lone surrogate becomes U+FFFD
// and an odd last byte is dropped.
std::string FromUtf16Le(const std::string& bytes, std::size_t from)
{
    std::string out;
    auto unit = [&](std::size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
    };
    std::size_t i = from;
    while (i + 1 < bytes.size()) {
        uint32_t c = unit(i);
        i += 2;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < bytes.size()) {
            const uint32_t low = unit(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string FromLatin1(const std::string& bytes)
{
    std::string out;
    for (char b : bytes)
        AppendUtf8(out, static_cast<unsigned char>(b));
    return out;
}

// The UTF-8 text in the file's encoding; what Latin-1 cannot hold becomes "?".
std::string Encode(const std::string& text, VtnIniFile::Encoding encoding)
{
    using E = VtnIniFile::Encoding;
    if (encoding == E::Utf8)
        return text;
    if (encoding == E::Utf8Bom)
        return "\xEF\xBB\xBF" + text;
    std::vector<uint32_t> points;
    if (!DecodeUtf8(text, &points)) {
        points.clear();
        for (char b : text)
            points.push_back(static_cast<unsigned char>(b));
    }
    std::string out;
    if (encoding == E::Latin1) {
        for (uint32_t c : points)
            out += c <= 0xFF ? static_cast<char>(c) : '?';
        return out;
    }
    out = "\xFF\xFE";
    auto put = [&](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    for (uint32_t c : points) {
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

}  // namespace

VtnIniFile::VtnIniFile(std::string path) : m_Path(std::move(path)) {}

bool VtnIniFile::Load()
{
    m_Lines.clear();
    m_Encoding = Encoding::Utf8;
    std::ifstream in(m_Path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string bytes = buffer.str();
    std::string content;
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        m_Encoding = Encoding::Utf16Le;
        content = FromUtf16Le(bytes, 2);
    } else if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 && DecodeUtf8(bytes.substr(3), nullptr)) {
        m_Encoding = Encoding::Utf8Bom;
        content = bytes.substr(3);
    } else if (DecodeUtf8(bytes, nullptr)) {
        m_Encoding = Encoding::Utf8;
        content = bytes;
    } else {
        m_Encoding = Encoding::Latin1;
        content = FromLatin1(bytes);
    }
    std::string current;
    std::size_t i = 0;
    while (i < content.size()) {
        std::size_t end = content.find_first_of("\r\n", i);
        if (end == std::string::npos)
            end = content.size();
        Line line;
        line.text = content.substr(i, end - i);
        const std::string trimmed = Trim(line.text);
        if (trimmed.size() >= 2 && trimmed.front() == '[') {
            const std::size_t close = trimmed.find(']');
            if (close != std::string::npos) {
                line.kind = 1;
                line.section = Trim(trimmed.substr(1, close - 1));
                current = line.section;
            }
        } else if (!trimmed.empty() && trimmed.front() != ';' && trimmed.front() != '#') {
            const std::size_t equal = trimmed.find('=');
            if (equal != std::string::npos) {
                line.kind = 2;
                line.section = current;
                line.key = Trim(trimmed.substr(0, equal));
                line.value = Trim(trimmed.substr(equal + 1));
            }
        }
        m_Lines.push_back(line);
        if (end < content.size() && content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n')
            ++end;
        i = end + 1;
    }
    return true;
}

long VtnIniFile::Find(const std::string& section, const std::string& key, long* sectionEnd) const
{
    long found = -1;
    bool inside = false;
    if (sectionEnd)
        *sectionEnd = -1;
    for (std::size_t i = 0; i < m_Lines.size(); ++i) {
        const Line& line = m_Lines[i];
        if (line.kind == 1) {
            inside = SameName(line.section, section);
            if (inside && sectionEnd)
                *sectionEnd = static_cast<long>(i + 1);
        } else if (inside) {
            // The section ends after its last non-blank line, so that a key
            // added to it stands before the blank line that parts sections.
            if (sectionEnd && !Trim(line.text).empty())
                *sectionEnd = static_cast<long>(i + 1);
            if (line.kind == 2 && found < 0 && SameName(line.key, key))
                found = static_cast<long>(i);
        }
    }
    return found;
}

bool VtnIniFile::Get(const std::string& section, const std::string& key, std::string& value) const
{
    const long index = Find(section, key, nullptr);
    if (index < 0)
        return false;
    value = m_Lines[static_cast<std::size_t>(index)].value;
    return true;
}

std::vector<std::string> VtnIniFile::Keys(const std::string& section) const
{
    std::vector<std::string> keys;
    bool inside = false;
    for (const Line& line : m_Lines) {
        if (line.kind == 1)
            inside = SameName(line.section, section);
        else if (inside && line.kind == 2)
            keys.push_back(line.key);
    }
    return keys;
}

void VtnIniFile::Set(const std::string& section, const std::string& key, const std::string& text)
{
    // A line end inside a value would cut it and start a line of its own.
    std::string value = text;
    for (char& c : value)
        if (c == '\r' || c == '\n')
            c = ' ';
    long sectionEnd = -1;
    const long index = Find(section, key, &sectionEnd);
    Line line;
    line.kind = 2;
    line.section = section;
    line.key = key;
    line.value = value;
    line.text = key + "=" + value;
    if (index >= 0) {
        // The key keeps the spelling it has in the file.
        Line& old = m_Lines[static_cast<std::size_t>(index)];
        line.key = old.key;
        line.text = old.key + "=" + value;
        old = line;
        return;
    }
    if (sectionEnd >= 0) {
        m_Lines.insert(m_Lines.begin() + sectionEnd, line);
        return;
    }
    if (!m_Lines.empty() && !Trim(m_Lines.back().text).empty()) {
        Line blank;
        m_Lines.push_back(blank);
    }
    Line header;
    header.kind = 1;
    header.section = section;
    header.text = "[" + section + "]";
    m_Lines.push_back(header);
    m_Lines.push_back(line);
}

bool VtnIniFile::Save() const
{
    std::string text;
    for (const Line& line : m_Lines) {
        text += line.text;
        text += "\r\n";
    }
    const std::string content = Encode(text, m_Encoding);
    std::string replacement;
    if (!VtnCreateReplacementFile(m_Path, replacement))
        return false;
    const int fd = ::open(replacement.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0;
    if (ok) {
        // Settings belong to their user alone, whatever the former file allowed.
        ok = ::fchmod(fd, 0600) == 0;
        ok = VtnWriteAll(fd, content.data(), content.size()) && ok;
        ok = ::fsync(fd) == 0 && ok;
        ok = VtnCloseFile(fd) && ok;
    }
    if (!ok || !VtnReplaceFile(replacement, m_Path)) {
        std::remove(replacement.c_str());
        return false;
    }
    return true;
}

bool VtnIniFile::WriteKey(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& value)
{
    VtnIniFile file(path);
    file.Load();
    file.Set(section, key, value);
    return file.Save();
}
