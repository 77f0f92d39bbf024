#include "core/runtime/VtnThreadQueue.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

Thermometer* ParentOf(const VtnThreadFunc* task)
{
    Thermometer* sub = task->m_SubThermometer;
    if (!sub)
        return nullptr;
    VtnLock lock(sub->m_Lock);
    return sub->m_Parent;
}

}  // namespace

long VtnThreadQueue::Submit(VtnThreadFunc* task)
{
    const long result = task->Submit(0);
    // A task the pool accepted was idle, so it is in no queue yet: a phase
    // of many tasks is queued in linear time. Without a pool a task whose
    // thread could not be made stays idle in the queue and may come back.
    if (result == 0 && VtnThreadPool::Global())
        RecordNewElm_I(task);
    else
        insert(task);
    return result;
}

long VtnThreadQueue::Wait(long timeout, short rethrow)
{
    try {
        const unsigned long n = m_Count;
        if (n == 0)
            return VtnThreadFunc::Done;
        const auto start = std::chrono::steady_clock::now();
        std::vector<char> destroyed(n, 0);
        unsigned long destroyedCount = 0;
        // A finished task is detached from its parent thermometer by its
        // wait, so the parents are taken before any task is polled.
        std::vector<Thermometer*> parents(n);
        for (unsigned long i = 0; i < n; ++i)
            parents[i] = ParentOf(GetAt(i));

        // A task seen done stays done: it is counted once and not polled
        // again, so a phase of many short tasks costs the waiting thread
        // time in proportion to the tasks still running.
        std::vector<char> finished(n, 0);
        unsigned long done = 0;
        VtnThreadFunc* failed = nullptr;
        unsigned long failedIndex = n;
        for (;;) {
            VtnThreadFunc* waited = nullptr;
            for (unsigned long i = n; i-- > 0;) {
                if (destroyed[i] || finished[i])
                    continue;
                VtnThreadFunc* task = GetAt(i);
                const long status = task->Wait(0, 0);
                if (status == VtnThreadFunc::Idle)
                    return VtnThreadFunc::Idle;
                if (status == VtnThreadFunc::Destroyed) {
                    destroyed[i] = 1;
                    ++destroyedCount;
                    continue;
                }
                if (status == VtnThreadFunc::Done) {
                    finished[i] = 1;
                    ++done;
                } else if (!waited) {
                    // The pool starts tasks in queue order: the last one
                    // still running is likely the last to end.
                    waited = task;
                }
                if (rethrow && task->GetReturn() == 1 && i < failedIndex) {
                    failed = task;
                    failedIndex = i;
                }
                Thermometer* sub = task->m_SubThermometer;
                if (sub && sub->m_Cancel.load() == 1 && parents[i]) {
                    for (unsigned long j = 0; j < n; ++j) {
                        if (destroyed[j] || parents[j] != parents[i])
                            continue;
                        Thermometer* other = GetAt(j)->m_SubThermometer;
                        if (other)
                            other->m_Cancel.store(1);
                    }
                }
            }
            if (done + destroyedCount == n) {
                if (failed)
                    failed->Wait(0, 1);
                if (destroyedCount) {
                    if (rethrow)
                        throw E_WaitThread();
                    return VtnThreadFunc::Destroyed;
                }
                return VtnThreadFunc::Done;
            }
            if (timeout == 0)
                return VtnThreadFunc::Running;
            long slice = 100;
            if (timeout > 0) {
                const long elapsed = static_cast<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                        .count());
                if (elapsed >= timeout)
                    return VtnThreadFunc::Running;
                slice = std::min(slice, timeout - elapsed);
            }
            if (waited)
                waited->Wait(slice, 0);
        }
    } catch (E_Exception&) {
        throw;
    } catch (...) {
        if (rethrow)
            throw E_WaitThread();
        return VtnThreadFunc::Destroyed;
    }
}
