/*
 * Tries the override first, then the affinity mask, then the online count.
 */
#include "platform/system/VtnProcessorCount.h"

#include <atomic>
#include <sched.h>
#include <unistd.h>

namespace {
// -1 means no override; 0 is a valid forced count.
std::atomic<long> s_Override{-1};
}

unsigned int VtnGetProcessorCount()
{
    long forced = s_Override.load(std::memory_order_relaxed);
    if (forced >= 0)
        return static_cast<unsigned int>(forced);
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<unsigned int>(n);
    }
    // Reached for instance when the kernel's mask is too large for cpu_set_t and the affinity call
    // fails.
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned int>(online) : 0;
}

void VtnSetProcessorCountOverride(long n)
{
    s_Override.store(n < 0 ? -1 : n, std::memory_order_relaxed);
}
