#pragma once
// VtnThreadRecord: one worker thread of the pool, or the thread of its own
// that a task was given.
#include <atomic>
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"
#include "platform/system/VtnEvent.h"

class VtnThread;
class VtnThreadPool;

class VTNCORE_API VtnThreadRecord {
public:
    enum : int16_t { Created = 0, Idle = 1, Retire = 2, Stop = 3, Busy = 4 };

    // The pool the record is attached to; null for a dedicated thread and
    // once the pool has let the worker go.
    std::atomic<VtnThreadPool*> m_Pool;
    std::atomic<int16_t> m_State;
    VtnEvent m_Wake;  // manual reset, created signalled
    VtnThread* m_Thread;
    std::atomic<uint32_t> m_ThreadId;
    // Both under the pool lock. Asleep: the worker found no job, reset its
    // wake event and waits on it; the pool has not woken it since. Called:
    // the pool woke it for a job and it has not reached the job table yet
    // (counted in the pool's m_Underway).
    bool m_Asleep;
    bool m_Called;
    // Under the pool lock: the worker is idle and watching the job table
    // before it sleeps (counted in the pool's m_Spinning).
    bool m_Spinning;
    // Wakes chosen under the pool lock and not yet done: the record is not
    // freed before they are.
    std::atomic<int> m_Pins;

    // With a pool, starts the worker thread at VtnThreadPool::WorkerMain;
    // m_Thread stays null when the system refuses the thread.
    explicit VtnThreadRecord(VtnThreadPool* pool);
    // Stops the thread and waits for it to end.
    ~VtnThreadRecord();
    VtnThreadRecord(const VtnThreadRecord&) = delete;
    VtnThreadRecord& operator=(const VtnThreadRecord&) = delete;

    // Asks the thread to stop, takes the record out of its pool and waits
    // for the thread to end, since the thread still uses the record until
    // then. On the record's own thread it lets the thread go instead.
    void StopThread();
};
