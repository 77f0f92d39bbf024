// The command frame's pieces: one undo step whatever way a command ends, the
// tree window detached for large batches, the failure messages, the root
// progress on the application's routine and the liveness token.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/runtime/E_Exception.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdNonMod.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "scene/document/MemoryTreeCtrl.h"
#include "scene/document/TestComponents.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnWndTree.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

// Its m_Doc is a fresh document for each test, so undo counts in these tests start from an empty
// stack.
class CommandFrame : public DialogFixture {
protected:
    TestComp* Insert(const char16_t* name)
    {
        auto* c = new TestComp(name);
        m_Doc.CompInsertUndo(c, 0, m_Doc.m_GroupMesh, 0, 0);
        return c;
    }
    DCompTree m_Doc;
};

// Its lifetime is the running time of the command; the liveness test creates and deletes one
// directly.
class Cmd : public CmdNonMod {
public:
    explicit Cmd(DCompTree* doc) : CmdNonMod(doc) {}
    void StopCommand() override {}
};

}  // namespace

// Three insertions, normally or cut short by an exception, are taken back by
// one Undo; a single insertion stays one record.
TEST_F(CommandFrame, UndoScopeFoldsOnEveryWayOut)
{
    for (bool throws : {false, true}) {
        DCompTree doc;
        const unsigned long before = doc.m_UndoStack.m_Count;
        try {
            // Declared inside the try block so that unwinding destroys it before the handler runs.
            // The counts below then see a closed step on both passes.
            UndoScope step(doc);
            for (int i = 0; i < 3; ++i) {
                doc.CompInsertUndo(new TestComp(u"c"), 0, doc.m_GroupMesh, 0, 0);
                if (throws && i == 1)
                    throw E_Exception("half-way");
            }
        } catch (const E_Exception&) {
        }
        // On the throwing pass two insertions were made (i = 0 and 1), on the other three. Both
        // leave exactly one record, so one Undo empties the group.
        EXPECT_EQ(doc.m_UndoStack.m_Count, before + 1) << throws;
        EXPECT_EQ(doc.m_GroupMesh->m_Children.m_Count, throws ? 2u : 3u);
        doc.Undo(false);
        EXPECT_EQ(doc.m_GroupMesh->m_Children.m_Count, 0u) << throws;
    }
    {
        // The inner block closes the step before the stack is counted; with a single insertion
        // there is nothing to fold.
        UndoScope step(m_Doc);
        Insert(u"one");
    }
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 1u);
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 0u);
}

// More than 20 components: the tree window is away for the batch and back,
// rebuilt, once the step closes; 20 keep it attached.
TEST_F(CommandFrame, LargeBatchDetachesTheTreeWindowUntilTheStepCloses)
{
    MemoryTreeCtrl control;
    VtnWndTree tree(&control, &m_Doc);
    m_Doc.m_WndTree = &tree;
    {
        UndoScope step(m_Doc);
        // The limit is exclusive: 20 leaves the window attached and 21 takes it away, by setting
        // m_WndTree to null until the step ends.
        step.LargeBatch(20);
        EXPECT_EQ(m_Doc.m_WndTree, &tree);
        step.LargeBatch(21);
        EXPECT_EQ(m_Doc.m_WndTree, nullptr);
        for (int i = 0; i < 21; ++i)
            Insert(u"piece");
    }
    EXPECT_EQ(m_Doc.m_WndTree, &tree);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 1u);
    // tree is a local while m_Doc belongs to the fixture and lives longer, so the pointer is
    // cleared before tree goes out of scope.
    m_Doc.m_WndTree = nullptr;
}

TEST_F(CommandFrame, FailuresShowTheLibrarysTextOrString139)
{
    VtnResources::Reset();
    // The answer has to be queued before the Guard call that raises the box.
    Script().AnswerMessageBox(IDOK, "no facet here");
    EXPECT_FALSE(CmdFailure::Guard([] { throw E_Exception("no facet here"); }));
    Script().AnswerMessageBox(IDOK, "ERROR ! an exception has interrupted the treatment.");
    // This is not an E_Exception, so its own text "foreign" stays out of the box and the general
    // sentence appears instead. Guard still swallows it and returns false.
    EXPECT_FALSE(CmdFailure::Guard([] { throw std::runtime_error("foreign"); }));
    EXPECT_TRUE(CmdFailure::Guard([] {}));
    // Two boxes for three calls: the Guard that succeeded showed none.
    ASSERT_EQ(Script().Messages().size(), 2u);
    // MB_OK is 0, so comparing the whole type also says that a library failure carries no icon,
    // unlike the foreign one.
    EXPECT_EQ(Script().Messages()[0].type, unsigned(MB_OK));
    EXPECT_EQ(Script().Messages()[1].type & MB_ICONERROR, unsigned(MB_ICONERROR));
}

TEST_F(CommandFrame, RootProgressRunsOnTheApplicationsRoutine)
{
    {
        // Constructed before the FakeAppScope below, so there is no application routine to take
        // over and the callback stays null.
        CmdThermometer none;
        EXPECT_EQ(none.m_Callback, nullptr);
    }
    FakeAppScope app;
    app.m_App.m_ProgressCallback = [](Thermometer& t) { t.m_Cancel = 1; };
    CmdThermometer root(VtnString("Title"));
    EXPECT_EQ(root.m_Callback, app.m_App.m_ProgressCallback);
    EXPECT_EQ(root.m_End, 100.0);
    EXPECT_EQ(root.GetTitle().ToUtf8(), "Title");
    EXPECT_NE(root.m_OwnerThread, 0u);
}

TEST_F(CommandFrame, TheLivenessTokenOutlivesTheCommand)
{
    CmdAliveToken token;
    EXPECT_FALSE(token.Alive());
    auto* cmd = new Cmd(&m_Doc);
    token = cmd->AliveToken();
    EXPECT_TRUE(token.Alive());
    // The token is a separate object, so it can still be asked after the command is gone; whoever
    // holds one must check Alive before using the command.
    delete cmd;
    EXPECT_FALSE(token.Alive());
}
