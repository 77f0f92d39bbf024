#pragma once
// Private-profile (ini) files: one "[section]" line per section and one
// "key=value" line per key. Reading accepts CR LF, LF and CR line ends,
// blanks around "=" and around the value, and names sections and keys in
// any case; writing ends lines with CR LF and keeps every other line (blank
// lines, comments, other sections) as it was. A save goes through a new
// file beside the target that then takes its place, so a reader never meets
// a half-written file; the file is for its owner alone (mode 0600). Texts are
// UTF-8 in memory; paths are UTF-8. A file is read as UTF-16LE when it starts
// with that byte-order mark, else as UTF-8 when it is valid UTF-8 (with or
// without a mark), else as Latin-1; a save keeps the encoding the file had,
// and a new file is UTF-8 without a mark.
#include <string>
#include <vector>

class VtnIniFile {
public:
    enum class Encoding { Utf8, Utf8Bom, Utf16Le, Latin1 };

    explicit VtnIniFile(std::string path);

    // Reads the file; false (and no content) when it cannot be read.
    bool Load();
    // True with the value when the section holds the key.
    bool Get(const std::string& section, const std::string& key, std::string& value) const;
    // The keys of the section in file order, as the file spells them.
    std::vector<std::string> Keys(const std::string& section) const;
    // Replaces the value of the key, or adds the key (and its section) at the end.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // Writes the whole content through a replacement file; false when the
    // file could not be written (the former file is then unchanged).
    bool Save() const;

    const std::string& Path() const { return m_Path; }
    // The encoding of the file as read (UTF-8 for a file not read yet).
    Encoding FileEncoding() const { return m_Encoding; }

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
    Encoding m_Encoding = Encoding::Utf8;
};
