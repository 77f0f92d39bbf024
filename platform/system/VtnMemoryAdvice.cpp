#include "platform/system/VtnMemoryAdvice.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

// Under the leak checker, mapped pages are scanned for pointers like the
// heap: the memory pools carve their blocks from them and keep heap
// pointers inside, which the checker would otherwise report as leaks.
#if defined(__SANITIZE_ADDRESS__)
#define VTN_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define VTN_LEAK_CHECKED 1
#endif
#endif
#ifdef VTN_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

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
#ifdef VTN_LEAK_CHECKED
    __lsan_register_root_region(reinterpret_cast<void*>(aligned), bytes);
#endif
    return reinterpret_cast<void*>(aligned);
}

void VtnUnmapPages(void* block, std::size_t bytes)
{
    if (!block)
        return;
#ifdef VTN_LEAK_CHECKED
    __lsan_unregister_root_region(block, bytes);
#endif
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
