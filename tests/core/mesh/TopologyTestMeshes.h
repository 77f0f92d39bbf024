#pragma once
// Small meshes for the walk and integrity tests, built the way readers build
// them: vertices and triangles registered, then neighbours linked
// reciprocally across every edge that two triangles run in opposite ways.
#include <array>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

namespace topotest {

using Tri = std::array<int, 3>;

struct Mesh {
    GPolyhedron* poly = nullptr;
    std::vector<GVertex1*> v;
    std::vector<GTriangle1*> t;

    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh() { delete poly; }
};

// The triangles' corner coordinates in table order, hashed bit for bit: equal
// values mean the same mesh built in the same order.
inline unsigned long long Fingerprint(const GPolyhedron& mesh)
{
    unsigned long long h = 1469598103934665603ull;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        for (const GVertex1* v : mesh.m_Triangles.GetAt(i)->m_Vertex)
            for (double c : {v->x, v->y, v->z}) {
                unsigned long long bits = 0;
                std::memcpy(&bits, &c, sizeof bits);
                h = (h ^ bits) * 1099511628211ull;
            }
    return h;
}

// Border loops as connected sets of the edges used once: loops touching at a
// vertex count once (the count the 3D meshing benchmark and tests compare
// with the advancing front's).
inline long BorderComponents(const GPolyhedron& mesh)
{
    std::map<std::pair<const void*, const void*>, int> directed;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k)
            ++directed[{t->m_Vertex[k], t->m_Vertex[(k + 1) % 3]}];
    }
    std::map<const void*, const void*> parent;
    auto find = [&](const void* v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    for (const auto& [e, n] : directed) {
        if (directed.count({e.second, e.first}))
            continue;
        for (const void* v : {e.first, e.second})
            if (!parent.count(v))
                parent[v] = v;
        parent[find(e.first)] = find(e.second);
    }
    long roots = 0;
    for (const auto& [v, p] : parent)
        roots += v == p;
    return roots;
}

inline void Build(Mesh& m, const std::vector<std::array<double, 3>>& points, const std::vector<Tri>& tris)
{
    m.poly = new GPolyhedron;
    for (const auto& p : points) {
        auto* v = new GVertex1(p[0], p[1], p[2]);
        m.poly->RegisterVertex(v);
        m.v.push_back(v);
    }
    std::map<std::pair<int, int>, std::pair<GTriangle1*, int>> edges;
    for (const Tri& c : tris) {
        auto* t = new GTriangle1(m.poly, m.v[c[0]], m.v[c[1]], m.v[c[2]]);
        m.poly->RegisterTriangle(t);
        for (GVertex1* corner : t->m_Vertex)
            corner->m_Triangle = t;
        m.t.push_back(t);
        for (int e = 0; e < 3; ++e) {
            const int a = c[e], b = c[(e + 1) % 3];
            auto other = edges.find({b, a});
            if (other != edges.end())
                t->LinkNeighbour(e, other->second.first, true, 1);
            edges[{a, b}] = {t, e};
        }
    }
}

// A square grid of n x n cells in the plane z = 0 (corner (0, 0), cell side
// 1), two triangles per cell, counter-clockwise seen from +z. Vertex (i, j)
// is number j * (n + 1) + i; interior vertices have valence 6.
inline void Grid(Mesh& m, int n)
{
    std::vector<std::array<double, 3>> pts;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            pts.push_back({double(i), double(j), 0.0});
    std::vector<Tri> tris;
    auto id = [n](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    Build(m, pts, tris);
}

// The n x n grid above, handed over with no triangle selected (new
// triangles carry the selection bit; cleared as a cleared selection does).
inline GPolyhedron* UnselectedGrid(int n)
{
    Mesh m;
    Grid(m, n);
    GPolyhedron* poly = m.poly;
    m.poly = nullptr;
    for (unsigned long i = 0; i < poly->m_Triangles.GetCount(); ++i)
        poly->m_Triangles[i]->SetLowBit(0, 0);
    return poly;
}

// A closed tetrahedron, outward orientation.
inline void Tetrahedron(Mesh& m)
{
    Build(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}});
}

}  // namespace topotest
