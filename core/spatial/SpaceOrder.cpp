#include "core/spatial/SpaceOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

}  // namespace

std::vector<uint32_t> SpaceOrder::ZOrder(const GPointDouble* points, size_t count)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    double lo[3] = {inf, inf, inf}, hi[3] = {-inf, -inf, -inf};
    for (size_t i = 0; i < count; ++i) {
        const GPointDouble& p = points[i];
        if (!Finite(p))
            continue;
        const double c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    // One scale for the three axes keeps the cells cubic.
    double extent = 0.0;
    for (int a = 0; a < 3; ++a)
        extent = std::max(extent, hi[a] - lo[a]);
    constexpr double Steps = 2097151.0;  // 2^21 - 1
    const double scale = extent > 0.0 && std::isfinite(extent) ? Steps / extent : 0.0;
    std::vector<std::pair<uint64_t, uint32_t>> keyed(count);
    for (size_t i = 0; i < count; ++i) {
        const GPointDouble& p = points[i];
        uint64_t key = std::numeric_limits<uint64_t>::max();
        if (Finite(p)) {
            const double c[3] = {p.x, p.y, p.z};
            uint64_t cell[3];
            for (int a = 0; a < 3; ++a)
                cell[a] = static_cast<uint64_t>(std::clamp((c[a] - lo[a]) * scale, 0.0, Steps));
            key = Spread(cell[0]) << 2 | Spread(cell[1]) << 1 | Spread(cell[2]);
        }
        keyed[i] = {key, static_cast<uint32_t>(i)};
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<uint32_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = keyed[i].second;
    return order;
}
