// Cut, Copy and Paste of components between folders and documents.
#include "app/commands/edit/EditClipboard.h"
#include "app/commands/edit/EditOperations.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/document/DCompTree.h"

namespace {

// Cut and Copy share this rule: one selected component of whatever kind is enough.
void EnableWithSelection(WndChild& c, VtnCmdUI& ui) { ui.Enable(c.GetTree()->m_Sel.m_Count > 0); }

// The lambdas capture nothing; the component to act on comes from the window passed in.
const CommandRegistration s_Cut(33083, [](WndChild& c) { EditClipboard::Instance().Cut(c); }, &EnableWithSelection);
const CommandRegistration s_Copy(33084, [](WndChild& c) { EditClipboard::Instance().Copy(c); }, &EnableWithSelection);
// Paste does not look at the selection count; CanPaste decides from the document.
const CommandRegistration s_Paste(
    33085, [](WndChild& c) { EditOperations::Paste(c); },
    [](WndChild& c, VtnCmdUI& ui) { ui.Enable(EditOperations::CanPaste(*c.GetTree())); });

}  // namespace
