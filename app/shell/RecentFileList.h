#pragma once
// RecentFileList: the project files last opened or saved, newest first, one
// entry per file (by absolute path), at most four. Kept in the profile
// section "Recent File List" under the keys "File1" to "File4".
#include <string>
#include <vector>

class RecentFileList {
public:
    static constexpr size_t kSize = 4;
    // The commands of the entries: 57616 for the newest, up to 57619.
    static constexpr int kFirstCommand = 57616;

    // Reads the list from the profile (empty and repeated entries dropped).
    void Load();
    // Writes the list to the profile (emptied keys for missing entries).
    void Save() const;

    // The file becomes the newest entry; an older entry for it goes, and
    // the oldest drops off beyond four. Saved at once.
    void Add(const std::string& path);
    // Drops an entry (a file that no longer opens); saved at once.
    void Remove(size_t index);

    const std::vector<std::string>& Files() const { return m_Files; }
    size_t Count() const { return m_Files.size(); }
    // The entry of a command, or null when there is none.
    const std::string* FileOfCommand(int command) const;
    // The menu text of an entry: "&1 " and the file's path.
    std::string MenuText(size_t index) const;

    // The absolute form under which a file is kept.
    static std::string Absolute(const std::string& path);

private:
    std::vector<std::string> m_Files;
};
