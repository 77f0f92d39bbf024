#pragma once
// Meshes for the search, projection, section and visibility tests: a closed
// UV sphere and a wavy height field, built through the walk-test builder.
#include <algorithm>
#include <cmath>

#include "TopologyTestMeshes.h"
#include "core/mesh/GTriangle1SearchOctree.h"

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

// A flat sheet lying on the faces of the cells of its octree over its box
// (BuildOverBox), with exact ties, over the box [0, 8] x [0, 8] x [0, 4]
// that two triangles at its corners fix. Its plane is the root cell's
// middle plane in z and its grid lines are the cells' middle planes in x
// and y down to six levels, so every triangle meets the cells on both
// sides of a face and many corners sit on cell edges. Every seventh grid
// square also holds a reversed copy of one of its triangles on twin
// corners (same coordinates, vertices of their own): equally near, with
// the opposite normal. A fan of thin triangles round one corner fills
// cells down to the smallest size.
inline void CellFaceSheet(topotest::Mesh& m)
{
    auto frame = [](std::vector<std::array<double, 3>>& pts, std::vector<topotest::Tri>& tris) {
        const int b = static_cast<int>(pts.size());
        pts.insert(pts.end(), {{0, 0, 0}, {8, 0, 0}, {0, 8, 0}, {8, 8, 4}, {0, 8, 4}, {8, 0, 4}});
        tris.push_back({b, b + 1, b + 2});
        tris.push_back({b + 3, b + 4, b + 5});
    };
    // The root cell: that of any mesh of the same box and enough triangles.
    GPointDouble centre;
    double edge = 0.0;
    {
        std::vector<std::array<double, 3>> pts;
        std::vector<topotest::Tri> tris;
        frame(pts, tris);
        AddSphere(pts, tris, 30, 30, 1.0, 4.0, 4.0, 2.0);
        topotest::Mesh probe;
        topotest::Build(probe, pts, tris);
        GTriangle1SearchOctree octree;
        octree.BuildOverBoxOnDemand(probe.poly);
        centre = octree.m_Centre;
        edge = octree.m_Edge;
    }
    // The cells' middle planes along an axis, as the octree works out the
    // centres of the cells (centre plus or minus the quarter edge).
    auto planes = [&](double c0) {
        std::vector<double> out;
        struct Walk {
            std::vector<double>& out;
            void operator()(double c, double q, int depth) const
            {
                if (c > 1.0 && c < 7.0)
                    out.push_back(c);
                if (depth == 6)
                    return;
                (*this)(c + -q, q * 0.5, depth + 1);
                (*this)(c + q, q * 0.5, depth + 1);
            }
        };
        Walk{out}(c0, edge * 0.25, 0);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<double> xs = planes(centre.x), ys = planes(centre.y);
    const double z = centre.z;
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    frame(pts, tris);
    const int base = static_cast<int>(pts.size());
    const int nx = static_cast<int>(xs.size()), ny = static_cast<int>(ys.size());
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            pts.push_back({xs[i], ys[j], z});
    auto id = [&](int i, int j) { return base + j * nx + i; };
    int square = 0;
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i, ++square) {
            tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
            if (square % 7 != 0)
                continue;
            const int twin = static_cast<int>(pts.size());
            for (int c : {id(i, j), id(i + 1, j + 1), id(i + 1, j)})
                pts.push_back(pts[static_cast<size_t>(c)]);
            tris.push_back({twin, twin + 1, twin + 2});
        }
    // The fan: forty slivers round the corner nearest the sheet's middle.
    const int hub = id(nx / 2, ny / 2);
    const int rim = static_cast<int>(pts.size());
    for (int k = 0; k <= 40; ++k) {
        const double a = 2.0 * M_PI * k / 40.0;
        pts.push_back({xs[nx / 2] + 0.004 * std::cos(a), ys[ny / 2] + 0.004 * std::sin(a), z + 0.001 * (k % 3)});
    }
    for (int k = 0; k < 40; ++k)
        tris.push_back({hub, rim + k, rim + k + 1});
    topotest::Build(m, pts, tris);
}

}  // namespace searchtest
