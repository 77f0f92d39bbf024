#pragma once
// VtnCpuRelax: the processor's hint that the thread is waiting in a loop
// (it frees the core's resources and saves power while the loop polls).

inline void VtnCpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
