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

void VtnReturnFreeHeap()
{
    ::malloc_trim(0);
}
