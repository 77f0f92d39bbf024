// Undo, redo, the full-undo switch and the recycle bin.
#include "app/commands/edit/EditOperations.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/annotation/CmdNonMod.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {

// A running modeless command that takes undo (or redo) handles it itself.
bool RunningTakes(DCompTree& tree, bool undo)
{
    for (unsigned long i = 0; i < tree.m_RunningCmds.m_Count; ++i) {
        const CmdNonMod* cmd = tree.m_RunningCmds.GetAt(i);
        if (undo ? cmd->m_UndoAllowed : cmd->m_RedoAllowed)
            return true;
    }
    return false;
}

const CommandRegistration s_Undo(
    WndChild::ID_UNDO, [](WndChild& c) { c.GetTree()->Undo(true); },
    [](WndChild& c, VtnCmdUI& ui) {
        DCompTree& t = *c.GetTree();
        ui.Enable(t.m_RunningCmds.m_Count > 0 ? RunningTakes(t, true)
                                              : t.m_UndoCursor != 0 && t.m_UndoStack.m_Count > 0);
    });
const CommandRegistration s_Redo(
    WndChild::ID_REDO, [](WndChild& c) { c.GetTree()->Redo(true); },
    [](WndChild& c, VtnCmdUI& ui) {
        DCompTree& t = *c.GetTree();
        ui.Enable(t.m_RunningCmds.m_Count > 0 ? RunningTakes(t, false) : t.m_UndoCursor < t.m_UndoStack.m_Count);
    });
const CommandRegistration s_FullUndo(
    32904, [](WndChild& c) { EditOperations::ToggleFullUndo(c); },
    [](WndChild& c, VtnCmdUI& ui) { ui.SetCheck(c.m_FullUndo ? 1 : 0); });
const CommandRegistration s_EmptyBin(
    32907, [](WndChild& c) { EditOperations::EmptyRecycleBin(*c.GetTree()); },
    [](WndChild& c, VtnCmdUI& ui) { ui.Enable(c.GetTree()->m_GroupTrash->m_Children.m_Count > 0); });

}  // namespace
