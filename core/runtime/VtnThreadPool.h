#pragma once
// VtnThreadPool: the one pool of worker threads of the process. Tasks are
// queued oldest first and taken by idle workers; a task submitted from a
// worker runs at once on that worker, so nested tasks never wait for a
// worker that is busy with their own parent.
#include <atomic>

#include "core/runtime/TableSimpleStd.h"
#include "core/runtime/VtnCoreApi.h"
#include "platform/system/VtnCriticalSection.h"

class VtnThreadFunc;
class VtnThreadRecord;

class VTNCORE_API VtnThreadPool {
public:
    std::atomic<unsigned char> m_WorkerCount;  // the target number of workers
    TableSimpleStd m_Workers;                  // VtnThreadRecord*
    TableSimpleStd m_Jobs;                     // queued VtnThreadFunc*, oldest first
    VtnCriticalSection m_Lock;
    // Workers that Resize let go: joined and freed once their threads have
    // ended, never by the threads themselves.
    TableSimpleStd m_Retired;
    // Under the pool lock: workers woken for jobs that have not reached the
    // job table yet. A job beyond them wakes one more sleeping worker, so a
    // batch costs one wake-up per job at most, none for the workers that are
    // busy (they look at the table again when their task ends).
    unsigned long m_Underway;
    // Jobs that a worker found only when its wait ran out, neither called
    // for them nor with a called or watching worker on its way to them: a
    // lost wake-up.
    // The wait's time-out is a safety net, so this stays 0.
    std::atomic<unsigned long> m_NetTakes;
    // Wake-ups the pool has sent to sleeping workers for jobs.
    std::atomic<unsigned long> m_WakeUps;
    // Under the pool lock: idle workers that look at the job table for a
    // short while before they sleep (see WorkerMain). They take the next
    // jobs without a wake-up, so a job beyond them only wakes a sleeper.
    unsigned long m_Spinning;
    // The job count, written under the pool lock, read without it by the
    // spinning workers.
    alignas(64) std::atomic<unsigned long> m_JobsHint;
    // Urgent tasks among the jobs, written under the pool lock.
    std::atomic<unsigned long> m_UrgentHint;

    // 0 workers means one per logical processor (VtnThreadFunc::GetNbCpu).
    explicit VtnThreadPool(unsigned char workers);
    // Stops every worker and waits for each to end (a busy worker first
    // finishes its task). Tasks still queued are not run.
    ~VtnThreadPool();
    VtnThreadPool(const VtnThreadPool&) = delete;
    VtnThreadPool& operator=(const VtnThreadPool&) = delete;

    // 0 queued (or run at once on a worker), 1 refused (already submitted).
    long Submit(VtnThreadFunc* task);
    // As Submit, but the task is queued even when submitted from a worker
    // (instead of run at once), ahead of the tasks queued already: a part of
    // work that is running goes before work not started. For a caller that
    // splits its own work and runs every part no worker has started itself
    // (see Withdraw), so that it never waits on its own thread.
    long Enqueue(VtnThreadFunc* task);
    // For a worker between two steps of long background work: runs here
    // the oldest queued urgent task (VtnThreadFunc::m_Urgent), if any. True
    // when it ran one. Cheap when there is none.
    bool RunUrgent();
    // Takes a task that no worker has started off the queue (the others
    // keep their order) and makes it idle again, so that the caller may run
    // it itself or destroy it; false when it was not queued here.
    bool Withdraw(VtnThreadFunc* task);
    // The new worker count, or 0 when refused (jobs queued, or a worker to
    // let go is busy); a refused count still becomes the target.
    unsigned int Resize(unsigned char n);
    // Number of worker threads that exist now.
    unsigned int GetWorkerThreadCount();

    // With the pool lock held: the record no longer counts as on its way to
    // the job table (it is let go or stopped before it got there).
    void Uncall(VtnThreadRecord* record);

    // Entry of the worker threads; the argument is the worker's record.
    static unsigned long WorkerMain(void* record);
    // True when the calling thread is one of this pool's workers.
    bool IsWorkerThread() const;

    // The process's pool: created when the library starts, destroyed when
    // it unloads. CreateGlobal returns the existing pool when there is one.
    static VtnThreadPool* CreateGlobal(unsigned char workers);
    static void DestroyGlobal();
    static VtnThreadPool* Global();

private:
    // Workers chosen under the pool lock to be woken once it is left, so
    // that a woken worker does not find the lock still held by its waker.
    // Each record is pinned until its wake is done, so that it outlives it.
    struct Calls {
        VtnThreadRecord* records[8];
        unsigned count = 0;
        void Wake();
    };

    long Queue(VtnThreadFunc* task, bool first);
    // All three with the pool lock held.
    void AddWorkersUpToCount();
    void ReapRetired();
    // Chooses sleeping workers to wake while queued jobs outnumber the
    // workers on their way, at most maxNew of them (and 8) and until
    // maxUnderway are on their way.
    void CallWorkers(unsigned long maxUnderway, unsigned long maxNew, Calls& calls);
    void JobsChanged() { m_JobsHint.store(m_Jobs.m_Count, std::memory_order_release); }
};
