#include "platform/system/VtnMemoryAdvice.h"

#include <malloc.h>
#include <sys/mman.h>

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
