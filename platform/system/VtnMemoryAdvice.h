#pragma once
// Pages of memory asked for straight from the system, and hints about how a
// block will be used. The huge-page hint changes speed only, never content,
// and a refused hint is ignored.
#include <cstddef>

// A block of bytes (a whole number of pages) aligned to alignment (a power
// of two, at least the page size), mapped fresh from the system: it reads
// as zeros whatever heap allocator the process runs with, which may hand
// back recycled memory even for large requests. Null when refused. Given
// back with VtnUnmapPages and the same byte count.
void* VtnMapZeroedPages(std::size_t bytes, std::size_t alignment);
void VtnUnmapPages(void* block, std::size_t bytes);

// The block (aligned to 2 MiB, a whole number of 2 MiB pages long) should be
// backed by huge pages: fewer page faults and address-translation misses for
// random accesses into large work arrays.
void VtnAdviseHugePages(void* block, std::size_t bytes);

// The block (page-aligned, a whole number of pages long) is given back to
// the system while its address range stays reserved: it reads as zeros
// afterwards and costs fresh pages when written again.
void VtnReleasePages(void* block, std::size_t bytes);

// The pages of the block (page-aligned, a whole number of pages long) are
// made present and writable now, without changing what the block holds, so
// that later writes take no page fault. Safe while other threads use the
// block. Returns false when the system cannot do it (nothing happened then).
bool VtnPopulatePages(void* block, std::size_t bytes);

// Free memory the C heap keeps in its arenas, in whole pages, is given back
// to the system. Worth calling after a large structure built on several
// threads was freed: each thread's arena keeps the holes it left, which
// another thread's allocations cannot fill. Costs a walk of the heaps.
void VtnReturnFreeHeap();
