// The Edit menu's aspect and settings commands, handed to the shell's
// command table when the program starts.
#include "app/commands/edit/DlgAspect.h"
#include "app/shell/CommandTable.h"
#include "app/shell/DlgSettings.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnUi.h"
#include "scene/document/DCompTree.h"

namespace {

enum : int { ID_BACKGROUND_COLOR = 32795, ID_CLOUD_ASPECT = 32845, ID_SETTINGS = 32950, ID_COLORS_ASPECT = 33055 };
enum : int { IDS_REPLACED_BY_ASPECT = 696 };

void OnColorsAspect(WndChild& child)
{
    DlgAspect::Open(child.GetTree());
}

// The two commands the aspect dialog replaced only say so.
void OnReplaced(WndChild&)
{
    VtnUi::MessageBox(IDS_REPLACED_BY_ASPECT, MB_ICONINFORMATION);
}

void OnUpdateCloudAspect(WndChild& child, VtnCmdUI& ui)
{
    ui.Enable(child.GetTree()->m_SelCloud.m_Count > 0);
}

void OnSettings(WndChild& child)
{
    DlgSettings dialog(child.GetTree());
    dialog.DoModal();
}

const CommandRegistration s_ColorsAspect(ID_COLORS_ASPECT, &OnColorsAspect);
const CommandRegistration s_BackgroundColor(ID_BACKGROUND_COLOR, &OnReplaced);
const CommandRegistration s_CloudAspect(ID_CLOUD_ASPECT, &OnReplaced, &OnUpdateCloudAspect);
const CommandRegistration s_Settings(ID_SETTINGS, &OnSettings);

}  // namespace
