#include "platform/ui/VtnCommandRouter.h"

#include "platform/ui/VtnUiError.h"

void VtnCommandRouter::SetTarget(Slot slot, VtnCommandTarget* target)
{
    if (slot < 0 || slot >= SlotCount)
        throw VtnUiError("Command route has no slot " + std::to_string(int(slot)));
    m_targets[slot] = target;
}

bool VtnCommandRouter::Execute(int id)
{
    for (VtnCommandTarget* t : m_targets)
        if (t && t->RunCommand(id))
            return true;
    return false;
}

bool VtnCommandRouter::Update(VtnCmdUI& ui)
{
    for (VtnCommandTarget* t : m_targets)
        if (t && t->RunUpdate(ui))
            return true;
    const bool handled = IsHandled(ui.Id());
    ui.Enable(handled);
    return handled;
}

bool VtnCommandRouter::IsHandled(int id) const
{
    for (VtnCommandTarget* t : m_targets)
        if (t && t->HasCommand(id))
            return true;
    return false;
}
