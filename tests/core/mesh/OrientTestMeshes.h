#pragma once
// Flat meshes for the orientation tests: a piece is a list of triangles
// given by their corners, welded within the piece; the table of cases
// holds each expected result, codes and inversions.
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace orient_test {

using Point = std::array<double, 3>;
using Piece = std::vector<std::array<Point, 3>>;

// A new mesh of the piece's triangles (the caller's).
inline GPolyhedron* Face(const Piece& piece)
{
    std::vector<Point> points;
    std::vector<topotest::Tri> tris;
    std::map<Point, int> index;
    for (const auto& t : piece) {
        topotest::Tri c;
        for (int k = 0; k < 3; ++k) {
            auto it = index.find(t[k]);
            if (it == index.end()) {
                it = index.emplace(t[k], static_cast<int>(points.size())).first;
                points.push_back(t[k]);
            }
            c[k] = it->second;
        }
        tris.push_back(c);
    }
    topotest::Mesh m;
    topotest::Build(m, points, tris);
    GPolyhedron* poly = m.poly;
    m.poly = nullptr;
    return poly;
}

// A unit-high rectangle from x0 to x1, its triangles facing +z (up) or -z.
inline Piece Strip(double x0, double x1, bool up)
{
    const Point a{x0, 0, 0}, b{x1, 0, 0}, c{x1, 1, 0}, d{x0, 1, 0};
    if (up)
        return {{a, b, c}, {a, c, d}};
    return {{a, c, b}, {a, d, c}};
}

// A Moebius strip (centre radius 3, width 1) cut into four pieces along
// its length, each triangulated the same way round in its parameters, the
// pieces agreeing across three cuts and unable to across the fourth, and a
// fifth piece widening the third one's outer border.
inline std::vector<Piece> Moebius()
{
    const double pi = 3.14159265358979323846;
    auto at = [&](double u, double v) {
        return Point{(3 + v * std::cos(u / 2)) * std::cos(u), (3 + v * std::cos(u / 2)) * std::sin(u),
                     v * std::sin(u / 2)};
    };
    auto band = [&](Piece& piece, double u0, double u1, double v0, double v1) {
        piece.push_back({at(u0, v0), at(u1, v0), at(u1, v1)});
        piece.push_back({at(u0, v0), at(u1, v1), at(u0, v1)});
    };
    std::vector<Piece> pieces(5);
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j)
                // The end of the last piece meets the start of the first
                // with v turned over: the same positions.
                band(pieces[k], 2 * pi * (k + i / 3.0) / 4, 2 * pi * (k + (i + 1) / 3.0) / 4, -0.5 + j * 0.5,
                     j * 0.5);
    band(pieces[4], 2 * pi * (2 + 1 / 3.0) / 4, 2 * pi * (2 + 2 / 3.0) / 4, 0.5, 0.8);
    return pieces;
}

// The z of the first triangle's unit normal.
inline double NormalZ(GPolyhedron& mesh) { return mesh.m_Triangles.GetAt(0)->GetNormal(1).z; }

// name, pieces, result, codes, inverted; midEdge: the second piece
// touches the first only inside one of its edges, sharing no corner.
template <class Case>
std::vector<Case> Cases()
{
    const Piece big = {{Point{0, 0, 0}, Point{4, 0, 0}, Point{0, 4, 0}}};
    // Along the big triangle's hypotenuse, the same way: to be inverted.
    const Piece onHypotenuse = {{Point{2.5, 1.5, 0}, Point{1.5, 2.5, 0}, Point{3, 3, 0}}};
    return {
        {"one mesh", {Strip(0, 1, true)}, 0, {}, {false}, false},
        {"shared edge run the same way", {Strip(0, 1, true), Strip(1, 2, false)}, 1, {0, 1}, {false, true}, false},
        {"shared edge run opposite ways", {Strip(0, 1, true), Strip(1, 2, true)}, 0, {0, 0}, {false, false}, false},
        {"first mesh facing down stays", {Strip(0, 1, false), Strip(1, 2, true)}, 1, {0, 1}, {false, true}, false},
        {"beyond the tolerance", {Strip(0, 1, true), Strip(5, 6, false)}, 4, {0, 4}, {false, false}, false},
        {"chain settled from the middle's new side",
         {Strip(0, 1, true), Strip(1, 2, false), Strip(2, 3, false)}, 1, {0, 1, 1}, {false, true, true}, false},
        {"touching through a later border edge", {big, onHypotenuse}, 1, {0, 1}, {false, true}, true},
    };
}

}  // namespace orient_test
