// The developer test commands, handed to the shell's command table when the
// program starts; none of them shows in a menu.
#include "app/commands/construction/DevTestCommands.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"

namespace {

void Nothing(WndChild&) {}

template <int Id>
void UpdateTest(WndChild& child, VtnCmdUI& ui)
{
    DevTestCommands::Update(Id, *child.GetTree(), ui);
}

const CommandRegistration s_Test(DevTestCommands::ID_TEST, &Nothing, &UpdateTest<DevTestCommands::ID_TEST>);
const CommandRegistration s_Offset(DevTestCommands::ID_OFFSET, &Nothing, &UpdateTest<DevTestCommands::ID_OFFSET>);
// The application's state is saved only when it closes: a call from here
// does nothing.
const CommandRegistration s_SaveState(DevTestCommands::ID_SAVE_STATE, &Nothing,
                                      &UpdateTest<DevTestCommands::ID_SAVE_STATE>);
const CommandRegistration s_Reorg(DevTestCommands::ID_REORG_NORMALS, &Nothing,
                                  &UpdateTest<DevTestCommands::ID_REORG_NORMALS>);
const CommandRegistration s_Registration(DevTestCommands::ID_REGISTRATION, &Nothing,
                                         &UpdateTest<DevTestCommands::ID_REGISTRATION>);
const CommandRegistration s_FeatureLines(DevTestCommands::ID_FEATURE_LINES, &Nothing,
                                         &UpdateTest<DevTestCommands::ID_FEATURE_LINES>);

}  // namespace
