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
    // Takes a task that no worker has started off the queue (the others
    // keep their order) and makes it idle again, so that the caller may run
    // it itself or destroy it; false when it was not queued here.
    bool Withdraw(VtnThreadFunc* task);
    // The new worker count, or 0 when refused (jobs queued, or a worker to
    // let go is busy); a refused count still becomes the target.
    unsigned int Resize(unsigned char n);
    // Number of worker threads that exist now.
    unsigned int GetWorkerThreadCount();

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
    long Queue(VtnThreadFunc* task, bool first);
    // Both with the pool lock held.
    void AddWorkersUpToCount();
    void ReapRetired();
};
