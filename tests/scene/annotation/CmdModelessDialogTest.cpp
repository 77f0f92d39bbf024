// The modeless command dialog's end: never deleted under one of its own
// handlers, hooks or loops; a pick waiting inside returns 5; the clean-up
// runs once, whichever way the command ends.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdModelessDialog.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/VtnPickService.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

enum : int { IDC_PICK = 100, IDC_STOP = 101 };

struct Trace {
    int stops = 0;          // OnStop runs
    int stopsInside = -1;   // ... when the handler that stopped went on
    bool deleted = false;   // the destructor ran
    bool aliveAfterStop = true;
    long pickStatus = -1;
};

class TestDialog : public CmdModelessDialog {
public:
    TestDialog(DCompTree& doc, Trace& trace) : CmdModelessDialog(900, "Test", &doc), m_Trace(trace)
    {
        AddButton(IDC_PICK, "Pick");
        AddButton(IDC_STOP, "Stop");
        AddButton(IDCANCEL, "Cancel");
        OnClicked(IDC_PICK, [this] { OnPick(); });
        OnClicked(IDC_STOP, [this] {
            Stop();
            // Still here: the deletion waits for this handler's end.
            m_Trace.aliveAfterStop = AliveToken().Alive();
            m_Trace.stopsInside = m_Trace.stops;
        });
    }
    ~TestDialog() override
    {
        EndInDestructor();
        m_Trace.deleted = true;
    }
    void OnPick()
    {
        const CmdAliveToken alive = AliveToken();
        OpenGLScene* view = nullptr;
        GPointDouble p;
        m_Trace.pickStatus = m_Document->GetPointFromClick(view, p, nullptr, 0, 0, nullptr, 0, nullptr);
        if (!alive)
            return;
        m_Trace.pickStatus += 1000;  // not reached when the pick ended the command
    }

protected:
    void OnStop() override { ++m_Trace.stops; }

private:
    Trace& m_Trace;
};

// A pick whose wait runs the user's click on the dialog's Cancel; it then
// returns what EndLoop asked for.
class NestedPick : public VtnPickService {
public:
    long GetPointFromClick(DCompTree&, OpenGLScene*&, GPointDouble&, TableSimpleOf<GPointDouble>*, long, long,
                           GMultiLine*, long, void*) override
    {
        m_Ended = -1;
        if (m_Dialog)
            VtnDialogDriver(*m_Dialog).Click(IDCANCEL);
        return m_Ended < 0 ? 0 : m_Ended;
    }
    int GetPolygon(DCompTree&, GMultiLine&, int, unsigned int, unsigned long, int, void*) override { return 5; }
    void EndLoop(long status) override { m_Ended = status; }
    VtnDialog* m_Dialog = nullptr;
    long m_Ended = -1;
};

class CmdModelessDialogTest : public DialogFixture {
protected:
    void TearDown() override
    {
        DCompTree::s_PickService = m_SavedPick;
        DialogFixture::TearDown();
    }
    DCompTree m_Doc;
    Trace m_Trace;
    VtnPickService* m_SavedPick = DCompTree::s_PickService;
};

}  // namespace

// Stop from its own handler: the handler runs to its end with the object
// whole (the token already false), then the clean-up runs once and the
// dialog deletes itself.
TEST_F(CmdModelessDialogTest, StopInAHandlerDeletesOnceTheHandlerReturned)
{
    auto* dlg = new TestDialog(m_Doc, m_Trace);
    dlg->Create();
    dlg->DeleteOnClose();
    EXPECT_EQ(m_Doc.m_RunningCmds.m_Count, 1u);
    VtnDialogDriver(*dlg).Click(IDC_STOP);
    EXPECT_FALSE(m_Trace.aliveAfterStop);
    EXPECT_EQ(m_Trace.stopsInside, 0);
    EXPECT_EQ(m_Trace.stops, 1);
    EXPECT_TRUE(m_Trace.deleted);
    EXPECT_EQ(m_Doc.m_RunningCmds.m_Count, 0u);
}

// Cancel clicked while a pick waits inside the dialog's handler: the pick
// returns 5, the handler sees the token false, and the deletion follows
// the handler's end.
TEST_F(CmdModelessDialogTest, CancelDuringANestedPickEndsThePickWith5)
{
    NestedPick pick;
    DCompTree::s_PickService = &pick;
    auto* dlg = new TestDialog(m_Doc, m_Trace);
    dlg->Create();
    dlg->DeleteOnClose();
    pick.m_Dialog = dlg;
    VtnDialogDriver(*dlg).Click(IDC_PICK);
    EXPECT_EQ(m_Trace.pickStatus, 5);
    EXPECT_EQ(m_Trace.stops, 1);
    EXPECT_TRUE(m_Trace.deleted);
}

// Owned by its caller (no DeleteOnClose): StopCommand ends the window and
// cleans once; the owner's delete cleans nothing twice. Stopping twice is
// one stop.
TEST_F(CmdModelessDialogTest, AnOwnedDialogIsCleanedOnceAndLeftToItsOwner)
{
    {
        auto dlg = std::make_unique<TestDialog>(m_Doc, m_Trace);
        dlg->Create();
        dlg->StopCommand();
        dlg->StopCommand();
        EXPECT_FALSE(dlg->IsWindow());
        EXPECT_TRUE(dlg->Stopped());
        EXPECT_FALSE(m_Trace.deleted);
    }
    EXPECT_EQ(m_Trace.stops, 1);
    EXPECT_TRUE(m_Trace.deleted);
    // Never shown: the destructor still cleans.
    Trace other;
    { TestDialog dlg(m_Doc, other); }
    EXPECT_EQ(other.stops, 1);
}

// A hook runs counted: a hook that stops the command does not delete it
// under the view's walk; a hook that throws shows the failure and stays;
// a stopped command's hooks leave their tables and are never called.
TEST_F(CmdModelessDialogTest, HooksRunGuardedAndLeaveWithTheCommand)
{
    auto* dlg = new TestDialog(m_Doc, m_Trace);
    dlg->Create();
    dlg->DeleteOnClose();
    int calls = 0;
    dlg->AddHook(m_Doc.m_KeyDownKeys, 13, [&](CommandKey& k) {
        ++calls;
        EXPECT_EQ(k.m_Key, 13u);
        throw std::runtime_error("hook failed");
    });
    dlg->AddHook(m_Doc.m_LButtonUpKeys, 0, [&](CommandKey&) {
        ++calls;
        dlg->Stop();
        EXPECT_FALSE(m_Trace.deleted);
    });
    VtnResources::Reset();
    Script().AnswerMessageBox(IDOK, "ERROR ! an exception has interrupted the treatment.");
    CommandKey::RunAll(m_Doc.m_KeyDownKeys);
    EXPECT_EQ(m_Doc.m_KeyDownKeys.m_Count, 1u);  // still there
    CommandKey::RunAll(m_Doc.m_LButtonUpKeys);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(m_Trace.deleted);
    EXPECT_EQ(m_Doc.m_KeyDownKeys.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_LButtonUpKeys.m_Count, 0u);
}
