#pragma once
// Synthetic clouds shared by the 3D meshing tests.
#include <cmath>
#include <random>
#include <vector>

#include "core/runtime/GPointDouble.h"

namespace meshing_test {

// count points uniform on the surface of a torus about Z (major radius 10,
// minor 3, centred at the origin), from a fixed seed: the tube angle is
// accepted by its area weight. The benchmark's torus is this one.
inline std::vector<GPointDouble> RandomTorus(std::size_t count)
{
    std::vector<GPointDouble> out;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> unit(0, 1);
    while (out.size() < count) {
        const double u = 2 * M_PI * unit(rng), v = 2 * M_PI * unit(rng);
        if (unit(rng) * 13 > 10 + 3 * std::cos(v))
            continue;
        out.emplace_back((10 + 3 * std::cos(v)) * std::cos(u), (10 + 3 * std::cos(v)) * std::sin(u),
                         3 * std::sin(v));
    }
    return out;
}

}  // namespace meshing_test
