#pragma once
// The file-type filters of file dialogs, written as the command code writes
// them: "Description|pattern;pattern|Description|pattern||" (entries in
// pairs, ended by an empty one). Parsed once; then converted for wx, matched
// against a file name, or asked for the extension an entry stands for.
#include <string>
#include <vector>

class VtnFileFilter {
public:
    struct Entry {
        std::string description;
        std::vector<std::string> patterns; // "*.stl", "*.*"
    };

    VtnFileFilter() = default;
    explicit VtnFileFilter(const std::string& text);

    const std::vector<Entry>& Entries() const { return m_entries; }
    size_t Count() const { return m_entries.size(); }

    // The wx wildcard ("desc|p1;p2|desc|p"); each "*.ext" pattern is given in
    // lower and upper case too, since file names on Linux are case-sensitive
    // and the patterns were written for a file system that is not.
    std::string ToWxWildcard() const;
    // The extension (without dot) that entry index (1-based) stands for, when
    // its first pattern is a plain "*.ext"; empty otherwise.
    std::string ExtensionOf(int index) const;
    // True when the file name matches a pattern of entry index (1-based),
    // case ignored.
    bool Matches(int index, const std::string& fileName) const;

private:
    std::vector<Entry> m_entries;
};
