// The progress routine's logic with a host in memory and injected events.
#include <gtest/gtest.h>

#include <deque>

#include "app/shell/ProgressPump.h"
#include "app/shell/ShellState.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Thermometer.h"

namespace {

// Feeds thermometers to a ProgressPump whose host lives in memory, so that displays, events and
// cancelling can be checked without a window. Tests set a thermometer's value and call Report
// themselves. The host then runs its queued events through the pump's Filter and keeps those the
// filter lets pass. Displays count themselves in the host's m_Alive, which shows when one is
// freed. The cancel flag and the paint counter are shared ShellState values, so tests must put
// them back.
struct Shown : ProgressPump::Display {
    explicit Shown(int& alive) : m_Alive(alive) { ++m_Alive; }
    ~Shown() override { --m_Alive; }
    void SetPosition(int p) override { m_Position = p; }
    // Refers to the host's counter, so the host has to outlive its displays. In the tests the pump
    // is a local and the host a fixture member, which gives that order.
    int& m_Alive;
    int m_Position = 0;
};

class MemoryHost : public ProgressPump::Host {
public:
    bool HasMainWindow() override { return true; }
    bool MainWindowVisible() override { return m_Visible; }
    bool HasStatusBar() override { return true; }
    ProgressPump::Display* MakeStatusDisplay(const std::string&, int) override
    {
        ++m_StatusMade;
        // The host keeps no pointer to what it makes. m_Alive therefore falls only when the code
        // under test deletes the display.
        return new Shown(m_Alive);
    }
    ProgressPump::Display* MakeDialogDisplay(const std::string&, int) override
    {
        ++m_DialogsMade;
        return new Shown(m_Alive);
    }
    // Drains the queue completely and takes each event off before the filter sees it, so an event
    // is gone from m_Queue even if handling it ends in an exception.
    void DispatchPending(ProgressPump& pump) override
    {
        while (!m_Queue.empty()) {
            const ProgressPump::Event e = m_Queue.front();
            m_Queue.pop_front();
            if (!pump.Filter(e))
                m_Delivered.push_back(e);
        }
    }
    bool EscapeHeld() override { return m_EscapeHeld; }
    bool m_Visible = true, m_EscapeHeld = false;
    int m_Alive = 0, m_StatusMade = 0, m_DialogsMade = 0;
    std::deque<ProgressPump::Event> m_Queue;
    std::vector<ProgressPump::Event> m_Delivered;
};

class ProgressPumpTest : public ::testing::Test {
protected:
    // The flag outlives pump and host. Clearing it on both sides keeps a cancel in one test from
    // stopping the first report of the next.
    void SetUp() override { ShellState::ProgressCancel() = 0; }
    void TearDown() override { ShellState::ProgressCancel() = 0; }
    // Writes the value without reporting it, so each test decides when the pump sees it.
    static void Set(Thermometer& t, double v) { t.m_Value = v; }
    MemoryHost m_Host;
};

}  // namespace

TEST_F(ProgressPumpTest, EscapeRaisesAtTheNextReport)
{
    ProgressPump pump(m_Host);
    Thermometer t(100, VtnString("work"), nullptr, nullptr, false);
    Set(t, 10);
    pump.Report(t);
    // Queued only after the first report, so the exception has to come from the second one.
    m_Host.m_Queue.push_back(ProgressPump::EscapeKey);
    Set(t, 20);
    EXPECT_THROW(pump.Report(t), E_Escape);
    EXPECT_TRUE(m_Host.m_Delivered.empty());  // Escape itself goes nowhere
}

TEST_F(ProgressPumpTest, LeftClicksDroppedUnlessRightButtonHeld)
{
    ProgressPump pump(m_Host);
    Thermometer t(100, VtnString("work"), nullptr, nullptr, false);
    // Of these eight events the first LeftDown and LeftUp and the last LeftDown are dropped, as
    // the right button is up at those moments. The pair between RightDown and RightUp passes,
    // which leaves five.
    m_Host.m_Queue = {ProgressPump::LeftDown, ProgressPump::LeftUp, ProgressPump::RightDown,
                      ProgressPump::LeftDown, ProgressPump::LeftUp, ProgressPump::RightUp,
                      ProgressPump::LeftDown, ProgressPump::OtherEvent};
    Set(t, 5);
    pump.Report(t);
    EXPECT_EQ(m_Host.m_Delivered,
              (std::vector<ProgressPump::Event>{ProgressPump::RightDown, ProgressPump::LeftDown,
                                                ProgressPump::LeftUp, ProgressPump::RightUp,
                                                ProgressPump::OtherEvent}));
}

TEST_F(ProgressPumpTest, SecondThermometerReplacesTheFirstDisplay)
{
    ProgressPump pump(m_Host);
    Thermometer first(100, VtnString("one"), nullptr, nullptr, false);
    Thermometer second(100, VtnString("two"), nullptr, nullptr, false);
    Set(first, 10);
    pump.Report(first);
    Set(second, 10);
    pump.Report(second);
    EXPECT_EQ(m_Host.m_StatusMade, 2);
    // Two displays were made and one is alive, so the first was freed when the second thermometer
    // reported.
    EXPECT_EQ(m_Host.m_Alive, 1);
    Set(second, 101);  // complete: the display goes
    pump.Report(second);
    EXPECT_EQ(m_Host.m_Alive, 0);
    EXPECT_EQ(second.m_Owner, nullptr);
    EXPECT_EQ(second.m_Value.load(), 0);
}

TEST_F(ProgressPumpTest, HiddenMainWindowShowsTheDialog)
{
    ProgressPump pump(m_Host);
    m_Host.m_Visible = false;
    Thermometer t(100, VtnString("work"), nullptr, nullptr, false);
    Set(t, 30);
    pump.Report(t);
    EXPECT_EQ(m_Host.m_DialogsMade, 1);
    EXPECT_EQ(m_Host.m_StatusMade, 0);
    // The cast holds because MakeDialogDisplay returns nothing but Shown objects.
    EXPECT_EQ(static_cast<Shown*>(pump.DialogDisplay())->m_Position, 30);
}

TEST_F(ProgressPumpTest, NoPumpWhileAViewPaints)
{
    ProgressPump pump(m_Host);
    Thermometer t(100, VtnString("work"), nullptr, nullptr, false);
    m_Host.m_Queue = {ProgressPump::OtherEvent};
    // Raised and lowered by hand, since the counter is shared with the other tests.
    ++ShellState::PaintsInProgress();
    Set(t, 5);
    pump.Report(t);
    --ShellState::PaintsInProgress();
    // DispatchPending would have emptied the queue, so the event still waiting shows that it was
    // not called.
    EXPECT_EQ(m_Host.m_Queue.size(), 1u);
}

TEST_F(ProgressPumpTest, CancelAtTheFirstReportTakesTheDisplayAway)
{
    ProgressPump pump(m_Host);
    {
        // Still at 0 when Escape stops it: its end completes nothing.
        Thermometer t(100, VtnString("work"), nullptr, nullptr, false);
        m_Host.m_Queue.push_back(ProgressPump::EscapeKey);
        EXPECT_THROW(pump.Report(t), E_Escape);
        EXPECT_EQ(m_Host.m_Alive, 0);
        // Checked while t still exists, so it is the cancelled report that cleared the owner and
        // not the thermometer's destructor.
        EXPECT_EQ(t.m_Owner, nullptr);
    }
    EXPECT_EQ(pump.StatusDisplay(), nullptr);
}

TEST_F(ProgressPumpTest, AnOwnerTheThermometerCameWithIsNeverFreed)
{
    ProgressPump pump(m_Host);
    // A local variable stands in as owner: deleting it would be an error at run time, and a write
    // through the pointer would change the 7.
    int owner = 7;  // the application, for the scene library's thermometers
    Thermometer first(100, VtnString("a"), nullptr, nullptr, false);
    Set(first, 5);
    pump.Report(first);
    Thermometer t(100, VtnString("b"), &owner, nullptr, false);
    Set(t, 5);
    pump.Report(t);  // replaces the first one's display
    EXPECT_EQ(m_Host.m_Alive, 1);
    EXPECT_EQ(owner, 7);
    Set(t, 101);
    pump.Report(t);
    EXPECT_EQ(m_Host.m_Alive, 0);
    // The display of the first thermometer was already replaced. Its late completion must not free
    // anything a second time.
    Set(first, 101);
    pump.Report(first);
}

TEST_F(ProgressPumpTest, EscapeHeldDuringAPaintStillCancels)
{
    // No event is dispatched while a view paints (a display list built for
    // a large mesh): the key held down is read instead.
    ProgressPump pump(m_Host);
    Thermometer t(100, VtnString("work"), nullptr, nullptr, false);
    Set(t, 10);
    pump.Report(t);
    ++ShellState::PaintsInProgress();
    // The queue is empty here, so the held key is the only thing that can raise E_Escape.
    m_Host.m_EscapeHeld = true;
    Set(t, 20);
    EXPECT_THROW(pump.Report(t), E_Escape);
    // Reached in spite of the exception, because EXPECT_THROW catches it.
    --ShellState::PaintsInProgress();
    EXPECT_EQ(m_Host.m_Alive, 0);
}
