#include "platform/system/VtnEvent.h"

void VtnEvent::Set()
{
    // Notify under the lock: a waiter that wakes may destroy the event at
    // once, so the condition variable must not be touched after the unlock.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Signalled = true;
    if (m_ManualReset)
        m_Cond.notify_all();
    else
        m_Cond.notify_one();
}

void VtnEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Signalled = false;
}

bool VtnEvent::IsSet()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Signalled;
}

bool VtnEvent::Wait(long timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (timeoutMs < 0)
        m_Cond.wait(lock, [this] { return m_Signalled; });
    else if (!m_Cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_Signalled; }))
        return false;
    if (!m_ManualReset)
        m_Signalled = false;
    return true;
}
