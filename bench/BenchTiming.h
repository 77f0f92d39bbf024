#pragma once
// Wall-clock seconds, medians, load and peak memory of the benchmark programs.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

using BenchClock = std::chrono::steady_clock;

inline double Seconds(BenchClock::time_point since)
{
    return std::chrono::duration<double>(BenchClock::now() - since).count();
}

// CPU seconds of the whole process (every thread) so far: steadier than
// wall time on a loaded machine, and it counts a renderer's own threads.
inline double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds of the calling thread so far: the part of a redraw the
// program's own thread pays (its work and the renderer's front end), apart
// from the renderer's rasterising threads.
inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline long PeakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// The median of the times of several runs (the upper one of an even count).
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The one-minute load average, printed beside the figures: the machine is
// shared.
inline double LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    double one = 0.0;
    in >> one;
    return one;
}

// The arguments most benchmarks take: "quick" (one pair, small cases) and
// "pairs=N" (alternated runs of ours and the peer).
struct BenchArgs {
    bool quick = false;
    int pairs = 3;
};

inline BenchArgs ParseBenchArgs(int argc, char** argv, int pairs = 3)
{
    BenchArgs a;
    a.pairs = pairs;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "quick"))
            a.quick = true;
        else if (!std::strncmp(argv[i], "pairs=", 6))
            a.pairs = std::max(1, std::atoi(argv[i] + 6));
    }
    if (a.quick)
        a.pairs = 1;
    return a;
}
