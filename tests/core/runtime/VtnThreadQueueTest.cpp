#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnThreadPool.h"
#include "core/runtime/VtnThreadQueue.h"
#include "tests/core/runtime/TestTask.h"

namespace {

class VtnThreadQueueTest : public ::testing::Test {
protected:
    void SetUp() override { VtnThreadPool::CreateGlobal(2); }
};

// Reports into the task's sub-thermometer until a cancel arrives; gives up
// after five seconds, so a cancel that never comes fails the test. With a
// parent range of 100 these reports never reach a whole unit, so they never
// forward: the task only learns what is set on its own sub-thermometer.
void ReportUntilCancelled(TestTask& self)
{
    ThermProgress step(self.m_SubThermometer, VtnString(""), 1000000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        step.Progress(1, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The same, but each report moves a whole unit and forwards to the parent.
void ReportAndForwardUntilCancelled(TestTask& self)
{
    ThermProgress step(self.m_SubThermometer, VtnString(""), 1000000000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        step.Progress(1, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

TEST_F(VtnThreadQueueTest, EmptyQueueIsDoneAtOnce)
{
    VtnThreadQueue queue;
    EXPECT_EQ(queue.Wait(-1, 1), VtnThreadFunc::Done);
    EXPECT_EQ(queue.Wait(0, 0), VtnThreadFunc::Done);
}

TEST_F(VtnThreadQueueTest, WaitsForEveryTask)
{
    VtnThreadQueue queue;
    std::atomic<int> sum{0};
    std::vector<std::unique_ptr<TestTask>> tasks;
    for (int i = 1; i <= 20; ++i) {
        tasks.push_back(std::make_unique<TestTask>([&sum, i](TestTask&) { sum += i; }));
        EXPECT_EQ(queue.Submit(tasks.back().get()), 0);
    }
    EXPECT_EQ(queue.Submit(tasks[0].get()), 1);  // kept once
    EXPECT_EQ(queue.m_Count, 20u);
    EXPECT_EQ(queue.Wait(-1, 1), VtnThreadFunc::Done);
    EXPECT_EQ(sum.load(), 210);
}

TEST_F(VtnThreadQueueTest, PollingReportsUnfinishedAndNeverSubmittedTasks)
{
    VtnEvent gate;
    TestTask blocker([&](TestTask&) { gate.Wait(-1); });
    TestTask never([](TestTask&) {});
    VtnThreadQueue queue;
    queue.Submit(&blocker);
    EXPECT_EQ(queue.Wait(0, 1), VtnThreadFunc::Running);
    EXPECT_EQ(queue.Wait(30, 1), VtnThreadFunc::Running);
    queue.insert(&never);
    EXPECT_EQ(queue.Wait(-1, 1), VtnThreadFunc::Idle);
    queue.RemoveElm(&never, 1);
    gate.Set();
    EXPECT_EQ(queue.Wait(-1, 1), VtnThreadFunc::Done);
}

TEST_F(VtnThreadQueueTest, AFailedTaskIsRaisedOnceAllAreDone)
{
    std::atomic<int> finished{0};
    TestTask good1([&](TestTask&) { ++finished; });
    TestTask bad([&](TestTask&) {
        ++finished;
        throw E_AlignedPoints();
    });
    TestTask good2([&](TestTask&) { ++finished; });
    VtnThreadQueue queue;
    for (TestTask* t : {&good1, &bad, &good2})
        queue.Submit(t);
    try {
        queue.Wait(-1, 1);
        FAIL() << "nothing raised";
    } catch (E_Exception& e) {
        EXPECT_STREQ(e.m_Message, "E_AlignedPoints ERROR! The points are aligned!");
    }
    EXPECT_EQ(finished.load(), 3);
    EXPECT_EQ(queue.Wait(-1, 0), VtnThreadFunc::Done);
}

TEST_F(VtnThreadQueueTest, ACancelReachesEveryTaskOfTheSameParent)
{
    // The parent belongs to this thread; its callback, run by the waiting
    // thread, answers with a cancel. Only the waited task hears it directly;
    // the queue passes it on to its siblings, queued ones included.
    Thermometer parent(100, VtnString(""), nullptr, [](Thermometer&) { throw E_Escape(); }, false);
    VtnThreadQueue queue;
    std::vector<std::unique_ptr<TestTask>> tasks;
    for (int i = 0; i < 6; ++i) {
        tasks.push_back(std::make_unique<TestTask>(&ReportUntilCancelled, 1.0f / 6, &parent));
        ASSERT_EQ(queue.Submit(tasks.back().get()), 0);
    }
    EXPECT_THROW(queue.Wait(-1, 1), E_Escape);
    for (auto& t : tasks) {
        EXPECT_EQ(t->GetReturn(), 1);
        EXPECT_EQ(t->m_SubThermometer->m_Cancel.load(), 1);
    }
}

TEST_F(VtnThreadQueueTest, ACancelOfTheParentReachesEveryTask)
{
    Thermometer parent(1000000000, VtnString(""), nullptr, [](Thermometer&) {}, false);
    VtnThreadQueue queue;
    std::vector<std::unique_ptr<TestTask>> tasks;
    for (int i = 0; i < 4; ++i) {
        tasks.push_back(std::make_unique<TestTask>(&ReportAndForwardUntilCancelled, 0.25f, &parent));
        ASSERT_EQ(queue.Submit(tasks.back().get()), 0);
    }
    parent.m_Cancel = 1;
    EXPECT_THROW(queue.Wait(-1, 1), E_Escape);
    for (auto& t : tasks)
        EXPECT_EQ(t->GetReturn(), 1);
}
