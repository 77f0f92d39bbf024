#include "core/runtime/VtnThreadPool.h"

#include <chrono>
#include <thread>

#include "core/runtime/VtnSpinWait.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadRecord.h"
#include "platform/system/VtnThread.h"
#include "platform/system/VtnThreadId.h"

namespace {

std::atomic<VtnThreadPool*> s_Global{nullptr};
thread_local VtnThreadPool* t_WorkerOf = nullptr;
thread_local VtnThreadRecord* t_WorkerRecord = nullptr;

template <class T>
T* At(const TableSimpleStd& table, unsigned long i)
{
    return static_cast<T*>(table.m_Slots[table.m_Start + i]);
}

// A submission wakes a sleeping worker only when none is on its way to the
// job table; each worker that takes a job wakes up to two more for the jobs
// left. A wake-up is a system call: the submitting thread makes one a batch,
// and the others spread over the workers, whose first ones start at once.
const unsigned long CallerCalls = 1;
const unsigned long WorkerCalls = 2;

}  // namespace

VtnThreadPool::VtnThreadPool(unsigned char workers) : m_WorkerCount(0), m_Underway(0), m_NetTakes(0), m_WakeUps(0), m_Spinning(0), m_JobsHint(0), m_UrgentHint(0)
{
    if (workers == 0)
        workers = static_cast<unsigned char>(VtnThreadFunc::GetNbCpu());
    m_WorkerCount.store(workers);
    VtnLock lock(m_Lock);
    AddWorkersUpToCount();
    // Give the new threads a moment to become idle, so that the first tasks
    // start at once; the pool works all the same when they are late.
    for (int round = 0; round < 9; ++round) {
        bool allIdle = true;
        for (unsigned long i = 0; i < m_Workers.m_Count; ++i)
            if (At<VtnThreadRecord>(m_Workers, i)->m_State.load() != VtnThreadRecord::Idle)
                allIdle = false;
        if (allIdle)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

VtnThreadPool::~VtnThreadPool()
{
    {
        VtnLock lock(m_Lock);
        for (unsigned long i = 0; i < m_Workers.m_Count; ++i) {
            VtnThreadRecord* record = At<VtnThreadRecord>(m_Workers, i);
            record->m_State.store(VtnThreadRecord::Stop);
            record->m_Wake.Set();
        }
    }
    for (;;) {
        VtnThreadRecord* record;
        {
            VtnLock lock(m_Lock);
            if (m_Workers.m_Count == 0)
                break;
            record = At<VtnThreadRecord>(m_Workers, m_Workers.m_Count - 1);
            m_Workers.RemoveElm(record);
            record->m_Pool.store(nullptr);
        }
        // Joins the thread: a busy worker first finishes its task.
        delete record;
    }
    // Retired workers may still be on their way out through the pool lock:
    // they are joined without holding it.
    for (;;) {
        VtnThreadRecord* record;
        {
            VtnLock lock(m_Lock);
            if (m_Retired.m_Count == 0)
                break;
            record = At<VtnThreadRecord>(m_Retired, m_Retired.m_Count - 1);
            m_Retired.RemoveElm(record);
        }
        delete record;
    }
    m_Workers.Clear();
    m_Jobs.Clear();
    m_UrgentHint.store(0);
    JobsChanged();
    m_Retired.Clear();
}

void VtnThreadPool::AddWorkersUpToCount()
{
    ReapRetired();
    while (m_Workers.m_Count < m_WorkerCount.load()) {
        auto* record = new VtnThreadRecord(this);
        if (!record->m_Thread) {
            // The system refuses more threads: keep the workers there are.
            record->m_Pool.store(nullptr);
            delete record;
            break;
        }
        m_Workers.RecordNewElm_I(record, 0);
    }
}

void VtnThreadPool::ReapRetired()
{
    // Only threads that have ended: joining one that still runs could wait
    // for this very lock.
    for (unsigned long i = m_Retired.m_Count; i-- > 0;) {
        VtnThreadRecord* record = At<VtnThreadRecord>(m_Retired, i);
        if (!record->m_Thread || !record->m_Thread->IsRunning()) {
            m_Retired.RemoveElm(record);
            delete record;
        }
    }
}

long VtnThreadPool::Submit(VtnThreadFunc* task)
{
    if (task->m_Status.load() != VtnThreadFunc::Idle)
        return 1;
    if (IsWorkerThread()) {
        int16_t idle = VtnThreadFunc::Idle;
        if (!task->m_Status.compare_exchange_strong(idle, VtnThreadFunc::Queued))
            return 1;
        task->m_Record.store(t_WorkerRecord);
        VtnThreadFunc::Launch(task);
        return 0;
    }
    return Queue(task, false);
}

long VtnThreadPool::Enqueue(VtnThreadFunc* task)
{
    if (task->m_Status.load() != VtnThreadFunc::Idle)
        return 1;
    return Queue(task, true);
}

long VtnThreadPool::Queue(VtnThreadFunc* task, bool first)
{
    Calls calls;
    {
        VtnLock lock(m_Lock);
        AddWorkersUpToCount();
        // The status says whether the task is queued already: a task among
        // the jobs is no longer idle.
        int16_t idle = VtnThreadFunc::Idle;
        if (!task->m_Status.compare_exchange_strong(idle, VtnThreadFunc::Queued))
            return 1;
        m_Jobs.RecordNewElm_I(task, first ? 1 : 0);
        if (task->m_Urgent)
            m_UrgentHint.fetch_add(1, std::memory_order_release);
        JobsChanged();
        CallWorkers(CallerCalls, ~0ul, calls);
    }
    calls.Wake();
    return 0;
}

void VtnThreadPool::CallWorkers(unsigned long maxUnderway, unsigned long maxNew, Calls& calls)
{
    const unsigned room = sizeof(calls.records) / sizeof(calls.records[0]);
    for (unsigned long i = 0; i < m_Workers.m_Count && maxNew != 0 && calls.count < room; ++i) {
        if (m_Jobs.m_Count <= m_Underway + m_Spinning || m_Underway >= maxUnderway)
            return;
        VtnThreadRecord* record = At<VtnThreadRecord>(m_Workers, i);
        if (!record->m_Asleep)
            continue;
        record->m_Asleep = false;
        record->m_Called = true;
        ++m_Underway;
        --maxNew;
        record->m_Pins.fetch_add(1);
        calls.records[calls.count++] = record;
        m_WakeUps.fetch_add(1, std::memory_order_relaxed);
    }
}

void VtnThreadPool::Calls::Wake()
{
    for (unsigned i = 0; i < count; ++i) {
        records[i]->m_Wake.Set();
        records[i]->m_Pins.fetch_sub(1);
    }
    count = 0;
}

void VtnThreadPool::Uncall(VtnThreadRecord* record)
{
    record->m_Asleep = false;
    if (record->m_Spinning) {
        record->m_Spinning = false;
        --m_Spinning;
    }
    if (record->m_Called) {
        record->m_Called = false;
        --m_Underway;
    }
}

bool VtnThreadPool::Withdraw(VtnThreadFunc* task)
{
    VtnLock lock(m_Lock);
    unsigned long i = 0;
    while (i < m_Jobs.m_Count && At<VtnThreadFunc>(m_Jobs, i) != task)
        ++i;
    if (i == m_Jobs.m_Count)
        return false;
    void** slots = m_Jobs.m_Slots + m_Jobs.m_Start;
    for (; i + 1 < m_Jobs.m_Count; ++i)
        slots[i] = slots[i + 1];
    --m_Jobs.m_Count;
    if (task->m_Urgent)
        m_UrgentHint.fetch_sub(1, std::memory_order_relaxed);
    JobsChanged();
    task->m_Status.store(VtnThreadFunc::Idle);
    return true;
}

bool VtnThreadPool::RunUrgent()
{
    if (m_UrgentHint.load(std::memory_order_acquire) == 0 || t_WorkerOf != this)
        return false;
    VtnThreadFunc* task = nullptr;
    {
        VtnLock lock(m_Lock);
        unsigned long i = 0;
        while (i < m_Jobs.m_Count && !At<VtnThreadFunc>(m_Jobs, i)->m_Urgent)
            ++i;
        if (i == m_Jobs.m_Count)
            return false;
        task = At<VtnThreadFunc>(m_Jobs, i);
        void** slots = m_Jobs.m_Slots + m_Jobs.m_Start;
        for (; i + 1 < m_Jobs.m_Count; ++i)
            slots[i] = slots[i + 1];
        --m_Jobs.m_Count;
        m_UrgentHint.fetch_sub(1, std::memory_order_relaxed);
        JobsChanged();
    }
    // The task stays queued until Launch marks it running, as a worker's
    // own take leaves it.
    task->m_Record.store(t_WorkerRecord);
    VtnThreadFunc::Launch(task);
    return true;
}

unsigned int VtnThreadPool::Resize(unsigned char n)
{
    if (n == 0)
        n = static_cast<unsigned char>(VtnThreadFunc::GetNbCpu());
    if (n == m_WorkerCount.load())
        return n;
    m_WorkerCount.store(n);
    VtnLock lock(m_Lock);
    ReapRetired();
    if (m_Jobs.m_Count != 0)
        return 0;
    while (m_Workers.m_Count > n) {
        VtnThreadRecord* record = At<VtnThreadRecord>(m_Workers, m_Workers.m_Count - 1);
        if (record->m_State.load() != VtnThreadRecord::Idle)
            return 0;
        Uncall(record);
        record->m_State.store(VtnThreadRecord::Retire);
        record->m_Wake.Set();
        m_Workers.RemoveElm(record);
        record->m_Pool.store(nullptr);
        m_Retired.RecordNewElm_I(record, 0);
    }
    AddWorkersUpToCount();
    return n;
}

unsigned int VtnThreadPool::GetWorkerThreadCount()
{
    VtnLock lock(m_Lock);
    return static_cast<unsigned int>(m_Workers.m_Count);
}

bool VtnThreadPool::IsWorkerThread() const
{
    return t_WorkerOf == this;
}

unsigned long VtnThreadPool::WorkerMain(void* argument)
{
    auto* record = static_cast<VtnThreadRecord*>(argument);
    record->m_ThreadId.store(VtnGetCurrentThreadId());
    // Read once: the pool detaches the record when it lets the worker go,
    // but stays alive until it has joined this thread.
    VtnThreadPool* pool = record->m_Pool.load();
    int16_t state = VtnThreadRecord::Created;
    record->m_State.compare_exchange_strong(state, VtnThreadRecord::Idle);
    if (!pool)
        return 0;
    t_WorkerOf = pool;
    t_WorkerRecord = record;
    // The worker has watched the job table since its last task: the next
    // time it finds none, it sleeps.
    bool watched = false;
    // The worker comes back from a task or from watching: it looks at the
    // table at once. It sleeps on its wake event only after saying so under
    // the lock (m_Asleep), the one state in which the pool sets the event
    // for it; otherwise the event may be reset (the worker's last wait ran
    // out) and nobody would set it.
    bool lookNow = false;
    for (;;) {
        // A stop or retire request set while the worker was busy stands.
        state = record->m_State.load();
        while (state != VtnThreadRecord::Retire && state != VtnThreadRecord::Stop
               && !record->m_State.compare_exchange_weak(state, VtnThreadRecord::Idle)) {
        }
        const bool woken = lookNow || record->m_Wake.Wait(100);
        lookNow = false;
        VtnThreadFunc* task = nullptr;
        Calls calls;
        bool leave = false;
        bool watch = false;
        {
            VtnLock lock(pool->m_Lock);
            const bool called = record->m_Called;
            pool->Uncall(record);
            state = record->m_State.load();
            if (state == VtnThreadRecord::Idle) {
                if (pool->m_Jobs.m_Count != 0) {
                    if (!woken && !called && pool->m_Underway == 0 && pool->m_Spinning == 0)
                        pool->m_NetTakes.fetch_add(1);
                    task = At<VtnThreadFunc>(pool->m_Jobs, 0);
                    ++pool->m_Jobs.m_Start;
                    --pool->m_Jobs.m_Count;
                    if (task->m_Urgent)
                        pool->m_UrgentHint.fetch_sub(1, std::memory_order_relaxed);
                    pool->JobsChanged();
                    record->m_State.store(VtnThreadRecord::Busy);
                    watched = false;
                    // The jobs left beyond the workers on their way: this
                    // worker calls the next ones, off the submitting thread.
                    pool->CallWorkers(~0ul, WorkerCalls, calls);
                } else if (!watched) {
                    // Counted as on its way: a job queued now is its own,
                    // and it looks at the table under the lock again
                    // before it sleeps, so no job is left behind.
                    record->m_Spinning = true;
                    ++pool->m_Spinning;
                    watch = watched = true;
                } else {
                    // Under the lock, so that no Submit's wake-up is lost.
                    record->m_Wake.Reset();
                    record->m_Asleep = true;
                    watched = false;
                }
            } else if (state == VtnThreadRecord::Retire) {
                // The pool frees the record after joining this thread.
                record->m_State.store(VtnThreadRecord::Stop);
                pool->CallWorkers(~0ul, 1, calls);
                leave = true;
            } else if (state == VtnThreadRecord::Stop) {
                leave = true;
            }
        }
        calls.Wake();
        if (leave)
            break;
        if (watch) {
            // Until a job is queued, the worker is asked to leave, or the
            // window ends; then the table is looked at under the lock.
            VtnSpinUntil([&] {
                return pool->m_JobsHint.load(std::memory_order_acquire) != 0
                    || record->m_State.load(std::memory_order_relaxed) != VtnThreadRecord::Idle;
            });
            lookNow = true;
        }
        if (task) {
            task->m_Record.store(record);
            VtnThreadFunc::Launch(task);
            lookNow = true;
        }
    }
    t_WorkerOf = nullptr;
    t_WorkerRecord = nullptr;
    return 0;
}

VtnThreadPool* VtnThreadPool::CreateGlobal(unsigned char workers)
{
    VtnThreadPool* pool = s_Global.load();
    if (pool)
        return pool;
    pool = new VtnThreadPool(workers);
    VtnThreadPool* expected = nullptr;
    if (!s_Global.compare_exchange_strong(expected, pool)) {
        delete pool;
        return expected;
    }
    return pool;
}

void VtnThreadPool::DestroyGlobal()
{
    delete s_Global.exchange(nullptr);
}

VtnThreadPool* VtnThreadPool::Global()
{
    return s_Global.load();
}
