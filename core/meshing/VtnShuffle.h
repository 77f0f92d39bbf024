#pragma once
// VtnShuffle: the fixed pseudo-random insertion order of the direction
// meshers. Inserting points in stored order (scan lines, sorted files)
// makes long thin triangles and deep cavities; a shuffled order keeps the
// walks and cavities short. The generator is reset to its seed before each
// permutation, so a given count always gives the same order.
#include <cstdint>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API VtnShuffle {
public:
    static constexpr uint32_t Seed = 125698458u;

    // One step of the generator: -1, 0 or +1; state advances.
    static int Compare(uint32_t& state);
    // 0 .. count-1 in the generator's order (Fisher-Yates driven by the
    // generator); state is reset to the seed first.
    static std::vector<uint32_t> Permutation(unsigned long count, uint32_t& state);
};
