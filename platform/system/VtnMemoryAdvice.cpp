#include "platform/system/VtnMemoryAdvice.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

void* VtnMapZeroedPages(std::size_t bytes, std::size_t alignment)
{
    if (bytes == 0 || bytes > SIZE_MAX - alignment)
        return nullptr;
    // Map the alignment more, then give back what lies before the aligned
    // start and after its end.
    const std::size_t mapped = bytes + alignment;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + alignment - 1) & ~(std::uintptr_t(alignment) - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const std::size_t tail = start + mapped - (aligned + bytes);
    if (tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    return reinterpret_cast<void*>(aligned);
}

void VtnUnmapPages(void* block, std::size_t bytes)
{
    if (block)
        ::munmap(block, bytes);
}

void VtnAdviseHugePages(void* block, std::size_t bytes)
{
    ::madvise(block, bytes, MADV_HUGEPAGE);
}

void VtnReleasePages(void* block, std::size_t bytes)
{
    ::madvise(block, bytes, MADV_DONTNEED);
}

bool VtnPopulatePages(void* block, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    return ::madvise(block, bytes, MADV_POPULATE_WRITE) == 0;
#else
    (void)block;
    (void)bytes;
    return false;
#endif
}

void VtnReturnFreeHeap()
{
    ::malloc_trim(0);
}
