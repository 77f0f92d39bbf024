/*
 * Drives a worker pool through submitting, queueing, resizing and destruction. Many cases first
 * hold the workers with tasks waiting at an event, so that later tasks stay queued and their order
 * and state can be checked, then open the event and let the tasks end before the locals they
 * capture go away. Some cases use a pool of their own, others the global one, whose workers must
 * be idle before a case relies on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadPool.h"
#include "core/runtime/VtnThreadRecord.h"
#include "platform/system/VtnProcessorCount.h"
#include "platform/system/VtnThreadId.h"
#include "tests/core/runtime/TestTask.h"

namespace {

// Fakes the number of processors for one scope; the destructor passes -1 on every way out, so a
// failed assertion does not carry the fake count into the next case.
struct ProcessorCountOverride {
    explicit ProcessorCountOverride(long n) { VtnSetProcessorCountOverride(n); }
    ~ProcessorCountOverride() { VtnSetProcessorCountOverride(-1); }
};

bool AllWorkersIdle(VtnThreadPool& pool)
{
    // The list is walked under the pool's lock, from m_Start over m_Count slots. A pool without
    // workers counts as idle, and the answer can be out of date as soon as the lock is released.
    VtnLock lock(pool.m_Lock);
    for (unsigned long i = 0; i < pool.m_Workers.m_Count; ++i) {
        auto* record = static_cast<VtnThreadRecord*>(pool.m_Workers.m_Slots[pool.m_Workers.m_Start + i]);
        if (record->m_State.load() != VtnThreadRecord::Idle)
            return false;
    }
    return true;
}

}  // namespace

TEST(VtnThreadPool, WorkerCountFollowsTheLogicalProcessorsUpToEight)
{
    const struct {
        long reported;
        unsigned int cpus;
    } cases[] = {{0, 1}, {1, 1}, {5, 5}, {8, 8}, {16, 8}, {64, 8}};
    // A report of 0 still counts as one processor, while 16 and 64 are cut to 8.
    for (const auto& c : cases) {
        ProcessorCountOverride machine(c.reported);
        EXPECT_EQ(VtnThreadFunc::GetNbCpu(), c.cpus) << c.reported << " reported";
    }

    VtnThreadPool* pool = VtnThreadPool::CreateGlobal(2);
    // Kept to put the shared pool back to its old size at the end.
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    {
        ProcessorCountOverride machine(16);
        // 0 asks for as many workers as there are processors: 16 reported, cut to 8.
        EXPECT_EQ(VtnThreadFunc::SetNbParallel(0), 8u);
        EXPECT_EQ(VtnThreadFunc::GetNbParallel(), 8u);
        EXPECT_EQ(pool->GetWorkerThreadCount(), 8u);
        EXPECT_EQ(VtnThreadFunc::SetNbParallel(8), 8u);  // unchanged
        EXPECT_EQ(VtnThreadFunc::SubmitGain(), 1);
    }
    // A worker that is not yet idle could make the shrink below be refused.
    ASSERT_TRUE(Eventually([&] { return AllWorkersIdle(*pool); }));
    EXPECT_EQ(VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before)), before);
    EXPECT_EQ(pool->GetWorkerThreadCount(), before);
}

TEST(VtnThreadPool, ATaskSubmittedFromAWorkerRunsAtOnceOnThatWorker)
{
    VtnThreadPool::CreateGlobal(2);
    uint32_t outerThread = 0, innerThread = 0;
    long innerSubmit = -1, statusAfterSubmit = -1, gainOnWorker = -1;
    TestTask inner([&](TestTask&) { innerThread = VtnGetCurrentThreadId(); });
    TestTask outer([&](TestTask&) {
        outerThread = VtnGetCurrentThreadId();
        gainOnWorker = VtnThreadFunc::SubmitGain();
        // The worker runs inner inside this call, so the status is already Done on the next line.
        // Had it been queued, a worker waiting for it could hold the only thread able to run it.
        innerSubmit = inner.Submit(0);
        statusAfterSubmit = inner.m_Status.load();
    });
    ASSERT_EQ(outer.Submit(0), 0);
    ASSERT_EQ(outer.Wait(-1, 1), VtnThreadFunc::Done);
    EXPECT_EQ(innerSubmit, 0);
    EXPECT_EQ(statusAfterSubmit, VtnThreadFunc::Done);
    EXPECT_EQ(innerThread, outerThread);
    EXPECT_NE(outerThread, VtnGetCurrentThreadId());
    // A submit from a worker spreads nothing to other threads, so the gain is 0.
    EXPECT_EQ(gainOnWorker, 0);
}

// A pool of one worker held by a task waiting at the gate: what is
// submitted meanwhile stays queued until the gate opens. Its recorders
// append their number to order when they run.
struct HeldPool {
    std::vector<int> order;
    std::vector<std::unique_ptr<TestTask>> recorders;  // outlive the pool
    VtnThreadPool pool{1};
    VtnEvent gate;
    TestTask blocker{[this](TestTask&) { gate.Wait(-1); }};
    bool submitted = false;
    // False when the worker did not take the blocker in time.
    bool Hold()
    {
        submitted = pool.Submit(&blocker) == 0;
        // True only once the worker has started blocker, so what is submitted after that finds no
        // free worker.
        return submitted && blocker.m_Started.Wait(2000);
    }
    // n recorders numbered from 0.
    void MakeRecorders(int n)
    {
        for (int i = 0; i < n; ++i)
            recorders.push_back(std::make_unique<TestTask>([this, i](TestTask&) { order.push_back(i); }));
    }
    TestTask* Recorder(int i) { return recorders[static_cast<size_t>(i)].get(); }
    // A test that stops early still lets the worker go before the pool ends.
    ~HeldPool()
    {
        gate.Set();
        // Members are destroyed in reverse order, blocker and gate before the pool, so the worker
        // must be done with both first.
        if (submitted)
            blocker.Wait(-1, 1);
    }
};

TEST(VtnThreadPool, QueuedTasksRunOldestFirst)
{
    HeldPool held;
    ASSERT_TRUE(held.Hold());
    held.MakeRecorders(5);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(held.pool.Submit(held.Recorder(i)), 0);
    // The refusal keeps recorder 2 from running twice: it appears once in the final order.
    EXPECT_EQ(held.pool.Submit(held.Recorder(2)), 1);  // already queued
    held.gate.Set();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(held.Recorder(i)->Wait(-1, 1), VtnThreadFunc::Done);
    EXPECT_EQ(held.order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(VtnThreadPool, AWithdrawnTaskLeavesTheQueueUnrunAndTheOthersKeepTheirOrder)
{
    HeldPool held;
    ASSERT_TRUE(held.Hold());
    VtnThreadPool& pool = held.pool;
    held.MakeRecorders(4);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(pool.Submit(held.Recorder(i)), 0);
    EXPECT_TRUE(pool.Withdraw(held.Recorder(1)));
    EXPECT_FALSE(pool.Withdraw(held.Recorder(1)));
    EXPECT_FALSE(pool.Withdraw(&held.blocker));  // started: the worker has it
    EXPECT_EQ(held.Recorder(1)->m_Status.load(), VtnThreadFunc::Idle);
    held.gate.Set();
    for (int i : {0, 2, 3})
        EXPECT_EQ(held.Recorder(i)->Wait(-1, 1), VtnThreadFunc::Done);
    EXPECT_EQ(held.order, (std::vector<int>{0, 2, 3}));
    // Idle again: it may be submitted anew.
    ASSERT_EQ(pool.Submit(held.Recorder(1)), 0);
    EXPECT_EQ(held.Recorder(1)->Wait(-1, 1), VtnThreadFunc::Done);
    EXPECT_EQ(held.order.back(), 1);
}

TEST(VtnThreadPool, SlicesNeedNoFreeWorkerWhenThePoolIsBusyWithLongWork)
{
    VtnThreadPool* pool = VtnThreadPool::CreateGlobal(2);
    ASSERT_TRUE(Eventually([&] { return AllWorkersIdle(*pool); }));
    // Every worker held by long work that ends on its own after 5 s.
    VtnEvent gate;
    std::atomic<bool> timedOut{false};
    std::vector<TestTask*> blockers;
    for (unsigned w = 0; w < pool->GetWorkerThreadCount(); ++w) {
        blockers.push_back(new TestTask([&](TestTask&) {
            if (!gate.Wait(5000))
                timedOut = true;
        }));
        ASSERT_EQ(pool->Submit(blockers.back()), 0);
        ASSERT_TRUE(blockers.back()->m_Started.Wait(2000));
    }
    std::vector<int> done(1000, 0);
    // The gate opens only after this call, so if the slices waited for a worker, the blockers
    // would use up their 5 s and set timedOut.
    VtnParallelSlices(done.size(), [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i)
            ++done[i];
    }, 1);
    EXPECT_FALSE(timedOut.load()) << "the slices waited for the busy workers";
    // Exactly 1 in all thousand slots shows both that no index was missed and that no ranges [a,
    // b) overlapped.
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), 1000);
    gate.Set();
    for (TestTask* t : blockers) {
        EXPECT_EQ(t->Wait(-1, 1), VtnThreadFunc::Done);
        delete t;
    }
}

// Long background work on every worker offers, between its steps, to run
// the urgent tasks (the slices someone waits for); plain ones stay queued
// behind it.
TEST(VtnThreadPool, BusyWorkersRunUrgentTasksBetweenTheirStepsAndLeaveThePlainOnesQueued)
{
    VtnThreadPool* pool = VtnThreadPool::CreateGlobal(2);
    ASSERT_TRUE(Eventually([&] { return AllWorkersIdle(*pool); }));
    VtnEvent gate;
    std::vector<TestTask*> background;
    for (unsigned w = 0; w < pool->GetWorkerThreadCount(); ++w) {
        background.push_back(new TestTask([&](TestTask&) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // gate.Wait(1) doubles as a pause of 1 ms between the offers, and the 5 s limit ends
            // the work even if the gate never opens.
            while (!gate.Wait(1) && std::chrono::steady_clock::now() < end)
                pool->RunUrgent();
        }));
        ASSERT_EQ(pool->Submit(background.back()), 0);
        ASSERT_TRUE(background.back()->m_Started.Wait(2000));
    }
    std::atomic<bool> plainRan{false}, urgentOnWorker{false};
    TestTask plain([&](TestTask&) { plainRan = true; });
    TestTask urgent([&](TestTask&) { urgentOnWorker = pool->IsWorkerThread(); });
    urgent.m_Urgent = 1;
    ASSERT_EQ(pool->Submit(&plain), 0);
    ASSERT_EQ(pool->Submit(&urgent), 0);
    // The limit of 4 s is shorter than the 5 s of the background tasks, so urgent has to run while
    // they still hold their workers.
    EXPECT_EQ(urgent.Wait(4000, 1), VtnThreadFunc::Done);
    EXPECT_TRUE(urgentOnWorker.load());
    EXPECT_FALSE(plainRan.load());
    EXPECT_EQ(plain.m_Status.load(), VtnThreadFunc::Queued);
    EXPECT_FALSE(pool->RunUrgent());  // not a worker
    gate.Set();
    EXPECT_EQ(plain.Wait(-1, 1), VtnThreadFunc::Done);
    for (TestTask* t : background) {
        EXPECT_EQ(t->Wait(-1, 1), VtnThreadFunc::Done);
        delete t;
    }
}

TEST(VtnThreadPool, EnqueuedPartsGoAheadOfQueuedWorkAndSubmittedWorkKeepsItsOrder)
{
    HeldPool held;
    ASSERT_TRUE(held.Hold());
    VtnThreadPool& pool = held.pool;
    held.MakeRecorders(4);
    ASSERT_EQ(pool.Submit(held.Recorder(0)), 0);
    ASSERT_EQ(pool.Submit(held.Recorder(1)), 0);
    ASSERT_EQ(pool.Enqueue(held.Recorder(2)), 0);
    ASSERT_EQ(pool.Enqueue(held.Recorder(3)), 0);
    EXPECT_EQ(pool.Enqueue(held.Recorder(0)), 1);  // already queued
    held.gate.Set();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(held.Recorder(i)->Wait(-1, 1), VtnThreadFunc::Done);
    // Submit adds at the back, giving 0, 1; Enqueue adds at the front, giving 2, 0, 1 and then 3,
    // 2, 0, 1.
    EXPECT_EQ(held.order, (std::vector<int>{3, 2, 0, 1}));
}

// A worker that splits its own work: the parts run on the free workers,
// and on the asking worker alone when every other one is held.
TEST(VtnThreadPool, SlicesAskedOnAWorkerUseTheFreeWorkersAndNeverWaitForBusyOnes)
{
    VtnThreadPool* pool = VtnThreadPool::CreateGlobal(3);
    ASSERT_TRUE(Eventually([&] { return AllWorkersIdle(*pool); }));
    // Splits 64 indices from inside a pool task and returns how many different threads ran them.
    auto slicesOnAWorker = [&](bool fromWorker) {
        std::vector<uint32_t> threads(64, 0);
        TestTask outer([&](TestTask&) {
            VtnParallelSlices(threads.size(), [&](std::size_t a, std::size_t b) {
                for (std::size_t i = a; i < b; ++i) {
                    threads[i] = VtnGetCurrentThreadId();
                    // The pause gives other workers time to take a part; without it one thread
                    // could finish all 64 alone.
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }, 1, fromWorker);
        });
        EXPECT_EQ(outer.Submit(0), 0);
        EXPECT_EQ(outer.Wait(-1, 1), VtnThreadFunc::Done);
        // Sorting brings equal ids together, so unique leaves one per thread; an id of 0 would
        // mean an index that no slice ran.
        std::sort(threads.begin(), threads.end());
        EXPECT_EQ(std::count(threads.begin(), threads.end(), 0u), 0);
        return std::unique(threads.begin(), threads.end()) - threads.begin();
    };
    // Without the last argument set, work split on a worker stays on that worker.
    EXPECT_EQ(slicesOnAWorker(false), 1);
    EXPECT_GT(slicesOnAWorker(true), 1);

    // Every other worker held by long work that ends on its own after 5 s.
    VtnEvent gate;
    std::atomic<bool> timedOut{false};
    std::vector<TestTask*> blockers;
    // One worker is left free to run outer; with three workers, two are held.
    for (unsigned w = 0; w + 1 < pool->GetWorkerThreadCount(); ++w) {
        blockers.push_back(new TestTask([&](TestTask&) {
            if (!gate.Wait(5000))
                timedOut = true;
        }));
        ASSERT_EQ(pool->Submit(blockers.back()), 0);
        ASSERT_TRUE(blockers.back()->m_Started.Wait(2000));
    }
    EXPECT_EQ(slicesOnAWorker(true), 1);
    EXPECT_FALSE(timedOut.load()) << "the slices waited for the busy workers";
    gate.Set();
    for (TestTask* t : blockers) {
        EXPECT_EQ(t->Wait(-1, 1), VtnThreadFunc::Done);
        delete t;
    }
}

TEST(VtnThreadPool, ResizeIsRefusedWhileJobsAreQueuedButKeepsTheNewCount)
{
    VtnThreadPool pool(1);
    EXPECT_EQ(pool.GetWorkerThreadCount(), 1u);
    VtnEvent gate;
    TestTask blocker([&](TestTask&) { gate.Wait(-1); });
    TestTask queued([](TestTask&) {});
    ASSERT_EQ(pool.Submit(&blocker), 0);
    ASSERT_TRUE(blocker.m_Started.Wait(2000));
    ASSERT_EQ(pool.Submit(&queued), 0);

    // The refusal returns 0 and leaves the one thread alone, yet m_WorkerCount keeps 3 for a later
    // submit to act on.
    EXPECT_EQ(pool.Resize(3), 0u);
    EXPECT_EQ(pool.m_WorkerCount.load(), 3);
    EXPECT_EQ(pool.GetWorkerThreadCount(), 1u);
    gate.Set();
    EXPECT_EQ(queued.Wait(-1, 1), VtnThreadFunc::Done);

    // The next submit creates the missing workers.
    TestTask later([](TestTask&) {});
    ASSERT_EQ(pool.Submit(&later), 0);
    EXPECT_EQ(pool.GetWorkerThreadCount(), 3u);
    EXPECT_EQ(later.Wait(-1, 1), VtnThreadFunc::Done);

    // Shrinking lets idle workers go; the pool keeps working with the rest.
    ASSERT_TRUE(Eventually([&] { return AllWorkersIdle(pool); }));
    EXPECT_EQ(pool.Resize(1), 1u);
    EXPECT_EQ(pool.GetWorkerThreadCount(), 1u);
    TestTask afterShrink([](TestTask&) {});
    ASSERT_EQ(pool.Submit(&afterShrink), 0);
    EXPECT_EQ(afterShrink.Wait(-1, 1), VtnThreadFunc::Done);
}

TEST(VtnThreadPool, ResizeIsRefusedWhenAWorkerToLetGoIsBusy)
{
    VtnThreadPool pool(2);
    ASSERT_TRUE(Eventually([&] { return AllWorkersIdle(pool); }));
    VtnEvent gate;
    std::vector<TestTask*> blockers;
    for (int i = 0; i < 2; ++i) {
        blockers.push_back(new TestTask([&](TestTask&) { gate.Wait(-1); }));
        ASSERT_EQ(pool.Submit(blockers.back()), 0);
    }
    // Both blockers must have been taken by workers; a task still in the queue would make Resize
    // refuse for that reason instead.
    for (TestTask* t : blockers)
        ASSERT_TRUE(t->m_Started.Wait(2000));
    // Going from 2 to 1 needs an idle worker to let go; with none the call returns 0 and both
    // stay.
    EXPECT_EQ(pool.Resize(1), 0u);
    EXPECT_EQ(pool.GetWorkerThreadCount(), 2u);
    gate.Set();
    for (TestTask* t : blockers) {
        EXPECT_EQ(t->Wait(-1, 1), VtnThreadFunc::Done);
        delete t;
    }
}

TEST(VtnThreadPool, DestroyingThePoolWaitsForTheTaskOfABusyWorker)
{
    auto* pool = new VtnThreadPool(1);
    VtnEvent gate;
    std::atomic<bool> finished{false};
    TestTask busy([&](TestTask&) {
        gate.Wait(-1);
        // A destructor that did not wait for the task could return during this pause, with
        // finished still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished = true;
    });
    ASSERT_EQ(pool->Submit(&busy), 0);
    ASSERT_TRUE(busy.m_Started.Wait(2000));
    // The delete below blocks this thread, so another one has to open the gate.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.Set();
    });
    delete pool;
    // The worker's thread has been joined: its task is over.
    EXPECT_TRUE(finished.load());
    // The status is kept in the task and can be read after the pool is gone.
    EXPECT_EQ(busy.Wait(0, 1), VtnThreadFunc::Done);
    opener.join();
}
