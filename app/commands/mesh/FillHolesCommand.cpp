// Command 32827: the modeless fill holes / smooth borders dialog on the
// selected meshes, disabled without one.
#include "app/commands/mesh/DlgFillHoles.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/document/DCompTree.h"

namespace {

enum : int { ID_FILL_HOLES = 32827 };

void OnFillHoles(WndChild& child)
{
    // The dialog lives on after the handler; it deletes itself when closed.
    DlgFillHoles::Open(*child.GetTree());
}

void OnUpdateFillHoles(WndChild& child, VtnCmdUI& ui)
{
    ui.Enable(child.GetTree()->m_SelPoly.m_Count > 0);
}

const CommandRegistration s_FillHoles(ID_FILL_HOLES, &OnFillHoles, &OnUpdateFillHoles);

}  // namespace
