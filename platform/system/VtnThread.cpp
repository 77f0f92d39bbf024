#include "platform/system/VtnThread.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/system/VtnThreadId.h"

static_assert(sizeof(pthread_t) <= sizeof(unsigned long), "pthread_t must fit the handle");

struct VtnThread::State {
    Entry entry = nullptr;
    void* argument = nullptr;
    std::atomic<uint32_t> threadId{0};
    std::atomic<bool> running{true};
    unsigned long result = 0;
    // Held by Create until the handle is complete: the entry function may
    // detach or destroy its own handle.
    std::mutex startGate;
};

namespace {

void* ThreadStart(void* p)
{
    // The reference keeps the state alive even when the handle was detached
    // and destroyed while the entry function ran.
    std::shared_ptr<VtnThread::State> state(*static_cast<std::shared_ptr<VtnThread::State>*>(p));
    delete static_cast<std::shared_ptr<VtnThread::State>*>(p);
    state->threadId.store(VtnGetCurrentThreadId(), std::memory_order_release);
    {
        std::lock_guard<std::mutex> gate(state->startGate);
    }
    state->result = state->entry(state->argument);
    state->running.store(false, std::memory_order_release);
    return nullptr;
}

}  // namespace

VtnThread* VtnThread::Create(Entry entry, void* argument, VtnThread** publish)
{
    auto* thread = new VtnThread();
    thread->m_State = std::make_shared<State>();
    thread->m_State->entry = entry;
    thread->m_State->argument = argument;
    auto* startState = new std::shared_ptr<State>(thread->m_State);
    std::unique_lock<std::mutex> gate(thread->m_State->startGate);
    if (publish)
        *publish = thread;
    pthread_t native;
    if (pthread_create(&native, nullptr, ThreadStart, startState) != 0) {
        if (publish)
            *publish = nullptr;
        gate.unlock();
        delete startState;
        delete thread;
        return nullptr;
    }
    thread->m_Native = static_cast<unsigned long>(native);
    thread->m_Joinable = true;
    return thread;
}

VtnThread::~VtnThread()
{
    if (m_Joinable) {
        if (IsCurrent())
            Detach();
        else
            Join();
    }
}

bool VtnThread::IsRunning() const
{
    return m_State && m_State->running.load(std::memory_order_acquire);
}

unsigned long VtnThread::Join()
{
    if (!m_Joinable || IsCurrent())
        return 0;
    pthread_join(static_cast<pthread_t>(m_Native), nullptr);
    m_Joinable = false;
    return m_State->result;
}

void VtnThread::Detach()
{
    if (!m_Joinable)
        return;
    pthread_detach(static_cast<pthread_t>(m_Native));
    m_Joinable = false;
}

bool VtnThread::IsCurrent() const
{
    return m_Joinable && pthread_equal(static_cast<pthread_t>(m_Native), pthread_self());
}

uint32_t VtnThread::GetThreadId() const
{
    return m_State ? m_State->threadId.load(std::memory_order_acquire) : 0;
}

void VtnResetThreadPriority()
{
    // Linux keeps a nice value per thread; the process's own value (that of
    // its main thread) is the normal priority. Going back up may need a
    // privilege the process lacks: the thread then keeps its lower priority.
    errno = 0;
    int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (processNice == -1 && errno != 0)
        return;
    const id_t self = static_cast<id_t>(VtnGetCurrentThreadId());
    errno = 0;
    int own = getpriority(PRIO_PROCESS, self);
    if (own == -1 && errno != 0)
        return;
    if (own != processNice)
        setpriority(PRIO_PROCESS, self, processNice);
}
