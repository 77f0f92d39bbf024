#pragma once
// VtnSideThread: one of two independent parts of a job, run on a thread of
// its own outside the worker pool while the calling thread does the other
// part. A part run there still splits its loops into slices on the pool
// (on a worker they would run on that worker alone), so the serial
// stretches of each part overlap the other part's work. Where splitting
// does not pay (one worker, or a caller that is itself a worker) or no
// thread can be made, the part runs on the calling thread when joined.
#include <exception>
#include <functional>

#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnThreadFunc.h"

class VTNCORE_API VtnSideThread : public VtnThreadFunc {
public:
    explicit VtnSideThread(std::function<void()> part);
    // A part still running is waited for; its exception, if any, is lost.
    ~VtnSideThread() override;
    VtnSideThread(const VtnSideThread&) = delete;
    VtnSideThread& operator=(const VtnSideThread&) = delete;

    // Starts the part on its own thread when that pays; true when it did.
    bool Start();
    // Waits for the part, or runs it here when it was not started, once;
    // the part's exception is raised again here, of its own type.
    void Join();

    void Run() override;

private:
    std::function<void()> m_Part;
    std::exception_ptr m_Failure;
    bool m_Started = false;
    bool m_Joined = false;
};
