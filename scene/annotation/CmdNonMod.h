#pragma once
// CmdNonMod: the base of the command dialogs that stay open while the user
// works in the views. It registers the command in its document's table of
// running commands for its lifetime, which is how the document knows that a
// command runs (undo through the command's hooks, no deletion of the
// selection, the Undo and Redo items following the commands).
#include <cstdint>
#include <functional>
#include <memory>

#include "scene/VtnDCompApi.h"
#include "scene/annotation/CmdAliveToken.h"

class DCompTree;
class WndChild;
class wxWindow;

// Implemented by the program's windows that stand for a document: the child
// frame, and the views of a project document. A command made from a window
// finds its document through the first such window up the parent chain.
class VTNDCOMP_API VtnDocumentWindow {
public:
    virtual ~VtnDocumentWindow();
    virtual DCompTree* GetDocumentTree() = 0;
};

class VTNDCOMP_API CmdNonMod {
public:
    explicit CmdNonMod(DCompTree* doc);
    // A command of a child frame: the frame's document.
    CmdNonMod(WndChild* frame, DCompTree* frameDoc);
    // The document of the first window from parent up its parents that is a
    // document window; none (nothing registered) when the chain has none.
    explicit CmdNonMod(wxWindow* parent);
    // Leaves the document's table (the last entry takes its place); nothing
    // when the command is no longer there.
    virtual ~CmdNonMod();
    CmdNonMod(const CmdNonMod&) = delete;
    CmdNonMod& operator=(const CmdNonMod&) = delete;

    // Asks the running command to end itself.
    virtual void StopCommand() = 0;

    // The walk behind the window constructor, over any window kind: parentOf
    // gives a window's parent (null at the top), documentOf its document
    // when it is a document window (null otherwise).
    static DCompTree* FindDocument(void* window, const std::function<void*(void*)>& parentOf,
                                   const std::function<DCompTree*(void*)>& documentOf);

    // The Undo and Redo items while commands run: enabled when one running
    // command allows it; with none running, as the undo stack says.
    static bool UndoEnabled(const DCompTree& doc, bool stackAllows);
    static bool RedoEnabled(const DCompTree& doc, bool stackAllows);
    // Ends every running command, last first: each leaves the table before
    // its StopCommand runs (whose exceptions are ignored), so a command that
    // does not delete itself still ends the loop.
    static void StopAll(DCompTree& doc);

    // Taken before a nested loop; false afterwards once the command's
    // destructor has run.
    CmdAliveToken AliveToken() const { return CmdAliveToken(m_Alive); }

    WndChild* m_OwnerFrame;
    DCompTree* m_Document;
    uint8_t m_UndoAllowed;
    uint8_t m_RedoAllowed;

protected:
    // The command has ended though its object still exists (its deletion
    // waits for the stack to unwind): the tokens taken turn false.
    void MarkEnded() { *m_Alive = false; }

private:
    void Register();
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
