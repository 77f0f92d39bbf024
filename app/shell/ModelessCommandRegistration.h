#pragma once
// ModelessCommandRegistration: registers, from a file-scope object of the
// command's source, a command that opens a modeless dialog on the child
// frame's document:
//   const ModelessCommandRegistration s_Rotation(32890, &DlgRotation::Start,
//                                                ModelessCommandRegistration::WithSelection);
// The handler lets the dialog go (CmdModelessDialog::LetGo): it deletes
// itself once its window is gone. A start that gives no dialog (the command
// did not open) leaves nothing behind.
#include <functional>
#include <memory>

#include "app/shell/CommandTable.h"

class CmdModelessDialog;
class DCompTree;

struct ModelessCommandRegistration {
    using Start = std::function<std::unique_ptr<CmdModelessDialog>(DCompTree& doc)>;
    // When the command is enabled (with a document open).
    enum Enabled {
        Always,
        WithSelection,           // something is selected
        WithSelectedComponent    // a component is selected
    };

    ModelessCommandRegistration(int id, Start start, Enabled enabled = Always);
    ModelessCommandRegistration(int id, Start start, CommandTable::UpdateHandler update);
};
