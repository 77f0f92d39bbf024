#pragma once
// Event in place of a Windows event object: a flag with a mutex and a
// condition variable. A manual-reset event stays signalled until Reset; an
// auto-reset event releases one waiter and clears itself.
#include <chrono>
#include <condition_variable>
#include <mutex>

class VtnEvent {
public:
    explicit VtnEvent(bool manualReset = true, bool initiallySignalled = false)
        : m_ManualReset(manualReset), m_Signalled(initiallySignalled) {}
    VtnEvent(const VtnEvent&) = delete;
    VtnEvent& operator=(const VtnEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet();
    // Waits at most timeoutMs milliseconds (negative: for ever). True when the
    // event was signalled, false on time-out.
    bool Wait(long timeoutMs);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    bool m_ManualReset;
    bool m_Signalled;
};
