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
    // Round 0 is the permutation above; each further round starts the
    // shuffle that many stretches of the generator later, for a run that
    // must be made again in another order that is just as fixed.
    static std::vector<uint32_t> Permutation(unsigned long count, uint32_t& state, unsigned round);
    // Keeps a shuffled order random between rounds but local inside each:
    // the order is cut into rounds (the first firstRound entries, then
    // rounds each as long as everything before them) and each round is
    // sorted along a Z-order curve of the points' (x, y) (x[i], y[i] for
    // point i). Successive insertions then touch neighbouring triangles,
    // which keeps the location walks short and the memory they touch in
    // cache, while the rounds keep the cavities as small as a random order
    // does. Non-finite coordinates sort last in their round. The curve
    // spans the box of all the points given (order is a permutation of
    // them).
    static void SortRounds(std::vector<uint32_t>& order, const std::vector<double>& x, const std::vector<double>& y,
                           unsigned long firstRound = 256);
};
