#pragma once
// GridCellKey: the number of the cube of a uniform grid that holds a point,
// for hash sets and maps of cells. Cell k of an axis holds the coordinates x
// with floor(x / edge) = k; the quotient's rounding keeps the order of the
// coordinates, so a point between two others lies in a cell between theirs.
#include <cmath>
#include <cstddef>
#include <functional>

#include "core/runtime/GPointDouble.h"

struct GridCellKey {
    long long x = 0, y = 0, z = 0;

    bool operator==(const GridCellKey& o) const { return x == o.x && y == o.y && z == o.z; }

    // False for a point too far out for the cell numbers (or not a number).
    static bool Of(const GPointDouble& p, double edge, GridCellKey& k)
    {
        const double c[3] = {std::floor(p.x / edge), std::floor(p.y / edge), std::floor(p.z / edge)};
        for (double v : c)
            if (!(std::fabs(v) < 1e15))
                return false;
        k = GridCellKey{static_cast<long long>(c[0]), static_cast<long long>(c[1]), static_cast<long long>(c[2])};
        return true;
    }

    struct Hash {
        std::size_t operator()(const GridCellKey& k) const
        {
            return std::hash<long long>()(k.x * 73856093LL ^ k.y * 19349663LL ^ k.z * 83492791LL);
        }
    };
};
