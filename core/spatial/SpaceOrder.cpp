#include "core/spatial/SpaceOrder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "core/runtime/VtnParallelSlices.h"

namespace {

// The 21 low bits of v spread to every third bit.
uint64_t Spread(uint64_t v)
{
    v &= 0x1fffff;
    v = (v | v << 32) & 0x1f00000000ffffull;
    v = (v | v << 16) & 0x1f0000ff0000ffull;
    v = (v | v << 8) & 0x100f00f00f00f00full;
    v = (v | v << 4) & 0x10c30c30c30c30c3ull;
    v = (v | v << 2) & 0x1249249249249249ull;
    return v;
}

bool Finite(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// fn(chunk, begin, end) for the chunks of count items, chunk items each,
// on the workers.
template <class Fn>
void EachChunk(size_t count, size_t chunk, const Fn& fn)
{
    VtnParallelSlices(std::max<size_t>(1, (count + chunk - 1) / chunk), [&](size_t b, size_t e) {
        for (size_t c = b; c < e; ++c)
            fn(c, c * chunk, std::min(count, (c + 1) * chunk));
    }, 1);
}

// The box of the finite points, chunk by chunk through eachChunk, and its
// largest extent.
template <class Each>
double FiniteBox(const GPointDouble* points, size_t chunks, const Each& eachChunk, double lo[3], double hi[3])
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<std::array<double, 6>> boxes(chunks, {inf, inf, inf, -inf, -inf, -inf});
    eachChunk([&](size_t c, size_t b, size_t e) {
        std::array<double, 6>& box = boxes[c];
        for (size_t i = b; i < e; ++i) {
            const GPointDouble& p = points[i];
            if (!Finite(p))
                continue;
            const double at[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) {
                box[a] = std::min(box[a], at[a]);
                box[a + 3] = std::max(box[a + 3], at[a]);
            }
        }
    });
    for (int a = 0; a < 3; ++a) {
        lo[a] = inf;
        hi[a] = -inf;
    }
    for (const std::array<double, 6>& box : boxes)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], box[a]);
            hi[a] = std::max(hi[a], box[a + 3]);
        }
    double extent = 0.0;
    for (int a = 0; a < 3; ++a)
        extent = std::max(extent, hi[a] - lo[a]);
    return extent;
}

}  // namespace

std::vector<uint32_t> SpaceOrder::ZOrder(const GPointDouble* points, size_t count)
{
    // Chunks of points, each a slice of the workers' own: the chunk's box,
    // then its keys and how many fall in each bucket of the keys' top bits,
    // then its points placed in the buckets in their order.
    constexpr size_t Chunk = size_t(1) << 17;
    const size_t chunks = std::max<size_t>(1, (count + Chunk - 1) / Chunk);
    const auto eachChunk = [&](const auto& fn) { EachChunk(count, Chunk, fn); };

    double lo[3], hi[3];
    // One scale for the three axes keeps the cells cubic.
    const double extent = FiniteBox(points, chunks, eachChunk, lo, hi);
    constexpr double Steps = 2097151.0;  // 2^21 - 1
    const double scale = extent > 0.0 && std::isfinite(extent) ? Steps / extent : 0.0;
    auto keyOf = [&](const GPointDouble& p) {
        if (!Finite(p))
            return std::numeric_limits<uint64_t>::max();
        const double c[3] = {p.x, p.y, p.z};
        uint64_t cell[3];
        for (int a = 0; a < 3; ++a)
            cell[a] = static_cast<uint64_t>(std::clamp((c[a] - lo[a]) * scale, 0.0, Steps));
        return Spread(cell[0]) << 2 | Spread(cell[1]) << 1 | Spread(cell[2]);
    };

    // Keys with the point's position are all different: any sort of them
    // gives the one order, points of one cell in their given order.
    using Keyed = std::pair<uint64_t, uint32_t>;
    std::vector<uint32_t> order(count);
    if (chunks == 1) {
        std::vector<Keyed> keyed(count);
        for (size_t i = 0; i < count; ++i)
            keyed[i] = {keyOf(points[i]), static_cast<uint32_t>(i)};
        std::sort(keyed.begin(), keyed.end());
        for (size_t i = 0; i < count; ++i)
            order[i] = keyed[i].second;
        return order;
    }
    // Buckets of the top 12 bits, each sorted on its own by the workers.
    constexpr int Shift = 52;
    constexpr size_t Buckets = size_t(1) << (64 - Shift);
    std::vector<Keyed> keyed(count), bucketed(count);
    std::vector<uint32_t> counts(chunks * Buckets, 0);
    eachChunk([&](size_t c, size_t b, size_t e) {
        uint32_t* n = counts.data() + c * Buckets;
        for (size_t i = b; i < e; ++i) {
            keyed[i] = {keyOf(points[i]), static_cast<uint32_t>(i)};
            ++n[keyed[i].first >> Shift];
        }
    });
    std::vector<size_t> bucketStart(Buckets + 1, 0);
    size_t sum = 0;
    for (size_t k = 0; k < Buckets; ++k) {
        bucketStart[k] = sum;
        for (size_t c = 0; c < chunks; ++c) {
            const uint32_t n = counts[c * Buckets + k];
            counts[c * Buckets + k] = static_cast<uint32_t>(sum);
            sum += n;
        }
    }
    bucketStart[Buckets] = sum;
    eachChunk([&](size_t c, size_t b, size_t e) {
        uint32_t* at = counts.data() + c * Buckets;
        for (size_t i = b; i < e; ++i)
            bucketed[at[keyed[i].first >> Shift]++] = keyed[i];
    });
    std::atomic<size_t> next{0};
    VtnParallelSlices(
        std::max<size_t>(1, VtnThreadFunc::GetNbParallel()) + 1,
        [&](size_t, size_t) {
            for (size_t k = next++; k < Buckets; k = next++) {
                std::sort(bucketed.begin() + static_cast<std::ptrdiff_t>(bucketStart[k]),
                          bucketed.begin() + static_cast<std::ptrdiff_t>(bucketStart[k + 1]));
                for (size_t i = bucketStart[k]; i < bucketStart[k + 1]; ++i)
                    order[i] = bucketed[i].second;
            }
        },
        1);
    return order;
}

std::vector<uint32_t> SpaceOrder::CellOrder(const GPointDouble* points, size_t count, int bits)
{
    bits = std::clamp(bits, 1, 8);
    // Chunks of points, each worked on by one worker: the box, then each
    // point's cell and the count of each cell, then the points placed.
    constexpr size_t Chunk = size_t(1) << 16;
    const size_t chunks = std::max<size_t>(1, (count + Chunk - 1) / Chunk);
    const auto eachChunk = [&](const auto& fn) { EachChunk(count, Chunk, fn); };
    double lo[3], hi[3];
    const double extent = FiniteBox(points, chunks, eachChunk, lo, hi);
    const double steps = static_cast<double>((1u << bits) - 1);
    const double scale = extent > 0.0 && std::isfinite(extent) ? (steps + 1.0) / extent : 0.0;
    // The cells along the curve, then one more for the points not finite.
    const uint32_t cells = (1u << (3 * bits)) + 1;
    auto cellOf = [&](const GPointDouble& p) -> uint32_t {
        if (!Finite(p))
            return cells - 1;
        const double c[3] = {p.x, p.y, p.z};
        uint64_t cell[3];
        for (int a = 0; a < 3; ++a)
            cell[a] = static_cast<uint64_t>(std::clamp((c[a] - lo[a]) * scale, 0.0, steps));
        return static_cast<uint32_t>(Spread(cell[0]) << 2 | Spread(cell[1]) << 1 | Spread(cell[2]));
    };
    std::vector<uint32_t> cellAt(count);
    std::vector<uint32_t> counts(chunks * static_cast<size_t>(cells), 0);
    eachChunk([&](size_t c, size_t b, size_t e) {
        uint32_t* n = counts.data() + c * cells;
        for (size_t i = b; i < e; ++i)
            ++n[cellAt[i] = cellOf(points[i])];
    });
    // Each chunk's first place in each cell: cell by cell, the chunks in
    // order, so that a cell's points keep theirs.
    size_t sum = 0;
    for (uint32_t k = 0; k < cells; ++k)
        for (size_t c = 0; c < chunks; ++c) {
            uint32_t& n = counts[c * cells + k];
            const uint32_t here = n;
            n = static_cast<uint32_t>(sum);
            sum += here;
        }
    std::vector<uint32_t> order(count);
    eachChunk([&](size_t c, size_t b, size_t e) {
        uint32_t* at = counts.data() + c * cells;
        for (size_t i = b; i < e; ++i)
            order[at[cellAt[i]]++] = static_cast<uint32_t>(i);
    });
    return order;
}
