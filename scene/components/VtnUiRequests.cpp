#include "scene/components/VtnUiRequests.h"

#include <deque>
#include <mutex>

namespace {
std::mutex g_Mutex;
std::deque<std::function<void()>>& Queue()
{
    static std::deque<std::function<void()>> queue;
    return queue;
}
}  // namespace

void VtnUiRequests::Post(std::function<void()> request)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    Queue().push_back(std::move(request));
}

int VtnUiRequests::RunPending()
{
    std::deque<std::function<void()>> taken;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        taken.swap(Queue());
    }
    int n = 0;
    for (auto& request : taken) {
        try {
            request();
        } catch (...) {
        }
        ++n;
    }
    return n;
}

int VtnUiRequests::Pending()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return int(Queue().size());
}
