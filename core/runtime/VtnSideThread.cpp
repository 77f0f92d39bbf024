/*
 * Runs a callable on a thread made by Start or, failing that, inside Join, and hands its exception
 * to the joiner through m_Failure. Start has an effect only before Join.
 */
#include "core/runtime/VtnSideThread.h"

#include <new>
#include <utility>

VtnSideThread::VtnSideThread(std::function<void()> part) : VtnThreadFunc(0.0f, nullptr), m_Part(std::move(part)) {}

VtnSideThread::~VtnSideThread()
{
    // The thread still uses m_Part and m_Failure, so it must end before they are destroyed; a part
    // never started is dropped unrun.
    if (m_Started && !m_Joined)
        Wait(-1, 0);
}

bool VtnSideThread::Start()
{
    if (m_Started || m_Joined || !VtnThreadFunc::SubmitGain())
        return false;
    try {
        m_Started = Submit(1) == 0;
    } catch (const std::bad_alloc&) {
        m_Started = false;
    }
    return m_Started;
}

void VtnSideThread::Join()
{
    if (m_Joined)
        return;
    // Set before the wait, so after a rethrow below neither a second Join nor the destructor waits
    // again.
    m_Joined = true;
    if (m_Started)
        Wait(-1, 0);
    else
        Run();
    if (m_Failure)
        std::rethrow_exception(std::exchange(m_Failure, nullptr));
}

void VtnSideThread::Run()
{
    // Caught here rather than by the task's launcher, which would keep only
    // the error's text.
    try {
        m_Part();
    } catch (...) {
        m_Failure = std::current_exception();
    }
}
