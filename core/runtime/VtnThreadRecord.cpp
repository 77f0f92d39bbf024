#include "core/runtime/VtnThreadRecord.h"

#include <thread>

#include "core/runtime/VtnThreadPool.h"
#include "platform/system/VtnThread.h"

VtnThreadRecord::VtnThreadRecord(VtnThreadPool* pool)
    : m_Pool(pool), m_State(Created), m_Wake(true, true), m_Thread(nullptr), m_ThreadId(0), m_Asleep(false), m_Called(false), m_Spinning(false), m_Pins(0)
{
    if (pool)
        VtnThread::Create(&VtnThreadPool::WorkerMain, this, &m_Thread);
}

VtnThreadRecord::~VtnThreadRecord()
{
    StopThread();
    // A waker that chose this worker under the pool lock sets its event
    // just after leaving the lock.
    while (m_Pins.load() != 0)
        std::this_thread::yield();
}

void VtnThreadRecord::StopThread()
{
    VtnThreadPool* pool = m_Pool.exchange(nullptr);
    if (pool) {
        // Under the pool lock, so that a worker that looks at its state and
        // then resets its wake event cannot miss this request.
        VtnLock lock(pool->m_Lock);
        pool->m_Workers.RemoveElm(this);
        pool->Uncall(this);
        m_State.store(Stop);
        m_Wake.Set();
    } else {
        m_State.store(Stop);
        m_Wake.Set();
    }
    if (m_Thread) {
        if (m_Thread->IsCurrent())
            m_Thread->Detach();
        else
            m_Thread->Join();
        delete m_Thread;
        m_Thread = nullptr;
    }
}
