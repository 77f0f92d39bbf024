/*
 * Queues destruction jobs for a single thread, started by the first job and joined when the static
 * queue object is destroyed. One mutex guards the queue, the stop flag and the two counters by
 * which Drain knows how far the thread has come. A job the queue refuses runs on the caller's
 * thread.
 */
#include "core/runtime/VtnBackgroundFree.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// Set once the freeing thread is gone at the process's end: later hand-overs
// (static objects destroyed after it) run on their own thread.
constinit std::atomic<bool> s_Closed{false};

class Freer {
public:
    ~Freer()
    {
        {
            const std::lock_guard<std::mutex> hold(m_Lock);
            m_Stop = true;
        }
        m_Wake.notify_all();
        if (m_Thread.joinable())
            m_Thread.join();
        s_Closed.store(true);
    }

    // False when the thread cannot run it.
    bool Add(std::function<void()>& free)
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        if (m_Stop)
            return false;
        if (!m_Thread.joinable()) {
            try {
                m_Thread = std::thread([this] { Main(); });
            } catch (...) {
                // free has not been moved from yet, so the caller can still run it.
                return false;
            }
        }
        m_Jobs.push_back(std::move(free));
        ++m_Handed;
        hold.unlock();
        m_Wake.notify_all();
        return true;
    }

    void Drain()
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        // With 5 handed over and 3 freed, the wait ends at 5, even if a sixth job arrives
        // meanwhile. A job must not call this: it is counted only after it returns.
        const unsigned long long target = m_Handed;
        m_Done.wait(hold, [&] { return m_Freed >= target || !m_Thread.joinable(); });
    }

private:
    void Main()
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        for (;;) {
            m_Wake.wait(hold, [&] { return m_Stop || !m_Jobs.empty(); });
            // Stopping alone does not end the loop; jobs still queued run first.
            if (m_Jobs.empty())
                return;  // stopping, nothing left
            std::function<void()> job = std::move(m_Jobs.front());
            m_Jobs.pop_front();
            // Unlocked, so that other threads can hand over jobs during a long destruction, and a
            // job can too.
            hold.unlock();
            try {
                job();
            } catch (...) {
                // A destructor that throws loses what it held, nothing more.
            }
            // Destroys what the job captured before it counts as freed, and outside the lock.
            job = nullptr;
            hold.lock();
            ++m_Freed;
            m_Done.notify_all();
        }
    }

    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    std::deque<std::function<void()>> m_Jobs;
    unsigned long long m_Handed = 0;
    unsigned long long m_Freed = 0;
    bool m_Stop = false;
    std::thread m_Thread;
};

Freer& Instance()
{
    static Freer freer;
    return freer;
}

}  // namespace

void VtnBackgroundFree::Hand(std::function<void()> free)
{
    if (!free)
        return;
    // s_Closed is tested first, because Instance() must not be used once its object is destroyed.
    if (s_Closed.load() || !Instance().Add(free)) {
        try {
            free();
        } catch (...) {
        }
    }
}

void VtnBackgroundFree::Drain()
{
    if (!s_Closed.load())
        Instance().Drain();
}
