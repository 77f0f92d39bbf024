#pragma once
// A thread started at a plain entry function, in place of a Windows thread
// handle: it can be asked whether the thread still runs, joined, or let go.
// The handle can be destroyed while the thread runs (after Detach): what the
// thread itself touches when it ends lives in a state block shared with it.
#include <cstdint>
#include <memory>

class VtnThread {
public:
    typedef unsigned long (*Entry)(void* argument);

    // Starts entry(argument) on a new thread with the default stack size.
    // Null when the system refuses to create the thread. When publish is
    // given, *publish holds the handle before the entry function starts, so
    // the thread may find its own handle through it.
    static VtnThread* Create(Entry entry, void* argument, VtnThread** publish = nullptr);

    // Joins the thread unless it was joined or detached already.
    ~VtnThread();
    VtnThread(const VtnThread&) = delete;
    VtnThread& operator=(const VtnThread&) = delete;

    // False once the entry function has returned.
    bool IsRunning() const;
    // Waits for the thread to end; returns the entry's result. Must not be
    // called on the thread itself (it then returns at once with 0).
    unsigned long Join();
    // Lets the thread end by itself; no join is possible afterwards.
    void Detach();
    // True when called on the thread this handle started.
    bool IsCurrent() const;
    // The thread's 32-bit id; 0 until the thread has started.
    uint32_t GetThreadId() const;

    struct State;

private:
    VtnThread() = default;

    std::shared_ptr<State> m_State;
    unsigned long m_Native = 0;  // pthread_t
    bool m_Joinable = false;
};

// Puts the calling thread back to the scheduling priority of the process
// (a task may have lowered or raised its own). Failures are ignored.
void VtnResetThreadPriority();
