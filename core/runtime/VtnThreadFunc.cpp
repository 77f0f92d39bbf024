/*
 * Carries a task from submission to its result. Submit hands it to the global pool or starts a
 * dedicated thread, and Launch runs it, keeping an exception as an error flag and text. Wait
 * sleeps in slices, calls the parent thermometer's callback between them, and can raise the stored
 * error again. The atomic status ties these steps together: Launch claims a task by moving it from
 * Queued to Running, and Wait reads the result once it sees Done.
 */
#include "core/runtime/VtnThreadFunc.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/runtime/E_Exception.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnSpinWait.h"
#include "core/runtime/VtnString.h"
#include "core/runtime/VtnThreadPool.h"
#include "core/runtime/VtnThreadRecord.h"
#include "platform/system/VtnProcessorCount.h"
#include "platform/system/VtnThread.h"

namespace {

// Upper bound of one sleep in Wait, and so roughly the interval between two progress callbacks.
const long WaitSliceMs = 100;

bool SameText(const char16_t* a, const char16_t* b)
{
    if (!a || !b)
        return a == b;
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

}  // namespace

VtnThreadFunc::VtnThreadFunc(float fraction, Thermometer* parent)
    : m_Done(true, false),
      m_Error(0),
      m_Record(nullptr),
      m_ErrorText(nullptr),
      m_SubThermometer(nullptr),
      m_Status(Idle),
      m_AutoDelete(0),
      m_Urgent(0),
      m_OwnsRecord(false)
{
    if (fraction != 0.0f && parent)
        m_SubThermometer = new Thermometer(fraction, parent);
}

VtnThreadFunc::~VtnThreadFunc()
{
    if (m_OwnsRecord) {
        // Joins the dedicated thread, unless this is that thread (a task
        // that deletes itself): the thread is then let go.
        delete m_Record.exchange(nullptr);
    }
    delete m_ErrorText;
    m_ErrorText = nullptr;
    delete m_SubThermometer;
    m_SubThermometer = nullptr;
    m_Status.store(Destroyed);
}

long VtnThreadFunc::Submit(long dedicated)
{
    // A finished task is Done rather than Idle, so it is refused as well.
    if (m_Record.load() || m_Status.load() != Idle)
        return 1;
    VtnThreadPool* pool = VtnThreadPool::Global();
    if (dedicated == 0 && pool)
        return pool->Submit(this);

    auto* record = new VtnThreadRecord(nullptr);
    record->m_State.store(VtnThreadRecord::Idle);
    // Set before the thread exists: Launch runs only a queued task.
    m_Record.store(record);
    m_OwnsRecord = true;
    m_Status.store(Queued);
    if (!VtnThread::Create(&Launch, this, &record->m_Thread)) {
        // No thread took the task, so each step is undone and it can be submitted again. The
        // record is unlinked before it is deleted, so that m_Record does not point at freed
        // memory.
        m_Status.store(Idle);
        m_OwnsRecord = false;
        m_Record.store(nullptr);
        delete record;
        return 2;
    }
    return 0;
}

unsigned long VtnThreadFunc::Launch(void* argument)
{
    auto* task = static_cast<VtnThreadFunc*>(argument);
    int16_t queued = Queued;
    // Just one caller can win the change from Queued to Running, so a task is not run twice; a
    // loser returns without touching it.
    if (!task->m_Status.compare_exchange_strong(queued, Running))
        return 0;
    try {
        task->Run();
        task->m_Error.store(0);
    } catch (E_Exception& e) {
        task->m_ErrorText = new VtnString(e.m_WideMessage);
        task->m_Error.store(1);
    } catch (...) {
        // Exceptions of other types carry no text known here, so the default message of
        // E_OperatingSystem is kept for the waiter.
        E_OperatingSystem foreign;
        task->m_ErrorText = new VtnString(foreign.m_WideMessage);
        task->m_Error.store(1);
    }
    VtnResetThreadPriority();
    // The flag is read now because the task may no longer exist when the function returns.
    const unsigned long error = static_cast<unsigned long>(task->m_Error.load());
    if (task->m_AutoDelete) {
        task->m_Status.store(Done);
        task->m_Done.Set();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        delete task;
    } else {
        // Done is published last: a waiter that sees it may destroy the
        // task at once, so nothing here may touch the task afterwards.
        task->m_Done.Set();
        task->m_Status.store(Done);
    }
    return error;
}

void VtnThreadFunc::DetachSubThermometer()
{
    if (!m_SubThermometer)
        return;
    // PumpProgress reads the parent link under the same lock. Once the link is null, it finds no
    // parent and makes no more callbacks.
    VtnLock lock(m_SubThermometer->m_Lock);
    m_SubThermometer->m_Parent = nullptr;
}

void VtnThreadFunc::PumpProgress()
{
    Thermometer* sub = m_SubThermometer;
    if (m_Status.load() == Queued || !sub || sub->m_Cancel.load() != 0)
        return;
    Thermometer* parent;
    {
        // The lock covers just the reading of the link; the callback runs without it.
        VtnLock lock(sub->m_Lock);
        parent = sub->m_Parent;
    }
    if (!parent || !parent->m_Callback || !parent->MayCallHere())
        return;
    try {
        parent->m_Callback(*parent);
    } catch (E_Escape&) {
        // An E_Escape from the callback becomes the task's cancel flag instead of leaving Wait,
        // which goes on waiting for the run to end.
        sub->m_Cancel.store(1);
    } catch (...) {
        // After any other exception the link is cut, so the failing callback is not called again
        // for this task.
        DetachSubThermometer();
    }
}

long VtnThreadFunc::Wait(long timeout, short rethrow)
{
    try {
        if (m_Status.load() == Idle)
            return Idle;
        const auto start = std::chrono::steady_clock::now();
        bool watched = false;
        for (;;) {
            if (timeout != 0) {
                long slice = WaitSliceMs;
                if (timeout > 0) {
                    const long elapsed = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                               std::chrono::steady_clock::now() - start)
                                                               .count());
                    if (elapsed >= timeout)
                        return m_Status.load();
                    // The last slice is shortened to the time left: a timeout of 250 is waited in
                    // slices of about 100, 100 and 50 milliseconds.
                    slice = std::min(slice, timeout - elapsed);
                }
                // A task that ends within the spin window is seen without
                // sleeping on its event.
                const auto ended = [this] {
                    const int16_t status = m_Status.load(std::memory_order_acquire);
                    return status == Done || status == Destroyed;
                };
                // Spinning is tried on the first pass only; later passes go straight to the event.
                const bool seen = !watched && VtnSpinUntil(ended);
                watched = true;
                if (!seen && m_Done.Wait(slice)) {
                    // The run has ended; Launch publishes the status right
                    // after signalling.
                    while (m_Status.load() != Done && m_Status.load() != Destroyed)
                        std::this_thread::yield();
                }
            }
            // Runs before the status is read, so the callback can still report once after the run
            // has ended. A poll with timeout 0 gets here too.
            PumpProgress();
            const int16_t status = m_Status.load();
            if (status == Idle)
                return Idle;
            if (status == Done)
                break;
            if (timeout == 0)
                return status;
        }
        // The exception crossed the threads as text, so its type is chosen again from that: the
        // wide message of E_Escape gives E_Escape, and other texts give a plain E_Exception.
        if (m_Error.load() == 1 && rethrow) {
            if (m_ErrorText && SameText(m_ErrorText->m_Wide, E_Escape().m_WideMessage))
                throw E_Escape();
            throw E_Exception(m_ErrorText ? *m_ErrorText : VtnString(0));
        }
        DetachSubThermometer();
        return Done;
    } catch (E_Exception&) {
        // Lets the errors of the run pass unchanged; the handler below turns remaining failures
        // into E_WaitThread, or into Destroyed when rethrow is 0.
        throw;
    } catch (...) {
        if (rethrow)
            throw E_WaitThread();
        return Destroyed;
    }
}

short VtnThreadFunc::GetReturn() const
{
    // The status is tested first because the flag starts at 0 and would look like success before
    // the run has ended.
    return m_Status.load() == Done ? m_Error.load() : -1;
}

VtnThread* VtnThreadFunc::GetThreadHandle() const
{
    if (m_Status.load() != Running)
        return nullptr;
    VtnThreadRecord* record = m_Record.load();
    return record ? record->m_Thread : nullptr;
}

unsigned int VtnThreadFunc::GetNbCpu()
{
    const unsigned int n = VtnGetProcessorCount();
    if (n == 0)
        return 1;
    return std::min(n, 8u);
}

unsigned int VtnThreadFunc::GetNbParallel()
{
    VtnThreadPool* pool = VtnThreadPool::Global();
    return pool ? pool->m_WorkerCount.load() : 0;
}

unsigned int VtnThreadFunc::SetNbParallel(unsigned char n)
{
    if (n == 0)
        n = static_cast<unsigned char>(GetNbCpu());
    // An unchanged count returns early and leaves the pool alone.
    if (n == GetNbParallel())
        return n;
    VtnThreadPool* pool = VtnThreadPool::Global();
    if (!pool)
        return 0;
    return pool->Resize(n);
}

long VtnThreadFunc::SubmitGain()
{
    VtnThreadPool* pool = VtnThreadPool::Global();
    // A worker gets 0 because waiting for its own parts would occupy one of the threads meant to
    // run them.
    return pool && pool->m_WorkerCount.load() > 1 && !pool->IsWorkerThread() ? 1 : 0;
}
