#pragma once
// Wall-clock time as the trace log and the identifier generator read it.
#include <cstdint>

struct VtnTimeOfDay {
    int hour;
    int minute;
    int second;
    int millisecond;
};

// Local time of day, to the millisecond.
VtnTimeOfDay VtnGetLocalTimeOfDay();

// Seconds since 1970-01-01 UTC and the milliseconds of the current second.
void VtnGetTimeSince1970(int64_t& seconds, int& milliseconds);
