/*
 * Turns a dialog's start function into a command table entry. Both constructors end in the same
 * registration: the one taking an Enabled value first has UpdateOf translate it into an update
 * handler, then delegates. The table keeps a run handler and an update handler, and each reaches
 * the document through the child frame passed to it at call time.
 */
#include "app/shell/ModelessCommandRegistration.h"

#include <utility>

#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/annotation/CmdModelessDialog.h"
#include "scene/document/DCompTree.h"

namespace {

CommandTable::UpdateHandler UpdateOf(ModelessCommandRegistration::Enabled enabled)
{
    // Only the choice of rule is made here; the selection counts are read each time the handler
    // runs. Always leaves the switch for the unconditional handler below.
    switch (enabled) {
    case ModelessCommandRegistration::WithSelection:
        return [](WndChild& child, VtnCmdUI& ui) { ui.Enable(child.GetTree()->m_Sel.m_Count > 0); };
    case ModelessCommandRegistration::WithSelectedComponent:
        return [](WndChild& child, VtnCmdUI& ui) { ui.Enable(child.GetTree()->m_SelComp.m_Count > 0); };
    case ModelessCommandRegistration::Always:
        break;
    }
    return [](WndChild&, VtnCmdUI& ui) { ui.Enable(true); };
}

}  // namespace

ModelessCommandRegistration::ModelessCommandRegistration(int id, Start start, Enabled enabled)
    : ModelessCommandRegistration(id, std::move(start), UpdateOf(enabled))
{
}

ModelessCommandRegistration::ModelessCommandRegistration(int id, Start start, CommandTable::UpdateHandler update)
{
    CommandTable::Instance().Register(
        id,
        std::function<void(WndChild&)>(
            [start = std::move(start)](WndChild& child) { CmdModelessDialog::LetGo(start(*child.GetTree())); }),
        std::move(update));
}
