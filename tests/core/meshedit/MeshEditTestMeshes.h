#pragma once
// Meshes for the mesh-editing tests: an icosphere, hole punching, loops
// collected from free borders, and the soundness checks every edit must
// keep (integrity, closedness, volume).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>
#include <initializer_list>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "../mesh/TopologyTestMeshes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/VtnContTriExtList.h"
#include "core/runtime/GVertex1.h"

namespace meshedit_test {

// The bunny package's module: exports.positions=[[x,y,z],...];
// exports.cells=[[a,b,c],...].
inline bool ReadBunnyModule(const std::filesystem::path& file, std::vector<double>& xyz, std::vector<int32_t>& cells)
{
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto numbers = [&](const char* key, auto& out) {
        const size_t start = text.find(key);
        if (start == std::string::npos)
            return false;
        const size_t end = text.find("]]", start);
        std::string body = text.substr(start + std::strlen(key), end - start - std::strlen(key));
        for (char& c : body)
            if (c == '[' || c == ']' || c == ',' || c == '=')
                c = ' ';
        std::istringstream s(body);
        double v;
        while (s >> v)
            out.push_back(static_cast<std::remove_reference_t<decltype(out[0])>>(v));
        return true;
    };
    return numbers("exports.positions", xyz) && numbers("exports.cells", cells) && cells.size() % 3 == 0;
}

// The bunny package's module as ./test.sh fetches it into the build's
// testdata folder (the tests run in the build folder or below it); empty
// when it was not fetched.
inline std::filesystem::path BunnyModuleFile()
{
    namespace fs = std::filesystem;
    std::vector<fs::path> dirs = {fs::current_path() / "testdata", fs::current_path().parent_path() / "testdata"};
    if (const char* data = std::getenv("VTN_TEST_DATA"))
        dirs.push_back(fs::path(data) / ".." / ".." / "build" / "testdata");
    for (const fs::path& d : dirs)
        if (fs::exists(d / "bunny/index.js"))
            return d / "bunny/index.js";
    return {};
}

// The bunny package's mesh as one new mesh, null when the module cannot be
// read as one.
inline GPolyhedron* ReadBunnyMesh(const std::filesystem::path& file)
{
    std::vector<double> xyz;
    std::vector<int32_t> cells;
    if (!ReadBunnyModule(file, xyz, cells))
        return nullptr;
    long suppressed = 0;
    TableSimpleOf<GPolyhedron>* meshes =
        GPolyhedron::ReadGlPoly(xyz.data(), 1, long(xyz.size() / 3), cells.data(), 1, long(cells.size() / 3), false,
                                static_cast<char*>(nullptr), suppressed, nullptr, 0.0f);
    GPolyhedron* mesh = nullptr;
    if (meshes && meshes->m_Count == 1)
        mesh = meshes->GetAt(0);
    else if (meshes)
        for (unsigned long i = 0; i < meshes->m_Count; ++i)
            delete meshes->GetAt(i);
    delete meshes;
    return mesh;
}

// A unit icosphere subdivided level times, outward orientation.
inline void Icosphere(topotest::Mesh& m, int level, double radius = 1.0)
{
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<std::array<double, 3>> p = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                            {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    std::vector<topotest::Tri> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                    {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                    {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                    {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    auto unit = [&](std::array<double, 3> a) {
        const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        return std::array<double, 3>{a[0] / n * radius, a[1] / n * radius, a[2] / n * radius};
    };
    for (auto& q : p)
        q = unit(q);
    for (int l = 0; l < level; ++l) {
        std::map<std::pair<int, int>, int> mid;
        auto middle = [&](int a, int b) {
            auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it = mid.find(key);
            if (it != mid.end())
                return it->second;
            p.push_back(unit({(p[a][0] + p[b][0]) / 2, (p[a][1] + p[b][1]) / 2, (p[a][2] + p[b][2]) / 2}));
            return mid[key] = int(p.size()) - 1;
        };
        std::vector<topotest::Tri> g;
        for (const auto& c : f) {
            const int a = middle(c[0], c[1]), b = middle(c[1], c[2]), d = middle(c[2], c[0]);
            g.push_back({c[0], a, d});
            g.push_back({c[1], b, a});
            g.push_back({c[2], d, b});
            g.push_back({a, b, d});
        }
        f = g;
    }
    topotest::Build(m, p, f);
}

// The x of the unit icosphere's vertex (of the given level) nearest to the
// plane x = 0.5 among those with y > 0.2 and z < -0.2: a second sphere moved
// by twice that, give or take a few accuracies, passes that close to it.
inline double IcosphereVertexNearHalf(int level)
{
    topotest::Mesh probe;
    Icosphere(probe, level);
    double best = 0.0;
    bool found = false;
    for (unsigned long i = 0; i < probe.poly->m_Vertices.GetCount(); ++i) {
        const GVertex1* v = probe.poly->m_Vertices.GetAt(i);
        if (v->y > 0.2 && v->z < -0.2 && (!found || std::fabs(v->x - 0.5) < std::fabs(best - 0.5))) {
            best = v->x;
            found = true;
        }
    }
    return best;
}

// Deletes every triangle with a corner inside the cone of half-angle angle
// (radians) around axis; returns how many. m.t is refreshed.
inline int PunchCap(topotest::Mesh& m, const GVector3& axis, double angle)
{
    const double c = std::cos(angle);
    std::vector<GTriangle1*> doomed;
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i) {
        GTriangle1* t = m.poly->m_Triangles.GetAt(i);
        for (GVertex1* v : t->m_Vertex) {
            GVector3 d = GVector3(v->x, v->y, v->z);
            if (d * axis > c * std::sqrt(d.SquareNorm() * axis.SquareNorm())) {
                doomed.push_back(t);
                break;
            }
        }
    }
    for (GTriangle1* t : doomed)
        m.poly->DeleteTriangle(t);
    m.t.clear();
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i)
        m.t.push_back(m.poly->m_Triangles.GetAt(i));
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i)
        for (GVertex1* v : m.poly->m_Triangles.GetAt(i)->m_Vertex)
            v->m_Triangle = m.poly->m_Triangles.GetAt(i);
    return int(doomed.size());
}

// The loop through the first free edge of t, along the triangles' edges.
inline void CollectLoop(GTriangle1* t, VtnContTriExtList& loop)
{
    long k = 0;
    while (t->m_Neighbour[k])
        ++k;
    GTriangle1* cur = t;
    const long startEdge = k;
    do {
        loop.InsertLast(cur->m_Vertex[k], cur);
        GTriangle1* next = nullptr;
        char e = 0, c = 0;
        cur->WalkFanToBorder(k, (k + 1) % 3, next, e, c);
        cur = next;
        k = e;
    } while (!(cur == t && k == startEdge));
}

inline double SignedVolume(const GPolyhedron& poly)
{
    double v = 0.0;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = poly.m_Triangles.GetAt(i);
        const GVertex1 &a = *t->m_Vertex[0], &b = *t->m_Vertex[1], &c = *t->m_Vertex[2];
        v += (GVector3(a.x, a.y, a.z) ^ GVector3(b.x, b.y, b.z)) * GVector3(c.x, c.y, c.z) / 6.0;
    }
    return v;
}

inline long Integrity(const GPolyhedron& poly)
{
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    return poly.BadIntegrity(nullptr, text, nullptr, 0);
}

inline long FreeEdges(const GPolyhedron& poly)
{
    long n = 0;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i)
        for (GTriangle1* nb : poly.m_Triangles.GetAt(i)->m_Neighbour)
            n += nb ? 0 : 1;
    return n;
}

// Edges carrying more than two triangles, or two the same way.
inline long OverUsedEdges(const GPolyhedron& poly)
{
    std::map<std::pair<const GVertex1*, const GVertex1*>, int> undirected, directed;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = poly.m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k) {
            const GVertex1* a = t->m_Vertex[k];
            const GVertex1* b = t->m_Vertex[(k + 1) % 3];
            ++directed[{a, b}];
            ++undirected[{std::min(a, b), std::max(a, b)}];
        }
    }
    long bad = 0;
    for (const auto& [e, n] : undirected)
        bad += n > 2;
    for (const auto& [e, n] : directed)
        bad += n > 1;
    return bad;
}

}  // namespace meshedit_test

namespace meshedit_test {

// A flat patch of equilateral triangles (side 1), n x n rows of points, the
// rows shifted by half a side in turn: interior vertices have valence 6.
inline void EquilateralGrid(topotest::Mesh& m, int n)
{
    std::vector<std::array<double, 3>> pts;
    const double h = std::sqrt(3.0) / 2.0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            pts.push_back({i + ((j % 2) ? 0.5 : 0.0), j * h, 0.0});
    std::vector<topotest::Tri> tris;
    auto id = [n](int i, int j) { return j * n + i; };
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            if (j % 2 == 0) {
                tris.push_back({id(i, j), id(i + 1, j), id(i, j + 1)});
                tris.push_back({id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
            } else {
                tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
                tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            }
        }
    topotest::Build(m, pts, tris);
}

// Corners of every triangle, to compare connectivity before and after.
inline std::vector<std::array<const GVertex1*, 3>> Corners(const GPolyhedron& poly)
{
    std::vector<std::array<const GVertex1*, 3>> out;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = poly.m_Triangles.GetAt(i);
        out.push_back({t->m_Vertex[0], t->m_Vertex[1], t->m_Vertex[2]});
    }
    return out;
}

// Removes the triangles of the cells (i, j) of an n x n topotest::Grid;
// vertices keep a valid triangle link (those of no triangle stay).
inline void RemoveCells(topotest::Mesh& m, int n, std::initializer_list<std::pair<int, int>> cells)
{
    std::vector<GTriangle1*> doomed;
    for (auto [i, j] : cells) {
        doomed.push_back(m.t[2 * (j * n + i)]);
        doomed.push_back(m.t[2 * (j * n + i) + 1]);
    }
    for (GTriangle1* t : doomed)
        m.poly->DeleteTriangle(t);
    for (unsigned long k = 0; k < m.poly->m_Triangles.GetCount(); ++k)
        for (GVertex1* v : m.poly->m_Triangles.GetAt(k)->m_Vertex)
            v->m_Triangle = m.poly->m_Triangles.GetAt(k);
}

// The 20 vertices of a dodecahedron: axes spread evenly over the sphere.
inline std::vector<GVector3> DodecahedronAxes()
{
    const double g = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<GVector3> axes;
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            for (int sz : {-1, 1})
                axes.emplace_back(sx, sy, sz);
    for (int s1 : {-1, 1})
        for (int s2 : {-1, 1}) {
            axes.emplace_back(0, s1 / g, s2 * g);
            axes.emplace_back(s1 / g, s2 * g, 0);
            axes.emplace_back(s1 * g, 0, s2 / g);
        }
    return axes;
}

inline TableIteratorOf<GTriangle1> FirstTriangle(GPolyhedron& poly)
{
    return TableIteratorOf<GTriangle1>(&poly.m_Triangles, 0);
}

inline TableIteratorOf<GTriangle1> LastTriangle(GPolyhedron& poly)
{
    return TableIteratorOf<GTriangle1>(&poly.m_Triangles, poly.m_Triangles.GetCount() - 1);
}

// A hub of valence n inside two rings of n vertices and a border ring: the
// hub's hole has n corners. squash flattens the first ring towards a line
// (the crowded rim a cascade of removals leaves), lift raises the hub.
inline void Wheel(int n, double squash, double lift, double noise, std::vector<std::array<double, 3>>& points,
                  std::vector<topotest::Tri>& tris)
{
    std::mt19937 random(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> shift(-noise, noise);
    points.push_back({0.0, 0.0, lift});
    for (int ring = 1; ring <= 3; ++ring)
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * M_PI * (i + 0.5 * (ring % 2)) / n;
            const double y = ring == 1 ? squash : 1.0;
            points.push_back({ring * std::cos(a) + shift(random), ring * y * std::sin(a) + shift(random),
                              shift(random)});
        }
    auto at = [n](int ring, int i) { return 1 + (ring - 1) * n + (i % n); };
    for (int i = 0; i < n; ++i) {
        tris.push_back({0, at(1, i), at(1, i + 1)});
        for (int ring = 1; ring < 3; ++ring) {
            // Odd rings sit half a step on: the strip's diagonals follow.
            const int inner = at(ring, i), innerNext = at(ring, i + 1);
            const int outer = ring % 2 ? at(ring + 1, i + 1) : at(ring + 1, i);
            const int outerPrev = ring % 2 ? at(ring + 1, i) : at(ring + 1, i + n - 1);
            tris.push_back({inner, outer, innerNext});
            tris.push_back({inner, outerPrev, outer});
        }
    }
}


}  // namespace meshedit_test
