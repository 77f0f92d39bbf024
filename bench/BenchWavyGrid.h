#pragma once
// A wavy scan for the benchmarks that link the core alone: side x side
// cells over 100 x 100 units, two triangles each, waves of height 3 (the
// scenes' surface), optionally with normal noise on the heights; neighbours
// linked as the grid gives them (no edge search), every vertex unselected
// and every triangle unmarked (flag bit 0 set).
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"

inline GPolyhedron* WavyScan(int side, double noiseSigma = 0.0)
{
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, noiseSigma > 0.0 ? noiseSigma : 1.0);
    GPolyhedron* m = new GPolyhedron();
    std::vector<GVertex1*> v(size_t(side + 1) * (side + 1));
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i) {
            const double x = double(i) / side, y = double(j) / side;
            const double z = 3.0 * std::sin(x * 20.0) * std::cos(y * 17.0) + (noiseSigma > 0.0 ? noise(rng) : 0.0);
            auto* p = new GVertex1(x * 100.0, y * 100.0, z);
            p->SetAttribSelect(0);
            m->RegisterVertex(p);
            v[size_t(j) * (side + 1) + i] = p;
        }
    auto id = [side](int i, int j) { return size_t(j) * (side + 1) + i; };
    std::vector<GTriangle1*> lower(size_t(side) * side), upper(size_t(side) * side);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const size_t c = size_t(j) * side + i;
            auto* t0 = new GTriangle1(m, v[id(i, j)], v[id(i + 1, j)], v[id(i + 1, j + 1)]);
            m->RegisterTriangle(t0);
            if (j > 0)
                t0->LinkNeighbour(0, upper[c - side], true, 0);
            auto* t1 = new GTriangle1(m, v[id(i, j)], v[id(i + 1, j + 1)], v[id(i, j + 1)]);
            m->RegisterTriangle(t1);
            t1->LinkNeighbour(0, t0, true, 0);
            if (i > 0)
                t1->LinkNeighbour(2, lower[c - 1], true, 0);
            lower[c] = t0;
            upper[c] = t1;
            for (GVertex1* p : t0->m_Vertex)
                p->m_Triangle = t0;
        }
    return m;
}

// A wavy sheet of n x n vertices over 100 x 100 units, heights amplitude *
// sin(x / 10) cos(y / 10), read from its coordinates (kept in xyz, three a
// vertex) and triangles as a file reader hands them over, so its tables are
// in the reader's order.
inline std::unique_ptr<GPolyhedron> WavySheet(int n, double amplitude, std::vector<double>& xyz)
{
    std::vector<int32_t> index;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = 100.0 * i / (n - 1), y = 100.0 * j / (n - 1);
            xyz.insert(xyz.end(), {x, y, amplitude * std::sin(x * 0.1) * std::cos(y * 0.1)});
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i;
            index.insert(index.end(), {a, a + 1, a + n + 1, a, a + n + 1, a + n});
        }
    long suppressed = 0;
    std::unique_ptr<TableSimpleOf<GPolyhedron>> meshes(
        GPolyhedron::ReadGlPoly(xyz.data(), 1, long(xyz.size() / 3), index.data(), 1, long(index.size() / 3), false,
                                static_cast<const char16_t*>(nullptr), suppressed, nullptr, 0.0f));
    std::unique_ptr<GPolyhedron> mesh(meshes->GetAt(0));
    for (unsigned long i = 1; i < meshes->m_Count; ++i)
        delete meshes->GetAt(i);
    return mesh;
}
