// The commands that combine two selected meshes, handed to the shell's
// command table when the program starts.
#include "app/commands/mesh/DlgBoolean.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/document/DCompTree.h"

namespace {

enum : int {
    ID_BOOLEAN_OPERATION = 32996,
    ID_BOOLEAN_SELF = 32994,
    ID_BOOLEAN_FUSION = 32989
};

void EnableWithTwoMeshes(WndChild& child, VtnCmdUI& ui)
{
    ui.Enable(child.GetTree()->m_SelPoly.m_Count == 2);
}

void OnBooleanOperation(WndChild& child)
{
    // The dialog deletes itself when it closes.
    DlgBoolean::Start(*child.GetTree());
}

void DoNothing(WndChild&) {}

// An entry without a command: enabled with one mesh but taken out of the
// menu that shows it.
void UpdateBooleanSelf(WndChild& child, VtnCmdUI& ui)
{
    ui.Enable(child.GetTree()->m_SelPoly.m_Count == 1);
    ui.RemoveFromMenu();
}

const CommandRegistration s_BooleanOperation(ID_BOOLEAN_OPERATION, &OnBooleanOperation, &EnableWithTwoMeshes);
const CommandRegistration s_BooleanSelf(ID_BOOLEAN_SELF, &DoNothing, &UpdateBooleanSelf);
const CommandRegistration s_BooleanFusion(ID_BOOLEAN_FUSION, &DoNothing, &EnableWithTwoMeshes);

}  // namespace
