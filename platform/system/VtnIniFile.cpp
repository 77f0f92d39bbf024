#include "platform/system/VtnIniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

VtnIniFile::VtnIniFile(std::string path) : m_Path(std::move(path)) {}

bool VtnIniFile::Load()
{
    m_Lines.clear();
    std::ifstream in(m_Path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string content = buffer.str();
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
    std::string content;
    for (const Line& line : m_Lines) {
        content += line.text;
        content += "\r\n";
    }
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
