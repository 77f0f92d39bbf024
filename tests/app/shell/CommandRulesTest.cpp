// The child frame's command rules and the command table, on a document in
// memory.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/shell/CommandTable.h"
#include "app/shell/ShellState.h"
#include "app/shell/WndChild.h"
#include "core/runtime/E_Exception.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/annotation/CmdNonMod.h"
#include "scene/annotation/DLabel.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "scene/document/TestComponents.h"

namespace {

// Stands in for a modeless command. Constructing it puts it in the document's m_RunningCmds, and
// StopCommand only counts, so a test can see both whether it was stopped and who takes it off that
// list. The tests delete it themselves.
class RunningCommand : public CmdNonMod {
public:
    explicit RunningCommand(DCompTree* doc) : CmdNonMod(doc) {}
    void StopCommand() override { ++m_Stops; }
    int m_Stops = 0;
};

// A command id no command of the program takes, so the rules are seen
// without a real handler running.
constexpr unsigned int kPlainCommand = 34999;

// Gives each test a new frame with its own document. The command table is one instance shared by
// the whole process, so handlers must go in through Register, which notes their ids for TearDown.
class CommandRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Child = std::make_unique<WndChild>();
        m_Tree = m_Child->GetTree();
    }
    void TearDown() override
    {
        // Handlers may capture locals of a test by reference. One left in the shared table would
        // be called after those locals are gone.
        for (int id : m_Registered)
            CommandTable::Instance().Unregister(id);
    }
    // Returns a pointer the tree owns, so tests must not delete it. The insertion is checked with
    // EXPECT because ASSERT needs a function that returns void.
    DComp* AddSelected(const char16_t* name)
    {
        DComp* c = NewPoint(name);
        // In the root, so that the tree owns it (a null group inserts nothing).
        EXPECT_EQ(m_Tree->CompInsert(c, 0, m_Tree->m_Root, 0), 0);
        m_Tree->SelectionInsert(c);
        return c;
    }
    // Without a second function the update handler is an empty std::function, and only the command
    // itself is registered.
    void Register(int id, std::function<void(WndChild&)> h, CommandTable::UpdateHandler u = {})
    {
        CommandTable::Instance().Register(id, std::move(h), std::move(u));
        m_Registered.push_back(id);
    }

    // Declared before m_Child so that it is destroyed after the frame and its document.
    FakeAppScope m_Scope;
    std::unique_ptr<WndChild> m_Child;
    DCompTree* m_Tree = nullptr;
    std::vector<int> m_Registered;
};

}  // namespace

TEST_F(CommandRules, SelectionKeptOnlyAfterTheListedCommands)
{
    struct Case {
        unsigned int id;
        bool keeps;
    };
    // The representation commands are kept by the frame too, but their own
    // work (DCompTree::SetRepresentation) deselects what it changed.
    const Case cases[] = {{32898, true},  {32901, true},  {32981, true},
                          {57603, true},  {57604, true},  {57607, true},  {57670, true},  {61536, true},
                          {32880, false}, {32878, false}, {32952, false}, {32953, false}, {57609, false},
                          {kPlainCommand, false}};
    for (const Case& c : cases) {
        AddSelected(u"p");
        m_Child->OnCommand(c.id);
        EXPECT_EQ(m_Tree->m_Sel.m_Count > 0, c.keeps) << c.id;
        // A kept selection would otherwise still be there in the next case and hide a command that
        // clears it.
        m_Tree->SelectionClear();
    }
}

TEST_F(CommandRules, BinEmptiedOnlyWithFullUndoOffAndNeverForUndoRedo)
{
    AddSelected(u"a");
    m_Tree->DeleteSel();
    ASSERT_EQ(m_Tree->m_GroupTrash->m_Children.m_Count, 1u);

    m_Child->OnCommand(kPlainCommand);  // full undo on: the bin stays
    EXPECT_EQ(m_Tree->m_GroupTrash->m_Children.m_Count, 1u);

    // With full undo off, Undo, Redo and 32898 still leave one component in the bin, and the plain
    // command then takes the count from 1 to 0. The first three are thus spared by their id and
    // not by the flag.
    m_Child->m_FullUndo = 0;
    m_Child->OnCommand(WndChild::ID_UNDO);
    m_Child->OnCommand(WndChild::ID_REDO);
    EXPECT_EQ(m_Tree->m_GroupTrash->m_Children.m_Count, 1u);
    m_Child->OnCommand(32898);  // exempt: no pre-processing
    EXPECT_EQ(m_Tree->m_GroupTrash->m_Children.m_Count, 1u);
    m_Child->OnCommand(kPlainCommand);
    EXPECT_EQ(m_Tree->m_GroupTrash->m_Children.m_Count, 0u);
}

// The order inside the key's hook decides the result. Emptying first and then deleting leaves only
// b. Deleting first would leave an empty bin, and not emptying would leave both a and b.
TEST_F(CommandRules, DeleteKeyEmptiesBinFirstWhenFullUndoOff)
{
    AddSelected(u"a");
    m_Tree->DeleteSel();
    AddSelected(u"b");
    m_Child->m_FullUndo = 0;
    CommandKey* deleteHook = m_Tree->m_KeyDownKeys.GetAt(1);
    // Hooks are found by position: 0 is Escape and 1 is Delete (key code 46). The check stops the
    // test before a wrong hook is called if that order changes.
    ASSERT_EQ(deleteHook->m_Key, 46u);
    deleteHook->m_Callback(deleteHook);
    ASSERT_EQ(m_Tree->m_GroupTrash->m_Children.m_Count, 1u);
    EXPECT_EQ(m_Tree->m_GroupTrash->m_Children.GetAt(0)->GetName(), VtnString(u"b"));
}

TEST_F(CommandRules, UndoAndRedoLeaveAModelessCommandOpen)
{
    auto* cmd = new RunningCommand(m_Tree);
    // 98414 and 98416 are 32878 and 32880 plus 65536, so they match those ids in the low 16 bits.
    // The command must stay open for these forms too.
    for (unsigned int id : {unsigned(WndChild::ID_UNDO), unsigned(WndChild::ID_REDO), 98414u, 98416u}) {
        m_Child->OnCommand(id);
        EXPECT_EQ(cmd->m_Stops, 0) << id;
        EXPECT_EQ(m_Tree->m_RunningCmds.m_Count, 1u);
    }
    // The cancel flag is shared by the process. It is cleared first so that the 1 read below comes
    // from this command, and cleared again so that later tests start from 0.
    ShellState::ProgressCancel() = 0;
    m_Child->OnCommand(kPlainCommand);
    EXPECT_EQ(cmd->m_Stops, 1);
    // StopCommand of the test class only counts, so the frame's side must have taken the command
    // off the list. After that it can be deleted without leaving a pointer behind.
    EXPECT_EQ(m_Tree->m_RunningCmds.m_Count, 0u);
    EXPECT_EQ(ShellState::ProgressCancel().load(), 1);
    ShellState::ProgressCancel() = 0;
    delete cmd;
}

// An exception must not leave OnCommand: the command still counts as handled (1) and one message
// is shown. The program's own exception shows its own text, any std::exception here a fixed
// sentence without its what() text "x".
TEST_F(CommandRules, HandlerExceptionsBecomeMessages)
{
    Register(kPlainCommand, [](WndChild&) { throw E_InconsistentValue(); });
    Register(32800, [](WndChild&) { throw std::runtime_error("x"); });
    EXPECT_EQ(m_Child->OnCommand(kPlainCommand), 1);
    EXPECT_EQ(m_Child->OnCommand(32800), 1);
    ASSERT_EQ(m_Scope.m_Ui.m_Shown.size(), 2u);
    E_InconsistentValue expected;
    EXPECT_EQ(m_Scope.m_Ui.m_Shown[0].text, std::u16string(expected.m_WideMessage));
    EXPECT_EQ(m_Scope.m_Ui.m_Shown[1].text, u"ERROR ! an exception has interrupted the treatment.");
    // The mask 0xF0 keeps the icon bits of a message box type, and 0x10 is the error icon.
    EXPECT_EQ(m_Scope.m_Ui.m_Shown[1].type & 0xF0, 0x10u);
}

TEST_F(CommandRules, TableHandlersRunWithTheFrameAndUpdateTheirCommand)
{
    WndChild* seen = nullptr;
    Register(kPlainCommand, [&](WndChild& c) { seen = &c; },
             [](WndChild& c, VtnCmdUI& ui) { ui.Enable(c.GetTree()->m_Sel.m_Count > 0); });
    EXPECT_EQ(m_Child->OnCommand(kPlainCommand), 1);
    EXPECT_EQ(seen, m_Child.get());

    VtnCmdUI ui(kPlainCommand);
    EXPECT_TRUE(m_Child->OnUpdate(ui));
    EXPECT_FALSE(ui.IsEnabled());
    AddSelected(u"a");
    // A second object is used because the first already holds the disabled state from the query
    // without a selection.
    VtnCmdUI ui2(kPlainCommand);
    m_Child->OnUpdate(ui2);
    EXPECT_TRUE(ui2.IsEnabled());

    // A command nobody registered is disabled and does nothing.
    VtnCmdUI unknown(33002);
    EXPECT_FALSE(m_Child->OnUpdate(unknown));
    EXPECT_FALSE(unknown.IsEnabled());
    EXPECT_EQ(m_Child->OnCommand(33002), 0);
}

TEST_F(CommandRules, UnhandledPluginIdsGoToThePluginRoute)
{
    std::vector<unsigned int> asked;
    // The route is shared and this function refers to the local vector, so it must be set back to
    // null before the test returns.
    WndChild::PluginRoute() = [&](WndChild&, unsigned int id, int& result) {
        asked.push_back(id);
        if (id != 35001)
            return false;
        // The route's return value says whether it took the id, and result then becomes what
        // OnCommand returns. So 35001 gives -3, while 35007 is asked but refused and gives 0.
        result = -3;
        return true;
    };
    EXPECT_EQ(m_Child->OnCommand(35001), -3);
    EXPECT_EQ(m_Child->OnCommand(35007), 0);
    EXPECT_EQ(m_Child->OnCommand(34999), 0);
    WndChild::PluginRoute() = nullptr;
    // 34999 is missing from the list: it was never offered to the route, although it has no
    // handler either.
    EXPECT_EQ(asked, (std::vector<unsigned int>{35001, 35007}));
}

// The views run the labels' overlay through the document's drawing hooks.
TEST_F(CommandRules, LabelOverlayHooksAreInstalledWithTheDocument)
{
    // Checked with ASSERT because the lines below read element 0.
    ASSERT_EQ(m_Tree->m_DrawInitKeys.m_Count, 1u);
    ASSERT_EQ(m_Tree->m_DrawKeys.m_Count, 1u);
    EXPECT_EQ(m_Tree->m_DrawInitKeys.GetAt(0)->m_Callback, &DLabel::DrawInit);
    EXPECT_EQ(m_Tree->m_DrawKeys.GetAt(0)->m_Callback, &DLabel::Draw);
    EXPECT_EQ(m_Tree->m_DrawKeys.GetAt(0)->m_Data, m_Tree);
}

// The two uses of Escape exclude each other within one press. While an explorer item is selected
// the running command is left alone; only a press with no such item stops it and ends picking.
TEST_F(CommandRules, EscapeClearsExplorerSelectionBeforeClosingCommands)
{
    auto* cmd = new RunningCommand(m_Tree);
    DComp* c = AddSelected(u"a");
    m_Tree->m_SelTreeItems.insert(c);  // stands for a selected explorer item
    CommandKey* escape = m_Tree->m_KeyDownKeys.GetAt(0);
    ASSERT_EQ(escape->m_Key, 27u);
    escape->m_Callback(escape);
    EXPECT_EQ(cmd->m_Stops, 0);
    // Emptied here by hand, so the second press meets no explorer selection whatever the first one
    // did to the set.
    m_Tree->m_SelTreeItems.Clear();
    escape->m_Callback(escape);
    EXPECT_EQ(cmd->m_Stops, 1);
    EXPECT_EQ(m_Tree->m_StopPicking, 1);
    ShellState::ProgressCancel() = 0;
    delete cmd;
}

// The second constructor argument makes the difference between the two objects: 32776 is queried
// with it and asks for removal, 32885 is queried without it and, with nothing selected, is just
// disabled.
TEST_F(CommandRules, MenuOnlyCommandsRemoveTheirItem)
{
    VtnCmdUI ui(32776, true);
    EXPECT_TRUE(m_Child->OnUpdate(ui));
    EXPECT_TRUE(ui.IsRemoved());
    VtnCmdUI del(32885);
    m_Child->OnUpdate(del);
    EXPECT_FALSE(del.IsEnabled());
}
