#pragma once
// The route of a command: main frame, active child frame, active view, its
// document, the application. A command runs the first handler found along
// the route; an update request runs the first update handler found, and a
// command that has no update handler is enabled exactly when some target of
// the route handles it. A target slot may be empty (no document open).
#include <vector>

#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnCommandTarget.h"

class VtnCommandRouter {
public:
    enum Slot { Frame, ChildFrame, View, Document, Application, SlotCount };

    void SetTarget(Slot slot, VtnCommandTarget* target);
    VtnCommandTarget* Target(Slot slot) const { return m_targets[slot]; }

    // Runs the command; false when no target handles it.
    bool Execute(int id);
    // Fills the command's state; false when no target knows the command.
    bool Update(VtnCmdUI& ui);
    bool IsHandled(int id) const;

private:
    VtnCommandTarget* m_targets[SlotCount] = {};
};
