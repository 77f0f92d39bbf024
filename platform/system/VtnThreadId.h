#pragma once
// Thread and process identifiers as the 32-bit numbers the system logs and
// compares (0 is never a valid thread id).
#include <cstdint>

uint32_t VtnGetCurrentThreadId();
uint32_t VtnGetCurrentProcessId();
