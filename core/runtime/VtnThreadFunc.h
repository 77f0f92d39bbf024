#pragma once
// VtnThreadFunc: a task, the base of every piece of work that runs on the
// worker pool or on a thread of its own. A derived class overrides Run. The
// submitting thread waits with Wait, which meanwhile runs the progress
// callback of the task's parent thermometer; an exception in Run is kept as
// text and raised again by Wait in the waiting thread.
#include <atomic>
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"
#include "platform/system/VtnEvent.h"

class Thermometer;
class VtnString;
class VtnThread;
class VtnThreadRecord;

class VTNCORE_API VtnThreadFunc {
public:
    enum : int16_t { Idle = 0, Queued = 1, Running = 2, Done = 3, Destroyed = 4 };

    VtnEvent m_Done;                          // manual reset; signalled when Run has ended
    std::atomic<int16_t> m_Error;             // 1 when Run ended with an exception
    std::atomic<VtnThreadRecord*> m_Record;   // the worker that took the task, or its own thread
    VtnString* m_ErrorText;                   // wide text of the exception that ended Run
    Thermometer* m_SubThermometer;            // weighted sub-thermometer of the parent, owned
    std::atomic<int16_t> m_Status;
    int16_t m_AutoDelete;                     // non-zero: the task deletes itself after its run
    // Non-zero: a part of work that a thread is waiting for and that waits
    // for nothing itself (a slice of a loop). A worker busy with long
    // background work runs it between two of its steps
    // (VtnThreadPool::RunUrgent), so it does not wait behind that work.
    int16_t m_Urgent;

    // With a non-zero fraction and a parent, the task reports into a new
    // weighted sub-thermometer of the parent.
    VtnThreadFunc(float fraction, Thermometer* parent);
    // A task must not be destroyed while it is queued or running.
    virtual ~VtnThreadFunc();
    virtual void Run() = 0;
    VtnThreadFunc(const VtnThreadFunc&) = delete;
    VtnThreadFunc& operator=(const VtnThreadFunc&) = delete;

    // 0 submitted, 1 refused (already submitted), 2 the dedicated thread
    // could not be created. Without a pool every task gets its own thread.
    long Submit(long dedicated);
    // timeout 0 polls, negative waits for ever, positive waits at most that
    // many milliseconds. Returns the status (3 when done); with rethrow, an
    // exception of Run is raised again here.
    long Wait(long timeout, short rethrow);
    // The error flag once done, else -1.
    short GetReturn() const;
    // The thread running the task while it runs, else null.
    VtnThread* GetThreadHandle() const;

    // Runs a queued task on the calling thread; the entry of dedicated
    // threads. Returns the error flag.
    static unsigned long Launch(void* task);

    // Logical processors, 1 to 8.
    static unsigned int GetNbCpu();
    // The pool's worker count, 0 without a pool.
    static unsigned int GetNbParallel();
    // 0 means GetNbCpu. Returns the new count, 0 without a pool or when the
    // pool refused to resize now.
    static unsigned int SetNbParallel(unsigned char n);
    // 1 when splitting work into tasks pays: a pool with more than one
    // worker, and the caller is not one of them.
    static long SubmitGain();

private:
    // Calls the parent thermometer's callback for the waiting thread.
    void PumpProgress();
    void DetachSubThermometer();

    bool m_OwnsRecord;  // the record is this task's dedicated thread
};
