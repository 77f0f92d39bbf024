#pragma once
// CmdNonMod: the base of the command dialogs that stay open while the user
// works in the views. It registers the command in its document's table of
// running commands for its lifetime, which is how the document knows that a
// command runs (undo through the command's hooks, no deletion of the
// selection). The constructors from a frame or a parent window come with the
// program's dialogs.
#include <cstdint>

#include "scene/VtnDCompApi.h"

class DCompTree;
class WndChild;

class VTNDCOMP_API CmdNonMod {
public:
    explicit CmdNonMod(DCompTree* doc);
    // Leaves the document's table (the last entry takes its place).
    virtual ~CmdNonMod();
    CmdNonMod(const CmdNonMod&) = delete;
    CmdNonMod& operator=(const CmdNonMod&) = delete;

    // Asks the running command to end itself.
    virtual void StopCommand() = 0;

    WndChild* m_OwnerFrame;
    DCompTree* m_Document;
    uint8_t m_UndoAllowed;
    uint8_t m_RedoAllowed;
};
