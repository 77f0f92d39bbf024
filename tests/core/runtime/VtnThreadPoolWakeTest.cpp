// The worker pool under load: every task runs exactly once, whatever the
// order of submissions, withdrawals, nested tasks and resizes, and no job
// ever waits for the idle workers' time-out (the pool counts the jobs that
// a sleeping worker found only through it: they must stay 0).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "core/runtime/VtnThreadPool.h"
#include "core/runtime/VtnThreadRecord.h"
#include "platform/system/VtnThreadId.h"
#include "tests/core/runtime/TestTask.h"

namespace {

VtnThreadRecord* Worker(VtnThreadPool& pool, unsigned long i)
{
    return static_cast<VtnThreadRecord*>(pool.m_Workers.m_Slots[pool.m_Workers.m_Start + i]);
}

// Every worker of the pool sleeps on its wake event.
bool AllAsleep(VtnThreadPool& pool)
{
    VtnLock lock(pool.m_Lock);
    for (unsigned long i = 0; i < pool.m_Workers.m_Count; ++i)
        if (!Worker(pool, i)->m_Asleep)
            return false;
    return pool.m_Workers.m_Count == pool.m_WorkerCount.load();
}

// No worker is busy (a worker that has ended its task may still be on its
// way back to the job table).
bool NoneBusy(VtnThreadPool& pool)
{
    VtnLock lock(pool.m_Lock);
    for (unsigned long i = 0; i < pool.m_Workers.m_Count; ++i)
        if (Worker(pool, i)->m_State.load() != VtnThreadRecord::Idle)
            return false;
    return true;
}

// Runs: one counter per task of a test, each task adding 1 to its own.
using Runs = std::vector<std::atomic<int>>;

struct Counted : VtnThreadFunc {
    Counted(std::atomic<int>& runs, std::function<void()> then = {})
        : VtnThreadFunc(0.0f, nullptr), m_Runs(runs), m_Then(std::move(then))
    {
    }
    void Run() override
    {
        m_Runs.fetch_add(1);
        if (m_Then)
            m_Then();
    }
    std::atomic<int>& m_Runs;
    std::function<void()> m_Then;
};

// Tasks first..last of runs as one batch, the way a caller that splits its
// own work hands it over: queued (ahead of other work when enqueue is set),
// then, with withdraw, those no worker has started are taken back from the
// last one and run here; the others are waited for.
void Batch(VtnThreadPool& pool, Runs& runs, size_t first, size_t last, bool withdraw, bool enqueue = false,
           const std::function<void()>& then = {})
{
    std::vector<std::unique_ptr<Counted>> tasks;
    for (size_t i = first; i < last; ++i)
        tasks.push_back(std::make_unique<Counted>(runs[i], then));
    for (auto& t : tasks)
        ASSERT_EQ(enqueue ? pool.Enqueue(t.get()) : pool.Submit(t.get()), 0);
    for (size_t i = tasks.size(); i-- > 0;) {
        if (withdraw && pool.Withdraw(tasks[i].get()))
            tasks[i]->Run();
        else
            ASSERT_EQ(tasks[i]->Wait(-1, 1), VtnThreadFunc::Done);
    }
}

// The first count tasks of runs (all of them by default) ran once each.
void ExpectEachRanOnce(const Runs& runs, size_t count = ~size_t(0))
{
    count = std::min(count, runs.size());
    size_t wrong = 0;
    for (size_t i = 0; i < count; ++i)
        wrong += runs[i].load() != 1;
    EXPECT_EQ(wrong, 0u) << "of " << count << " tasks";
}

}  // namespace

TEST(VtnThreadPoolWakeUps, TinyBatchesFromOneOrSeveralThreadsRunEachTaskOnceWithoutTheTimeOut)
{
    const struct {
        int submitters;
        unsigned char workers;
        bool withdraw;
    } cases[] = {{1, 8, false}, {1, 8, true}, {4, 8, false}, {4, 3, true}, {3, 1, true}};
    for (const auto& c : cases) {
        VtnThreadPool pool(c.workers);
        const size_t batches = 300, most = 9;
        std::vector<Runs> runs(c.submitters);
        std::vector<size_t> made(c.submitters, 0);
        std::vector<std::thread> submitters;
        for (int s = 0; s < c.submitters; ++s)
            submitters.emplace_back([&, s] {
                runs[s] = Runs(batches * most);
                for (size_t b = 0; b < batches; ++b) {
                    const size_t n = 1 + (b * 7 + s) % most;
                    Batch(pool, runs[s], made[s], made[s] + n, c.withdraw);
                    made[s] += n;
                }
            });
        for (auto& t : submitters)
            t.join();
        SCOPED_TRACE(testing::Message() << c.submitters << " submitters, " << int(c.workers) << " workers");
        for (int s = 0; s < c.submitters; ++s)
            ExpectEachRanOnce(runs[s], made[s]);
        EXPECT_EQ(pool.m_NetTakes.load(), 0u);
    }
}

// Tasks that submit tasks: a submission on a worker runs at once on that
// worker, and parts enqueued there go to the other workers or come back to
// the worker that made them, as nested slices do.
TEST(VtnThreadPoolWakeUps, TasksThatQueueTasksRunEachOnce)
{
    VtnThreadPool pool(4);
    const size_t rounds = 100, outer = 4, parts = 3;
    Runs outerRuns(rounds * outer), innerRuns(rounds * outer), partRuns(rounds * outer * parts);
    std::atomic<int> innerElsewhere{0};
    for (size_t r = 0; r < rounds; ++r) {
        std::vector<std::unique_ptr<Counted>> tasks;
        for (size_t k = 0; k < outer; ++k) {
            const size_t id = r * outer + k;
            tasks.push_back(std::make_unique<Counted>(outerRuns[id], [&, id] {
                const uint32_t here = VtnGetCurrentThreadId();
                uint32_t ranOn = 0;
                TestTask inner([&](TestTask&) {
                    innerRuns[id].fetch_add(1);
                    ranOn = VtnGetCurrentThreadId();
                });
                if (pool.Submit(&inner) != 0 || inner.m_Status.load() != VtnThreadFunc::Done || ranOn != here)
                    innerElsewhere.fetch_add(1);
                Batch(pool, partRuns, id * parts, (id + 1) * parts, true, true);
            }));
        }
        for (auto& t : tasks)
            ASSERT_EQ(pool.Submit(t.get()), 0);
        for (auto& t : tasks)
            ASSERT_EQ(t->Wait(-1, 1), VtnThreadFunc::Done);
    }
    ExpectEachRanOnce(outerRuns);
    ExpectEachRanOnce(innerRuns);
    ExpectEachRanOnce(partRuns);
    EXPECT_EQ(innerElsewhere.load(), 0);
    EXPECT_EQ(pool.m_NetTakes.load(), 0u);
}

TEST(VtnThreadPoolWakeUps, ResizingDownAndUpBetweenBatchesKeepsEveryJobTaken)
{
    VtnThreadPool pool(2);
    const unsigned char sizes[] = {8, 1, 3, 8, 2, 5, 1, 8, 4, 1};
    const size_t each = 40;
    Runs runs(5 * std::size(sizes) * each * 17);
    size_t next = 0;
    for (int round = 0; round < 5; ++round)
        for (unsigned char n : sizes) {
            // A worker to let go may still be leaving its last task.
            ASSERT_TRUE(Eventually([&] { return NoneBusy(pool); }));
            ASSERT_EQ(pool.Resize(n), n);
            EXPECT_EQ(pool.GetWorkerThreadCount(), n);
            for (size_t b = 0; b < each; ++b) {
                const size_t k = 1 + (b % (2 * n + 1));
                Batch(pool, runs, next, next + k, b % 2 == 1);
                next += k;
            }
        }
    ExpectEachRanOnce(runs, next);
    EXPECT_EQ(pool.m_NetTakes.load(), 0u);
}

// A job queued just as the worker that ran the last one goes idle, and jobs
// queued while every worker is busy: each is taken at once when a worker
// frees, never by the time-out.
TEST(VtnThreadPoolWakeUps, AJobQueuedAsTheLastWorkerGoesIdleOrWhileAllAreBusyIsTaken)
{
    for (unsigned char workers : {1, 3}) {
        VtnThreadPool pool(workers);
        Runs runs(3000);
        for (size_t i = 0; i < runs.size(); ++i)
            Batch(pool, runs, i, i + 1, false);
        ExpectEachRanOnce(runs);

        VtnEvent gate;
        std::vector<std::unique_ptr<TestTask>> blockers;
        for (unsigned w = 0; w < workers; ++w) {
            blockers.push_back(std::make_unique<TestTask>([&](TestTask&) { gate.Wait(-1); }));
            ASSERT_EQ(pool.Submit(blockers.back().get()), 0);
            ASSERT_TRUE(blockers.back()->m_Started.Wait(2000));
        }
        Runs queued(20);
        std::vector<std::unique_ptr<Counted>> tasks;
        for (auto& r : queued) {
            tasks.push_back(std::make_unique<Counted>(r));
            ASSERT_EQ(pool.Submit(tasks.back().get()), 0);
        }
        gate.Set();
        for (auto& t : tasks)
            EXPECT_EQ(t->Wait(-1, 1), VtnThreadFunc::Done);
        for (auto& b : blockers)
            EXPECT_EQ(b->Wait(-1, 1), VtnThreadFunc::Done);
        ExpectEachRanOnce(queued);
        EXPECT_EQ(pool.m_NetTakes.load(), 0u) << int(workers) << " workers";
    }
}

// An idle worker watches the job table for a moment before it sleeps; one
// whose wait has run out (idle for longer than its time-out) watches too,
// with its wake event reset, and must not then sleep on that event
// uncalled: the jobs queued meanwhile count on it.
TEST(VtnThreadPoolWakeUps, JobsAfterAWorkersTimeOutAreTakenWithoutWaitingForTheNextOne)
{
    for (unsigned char workers : {1, 3}) {
        VtnThreadPool pool(workers);
        Runs runs(40);
        for (size_t i = 0; i < runs.size(); ++i) {
            if (i % 10 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            Batch(pool, runs, i, i + 1, false);
        }
        ExpectEachRanOnce(runs);
        EXPECT_EQ(pool.m_NetTakes.load(), 0u) << int(workers) << " workers";
    }
}

// A batch wakes only as many sleeping workers as it has jobs.
TEST(VtnThreadPoolWakeUps, ABatchOnAnIdlePoolWakesAtMostOneWorkerPerJob)
{
    VtnThreadPool pool(8);
    for (size_t jobs : {1, 3, 8}) {
        ASSERT_TRUE(Eventually([&] { return AllAsleep(pool); }));
        const unsigned long before = pool.m_WakeUps.load();
        Runs runs(jobs);
        Batch(pool, runs, 0, jobs, false);
        ExpectEachRanOnce(runs);
        const unsigned long woken = pool.m_WakeUps.load() - before;
        EXPECT_GE(woken, 1u) << jobs << " jobs";
        EXPECT_LE(woken, jobs) << jobs << " jobs";
    }
}
