/*
 * Moves a function to a pool thread while the calling thread polls the task's atomic status and
 * steps a progress bar. StartFunction owns the task until its status is Done and deletes it then.
 * If the wait ends by an exception first, the task goes to a mutex-guarded list that ReapAbandoned
 * empties, at the next StartFunction and once more at program exit.
 */
#include "scene/document/VtnAsynchronousProgressBar.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnThreadQueue.h"

VtnProgressClock::~VtnProgressClock() = default;

namespace {

VtnProgressClock* g_Clock = nullptr;

// Tasks whose wait was given up while their function still ran: they are
// freed only after the function has returned.
struct Abandoned {
    std::mutex lock;
    std::vector<VtnAsynchronousProgressBar*> tasks;

    // Members are still alive while this body runs, so the reap can use the list. Exit therefore
    // waits for the functions that are still running.
    ~Abandoned() { VtnAsynchronousProgressBar::ReapAbandoned(true); }
};

Abandoned& AbandonedTasks()
{
    static Abandoned abandoned;
    return abandoned;
}

void Pause(long milliseconds)
{
    if (g_Clock)
        g_Clock->Sleep(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

VtnAsynchronousProgressBar::VtnAsynchronousProgressBar(Function function, void* argument)
    : VtnThreadFunc(0.0f, nullptr), m_Function(function), m_Argument(argument)
{
}

VtnAsynchronousProgressBar::~VtnAsynchronousProgressBar() = default;

void VtnAsynchronousProgressBar::Run()
{
    if (m_Function)
        m_Function(m_Argument);
}

void VtnAsynchronousProgressBar::SetClock(VtnProgressClock* clock)
{
    // Only the pointer is kept: the clock must outlive each wait that uses it.
    g_Clock = clock;
}

unsigned long VtnAsynchronousProgressBar::ReapAbandoned(bool wait)
{
    Abandoned& abandoned = AbandonedTasks();
    // Held during the waits too, so another thread's StartFunction blocks in its own reap until
    // they end.
    std::lock_guard<std::mutex> guard(abandoned.lock);
    std::vector<VtnAsynchronousProgressBar*> running;
    for (VtnAsynchronousProgressBar* task : abandoned.tasks) {
        if (wait)
            task->Wait(-1, 0);
        if (task->m_Status.load() == Done)
            delete task;
        else
            running.push_back(task);
    }
    abandoned.tasks.swap(running);
    return static_cast<unsigned long>(abandoned.tasks.size());
}

long VtnAsynchronousProgressBar::StartFunction(Thermometer* thermometer, Function function, void* argument)
{
    ReapAbandoned(false);
    auto* task = new VtnAsynchronousProgressBar(function, argument);
    VtnThreadQueue queue;
    // No progress bar is made on this path, and the result is 0 as after a normal wait.
    if (queue.Submit(task) != 0) {
        // Never submitted: the work runs here, in the caller's thread.
        task->m_Status.store(Queued);
        VtnThreadFunc::Launch(task);
        delete task;
        return 0;
    }
    try {
        ThermProgress progress(thermometer, VtnString(), 100);
        long period = 100;
        long slice = 500;
        while (task->m_Status.load() != Done) {
            // One slice at a constant pace: the first makes five steps 100 ms apart, the next
            // steps come about 114 ms apart. The status is tested before each pause, so an ended
            // function is noticed after about one period at most.
            for (long elapsed = 0; elapsed < slice; elapsed += period) {
                progress.Progress(progress.m_Ratio, 3);
                if (task->m_Status.load() == Done)
                    break;
                Pause(period);
            }
            // Held below an hour, far beyond any real wait, so the growth cannot overflow.
            if (slice < 3600000) {
                period = static_cast<long>(period * 1.15);
                slice = static_cast<long>(slice * 1.15);
            }
        }
    } catch (...) {
        // Only a Done task may be deleted; until then the worker still uses the object.
        if (task->m_Status.load() == Done) {
            delete task;
        } else {
            Abandoned& abandoned = AbandonedTasks();
            std::lock_guard<std::mutex> guard(abandoned.lock);
            abandoned.tasks.push_back(task);
        }
        return 1;
    }
    delete task;
    return 0;
}
