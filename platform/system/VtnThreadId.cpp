#include "platform/system/VtnThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

uint32_t VtnGetCurrentThreadId()
{
    // The kernel thread id is cached per thread: a system call per query
    // would be felt in progress reporting.
    static thread_local uint32_t s_Tid = static_cast<uint32_t>(::syscall(SYS_gettid));
    return s_Tid;
}

uint32_t VtnGetCurrentProcessId()
{
    return static_cast<uint32_t>(::getpid());
}
