#pragma once
// Wall-clock seconds and peak memory of the benchmark programs.
#include <sys/resource.h>

#include <chrono>

using BenchClock = std::chrono::steady_clock;

inline double Seconds(BenchClock::time_point since)
{
    return std::chrono::duration<double>(BenchClock::now() - since).count();
}

inline long PeakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}
