#include "core/meshing/VtnShuffle.h"

#include <algorithm>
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

namespace {

// The bits of v spread to the even bit positions.
uint64_t SpreadBits(uint32_t v)
{
    uint64_t x = v;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | (x << 2)) & 0x3333333333333333ull;
    x = (x | (x << 1)) & 0x5555555555555555ull;
    return x;
}

}  // namespace

void VtnShuffle::SortRounds(std::vector<uint32_t>& order, const std::vector<double>& x, const std::vector<double>& y,
                            unsigned long firstRound)
{
    double lx = HUGE_VAL, ly = HUGE_VAL, hx = -HUGE_VAL, hy = -HUGE_VAL;
    for (uint32_t i : order)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            lx = std::min(lx, x[i]);
            hx = std::max(hx, x[i]);
            ly = std::min(ly, y[i]);
            hy = std::max(hy, y[i]);
        }
    if (!(lx <= hx && ly <= hy))
        return;
    const double sx = hx > lx ? 65535.0 / (hx - lx) : 0.0;
    const double sy = hy > ly ? 65535.0 / (hy - ly) : 0.0;
    auto key = [&](uint32_t i) -> uint64_t {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            return ~0ull;
        const auto qx = static_cast<uint32_t>((x[i] - lx) * sx);
        const auto qy = static_cast<uint32_t>((y[i] - ly) * sy);
        return SpreadBits(qx) | (SpreadBits(qy) << 1);
    };
    std::vector<std::pair<uint64_t, uint32_t>> round;
    const unsigned long n = order.size();
    unsigned long begin = 0;
    unsigned long end = std::min(n, std::max(1ul, firstRound));
    while (begin < n) {
        round.clear();
        for (unsigned long k = begin; k < end; ++k)
            round.emplace_back(key(order[k]), order[k]);
        // Ties keep their shuffled order.
        std::stable_sort(round.begin(), round.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (unsigned long k = begin; k < end; ++k)
            order[k] = round[k - begin].second;
        begin = end;
        end = std::min(n, 2 * end);
    }
}
