#pragma once
// Re-entrant lock in place of a Windows critical section: the thread that
// holds it may enter again, and must leave as many times as it entered.
#include <mutex>

class VtnCriticalSection {
public:
    VtnCriticalSection() = default;
    VtnCriticalSection(const VtnCriticalSection&) = delete;
    VtnCriticalSection& operator=(const VtnCriticalSection&) = delete;

    void Enter() { m_Mutex.lock(); }
    void Leave() { m_Mutex.unlock(); }
    bool TryEnter() { return m_Mutex.try_lock(); }

private:
    std::recursive_mutex m_Mutex;
};

// Scoped hold of a critical section.
class VtnLock {
public:
    explicit VtnLock(VtnCriticalSection& cs) : m_Cs(cs) { m_Cs.Enter(); }
    ~VtnLock() { m_Cs.Leave(); }
    VtnLock(const VtnLock&) = delete;
    VtnLock& operator=(const VtnLock&) = delete;

private:
    VtnCriticalSection& m_Cs;
};
