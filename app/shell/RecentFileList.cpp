/*
 * Keeps the recent files in memory, newest first, and mirrors them to the profile. Add and Remove
 * change the list and save it at once, while the menu side turns an index into text and a command
 * number back into a path.
 */
#include "app/shell/RecentFileList.h"

#include <algorithm>
#include <filesystem>

#include "scene/document/CIniFile.h"

namespace {

constexpr unsigned long kProfile = 5;  // the main application's registry profile only

VtnString Key(size_t index) { return VtnString(("File" + std::to_string(index + 1)).c_str()); }

}  // namespace

std::string RecentFileList::Absolute(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // Normalising is by text only: "/a/b/../c.vtn" becomes "/a/c.vtn", but symbolic links are not
    // resolved, so two links to one file stay separate entries.
    return ec ? path : absolute.lexically_normal().string();
}

void RecentFileList::Load()
{
    m_Files.clear();
    CIniFile section(VtnString("Recent File List"));
    for (size_t i = 0; i < kSize; ++i) {
        const std::string file = section.Load(Key(i), u"", kProfile).ToUtf8();
        // Of repeated entries the first read, the newest, stays.
        if (!file.empty() && std::find(m_Files.begin(), m_Files.end(), file) == m_Files.end())
            m_Files.push_back(file);
    }
}

void RecentFileList::Save() const
{
    CIniFile section(VtnString("Recent File List"));
    // All the keys are written, since a key left over from a longer list would come back at the
    // next Load.
    for (size_t i = 0; i < kSize; ++i) {
        const VtnString file = VtnString::FromUtf8(i < m_Files.size() ? m_Files[i].c_str() : "");
        section.Save(Key(i), file.m_Wide ? file.m_Wide : u"", kProfile);
    }
}

void RecentFileList::Add(const std::string& path)
{
    // A copy, so path may refer to an entry of the list changed below.
    const std::string file = Absolute(path);
    if (file.empty())
        return;
    m_Files.erase(std::remove(m_Files.begin(), m_Files.end(), file), m_Files.end());
    m_Files.insert(m_Files.begin(), file);
    if (m_Files.size() > kSize)
        m_Files.resize(kSize);
    Save();
}

void RecentFileList::Remove(size_t index)
{
    if (index >= m_Files.size())
        return;
    m_Files.erase(m_Files.begin() + long(index));
    Save();
}

const std::string* RecentFileList::FileOfCommand(int command) const
{
    const int index = command - kFirstCommand;
    // 57618 gives index 2, the third entry. The pointer goes into m_Files and holds only until the
    // list changes.
    return index >= 0 && size_t(index) < m_Files.size() ? &m_Files[size_t(index)] : nullptr;
}

std::string RecentFileList::MenuText(size_t index) const
{
    if (index >= m_Files.size())
        return {};
    std::string name = m_Files[index];
    // A '&' of the name is shown, not taken as the item's shortcut.
    for (size_t at = name.find('&'); at != std::string::npos; at = name.find('&', at + 2))
        name.insert(at, 1, '&');
    return "&" + std::to_string(index + 1) + " " + name;
}
