#pragma once
// The program document's link to the project file: open reads the file into
// the document tree, save writes the tree safely (a temporary file in the
// target's folder, flushed, then renamed over the target, with an optional
// backup of the former file), and the modified state is the tree's flag.
// The program's document class holds one and forwards to it.
#include <cstdint>
#include <functional>
#include <string>

class DCompTree;

class VtnProjectFile {
public:
    explicit VtnProjectFile(DCompTree* tree);

    // True when something usable was read (the document opens).
    bool OnOpenDocument(const std::string& path);
    // True when the file now holds the document; false after a failure
    // (reported to the user), so the document keeps its former path, title
    // and modified state.
    bool OnSaveDocument(const std::string& path);
    bool IsModified() const;

    // Whether the recycle bin is saved along (the program's question); by
    // default from the preference: 1 no, anything else yes.
    std::function<bool()> m_AskSaveTrash;
    // Reinstalls the tree's keyboard and drawing hooks after a read.
    std::function<void()> m_InitCommandKeys;

    uint8_t m_BackupDone = 0;
    // The temporary file of the last save that could not be moved onto its
    // target (empty otherwise).
    std::string m_LastTemporary;

private:
    // 0 written; otherwise the save failed (messages shown).
    int WriteThroughTemporary(const std::string& path);

    DCompTree* m_Tree;
};
