/*
 * Keeps a mutex-guarded queue of callables that Post fills and RunPending empties. The lock covers
 * only queue access, never a request or the waker, so both may call back into this class without
 * deadlock.
 */
#include "scene/components/VtnUiRequests.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace {
std::mutex g_Mutex;
std::atomic<void (*)()> g_Waker{nullptr};
std::deque<std::function<void()>>& Queue()
{
    static std::deque<std::function<void()>> queue;
    return queue;
}
}  // namespace

void VtnUiRequests::Post(std::function<void()> request)
{
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        Queue().push_back(std::move(request));
    }
    if (auto waker = g_Waker.load())
        waker();
}

void VtnUiRequests::SetWaker(void (*waker)())
{
    g_Waker.store(waker);
}

int VtnUiRequests::RunPending()
{
    std::deque<std::function<void()>> taken;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        // Swapping takes the whole batch at once; a request posted while these run waits for the
        // next call.
        taken.swap(Queue());
    }
    int n = 0;
    for (auto& request : taken) {
        try {
            request();
        } catch (...) {
        }
        // A request that threw is counted too.
        ++n;
    }
    return n;
}

int VtnUiRequests::Pending()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return int(Queue().size());
}
