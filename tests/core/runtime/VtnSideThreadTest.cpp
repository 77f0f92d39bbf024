#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnSideThread.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

// Restores the worker count a test changed.
struct WorkerCount {
    unsigned int before = VtnThreadFunc::GetNbParallel();
    ~WorkerCount() { VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before)); }
};

}  // namespace

// With several workers the part runs on a thread that is neither the caller
// nor a worker, at the same time as the caller's own part, and its slices
// reach the workers; with one worker, or from a worker, it runs on the
// caller at Join. Either way its writes are seen after Join.
TEST(VtnSideThread, RunsBesideTheCallerOnlyWhereSplittingPays)
{
    VtnThreadPool::CreateGlobal(4);
    WorkerCount restore;
    struct Case {
        unsigned char workers;
        bool fromWorker;
        bool beside;
    };
    for (const Case c : {Case{4, false, true}, Case{1, false, false}, Case{4, true, false}}) {
        VtnThreadFunc::SetNbParallel(c.workers);
        std::thread::id ranOn, caller;
        bool onWorker = true, sliceOnWorker = false;
        std::atomic<bool> callerWorking{false}, overlapped{false};
        std::vector<int> written(1000, 0);
        auto job = [&] {
            caller = std::this_thread::get_id();
            VtnSideThread side([&] {
                ranOn = std::this_thread::get_id();
                onWorker = VtnThreadPool::Global()->IsWorkerThread();
                // Seen by a part that runs while the caller's own does.
                for (int i = 0; i < 2000 && !overlapped; ++i) {
                    overlapped = callerWorking.load();
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
                std::atomic<bool> worker{false};
                VtnParallelSlices(64, [&](std::size_t b, std::size_t e) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    if (VtnThreadPool::Global()->IsWorkerThread())
                        worker = true;
                    for (std::size_t i = b; i < e; ++i)
                        written[i] = 1;
                }, 1);
                sliceOnWorker = worker.load();
                for (std::size_t i = 64; i < written.size(); ++i)
                    written[i] = 1;
            });
            EXPECT_EQ(side.Start(), c.beside);
            callerWorking = true;
            side.Join();
            side.Join();  // nothing more to wait for or run
        };
        if (c.fromWorker) {
            struct Task : VtnThreadFunc {
                std::function<void()> fn;
                explicit Task(std::function<void()> f) : VtnThreadFunc(0.0f, nullptr), fn(std::move(f)) {}
                void Run() override { fn(); }
            } task(job);
            ASSERT_EQ(task.Submit(0), 0);
            task.Wait(-1, 1);
        } else {
            job();
        }
        SCOPED_TRACE(testing::Message() << "workers " << int(c.workers) << " from a worker " << c.fromWorker);
        EXPECT_EQ(ranOn == caller, !c.beside);
        if (c.beside) {
            EXPECT_FALSE(onWorker);
            EXPECT_TRUE(overlapped.load());
            EXPECT_TRUE(sliceOnWorker);
        }
        for (int w : written)
            ASSERT_EQ(w, 1);
    }
}

// The part's exception reaches Join with its own type (callers tell a lack
// of memory from other errors), and the task is done after it either way.
TEST(VtnSideThread, JoinRaisesThePartsOwnException)
{
    VtnThreadPool::CreateGlobal(4);
    WorkerCount restore;
    for (unsigned char workers : {1, 4}) {
        VtnThreadFunc::SetNbParallel(workers);
        VtnSideThread memory([] { throw E_NotEnoughMemory(); });
        memory.Start();
        EXPECT_THROW(memory.Join(), E_NotEnoughMemory);
        EXPECT_NO_THROW(memory.Join());
        VtnSideThread other([] { throw std::runtime_error("part"); });
        other.Start();
        EXPECT_THROW(other.Join(), std::runtime_error);
    }
}

// A part started and never joined is waited for by the destructor, so what
// it writes outlives it no longer than the task.
TEST(VtnSideThread, DestructorWaitsForAPartNotJoined)
{
    VtnThreadPool::CreateGlobal(4);
    WorkerCount restore;
    VtnThreadFunc::SetNbParallel(4);
    std::atomic<bool> ended{false};
    {
        VtnSideThread side([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ended = true;
        });
        ASSERT_TRUE(side.Start());
    }
    EXPECT_TRUE(ended.load());
}
