/*
 * Submits tasks to a pool or to a thread of their own and checks what the waiting side sees:
 * status, return value, exceptions and progress reports. A run's outcome is kept in the task, and
 * Wait hands it over, raising a stored exception again when its second argument is 1. Progress
 * goes the same way, since Wait runs the parent's callback on the waiting thread, and an escape
 * thrown by that callback cancels the task.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnThreadPool.h"
#include "core/runtime/VtnThreadRecord.h"
#include "platform/system/VtnThread.h"
#include "platform/system/VtnThreadId.h"
#include "tests/core/runtime/TestTask.h"

namespace {

class VtnThreadFuncTest : public ::testing::Test {
protected:
    // Submit on a task names no pool, so the global one is created before the body of a case runs.
    void SetUp() override { VtnThreadPool::CreateGlobal(2); }
};

}  // namespace

TEST_F(VtnThreadFuncTest, WaitPollsQueuedAndRunningTasksWithoutBlocking)
{
    // One worker is enough: while blocker holds it, queued cannot start.
    VtnThreadPool pool(1);
    VtnEvent gate;
    TestTask blocker([&](TestTask&) { gate.Wait(-1); });
    TestTask queued([](TestTask&) {});
    TestTask idle([](TestTask&) {});

    // This task was never submitted, so even an unlimited wait returns 0 at once and the return
    // value stays -1.
    EXPECT_EQ(idle.Wait(0, 0), 0);
    EXPECT_EQ(idle.Wait(-1, 1), 0);
    EXPECT_EQ(idle.GetReturn(), -1);

    ASSERT_EQ(pool.Submit(&blocker), 0);
    // Without this wait the worker might not have taken blocker yet, and its status below could
    // still be Queued.
    ASSERT_TRUE(blocker.m_Started.Wait(2000));
    ASSERT_EQ(pool.Submit(&queued), 0);

    EXPECT_EQ(queued.Wait(0, 0), VtnThreadFunc::Queued);
    EXPECT_EQ(queued.GetThreadHandle(), nullptr);
    EXPECT_EQ(queued.GetReturn(), -1);
    EXPECT_EQ(blocker.Wait(0, 0), VtnThreadFunc::Running);
    EXPECT_EQ(blocker.Wait(20, 1), VtnThreadFunc::Running);  // the timeout runs out
    VtnThread* handle = blocker.GetThreadHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(handle->IsRunning());

    gate.Set();
    EXPECT_EQ(blocker.Wait(-1, 1), VtnThreadFunc::Done);
    EXPECT_EQ(queued.Wait(-1, 1), VtnThreadFunc::Done);
    EXPECT_EQ(queued.GetReturn(), 0);
    EXPECT_EQ(blocker.GetThreadHandle(), nullptr);
}

TEST_F(VtnThreadFuncTest, AnExceptionOfRunIsRaisedAgainByTheWait)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* text;
        // True when the exception must arrive as E_Escape; the others, a foreign one included,
        // arrive as E_Exception.
        bool escape;
    };
    const Case cases[] = {
        {"escape", [] { throw E_Escape(); }, "Escape! An interruption request has been thrown!", true},
        {"library", [] { throw E_FlatTriangle(); }, "E_FlatTriangle ERROR! Flat triangle!", false},
        {"foreign", [] { throw std::runtime_error("x"); },
         "E_OperatingSystem ERROR! An exception has been thrown by the operating system!", false},
    };
    for (const Case& c : cases) {
        for (long dedicated : {0L, 1L}) {
            SCOPED_TRACE(std::string(c.name) + (dedicated ? " on its own thread" : " on the pool"));
            TestTask rethrown([&](TestTask&) { c.raise(); });
            ASSERT_EQ(rethrown.Submit(dedicated), 0);
            try {
                rethrown.Wait(-1, 1);
                ADD_FAILURE() << "nothing raised";
            } catch (E_Escape& e) {
                EXPECT_TRUE(c.escape);
                EXPECT_STREQ(e.m_Message, c.text);
            } catch (E_Exception& e) {
                EXPECT_FALSE(c.escape);
                EXPECT_STREQ(e.m_Message, c.text);
            }

            TestTask kept([&](TestTask&) { c.raise(); });
            ASSERT_EQ(kept.Submit(dedicated), 0);
            // With 0 as second argument the exception stays in the task: the wait reports Done,
            // and only the return value 1 tells of the failure.
            EXPECT_EQ(kept.Wait(-1, 0), VtnThreadFunc::Done);
            EXPECT_EQ(kept.GetReturn(), 1);
        }
    }
}

TEST_F(VtnThreadFuncTest, ATaskRunsOnlyOnce)
{
    std::atomic<int> runs{0};
    for (long dedicated : {0L, 1L}) {
        runs = 0;
        TestTask task([&](TestTask&) { ++runs; });
        EXPECT_EQ(task.Submit(dedicated), 0);
        // Returns 1 for a refused submit, whether the first run is still under way or over, and
        // runs stays at 1.
        EXPECT_EQ(task.Submit(dedicated), 1);
        EXPECT_EQ(task.Wait(-1, 1), VtnThreadFunc::Done);
        EXPECT_EQ(task.Submit(0), 1);
        EXPECT_EQ(task.Submit(1), 1);
        EXPECT_EQ(runs.load(), 1);
    }
}

TEST_F(VtnThreadFuncTest, DedicatedTaskRunsOnAThreadOfItsOwn)
{
    uint32_t ranOn = 0;
    // A plain variable is enough, as it is read only after Wait has seen the run end.
    TestTask task([&](TestTask&) { ranOn = VtnGetCurrentThreadId(); });
    ASSERT_EQ(task.Submit(1), 0);
    EXPECT_EQ(task.Wait(-1, 1), VtnThreadFunc::Done);
    EXPECT_NE(ranOn, 0u);
    EXPECT_NE(ranOn, VtnGetCurrentThreadId());
    VtnThreadRecord* record = task.m_Record.load();
    ASSERT_NE(record, nullptr);
    // A thread of its own belongs to no pool.
    EXPECT_EQ(record->m_Pool.load(), nullptr);
    EXPECT_EQ(record->m_Thread->GetThreadId(), ranOn);
}

TEST_F(VtnThreadFuncTest, AnAutoDeleteTaskFreesItselfAfterItsRun)
{
    for (long dedicated : {0L, 1L}) {
        std::atomic<bool> destroyed{false};
        auto* task = new TestTask([](TestTask&) {});
        task->m_AutoDelete = 1;
        // The flag lives outside the task, which may free itself before Submit returns; the
        // pointer must not be used after that.
        task->m_Destroyed = &destroyed;
        ASSERT_EQ(task->Submit(dedicated), 0);
        EXPECT_TRUE(Eventually([&] { return destroyed.load(); })) << (dedicated ? "own thread" : "pool");
    }
}

TEST_F(VtnThreadFuncTest, WaitRunsTheParentCallbackOnTheWaitingThread)
{
    struct Seen {
        std::vector<uint32_t> threads;
    } seen;
    // The callback captures nothing and finds its list through m_Owner.
    Thermometer parent(100, VtnString(""), &seen, [](Thermometer& t) {
        static_cast<Seen*>(t.m_Owner)->threads.push_back(VtnGetCurrentThreadId());
    }, false);

    TestTask task([](TestTask& self) {
        ThermProgress step(self.m_SubThermometer, VtnString(""), 100);
        // A hundred steps of 1 fill the total of 100, which the parent must show at the end.
        for (int i = 0; i < 100; ++i)
            step.Progress(1, 2);
    }, 1.0f, &parent);
    ASSERT_EQ(task.Submit(0), 0);
    EXPECT_EQ(task.Wait(-1, 1), VtnThreadFunc::Done);

    ASSERT_FALSE(seen.threads.empty());
    for (uint32_t id : seen.threads)
        EXPECT_EQ(id, VtnGetCurrentThreadId());
    EXPECT_EQ(parent.m_Value.load(), 100.0);
    // A successful wait lets the sub-thermometer go: destroying the task
    // forwards nothing more.
    EXPECT_EQ(task.m_SubThermometer->m_Parent, nullptr);
}

TEST_F(VtnThreadFuncTest, AnEscapeFromTheParentCallbackCancelsTheTask)
{
    // Every report of the task crosses a whole unit and so forwards to the
    // parent, whose own flag stays 0: the forward must not clear the cancel.
    Thermometer parent(1000000000, VtnString(""), nullptr, [](Thermometer&) { throw E_Escape(); }, false);
    TestTask task([](TestTask& self) {
        ThermProgress step(self.m_SubThermometer, VtnString(""), 1000000000);
        // Reports until the cancel arrives (bounded, so a fault fails the
        // test instead of hanging it).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            step.Progress(1, 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }, 1.0f, &parent);
    ASSERT_EQ(task.Submit(0), 0);
    EXPECT_THROW(task.Wait(-1, 1), E_Escape);
    // 1 marks a run ended by an exception; had the loop merely reached its deadline, the task
    // would have returned 0.
    EXPECT_EQ(task.GetReturn(), 1);
}
