#pragma once
// Meshes for the search, projection, section and visibility tests: a closed
// UV sphere and a wavy height field, built through the walk-test builder.
#include <cmath>

#include "TopologyTestMeshes.h"

namespace searchtest {

// A closed sphere of the given radius around centre, outward oriented: two
// pole vertices and rings x sectors vertices in between.
// Appends the points and triangles of a UV sphere to the lists.
inline void AddSphere(std::vector<std::array<double, 3>>& pts, std::vector<topotest::Tri>& tris, int rings,
                      int sectors, double radius, double cx = 0.0, double cy = 0.0, double cz = 0.0)
{
    const int base = static_cast<int>(pts.size());
    pts.push_back({cx, cy, cz + radius});
    for (int r = 1; r <= rings; ++r) {
        const double phi = M_PI * r / (rings + 1);
        for (int s = 0; s < sectors; ++s) {
            const double th = 2.0 * M_PI * s / sectors;
            pts.push_back({cx + radius * std::sin(phi) * std::cos(th), cy + radius * std::sin(phi) * std::sin(th),
                           cz + radius * std::cos(phi)});
        }
    }
    pts.push_back({cx, cy, cz - radius});
    const int south = static_cast<int>(pts.size()) - 1;
    auto id = [sectors, base](int r, int s) { return base + 1 + (r - 1) * sectors + (s % sectors); };
    for (int s = 0; s < sectors; ++s)
        tris.push_back({base, id(1, s), id(1, s + 1)});
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < sectors; ++s) {
            tris.push_back({id(r, s), id(r + 1, s), id(r + 1, s + 1)});
            tris.push_back({id(r, s), id(r + 1, s + 1), id(r, s + 1)});
        }
    for (int s = 0; s < sectors; ++s)
        tris.push_back({id(rings, s), south, id(rings, s + 1)});
}

inline void Sphere(topotest::Mesh& m, int rings, int sectors, double radius, double cx = 0.0, double cy = 0.0,
                   double cz = 0.0)
{
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    AddSphere(pts, tris, rings, sectors, radius, cx, cy, cz);
    topotest::Build(m, pts, tris);
}

// A wavy open height field over [0, n] x [0, n], like a patch of a scan.
inline void Waves(topotest::Mesh& m, int n, double amplitude = 0.3)
{
    std::vector<std::array<double, 3>> pts;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            pts.push_back({double(i), double(j), amplitude * std::sin(0.37 * i) * std::cos(0.23 * j)});
    std::vector<topotest::Tri> tris;
    auto id = [n](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    topotest::Build(m, pts, tris);
}

}  // namespace searchtest
