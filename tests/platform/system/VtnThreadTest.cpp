/*
 * Checks that a thread runs its entry and hands back the result, that it may delete its own
 * handle, and that the processor count can be overridden. The thread entries block on a gate in a
 * struct shared with the test, which lets the test look at a thread that is certain not to have
 * returned yet.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/system/VtnEvent.h"
#include "platform/system/VtnProcessorCount.h"
#include "platform/system/VtnThread.h"
#include "platform/system/VtnThreadId.h"

namespace {

struct Shared {
    VtnEvent gate;
    std::atomic<uint32_t> id{0};
    VtnThread* self = nullptr;
};

unsigned long WaitForGate(void* p)
{
    auto* s = static_cast<Shared*>(p);
    s->id = VtnGetCurrentThreadId();
    s->gate.Wait(-1);
    return 7;
}

// Destroys its own handle, as a task that deletes itself does.
unsigned long DestroyOwnHandle(void* p)
{
    auto* s = static_cast<Shared*>(p);
    s->gate.Wait(-1);
    // Only the handle goes away here. The shared struct lives on the test's stack, so it can still
    // be written below.
    delete s->self;
    // Written after the delete, so a nonzero id shows that the thread went on running without its
    // handle.
    s->id = VtnGetCurrentThreadId();
    return 0;
}

}  // namespace

TEST(VtnThread, RunsUntilItsEntryReturnsAndJoinGivesTheResult)
{
    Shared s;
    VtnThread* t = VtnThread::Create(&WaitForGate, &s);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->IsCurrent());
    EXPECT_TRUE(t->IsRunning());
    s.gate.Set();
    EXPECT_EQ(t->Join(), 7u);
    EXPECT_FALSE(t->IsRunning());
    EXPECT_EQ(t->GetThreadId(), s.id.load());
    EXPECT_NE(s.id.load(), VtnGetCurrentThreadId());
    delete t;
}

TEST(VtnThread, AThreadMayDestroyItsOwnHandle)
{
    Shared s;
    // Create stores the handle in s.self. The thread reads it only after the gate opens.
    VtnThread* t = VtnThread::Create(&DestroyOwnHandle, &s, &s.self);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(s.self, t);
    s.gate.Set();
    // The handle is deleted by the thread, so Join is no option and the test polls instead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (s.id.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(s.id.load(), 0u);
}

TEST(VtnProcessorCount, ReportsTheSystemCountUnlessOverridden)
{
    const unsigned int system = VtnGetProcessorCount();
    EXPECT_GE(system, 1u);
    VtnSetProcessorCountOverride(16);
    EXPECT_EQ(VtnGetProcessorCount(), 16u);
    VtnSetProcessorCountOverride(0);
    // 0 is an override like any other; the negative value below is what removes it.
    EXPECT_EQ(VtnGetProcessorCount(), 0u);
    VtnSetProcessorCountOverride(-1);
    EXPECT_EQ(VtnGetProcessorCount(), system);
}
