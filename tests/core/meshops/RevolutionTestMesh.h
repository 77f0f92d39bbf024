#pragma once
// Surfaces of revolution around z for the undercut tests and benchmark.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "tests/core/mesh/TopologyTestMeshes.h"

namespace revolution_test {

// profile: (radius, height) pairs, n points around. Open at its first ring,
// closed by a pole when the last radius is 0; outward orientation when the
// profile runs up the outside. roughness > 0 waves the radius a little, as
// a scan would.
inline void Revolution(topotest::Mesh& m, const std::vector<std::pair<double, double>>& profile, int n,
                       double roughness = 0.0)
{
    const double pi = std::acos(-1.0);
    std::vector<std::array<double, 3>> pts;
    const size_t rings = profile.back().first == 0.0 ? profile.size() - 1 : profile.size();
    for (size_t i = 0; i < rings; ++i)
        for (int j = 0; j < n; ++j) {
            const double a = 2.0 * pi * j / n;
            const double r = profile[i].first * (1.0 + roughness * std::sin(37.0 * a + 11.0 * double(i)));
            pts.push_back({r * std::cos(a), r * std::sin(a), profile[i].second});
        }
    std::vector<topotest::Tri> tris;
    auto id = [n](size_t i, int j) { return static_cast<int>(i) * n + (j % n); };
    for (size_t i = 0; i + 1 < rings; ++i)
        for (int j = 0; j < n; ++j) {
            tris.push_back({id(i, j), id(i, j + 1), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i + 1, j)});
        }
    if (rings < profile.size()) {
        pts.push_back({0.0, 0.0, profile.back().second});
        const int pole = static_cast<int>(pts.size()) - 1;
        for (int j = 0; j < n; ++j)
            tris.push_back({id(rings - 1, j), id(rings - 1, j + 1), pole});
    }
    topotest::Build(m, pts, tris);
}

// A root narrowing from 0.5 to 0.4 at its foot under a crown of radius 1.5
// whose top runs from 1.3 to 1.5, open at the root's foot: seen from above,
// the root and the crown's underside are hidden, and only the crown's rim
// makes the silhouette. The corners of the profile, walked by even steps of
// samples points.
inline std::vector<std::pair<double, double>> MushroomProfile(int samples)
{
    const std::vector<std::pair<double, double>> corners = {
        {0.4, 0.0}, {0.5, 1.0}, {1.45, 1.0}, {1.5, 1.3}, {1.2, 1.4}, {0.8, 1.47}, {0.4, 1.5}, {0.0, 1.5}};
    std::vector<double> at(1, 0.0);
    for (size_t i = 1; i < corners.size(); ++i)
        at.push_back(at.back() +
                     std::hypot(corners[i].first - corners[i - 1].first, corners[i].second - corners[i - 1].second));
    std::vector<std::pair<double, double>> out;
    size_t seg = 1;
    for (int k = 0; k < samples; ++k) {
        const double s = at.back() * k / (samples - 1);
        while (seg + 1 < corners.size() && s > at[seg])
            ++seg;
        const double t = std::min(1.0, (s - at[seg - 1]) / (at[seg] - at[seg - 1]));
        out.emplace_back(corners[seg - 1].first + t * (corners[seg].first - corners[seg - 1].first),
                         corners[seg - 1].second + t * (corners[seg].second - corners[seg - 1].second));
    }
    out.back().first = 0.0;
    return out;
}

}  // namespace revolution_test
