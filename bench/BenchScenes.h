#pragma once
// Scenes the benchmarks draw and save: a wavy grid mesh, a wavy cloud of
// coloured points over the same square, and a project holding both.
#include <cmath>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"

// A wavy grid of nx x ny cells, two triangles each, neighbours linked as
// the grid gives them (no edge search).
inline GPolyhedron* WavyGrid(int nx, int ny)
{
    GPolyhedron* m = new GPolyhedron();
    std::vector<GVertex1*> v(size_t(nx + 1) * (ny + 1));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = double(i) / nx, y = double(j) / ny;
            GVertex1* p = new GVertex1(x * 100.0, y * 100.0, 3.0 * std::sin(x * 20.0) * std::cos(y * 17.0));
            m->RegisterVertex(p);
            v[size_t(j) * (nx + 1) + i] = p;
        }
    auto id = [nx](int i, int j) { return size_t(j) * (nx + 1) + i; };
    std::vector<GTriangle1*> lower(size_t(nx) * ny), upper(size_t(nx) * ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const size_t c = size_t(j) * nx + i;
            GTriangle1* t0 = new GTriangle1(m, v[id(i, j)], v[id(i + 1, j)], v[id(i + 1, j + 1)]);
            m->RegisterTriangle(t0);
            if (j > 0)
                t0->LinkNeighbour(0, upper[c - nx], true, 0);
            GTriangle1* t1 = new GTriangle1(m, v[id(i, j)], v[id(i + 1, j + 1)], v[id(i, j + 1)]);
            m->RegisterTriangle(t1);
            t1->LinkNeighbour(0, t0, true, 0);
            if (i > 0)
                t1->LinkNeighbour(2, lower[c - 1], true, 0);
            lower[c] = t0;
            upper[c] = t1;
            for (GVertex1* p : t0->m_Vertex)
                p->m_Triangle = t0;
            t0->SetLowBit(0, 0);
            t1->SetLowBit(0, 0);
        }
    return m;
}

inline GCloud* Cloud(unsigned long n)
{
    GCloud* c = new GCloud(2);
    const unsigned long side = static_cast<unsigned long>(std::sqrt(double(n))) + 1;
    for (unsigned long k = 0; k < n; ++k) {
        const double x = double(k % side) / side, y = double(k / side) / side;
        ColorValue col;
        col.SetRGB(static_cast<unsigned char>(x * 255), static_cast<unsigned char>(y * 255), static_cast<unsigned char>(128));
        c->AddPointInMemory(GPointDoubleCol(
            GPointDouble(x * 100.0, y * 100.0, 3.0 * std::sin(x * 20.0) * std::cos(y * 17.0)), col));
    }
    return c;
}

// A cloud of cloudMillions million points and a mesh of about
// meshMillions million triangles in their standard groups of the document.
inline void FillScanProject(DCompTree& doc, double cloudMillions, double meshMillions)
{
    doc.CompInsert(new DCloud(Cloud(static_cast<unsigned long>(cloudMillions * 1e6))), 0, doc.m_GroupCloud, 0);
    const int side = static_cast<int>(std::sqrt(meshMillions * 1e6 / 2.0));
    doc.CompInsert(new DPolyhedron(WavyGrid(side, side)), 0, doc.m_GroupMesh, 0);
}
