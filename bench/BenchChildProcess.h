#pragma once
// A measurement in a process of its own: the program is started again (fork
// and exec, so that the child has its own worker pool and its own peak
// memory), the child writes its result, a plain struct, to a pipe, and the
// parent reads it with the child's peak resident set and processor time.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>

// start(fd) runs in the child and replaces it (exec) with a run that writes
// size bytes to descriptor fd; it returns only when the exec failed. True
// when the child ended well and its result arrived in result.
inline bool RunChildProcess(const std::function<void(int fd)>& start, void* result, std::size_t size,
                            long& peakKiB, double* cpu = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        close(fds[0]);
        start(fds[1]);
        _exit(127);
    }
    close(fds[1]);
    const bool got = read(fds[0], result, size) == static_cast<ssize_t>(size);
    close(fds[0]);
    int status = 0;
    struct rusage usage;
    std::memset(&usage, 0, sizeof usage);
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    peakKiB = usage.ru_maxrss;
    if (cpu)
        *cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
