#pragma once
// VortanaAppliDoc: one open project: its file name, title and modified flag.
// The project's content is the document tree of its child frame; opening
// and saving read and write that tree. The project-file commands may hand
// their own file work to OpenHook and SaveHook; the document keeps its path,
// title and modified state itself, changed only when the work succeeded.
#include <functional>
#include <string>

#include "core/runtime/VtnString.h"

class WndChild;

class VortanaAppliDoc {
public:
    explicit VortanaAppliDoc(WndChild* child);
    ~VortanaAppliDoc();
    VortanaAppliDoc(const VortanaAppliDoc&) = delete;
    VortanaAppliDoc& operator=(const VortanaAppliDoc&) = delete;

    // The child frame that shows the document; null during teardown.
    WndChild* GetWndChild() const { return m_Child; }
    void ForgetWndChild() { m_Child = nullptr; }

    bool OnNewDocument();
    // Reads the project into the child frame's tree; false after a message.
    bool OnOpenDocument(const VtnString& path);
    bool OnSaveDocument(const VtnString& path);
    bool IsModified() const;
    void SetModifiedFlag(bool modified);

    const VtnString& GetPathName() const { return m_Path; }
    // The file name without folder, or "Project1" style for a new one.
    std::string GetTitle() const;

    // Replacements of the file work from the project-file commands: true when
    // the tree was read (or the file written); they report their own errors.
    static std::function<bool(VortanaAppliDoc&, const VtnString&)>& OpenHook();
    static std::function<bool(VortanaAppliDoc&, const VtnString&)>& SaveHook();
    // The number of documents alive.
    static int Count();

    uint8_t m_Opened = 0;
    // Whether this session already kept a backup of the project's former
    // file (the project-file commands back it up once).
    uint8_t m_BackupDone = 0;

private:
    WndChild* m_Child;
    VtnString m_Path;
    // The file saves write: m_Path with its links followed at open (or at
    // the last save), so that saving keeps a link and the file it named.
    std::string m_SaveTarget;
    bool m_Modified = false;
    int m_Number;
};
