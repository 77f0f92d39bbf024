#pragma once
// Private-profile (ini) files: one "[section]" line per section and one
// "key=value" line per key. Reading accepts CR LF, LF and CR line ends,
// blanks around "=" and around the value, and names sections and keys in
// any case; writing ends lines with CR LF and keeps every other line (blank
// lines, comments, other sections) as it was. A save goes through a new
// file beside the target that then takes its place, so a reader never meets
// a half-written file; the file is for its owner alone (mode 0600). Texts are
// UTF-8; paths are UTF-8.
#include <string>
#include <vector>

class VtnIniFile {
public:
    explicit VtnIniFile(std::string path);

    // Reads the file; false (and no content) when it cannot be read.
    bool Load();
    // True with the value when the section holds the key.
    bool Get(const std::string& section, const std::string& key, std::string& value) const;
    // Replaces the value of the key, or adds the key (and its section) at the end.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // Writes the whole content through a replacement file; false when the
    // file could not be written (the former file is then unchanged).
    bool Save() const;

    const std::string& Path() const { return m_Path; }

    // Loads, sets and saves one key; false when the save failed.
    static bool WriteKey(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& value);

private:
    struct Line {
        std::string text;     // the line as read, for lines kept as they are
        std::string section;  // for a header: the section name
        std::string key;      // for a key line: the key
        std::string value;
        int kind = 0;         // 0 other, 1 section header, 2 key
    };
    // Index of the key line, or -1; sectionEnd receives the index after the
    // last line of the section (-1 when there is no such section).
    long Find(const std::string& section, const std::string& key, long* sectionEnd) const;

    std::string m_Path;
    std::vector<Line> m_Lines;
};
