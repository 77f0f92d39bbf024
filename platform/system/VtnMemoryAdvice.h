#pragma once
// Hints to the system about how a block of memory will be used. They change
// speed only, never content, and a refused hint is ignored.
#include <cstddef>

// The block (aligned to 2 MiB, a whole number of 2 MiB pages long) should be
// backed by huge pages: fewer page faults and address-translation misses for
// random accesses into large work arrays.
void VtnAdviseHugePages(void* block, std::size_t bytes);
