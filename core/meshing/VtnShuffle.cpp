#include "core/meshing/VtnShuffle.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/runtime/VtnParallelSlices.h"

namespace {

// How many steps of the generator a further round of Permutation skips.
constexpr unsigned long RoundStretch = 7919;

}  // namespace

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
    return Permutation(count, state, 0);
}

std::vector<uint32_t> VtnShuffle::Permutation(unsigned long count, uint32_t& state, unsigned round)
{
    state = Seed;
    for (unsigned long k = 0; k < static_cast<unsigned long>(round) * RoundStretch; ++k)
        Compare(state);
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

// The entries of a round in ascending key, equal keys in their order:
// a least-significant-digit radix sort (three digits of 11 bits), each
// entry the key in its high word and the point in its low word.
void RadixSortStable(std::vector<uint64_t>& items, std::vector<uint64_t>& spare)
{
    constexpr unsigned Bits = 11;
    constexpr uint64_t Mask = (1u << Bits) - 1;
    spare.resize(items.size());
    std::vector<uint32_t> count(1u << Bits);
    for (unsigned shift = 32; shift < 64; shift += Bits) {
        std::fill(count.begin(), count.end(), 0u);
        for (uint64_t v : items)
            ++count[(v >> shift) & Mask];
        uint32_t sum = 0;
        for (uint32_t& c : count) {
            const uint32_t k = c;
            c = sum;
            sum += k;
        }
        for (uint64_t v : items)
            spare[count[(v >> shift) & Mask]++] = v;
        items.swap(spare);
    }
}

}  // namespace

void VtnShuffle::SortRounds(std::vector<uint32_t>& order, const std::vector<double>& x, const std::vector<double>& y,
                            unsigned long firstRound)
{
    // The box, and then the keys, are read point by point in stored order
    // (the shuffled order would read the coordinates at random), in slices
    // on the workers: the smallest and largest values do not depend on the
    // order they are met in.
    const unsigned long points = std::min(x.size(), y.size());
    struct Box {
        double lx = HUGE_VAL, ly = HUGE_VAL, hx = -HUGE_VAL, hy = -HUGE_VAL;
    };
    const std::size_t BoxSlices = points >= (1ul << 16) ? 64 : 1;
    std::vector<Box> boxes(BoxSlices);
    VtnParallelSlices(BoxSlices, [&](std::size_t b, std::size_t e) {
        for (std::size_t s = b; s < e; ++s) {
            Box& box = boxes[s];
            for (unsigned long i = points * s / BoxSlices; i < points * (s + 1) / BoxSlices; ++i)
                if (std::isfinite(x[i]) && std::isfinite(y[i])) {
                    box.lx = std::min(box.lx, x[i]);
                    box.hx = std::max(box.hx, x[i]);
                    box.ly = std::min(box.ly, y[i]);
                    box.hy = std::max(box.hy, y[i]);
                }
        }
    }, 1);
    double lx = HUGE_VAL, ly = HUGE_VAL, hx = -HUGE_VAL, hy = -HUGE_VAL;
    for (const Box& box : boxes) {
        lx = std::min(lx, box.lx);
        hx = std::max(hx, box.hx);
        ly = std::min(ly, box.ly);
        hy = std::max(hy, box.hy);
    }
    if (!(lx <= hx && ly <= hy))
        return;
    const double sx = hx > lx ? 65535.0 / (hx - lx) : 0.0;
    const double sy = hy > ly ? 65535.0 / (hy - ly) : 0.0;
    // Keys of 32 bits; a point with a non-finite coordinate (key ~0) goes
    // after every finite one of its round.
    constexpr uint64_t NonFinite = ~0ull;
    std::vector<uint64_t> keys(points);
    VtnParallelSlices(points, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
                keys[i] = NonFinite;
                continue;
            }
            const auto qx = static_cast<uint32_t>((x[i] - lx) * sx);
            const auto qy = static_cast<uint32_t>((y[i] - ly) * sy);
            keys[i] = SpreadBits(qx) | (SpreadBits(qy) << 1);
        }
    });
    std::vector<uint64_t> round, spare;
    std::vector<uint32_t> last;
    const unsigned long n = order.size();
    round.reserve(n / 2 + 1);
    unsigned long begin = 0;
    unsigned long end = std::min(n, std::max(1ul, firstRound));
    while (begin < n) {
        round.clear();
        last.clear();
        for (unsigned long k = begin; k < end; ++k) {
            if (k + 16 < end)
                __builtin_prefetch(&keys[order[k + 16]]);
            const uint32_t i = order[k];
            const uint64_t key = keys[i];
            if (key != NonFinite)
                round.push_back(key << 32 | i);
            else
                last.push_back(i);
        }
        RadixSortStable(round, spare);
        unsigned long k = begin;
        for (uint64_t v : round)
            order[k++] = static_cast<uint32_t>(v);
        for (uint32_t i : last)
            order[k++] = i;
        begin = end;
        end = std::min(n, 2 * end);
    }
}
