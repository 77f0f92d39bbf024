#pragma once
// A box edge rounded by a fillet, as a mesh: the top face z = 0 (y <= -r)
// and the side face y = 0 (z <= -r) joined by a quarter cylinder of radius
// r about the line y = z = -r, extruded along x from 0 to length. The
// analytic lines: tangency at (y, z) = (-r, 0) and (0, -r), the sharp edge
// where the flanks meet at (0, 0).
#include <array>
#include <cmath>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace fillet_test {

struct FilletedBox {
    double r = 5.0;
    double flank = 15.0;  // flank width beyond the tangency lines
    double length = 40.0;
    int arcSegments = 16;
    double spacing = 1.0;
};

// Profile points (y, z) from the far end of the top face to the far end of
// the side face, with kind 0 flat, 1 tangency, 2 on the arc.
inline std::vector<std::array<double, 3>> FilletProfile(const FilletedBox& b)
{
    std::vector<std::array<double, 3>> pts;
    const int nf = static_cast<int>(std::lround(b.flank / b.spacing));
    for (int k = 0; k < nf; ++k)
        pts.push_back({-b.r - b.flank + k * b.flank / nf, 0.0, 0.0});
    for (int k = 0; k <= b.arcSegments; ++k) {
        const double t = M_PI / 2.0 * (1.0 - double(k) / b.arcSegments);
        pts.push_back({-b.r + b.r * std::cos(t), -b.r + b.r * std::sin(t), (k == 0 || k == b.arcSegments) ? 1.0 : 2.0});
    }
    for (int k = 1; k <= nf; ++k)
        pts.push_back({0.0, -b.r - k * b.flank / nf, 0.0});
    return pts;
}

// The mesh, with the vertices' curvature words written from the profile:
// 1/r on the arc, half at the tangency lines, a gently curved flank
// (1/(1000 r)) elsewhere, each times sign.
inline void BuildFilletedBox(topotest::Mesh& m, const FilletedBox& b, double sign, bool writeCurvature = true)
{
    const auto profile = FilletProfile(b);
    const int np = static_cast<int>(profile.size());
    const int nx = static_cast<int>(std::lround(b.length / b.spacing));
    std::vector<std::array<double, 3>> pts;
    for (int i = 0; i <= nx; ++i)
        for (const auto& p : profile)
            pts.push_back({i * b.length / nx, p[0], p[1]});
    std::vector<topotest::Tri> tris;
    auto id = [np](int i, int k) { return i * np + k; };
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k + 1 < np; ++k) {
            // Outward normals: +z on the top face, +y on the side face.
            tris.push_back({id(i, k), id(i + 1, k), id(i + 1, k + 1)});
            tris.push_back({id(i, k), id(i + 1, k + 1), id(i, k + 1)});
        }
    topotest::Build(m, pts, tris);
    m.poly->NormalCompressedUpdate(6);
    if (!writeCurvature)
        return;
    for (int i = 0; i <= nx; ++i)
        for (int k = 0; k < np; ++k) {
            const double kind = profile[k][2];
            const double c = kind == 2.0 ? 1.0 / b.r : kind == 1.0 ? 0.5 / b.r : 1.0 / (1000.0 * b.r);
            m.v[id(i, k)]->color.SetValue(static_cast<float>(sign * c));
        }
}

// A straight feature line along the middle of the fillet, from x0 to x1.
inline GMultiLine MiddleLine(const FilletedBox& b, double x0, double x1, int points)
{
    GMultiLine line;
    const double yz = -b.r + b.r / std::sqrt(2.0);
    for (int k = 0; k < points; ++k)
        line.InsertLast(GPointDouble(x0 + (x1 - x0) * k / (points - 1), yz, yz), 0.0f);
    return line;
}

// The curvature the feature line tool asks for, written on the vertices:
// the principal curvature of larger magnitude, length-weighted smoothing,
// clamped to -80 .. 80. False with the reason in error (256 bytes).
inline bool WriteToolCurvature(GPolyhedron& mesh, char* error)
{
    long kind = 4, smoothing = 2, useMean = 1, clamped = 0;
    float lo = -80.0f, hi = 80.0f;
    float* los = &lo;
    float* his = &hi;
    long* cl = &clamped;
    TableCluster* tables = nullptr;
    return mesh.CurvatureGetTable(1, &kind, &tables, &smoothing, &los, &his, &cl, &useMean, nullptr, error) == 0;
}

}  // namespace fillet_test
