/*
 * Hands 50 heap objects to a background release queue and checks, from what their destructors log,
 * that they are freed in hand-over order on another thread.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "core/runtime/VtnBackgroundFree.h"

namespace {

// Records, when destroyed, its number and the thread that destroyed it.
struct Freed {
    int number;
    std::mutex* lock;
    std::vector<int>* order;
    std::vector<std::thread::id>* threads;
    ~Freed()
    {
        const std::lock_guard<std::mutex> hold(*lock);
        order->push_back(number);
        threads->push_back(std::this_thread::get_id());
    }
};

}  // namespace

TEST(VtnBackgroundFree, WhatIsHandedOverIsDestroyedInOrderOffTheCallingThreadByTheDrain)
{
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 50; ++i)
        VtnBackgroundFree::Delete(new Freed{i, &lock, &order, &threads});
    // A null pointer and an empty hand-over must add nothing to the log, which still counts 50
    // below.
    VtnBackgroundFree::Delete<Freed>(nullptr);
    VtnBackgroundFree::Hand({});
    // Must come before the locals go out of scope, since each destructor writes through pointers
    // to them.
    VtnBackgroundFree::Drain();
    const std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    for (const auto& id : threads)
        EXPECT_NE(id, std::this_thread::get_id());
}
