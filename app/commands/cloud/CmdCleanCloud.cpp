// The clean / separate cloud command: the selected clouds split by a
// polygon drawn in the view, while the command's own loops run.
#include "app/commands/cloud/DlgCleanCloud.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/document/DCompTree.h"

namespace {

enum : int { ID_COMMAND = 32794 };

void OnCleanSeparateCloud(WndChild& child) { DlgCleanCloud::Open(*child.GetTree()); }

void OnUpdateCleanSeparateCloud(WndChild& child, VtnCmdUI& ui) { ui.Enable(child.GetTree()->m_SelCloud.m_Count > 0); }

const CommandRegistration s_CleanSeparateCloud(ID_COMMAND, &OnCleanSeparateCloud, &OnUpdateCleanSeparateCloud);

}  // namespace
