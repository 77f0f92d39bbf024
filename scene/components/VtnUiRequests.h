#pragma once
// Requests that workers leave for the user-interface thread (a repaint once
// a background computation is done): any thread posts, the user-interface
// thread runs them when it is idle. A worker never calls the document or a
// window itself.
#include <functional>

#include "scene/VtnDCompApi.h"

class VTNDCOMP_API VtnUiRequests {
public:
    // Any thread.
    static void Post(std::function<void()> request);
    // The user-interface thread: runs what was posted so far, in order;
    // returns how many ran. A request that throws is dropped.
    static int RunPending();
    static int Pending();
    // The program's wake-up of its idle user-interface thread, called after
    // each post from the posting thread (so it must be thread-safe, as
    // wxWakeUpIdle is). None by default: tests run the queue themselves.
    static void SetWaker(void (*waker)());
};
