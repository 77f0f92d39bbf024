#pragma once
// VtnSpinUntil: watches a condition for a short while before the caller
// blocks on an event. Work on the pool comes in phases a few microseconds
// apart; a thread that sleeps between them pays a wake-up, which on a
// virtual machine (an idle processor is halted by the host) takes tens of
// microseconds, often more than the phase itself.
#include <chrono>
#include <thread>

#include "platform/system/VtnCpuRelax.h"

// How long a thread watches before it sleeps: short enough that an idle
// pool costs nothing worth counting.
inline constexpr std::chrono::microseconds VtnSpinWindow{100};

// True as soon as ready() holds, false when the window ends first.
template <class Ready>
bool VtnSpinUntil(Ready ready, std::chrono::microseconds window = VtnSpinWindow)
{
    const auto end = std::chrono::steady_clock::now() + window;
    for (unsigned round = 1;; ++round) {
        if (ready())
            return true;
        VtnCpuRelax();
        if (round % 64 == 0) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            // A processor shared with a thread that has work goes to it.
            std::this_thread::yield();
        }
    }
}
