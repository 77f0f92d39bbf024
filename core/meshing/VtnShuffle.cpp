#include "core/meshing/VtnShuffle.h"

#include <cmath>
#include <utility>

int VtnShuffle::Compare(uint32_t& state)
{
    const double q = static_cast<double>(state) / 65874521.0;
    const double frac = q - std::floor(q);
    state = static_cast<uint32_t>(static_cast<uint64_t>(frac * 1e9));
    if (state == 342578688u) {
        state = Seed;
        return -1;
    }
    return static_cast<int>(state % 3u) - 1;
}

std::vector<uint32_t> VtnShuffle::Permutation(unsigned long count, uint32_t& state)
{
    state = Seed;
    std::vector<uint32_t> order(count);
    for (unsigned long i = 0; i < count; ++i)
        order[i] = static_cast<uint32_t>(i);
    for (unsigned long i = count; i > 1; --i) {
        Compare(state);
        // The generator's word has about 30 bits; two steps cover larger counts.
        uint64_t r = state;
        if (i > (1ul << 29)) {
            Compare(state);
            r = (r << 30) ^ state;
        }
        std::swap(order[i - 1], order[r % i]);
    }
    return order;
}
