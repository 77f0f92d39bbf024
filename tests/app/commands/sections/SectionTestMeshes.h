#pragma once
// Meshes for the section command tests.
#include <array>
#include <cmath>
#include <vector>

#include "core/mesh/TopologyTestMeshes.h"

namespace sections_test {

// An open tube of the radius around Z from 0 to height, its columns turned
// off round angles so that no cutting half-plane runs along an edge.
inline void Tube(topotest::Mesh& m, int sectors, int rings, double radius = 5.0, double height = 10.0)
{
    std::vector<std::array<double, 3>> pts;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s < sectors; ++s) {
            const double a = 2 * M_PI * (s + 0.37) / sectors;
            pts.push_back({radius * std::cos(a), radius * std::sin(a), height * r / rings});
        }
    std::vector<topotest::Tri> tris;
    auto id = [&](int r, int s) { return r * sectors + s % sectors; };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sectors; ++s) {
            tris.push_back({id(r, s), id(r, s + 1), id(r + 1, s + 1)});
            tris.push_back({id(r, s), id(r + 1, s + 1), id(r + 1, s)});
        }
    topotest::Build(m, pts, tris);
}

}  // namespace sections_test
