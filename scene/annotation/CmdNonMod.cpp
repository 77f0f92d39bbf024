/*
 * Keeps a document's table of running commands in step with the lifetime of the command objects,
 * and answers from that table whether Undo and Redo are enabled. Construction settles the document
 * and registers the command; destruction turns the alive token false and takes the command out
 * again. StopAll empties the table from its end, ending each command on the way.
 */
#include "scene/annotation/CmdNonMod.h"

#include <wx/window.h>

#include "scene/document/DCompTree.h"

VtnDocumentWindow::~VtnDocumentWindow() = default;

CmdNonMod::CmdNonMod(DCompTree* doc) : m_OwnerFrame(nullptr), m_Document(doc), m_UndoAllowed(0), m_RedoAllowed(0)
{
    Register();
}

CmdNonMod::CmdNonMod(WndChild* frame, DCompTree* frameDoc)
    : m_OwnerFrame(frame), m_Document(frameDoc), m_UndoAllowed(0), m_RedoAllowed(0)
{
    Register();
}

CmdNonMod::CmdNonMod(wxWindow* parent) : m_OwnerFrame(nullptr), m_Document(nullptr), m_UndoAllowed(0), m_RedoAllowed(0)
{
    m_Document = FindDocument(
        parent, [](void* w) -> void* { return static_cast<wxWindow*>(w)->GetParent(); },
        [](void* w) -> DCompTree* {
            // The cast crosses from wxWindow to an unrelated base, so it has to be dynamic; an
            // ordinary window gives null and the walk goes on.
            auto* docWindow = dynamic_cast<VtnDocumentWindow*>(static_cast<wxWindow*>(w));
            return docWindow ? docWindow->GetDocumentTree() : nullptr;
        });
    Register();
}

void CmdNonMod::Register()
{
    if (m_Document)
        m_Document->m_RunningCmds.RecordNewElm_I(this);
}

CmdNonMod::~CmdNonMod()
{
    *m_Alive = false;
    if (m_Document)
        m_Document->m_RunningCmds.RemoveElm(this, 0);
    m_OwnerFrame = nullptr;
    m_Document = nullptr;
}

DCompTree* CmdNonMod::FindDocument(void* window, const std::function<void*(void*)>& parentOf,
                                   const std::function<DCompTree*(void*)>& documentOf)
{
    for (void* w = window; w; w = parentOf(w))
        if (DCompTree* doc = documentOf(w))
            return doc;
    return nullptr;
}

bool CmdNonMod::UndoEnabled(const DCompTree& doc, bool stackAllows)
{
    if (doc.m_RunningCmds.m_Count == 0)
        return stackAllows;
    // Both flags start at 0, so a command that leaves its flag alone gives no permission, even
    // when stackAllows is true.
    for (unsigned long i = 0; i < doc.m_RunningCmds.m_Count; ++i)
        if (doc.m_RunningCmds[i]->m_UndoAllowed == 1)
            return true;
    return false;
}

bool CmdNonMod::RedoEnabled(const DCompTree& doc, bool stackAllows)
{
    if (doc.m_RunningCmds.m_Count == 0)
        return stackAllows;
    for (unsigned long i = 0; i < doc.m_RunningCmds.m_Count; ++i)
        if (doc.m_RunningCmds[i]->m_RedoAllowed == 1)
            return true;
    return false;
}

void CmdNonMod::StopAll(DCompTree& doc)
{
    while (doc.m_RunningCmds.m_Count > 0) {
        // StopCommand may delete the command, so nothing touches cmd afterwards and the count is
        // read afresh on each pass.
        CmdNonMod* cmd = doc.m_RunningCmds[doc.m_RunningCmds.m_Count - 1];
        doc.m_RunningCmds.RemoveElm(doc.m_RunningCmds.m_Count - 1, 0);
        try {
            cmd->StopCommand();
        } catch (...) {
        }
    }
}
