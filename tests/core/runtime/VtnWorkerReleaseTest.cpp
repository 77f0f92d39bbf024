#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "core/runtime/VtnWorkerRelease.h"

namespace {
// Slow to free, so that a release that does not wait is caught.
struct SlowToFree {
    std::atomic<int>& freed;
    std::thread::id& freedOn;
    ~SlowToFree()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        freedOn = std::this_thread::get_id();
        freed.fetch_add(1);
    }
};
}  // namespace

// Callers free the next thing only once Finish has returned (the 3D mesher
// frees a structure whose points another one also counts): the object must
// be gone by then, and by the end of the release when Finish is not called;
// with one worker it goes on the calling thread, with several on a worker.
TEST(VtnWorkerRelease, ObjectIsGoneWhenFinishReturnsOrTheReleaseEnds)
{
    VtnThreadPool::CreateGlobal(4);
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    for (unsigned char workers : {1, 4}) {
        VtnThreadFunc::SetNbParallel(workers);
        std::atomic<int> freed{0};
        std::thread::id freedOn;
        {
            VtnWorkerRelease<SlowToFree> release;
            release.Start(std::unique_ptr<SlowToFree>(new SlowToFree{freed, freedOn}));
            release.Finish();
            EXPECT_EQ(freed.load(), 1);
            release.Finish();  // nothing left to wait for
        }
        {
            VtnWorkerRelease<SlowToFree> release;
            release.Start(std::unique_ptr<SlowToFree>(new SlowToFree{freed, freedOn}));
        }
        EXPECT_EQ(freed.load(), 2);
        if (workers == 1)
            EXPECT_EQ(freedOn, std::this_thread::get_id());
        else
            EXPECT_NE(freedOn, std::this_thread::get_id());
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}
