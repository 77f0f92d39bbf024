#include "platform/system/VtnLocalTime.h"

#include <ctime>

VtnTimeOfDay VtnGetLocalTimeOfDay()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm local;
    time_t seconds = ts.tv_sec;
    ::localtime_r(&seconds, &local);
    return VtnTimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                        static_cast<int>(ts.tv_nsec / 1000000)};
}

void VtnGetTimeSince1970(int64_t& seconds, int& milliseconds)
{
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    seconds = static_cast<int64_t>(ts.tv_sec);
    milliseconds = static_cast<int>(ts.tv_nsec / 1000000);
}
