/*
 * Holds a process-wide switch and a call counter as relaxed atomics: threads may use them
 * concurrently, but neither orders access to other data.
 */
#include "core/meshedit/SmoothingSparsePath.h"

std::atomic<bool> SmoothingSparsePath::s_Enabled{true};
std::atomic<unsigned long> SmoothingSparsePath::s_Taken{0};

bool SmoothingSparsePath::Enabled()
{
    return s_Enabled.load(std::memory_order_relaxed);
}

void SmoothingSparsePath::SetEnabled(bool on)
{
    s_Enabled.store(on, std::memory_order_relaxed);
}

unsigned long SmoothingSparsePath::Taken()
{
    return s_Taken.load(std::memory_order_relaxed);
}

void SmoothingSparsePath::NoteTaken()
{
    s_Taken.fetch_add(1, std::memory_order_relaxed);
}
