#pragma once
// Re-entrant lock in place of a Windows critical section: the thread that
// holds it may enter again, and must leave as many times as it entered.
#include <mutex>

#include "platform/system/VtnCpuRelax.h"

class VtnCriticalSection {
public:
    VtnCriticalSection() = default;
    VtnCriticalSection(const VtnCriticalSection&) = delete;
    VtnCriticalSection& operator=(const VtnCriticalSection&) = delete;

    // A held section is tried again for a few microseconds before the
    // thread sleeps on it, as the platform's sections spin: the sections
    // here guard a few hundred instructions, and a thread put to sleep pays
    // a wake-up (tens of microseconds on a virtual machine, whose host halts
    // an idle processor) for a wait of well under one.
    void Enter()
    {
        if (m_Mutex.try_lock())
            return;
        for (int attempt = 0; attempt < SpinAttempts; ++attempt) {
            for (int k = 0; k < 16; ++k)
                VtnCpuRelax();
            if (m_Mutex.try_lock())
                return;
        }
        m_Mutex.lock();
    }
    void Leave() { m_Mutex.unlock(); }
    bool TryEnter() { return m_Mutex.try_lock(); }

private:
    static constexpr int SpinAttempts = 64;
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
