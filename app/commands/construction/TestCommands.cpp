// The developer test commands, handed to the shell's command table when the
// program starts; none of them shows in a menu.
#include "app/commands/construction/DevTestCommands.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/runtime/Thermometer.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/document/CVtnDCompApp.h"

namespace {

void Nothing(WndChild&) {}

// Each runs only when its update rule allows it, also when sent by number.
void OnConstrainedOffset(WndChild& child)
{
    if (!DevTestCommands::IsEnabled(DevTestCommands::ID_OFFSET, *child.GetTree()))
        return;
    VtnMainApp* app = CVtnDCompApp::Get().m_MainApp;
    Thermometer progress(1000u, VtnString(), nullptr, app ? app->m_ProgressCallback : nullptr, false);
    if (DevTestCommands::ConstrainedOffset(*child.GetTree(), &progress))
        child.InvalidateAll();
}

void OnReorganiseNormals(WndChild& child)
{
    if (DevTestCommands::ReorganiseNormals(*child.GetTree()))
        child.InvalidateAll();
}

template <int Id>
void UpdateTest(WndChild& child, VtnCmdUI& ui)
{
    DevTestCommands::Update(Id, *child.GetTree(), ui);
}

const CommandRegistration s_Test(DevTestCommands::ID_TEST, &Nothing, &UpdateTest<DevTestCommands::ID_TEST>);
const CommandRegistration s_Offset(DevTestCommands::ID_OFFSET, &OnConstrainedOffset,
                                   &UpdateTest<DevTestCommands::ID_OFFSET>);
// The application's state is saved only when it closes: a call from here
// does nothing.
const CommandRegistration s_SaveState(DevTestCommands::ID_SAVE_STATE, &Nothing,
                                      &UpdateTest<DevTestCommands::ID_SAVE_STATE>);
const CommandRegistration s_Reorg(DevTestCommands::ID_REORG_NORMALS, &OnReorganiseNormals,
                                  &UpdateTest<DevTestCommands::ID_REORG_NORMALS>);
const CommandRegistration s_Registration(DevTestCommands::ID_REGISTRATION, &Nothing,
                                         &UpdateTest<DevTestCommands::ID_REGISTRATION>);
const CommandRegistration s_FeatureLines(DevTestCommands::ID_FEATURE_LINES, &Nothing,
                                         &UpdateTest<DevTestCommands::ID_FEATURE_LINES>);

}  // namespace
