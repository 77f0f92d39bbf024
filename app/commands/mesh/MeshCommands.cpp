// The mesh menu's commands, handed to the shell's command table when the
// program starts.
#include "app/commands/mesh/DlgReducePolyhedron.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/document/DCompTree.h"

namespace {

enum : int { ID_REDUCE_POLYHEDRON = 32812 };

void OnReducePolyhedron(WndChild& child)
{
    DlgReducePolyhedron dialog(*child.GetTree());
    dialog.CollectSelection();
    dialog.DoModal();
    child.InvalidateAll();
}

void OnUpdateReducePolyhedron(WndChild& child, VtnCmdUI& ui)
{
    ui.Enable(child.GetTree()->m_SelPoly.m_Count > 0);
}

const CommandRegistration s_ReducePolyhedron(ID_REDUCE_POLYHEDRON, &OnReducePolyhedron, &OnUpdateReducePolyhedron);

}  // namespace
