#pragma once
// Small meshes and polylines for the component tests.
#include <cstdint>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"

// The first piece of the mesh of the vertex and triangle arrays.
inline GPolyhedron* MeshFromArrays(const std::vector<double>& xyz, const std::vector<int32_t>& index)
{
    long suppressed = 0;
    TableSimpleOf<GPolyhedron>* t = GPolyhedron::ReadGlPoly(
        xyz.data(), 1, static_cast<long>(xyz.size() / 3), index.data(), 1, static_cast<long>(index.size() / 3), false,
        static_cast<const char16_t*>(nullptr), suppressed, nullptr, 0.0f);
    GPolyhedron* m = t->m_Count ? t->GetAt(0) : nullptr;
    for (unsigned long i = 1; i < t->m_Count; ++i)
        delete t->GetAt(i);
    t->Clear();
    delete t;
    return m;
}

// A closed box mesh from (ox, oy, oz) to (ox + sx, oy + sy, oz + sz).
inline GPolyhedron* BoxMesh(double sx, double sy, double sz, double ox = 0.0, double oy = 0.0, double oz = 0.0)
{
    std::vector<double> xyz;
    for (int i = 0; i < 8; ++i) {
        xyz.push_back(ox + sx * (i & 1));
        xyz.push_back(oy + sy * ((i >> 1) & 1));
        xyz.push_back(oz + sz * ((i >> 2) & 1));
    }
    const std::vector<int32_t> index = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return MeshFromArrays(xyz, index);
}

inline GMultiLine* StraightLine(int n, double y = 0.0, double step = 1.0)
{
    GMultiLine* line = new GMultiLine();
    for (int i = 0; i < n; ++i)
        line->InsertLast(GPointDouble(i * step, y, 0.0), -1.0f);
    return line;
}

// An open grid of nx x ny vertices in the plane z = 0, spacing 1.
inline GPolyhedron* GridMesh(int nx, int ny)
{
    std::vector<double> xyz;
    std::vector<int32_t> index;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            xyz.push_back(i);
            xyz.push_back(j);
            xyz.push_back(0.0);
        }
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const int a = j * nx + i, b = a + 1, c = a + nx, d = c + 1;
            index.insert(index.end(), {a, b, d, a, d, c});
        }
    return MeshFromArrays(xyz, index);
}
