/*
 * Builds small meshes in memory, turns them into drawing tables and checks what the tables hold.
 * The builders make point and index lists or a GPolyhedron with its neighbour links. Tipsify, or
 * TipsifyOrdering::First followed by Run, then fills a VtnGlSet. The readers reduce a set to
 * totals, mesh indices, a cache miss ratio, raw bytes or sorted triangles, so two results can be
 * compared either exactly or without regard to order. The tests own what they build: meshes and
 * display meshes are deleted by hand, and several check that the source mesh comes back unchanged.
 */
#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/TipsifyOrdering.h"
#include "core/mesh/VtnGlSet.h"
#include "core/mesh/VtnGlTable.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"
#include "tests/core/texture/PhotoProjection.h"

namespace {

using Tri = std::array<uint32_t, 3>;

// Registers the points and triangles and links every edge that two
// triangles run in opposite ways.
GPolyhedron* BuildMesh(const std::vector<std::array<double, 3>>& points, const std::vector<Tri>& tris)
{
    // The caller owns the returned mesh. The corner numbers in tris index v unchecked, so each
    // must be below points.size().
    auto* poly = new GPolyhedron;
    std::vector<GVertex1*> v;
    v.reserve(points.size());
    for (const auto& p : points) {
        v.push_back(new GVertex1(p[0], p[1], p[2]));
        poly->RegisterVertex(v.back());
    }
    // The key is a directed edge, start vertex in the upper 32 bits and end vertex in the lower.
    // With the cube's first two triangles, {0, 2, 3} stores 3->0 and {0, 3, 1}, on reaching 0->3,
    // looks up 3->0 and finds its neighbour.
    std::unordered_map<uint64_t, std::pair<GTriangle1*, int>> edges;
    edges.reserve(tris.size() * 3);
    for (const Tri& c : tris) {
        auto* t = new GTriangle1(poly, v[c[0]], v[c[1]], v[c[2]]);
        poly->RegisterTriangle(t);
        // Later triangles overwrite the entry, so a vertex ends up pointing to the last registered
        // triangle that uses it. A vertex without triangles is not touched here.
        for (GVertex1* corner : t->m_Vertex)
            corner->m_Triangle = t;
        for (int e = 0; e < 3; ++e) {
            const uint64_t a = c[e], b = c[(e + 1) % 3];
            // The opposite direction is looked up, so the link is made when the second triangle of
            // an edge arrives. An edge whose opposite never comes is not linked and acts as a
            // border.
            auto other = edges.find((b << 32) | a);
            if (other != edges.end())
                t->LinkNeighbour(e, other->second.first, true, 1);
            edges[(a << 32) | b] = {t, e};
        }
    }
    return poly;
}

// Unit cube, two triangles per face, outward.
GPolyhedron* Cube(double offset = 0.0)
{
    // Bit 0 of i gives x, bit 1 gives y and bit 2 gives z, so vertex 5 is (1, 0, 1) before the
    // offset is added.
    std::vector<std::array<double, 3>> p;
    for (int i = 0; i < 8; ++i)
        p.push_back({offset + (i & 1), offset + ((i >> 1) & 1), offset + ((i >> 2) & 1)});
    // The faces z = 0 and z = 1 take the first four triangles. The photo projection test selects
    // them by an index below 4, so this order must stay.
    return BuildMesh(p, {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                         {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}});
}

// A closed torus of n x m quads (two triangles each); every dihedral angle
// is small when n and m are large.
void TorusData(int n, int m, std::vector<std::array<double, 3>>& p, std::vector<Tri>& tris)
{
    const double pi = 3.14159265358979323846;
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) {
            // The tube has radius 1 and its centre runs on a circle of radius 3. Points are
            // appended row by row, i fastest, which is the numbering that id computes below; p
            // must therefore be empty on entry.
            const double a = 2 * pi * i / n, b = 2 * pi * j / m;
            const double r = 3.0 + std::cos(b);
            p.push_back({r * std::cos(a), r * std::sin(a), std::sin(b)});
        }
    // The modulo closes the surface without duplicate points: with n = 60, id(60, 0) is 0 again,
    // and row m is row 0.
    auto id = [n, m](int i, int j) { return uint32_t((j % m) * n + (i % n)); };
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) {
            tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
}

// Gives n * m vertices and 2 * n * m triangles; Torus(20, 10) has 200 and 400.
GPolyhedron* Torus(int n, int m)
{
    std::vector<std::array<double, 3>> p;
    std::vector<Tri> tris;
    TorusData(n, m, p, tris);
    return BuildMesh(p, tris);
}

// Returns the pointers in table order. Comparing two such lists shows that the same vertex objects
// are back in the same places, which a count alone would not.
std::vector<GVertex1*> VertexList(const GPolyhedron& poly)
{
    std::vector<GVertex1*> out;
    for (auto it = poly.m_Vertices.First(); it != poly.m_Vertices.End(); ++it)
        out.push_back(*it);
    return out;
}

// Counts table entries, not mesh vertices: one that is split or repeated in a second table counts
// again each time.
unsigned TotalVertices(const VtnGlSet& set)
{
    unsigned n = 0;
    for (unsigned long i = 0; i < set.m_Count; ++i)
        n += set.GetAt(i)->m_NbVertices;
    return n;
}

unsigned TotalTriangles(const VtnGlSet& set)
{
    unsigned n = 0;
    for (unsigned long i = 0; i < set.m_Count; ++i)
        n += set.GetAt(i)->m_NbTriangles;
    return n;
}

// Table vertices mapped back to mesh vertices by position (the test meshes
// have distinct positions), triangle by triangle across all tables.
std::vector<uint32_t> EmittedIndices(const VtnGlSet& set, const std::vector<std::array<double, 3>>& points)
{
    // Table positions are floats, so the mesh points are rounded to float in the same way before
    // the exact lookup. This works for tables made without an origin, since a shift would make the
    // positions differ.
    std::map<std::array<float, 3>, uint32_t> byPosition;
    for (uint32_t i = 0; i < points.size(); ++i)
        byPosition[{float(points[i][0]), float(points[i][1]), float(points[i][2])}] = i;
    std::vector<uint32_t> out;
    for (unsigned long t = 0; t < set.m_Count; ++t) {
        const VtnGlTable* table = set.GetAt(t);
        std::vector<uint32_t> meshVertex(table->m_NbVertices, 0);
        for (unsigned i = 0; i < table->m_NbVertices; ++i) {
            const GPointSimple& p = table->m_Positions[i];
            auto found = byPosition.find({p.x, p.y, p.z});
            EXPECT_NE(found, byPosition.end());
            if (found != byPosition.end())
                meshVertex[i] = found->second;
        }
        // Indices are local to their table, hence the detour through meshVertex. A bad index is
        // reported and replaced by 0, so the loop goes on without reading past the end.
        for (unsigned k = 0; k < 3 * table->m_NbTriangles; ++k) {
            const uint16_t local = table->m_Indices[k];
            EXPECT_LT(local, table->m_NbVertices);
            out.push_back(local < table->m_NbVertices ? meshVertex[local] : 0);
        }
    }
    return out;
}

// Average misses per triangle of a 16-entry FIFO cache over the tables in
// order; a vertex repeated in a later table is another vertex there.
double FifoMissRatio(const VtnGlSet& set)
{
    // A hit leaves the queue as it is, which makes this first in, first out and not least recently
    // used. The set must contain a triangle, otherwise the final division is 0 / 0.
    std::vector<uint64_t> fifo;
    uint64_t misses = 0, triangles = 0;
    for (unsigned long t = 0; t < set.m_Count; ++t) {
        const VtnGlTable* table = set.GetAt(t);
        for (unsigned k = 0; k < 3 * table->m_NbTriangles; ++k) {
            // The table number sits above the 16 index bits, so equal indices of different tables
            // stay apart: index 3 of table 1 becomes 65539.
            const uint64_t key = (uint64_t(t) << 16) | table->m_Indices[k];
            if (std::find(fifo.begin(), fifo.end(), key) == fifo.end()) {
                ++misses;
                fifo.push_back(key);
                if (fifo.size() > 16)
                    fifo.erase(fifo.begin());
            }
        }
        triangles += table->m_NbTriangles;
    }
    return double(misses) / double(triangles);
}

// Passed to a Thermometer as its callback. The request is raised once the value has gone past 20,
// so it reaches work that is already under way.
void CancelPastTwenty(Thermometer& t)
{
    if (t.m_Value.load() > 20.0)
        t.m_Cancel.store(1);
}

// A torus (all its triangles) and, in tris, the same with a band of
// triangles left out (borders), shuffled.
void BandedTorus(int n, int m, unsigned seed, std::vector<std::array<double, 3>>& points, std::vector<Tri>& all,
                 std::vector<Tri>& tris)
{
    TorusData(n, m, points, all);
    // Each run of 600 triangles loses its first 40. With n = 300 a row of quads is exactly 600
    // triangles, so each row loses its first 20 quads and the vertices of columns 1 to 19 have no
    // triangle at all. With n = 400 the gaps shift from row to row.
    for (std::size_t k = 0; k < all.size(); ++k)
        if (k % 600 >= 40)
            tris.push_back(all[k]);
    // The fixed seed repeats the same order on each run with the same standard library, and
    // shuffling removes the locality of the row by row order.
    std::mt19937 rng(seed);
    std::shuffle(tris.begin(), tris.end(), rng);
}

// Indices, positions and normals of every table, in order.
std::vector<uint8_t> TableBytes(const VtnGlSet& set)
{
    std::vector<uint8_t> bytes;
    auto append = [&bytes](const void* p, std::size_t n) {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    // The two counts go in ahead of the arrays, so tables cut at different places give different
    // bytes even where the array contents would run on alike. The comparison is bitwise: 0.0f and
    // -0.0f count as different.
    for (unsigned long i = 0; i < set.m_Count; ++i) {
        const VtnGlTable* t = set.GetAt(i);
        append(&t->m_NbTriangles, sizeof(t->m_NbTriangles));
        append(&t->m_NbVertices, sizeof(t->m_NbVertices));
        append(t->m_Indices, 3 * sizeof(uint16_t) * t->m_NbTriangles);
        append(t->m_Positions, sizeof(GPointSimple) * t->m_NbVertices);
        append(t->m_Normals, 3 * sizeof(int16_t) * t->m_NbVertices);
    }
    return bytes;
}

// Every drawn triangle as its corners' positions and normals, starting at
// its smallest corner (so the orientation counts), sorted.
std::vector<std::array<float, 18>> DrawnTriangles(const VtnGlSet& set)
{
    std::vector<std::array<float, 18>> out;
    for (unsigned long i = 0; i < set.m_Count; ++i) {
        const VtnGlTable* t = set.GetAt(i);
        for (uint32_t k = 0; k < t->m_NbTriangles; ++k) {
            // A corner is its position followed by its normal, so a smooth and a split corner at
            // the same point are told apart. The 16-bit normal components convert to float without
            // loss.
            std::array<std::array<float, 6>, 3> c;
            for (int j = 0; j < 3; ++j) {
                const uint16_t v = t->m_Indices[3 * k + j];
                const GPointSimple& p = t->m_Positions[v];
                c[j] = {p.x, p.y, p.z, float(t->m_Normals[3 * v]), float(t->m_Normals[3 * v + 1]),
                        float(t->m_Normals[3 * v + 2])};
            }
            // Rotating to the smallest corner keeps the cyclic order: C, A, B becomes A, B, C,
            // while the reversed C, B, A becomes A, C, B and stays a different triangle.
            const int first = int(std::min_element(c.begin(), c.end()) - c.begin());
            std::array<float, 18> tri;
            for (int j = 0; j < 3; ++j)
                std::copy(c[(first + j) % 3].begin(), c[(first + j) % 3].end(), tri.begin() + 6 * j);
            out.push_back(tri);
        }
    }
    // Sorting removes the order of tables and of triangles within them, so what remains to compare
    // is the picture drawn.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(Tipsify, CubeSplitsAtEdgesUnlessCreasesAreOff)
{
    // Cube faces meet at pi / 2, about 1.571 radians. A limit of 1.0 splits each of the 8 corners
    // into 3, giving 24 vertices; 1.6 lies above the angle and leaves 8. A negative value turns
    // splitting off. Zero splits the cube but leaves the smooth torus of a later test whole, so it
    // does not mean splitting at every bend.
    struct Case {
        float crease;
        unsigned vertices;
        double normalComponent;  // |component| of every table normal
    } cases[] = {{0.0f, 24, 1.0}, {-1.0f, 8, 1.0 / std::sqrt(3.0)}, {1.0f, 24, 1.0}, {1.6f, 8, 1.0 / std::sqrt(3.0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crease);
        GPolyhedron* cube = Cube();
        const std::vector<GVertex1*> before = VertexList(*cube);
        VtnGlSet set;
        ASSERT_EQ(cube->Tipsify(set, c.crease, 0, nullptr, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(set.m_Count, 1u);
        const VtnGlTable* table = set.GetAt(0);
        EXPECT_EQ(table->m_NbVertices, c.vertices);
        EXPECT_EQ(table->m_NbTriangles, 12u);
        EXPECT_EQ(table->m_Colours, nullptr);
        EXPECT_EQ(table->m_TexCoords, nullptr);
        // Normals weighted by angle: at a corner where one face has two
        // triangles and another one, the faces still weigh the same.
        for (unsigned i = 0; i < table->m_NbVertices; ++i)
            for (int k = 0; k < 3; ++k) {
                // Normals are 16-bit with 32767 standing for 1. A split vertex has one component
                // near 1 and two near 0, so both are accepted there; a shared corner must have
                // about 0.577 in each component.
                const double v = std::fabs(table->m_Normals[3 * i + k] / 32767.0);
                EXPECT_TRUE(std::fabs(v - c.normalComponent) < 0.01 || (c.normalComponent == 1.0 && v < 0.01))
                    << "vertex " << i << " component " << k << " " << v;
            }
        EXPECT_EQ(VertexList(*cube), before);
        delete cube;
    }
}

TEST(Tipsify, AnExplicitVertexNormalIsKept)
{
    GPolyhedron* cube = Cube();
    // Vertex 0 is the corner at (0, 0, 0). The faces around it would average to a direction with
    // three equal negative components, so (0, 1, 0) in the table can only come from this call.
    cube->m_Vertices.GetAt(0)->NormalCompressedSet(GVector3(0.0, 1.0, 0.0), 0);
    VtnGlSet set;
    ASSERT_EQ(cube->Tipsify(set, -1.0f, 0, nullptr, nullptr, nullptr, nullptr), 0);
    const VtnGlTable* table = set.GetAt(0);
    for (unsigned i = 0; i < table->m_NbVertices; ++i) {
        const GPointSimple& p = table->m_Positions[i];
        const int16_t* n = table->m_Normals + 3 * i;
        // The corner is found by its position because the table need not follow the vertex order
        // of the mesh.
        if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) {
            EXPECT_TRUE(n[0] == 0 && n[1] > 32700 && n[2] == 0) << n[0] << " " << n[1] << " " << n[2];
        } else {
            // The set normal has x = 0 while the computed ones do not, so this shows that it did
            // not spread to the other corners.
            EXPECT_NE(std::abs(n[0]), 0);
        }
    }
    delete cube;
}

TEST(Tipsify, VertexArraysFollowTheMeshTypeAndTexture)
{
    struct Case {
        short type;
        bool texture;
    } cases[] = {{0, false}, {1, false}, {2, false}, {0, true}};
    for (const Case& c : cases) {
        // Type and texture are folded into one number for the trace: the four cases read 0, 10, 20
        // and 1.
        SCOPED_TRACE(c.type * 10 + c.texture);
        GPolyhedron* cube = Cube();
        cube->m_Type = c.type;
        cube->m_GradientMin = 0.0f;
        cube->m_GradientMax = 10.0f;
        for (auto it = cube->m_Vertices.First(); it != cube->m_Vertices.End(); ++it) {
            GVertex1* v = *it;
            if (c.type == 1)
                v->color.SetValue(2.5f);
            else
                v->color.SetRGB(10, 20, 30);
            // Texture coordinates are stored as 16-bit fractions of 32767, so these come out as
            // about 0.49998 and exactly -1.
            v->u = 16383;
            v->v = -32767;
        }
        if (c.texture)
            cube->TextureStaticSet(new VtnTexture);
        VtnGlSet set;
        ASSERT_EQ(cube->Tipsify(set, 0.0f, 0, nullptr, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(set.m_Count, 1u);
        const VtnGlTable* table = set.GetAt(0);
        EXPECT_EQ(table->m_Values != nullptr, c.type == 1);
        EXPECT_EQ(table->m_Colours != nullptr, c.type != 0);
        EXPECT_EQ(table->m_TexCoords != nullptr, c.texture);
        EXPECT_EQ(table->m_Texture, cube->m_Texture);
        // All vertices carry the same data, so entry 5 can stand for any of them whatever order
        // the table has. With three colour bytes per vertex, 3 * 5 + 1 is its green, and texture
        // coordinates 10 and 11 are its u and v.
        if (table->m_Values) {
            EXPECT_FLOAT_EQ(table->m_Values[5], 2.5f);
        } else if (table->m_Colours) {
            EXPECT_EQ(table->m_Colours[3 * 5 + 1], 20);
        }
        if (table->m_TexCoords) {
            // A mesh texture is drawn without the half-image offset of
            // photo projections.
            EXPECT_NEAR(table->m_TexCoords[10], 0.5f, 1e-4f);
            EXPECT_FLOAT_EQ(table->m_TexCoords[11], -1.0f);
        }
        delete cube;
    }
}

TEST(Tipsify, DisplayMeshHasTheSplitVerticesAndOriginShiftsPositions)
{
    // The table positions are floats, so the origin is passed in double and comes off the
    // coordinates near 1e6. What is left must be exactly 0 or 1, which the last loop checks.
    GPolyhedron* cube = Cube(1e6);
    cube->m_Type = 2;
    VtnGlSet set;
    GPolyhedron* display = nullptr;
    GPointDouble origin(1e6, 1e6, 1e6);
    ASSERT_EQ(cube->Tipsify(set, 0.0f, 1, &display, nullptr, nullptr, &origin), 0);
    ASSERT_NE(display, nullptr);
    // The display mesh has one vertex for each corner and face, 8 * 3, while the source still has
    // 8. It is a separate mesh that the caller deletes.
    EXPECT_EQ(display->m_Vertices.GetCount(), 24u);
    EXPECT_EQ(display->m_Triangles.GetCount(), 12u);
    EXPECT_EQ(cube->m_Vertices.GetCount(), 8u);
    // Each display vertex serves the triangles of one face only.
    for (auto it = display->m_Triangles.First(); it != display->m_Triangles.End(); ++it)
        for (GVertex1* v : (*it)->m_Vertex)
            EXPECT_TRUE(std::equal((*it)->m_Normal, (*it)->m_Normal + 3, v->m_Triangle->m_Normal));
    delete display;
    const VtnGlTable* table = set.GetAt(0);
    ASSERT_NE(table->m_Colours, nullptr);
    for (unsigned i = 0; i < table->m_NbVertices; ++i) {
        const GPointSimple& p = table->m_Positions[i];
        EXPECT_TRUE((p.x == 0.0f || p.x == 1.0f) && (p.y == 0.0f || p.y == 1.0f) && (p.z == 0.0f || p.z == 1.0f));
    }
    delete cube;
}

TEST(Tipsify, SmoothClosedMeshKeepsItsVertices)
{
    // Neighbouring quads bend by about 6 degrees around the ring and 9 around the tube, too little
    // to split at crease 0. The counts are thus the plain 60 * 40 vertices and twice as many
    // triangles.
    GPolyhedron* torus = Torus(60, 40);
    VtnGlSet set;
    ASSERT_EQ(torus->Tipsify(set, 0.0f, 0, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(set.m_Count, 1u);
    EXPECT_EQ(set.GetAt(0)->m_NbVertices, 2400u);
    EXPECT_EQ(set.GetAt(0)->m_NbTriangles, 4800u);
    delete torus;
}

TEST(Tipsify, LargeMeshIsCutIntoTablesWithEveryTriangleOnceAndACacheFriendlyOrder)
{
    std::vector<std::array<double, 3>> points;
    std::vector<Tri> tris;
    TorusData(400, 250, points, tris);  // 100000 vertices
    GPolyhedron* torus = BuildMesh(points, tris);
    VtnGlSet set;
    ASSERT_EQ(torus->Tipsify(set, 0.0f, 0, nullptr, nullptr, nullptr, nullptr), 0);
    // Indices are 16-bit, so 100000 vertices cannot fit in one table.
    EXPECT_GE(set.m_Count, 2u);
    for (unsigned long i = 0; i < set.m_Count; ++i)
        EXPECT_LE(set.GetAt(i)->m_NbVertices, 65535u);
    EXPECT_EQ(TotalTriangles(set), tris.size());
    EXPECT_EQ(torus->m_Vertices.GetCount(), points.size());

    // The same triangles, each once and with its orientation.
    const std::vector<uint32_t> emitted = EmittedIndices(set, points);
    // Rotates the smallest index to the front and keeps the orientation: (5, 2, 9) becomes (2, 9,
    // 5), but the reversed (5, 9, 2) becomes (2, 5, 9). A flipped triangle therefore fails the
    // comparison.
    auto canonical = [](uint32_t a, uint32_t b, uint32_t c) {
        if (b < a && b < c)
            return Tri{b, c, a};
        if (c < a && c < b)
            return Tri{c, a, b};
        return Tri{a, b, c};
    };
    std::vector<Tri> got, want;
    for (std::size_t k = 0; k + 2 < emitted.size(); k += 3)
        got.push_back(canonical(emitted[k], emitted[k + 1], emitted[k + 2]));
    for (const Tri& t : tris)
        want.push_back(canonical(t[0], t[1], t[2]));
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    std::vector<unsigned> flat;
    for (const Tri& t : tris)
        flat.insert(flat.end(), t.begin(), t.end());
    std::vector<unsigned> optimised(flat.size());
    // The reference orders the whole mesh as one index list and is measured with a 16-entry FIFO
    // model as well. Ours also pays for vertices repeated after a table cut and must still stay
    // within a tenth: a reference of 0.70 would allow 0.77.
    meshopt_optimizeVertexCache(optimised.data(), flat.data(), flat.size(), points.size());
    const double reference = meshopt_analyzeVertexCache(optimised.data(), optimised.size(), points.size(), 16, 0, 0).acmr;
    const double ours = FifoMissRatio(set);
    EXPECT_LE(ours, reference * 1.10) << "ours " << ours << " reference " << reference;
    delete torus;
}

TEST(Tipsify, OneWorkerAndSeveralGiveTheSameTables)
{
    // A shuffled torus with a band of triangles left out (borders) and a
    // crease angle that splits many vertices: the records, crease tests and
    // normals made side by side must give the tables of one worker, word for
    // word.
    std::vector<std::array<double, 3>> points;
    std::vector<Tri> all, tris;
    // Keeps 67200 of 72000 triangles. Quads next to each other around the tube bend by about 2 *
    // pi / 120 = 0.052 radians, just over the largest crease angle used below, so there are
    // creases at each of the four angles.
    BandedTorus(300, 120, 4, points, all, tris);
    VtnThreadPool::CreateGlobal(4);
    // The parallel count is shared by the whole process, so it is saved here and put back after
    // the loop for the tests that follow.
    const unsigned before = VtnThreadFunc::GetNbParallel();
    // Both builds: Tipsify's ordered tables, and the first tables of the
    // two-step build (with smoothed borders) that a large mesh's first
    // picture draws. One worker walks the incident lists for the first
    // tables; several find each triangle's first entry side by side, and
    // the split vertices leave entries behind in the lists that both must
    // meet alike. The first tables are cut, at other places for other
    // crease angles, so the cuts are compared too.
    std::vector<std::vector<uint8_t>> runs[2];
    // The mesh is built anew for each worker count, so both passes start from the same state.
    // runs[0] collects the Tipsify tables and runs[1] the first tables of the four angles end to
    // end, with one entry per pass.
    for (unsigned char workers : {1, 4}) {
        VtnThreadFunc::SetNbParallel(workers);
        GPolyhedron* mesh = BuildMesh(points, tris);
        VtnGlSet set;
        ASSERT_EQ(mesh->Tipsify(set, 0.02f, 0, nullptr, nullptr, nullptr, nullptr), 0);
        runs[0].push_back(TableBytes(set));
        set.Delete();
        runs[1].emplace_back();
        for (float creaseAngle : {0.02f, 0.03f, 0.04f, 0.05f}) {
            VtnGlSet first;
            std::unique_ptr<TipsifyOrdering> ordering;
            ASSERT_EQ(TipsifyOrdering::First(*mesh, first, creaseAngle, 1, nullptr, nullptr, nullptr, ordering), 0);
            const std::vector<uint8_t> bytes = TableBytes(first);
            runs[1].back().insert(runs[1].back().end(), bytes.begin(), bytes.end());
            EXPECT_GE(first.m_Count, 2u) << creaseAngle;
            first.Delete();
        }
        delete mesh;
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
    for (const auto& build : runs) {
        // Guards against two empty or nearly empty results that would compare equal: the bytes
        // must exceed 9 * 72000 = 648000.
        EXPECT_GT(build[0].size(), 9 * all.size());
        EXPECT_TRUE(build[0] == build[1]);
    }
}

// In two steps: the first tables draw Tipsify's triangles with the same
// vertices (the same picture), in tables of at most 65535 vertices; the
// ordering, run on a worker once the mesh is restored, gives Tipsify's
// tables byte for byte, and stops when asked.
TEST(Tipsify, InTwoStepsTheFirstTablesDrawTheSameTrianglesAndTheOrderingGivesTipsifysTables)
{
    std::vector<std::array<double, 3>> points;
    std::vector<Tri> all, tris;
    BandedTorus(400, 250, 5, points, all, tris);
    VtnThreadPool::CreateGlobal(4);
    GPolyhedron* mesh = BuildMesh(points, tris);
    // The same origin goes to Tipsify and to both First calls. Positions are compared bit for bit,
    // so another shift would make the tables differ.
    GPointDouble origin(1.0, 2.0, 3.0);
    VtnGlSet reference;
    ASSERT_EQ(mesh->Tipsify(reference, 0.02f, 0, nullptr, nullptr, nullptr, &origin), 0);

    VtnGlSet first, ordered;
    std::unique_ptr<TipsifyOrdering> ordering;
    ASSERT_EQ(TipsifyOrdering::First(*mesh, first, 0.02f, 0, nullptr, nullptr, &origin, ordering), 0);
    ASSERT_NE(ordering, nullptr);
    // First splits vertices while it works, and the count shows that the mesh has its own number
    // again before the ordering runs.
    EXPECT_EQ(mesh->m_Vertices.GetCount(), points.size());
    EXPECT_GE(first.m_Count, 2u);
    for (unsigned long i = 0; i < first.m_Count; ++i)
        EXPECT_LE(first.GetAt(i)->m_NbVertices, 65535u);
    // The two checks belong together: the triangles are the same, but the bytes differ, so the
    // first tables really have another order and the later equality is the work of Run.
    EXPECT_TRUE(DrawnTriangles(first) == DrawnTriangles(reference));
    EXPECT_FALSE(TableBytes(first) == TableBytes(reference));

    // Wraps a function as a pool task. The lambda holds ordering and ordered by reference, so Wait
    // must return before either is touched again.
    struct OnWorker : VtnThreadFunc {
        explicit OnWorker(std::function<void()> f) : VtnThreadFunc(0.0f, nullptr), m_F(std::move(f)) {}
        void Run() override { m_F(); }
        std::function<void()> m_F;
    } task([&] { EXPECT_EQ(ordering->Run(ordered, nullptr, nullptr), 0); });
    ASSERT_EQ(task.Submit(0), 0);
    ASSERT_EQ(task.Wait(-1, 1), VtnThreadFunc::Done);
    EXPECT_TRUE(TableBytes(ordered) == TableBytes(reference));
    EXPECT_EQ(ordering->Run(ordered, nullptr, nullptr), 0);  // runs once
    EXPECT_EQ(ordered.m_Count, reference.m_Count);

    VtnGlSet again, stoppedTables;
    // An ordering does its work once, so the stop check needs a fresh one. The flag is already set
    // when Run starts; it must return 2 and leave the tables short of the full triangle count.
    ASSERT_EQ(TipsifyOrdering::First(*mesh, again, 0.02f, 0, nullptr, nullptr, &origin, ordering), 0);
    const std::atomic<bool> stop{true};
    EXPECT_EQ(ordering->Run(stoppedTables, &stop, nullptr), 2);
    EXPECT_LT(TotalTriangles(stoppedTables), tris.size());
    for (VtnGlSet* s : {&reference, &first, &ordered, &again, &stoppedTables})
        s->Delete();
    delete mesh;
}

TEST(Tipsify, CancelGoesToTheErrorBufferOrPassesOnAndTheMeshIsRestored)
{
    // The same cancel is reported in two ways: with an error buffer the call returns 1 and writes
    // the text, without one E_Escape reaches the caller. Either way no display mesh may be handed
    // out and the vertex list must be as before.
    for (bool withBuffer : {true, false}) {
        SCOPED_TRACE(withBuffer);
        GPolyhedron* cube = Cube();
        const std::vector<GVertex1*> before = VertexList(*cube);
        // Made anew in each pass, because the callback sets the cancel flag and nothing here
        // clears it.
        Thermometer root(100, VtnString("root"), nullptr, &CancelPastTwenty, false);
        VtnGlSet set;
        char error[256] = "";
        GPolyhedron* display = nullptr;
        if (withBuffer) {
            EXPECT_EQ(cube->Tipsify(set, 0.0f, 0, &display, &root, error, nullptr), 1);
            EXPECT_STREQ(error, "Escape! An interruption request has been thrown!");
        } else {
            EXPECT_THROW(cube->Tipsify(set, 0.0f, 0, &display, &root, nullptr, nullptr), E_Escape);
        }
        EXPECT_EQ(display, nullptr);
        EXPECT_EQ(VertexList(*cube), before);
        delete cube;
    }
}

TEST(Tipsify, CornerOutsideTheMeshGivesAnErrorAndNoTable)
{
    GPolyhedron* cube = Cube();
    GTriangle1* t = cube->m_Triangles.GetAt(5);
    GVertex1* own = t->m_Vertex[1];
    // This vertex is never registered with the mesh, so the triangle refers to a corner that the
    // vertex table does not contain.
    GVertex1 stray(0.5, 0.5, 0.5);
    t->m_Vertex[1] = &stray;
    VtnGlSet set;
    char error[256] = "";
    EXPECT_EQ(cube->Tipsify(set, 0.0f, 0, nullptr, nullptr, error, nullptr), 1);
    EXPECT_STRNE(error, "");
    EXPECT_EQ(set.m_Count, 0u);
    EXPECT_THROW(cube->Tipsify(set, 0.0f, 0, nullptr, nullptr, nullptr, nullptr), E_Exception);
    // The own corner goes back before the mesh is deleted, so it is torn down in the state in
    // which it was built.
    t->m_Vertex[1] = own;
    delete cube;
}

TEST(Tipsify, PhotoProjectionTrianglesComeFirstInTablesOfTheirOwn)
{
    GPolyhedron* cube = Cube();
    auto* photo = new VtnTexture;
    cube->m_TextureMaps.RecordNewElm_I(MakeProjection(ProjectionPerspective, photo, GVector3(0, 0, 0), Matrix3x4()));
    // Number 0 refers to the projection recorded just above. It goes to the bottom and top faces,
    // and the eight side triangles get none.
    for (auto it = cube->m_Triangles.First(); it != cube->m_Triangles.End(); ++it)
        (*it)->m_TextureNumber = (*it)->m_Index < 4 ? 0 : GTriangle1::NoTexture;
    VtnGlSet set;
    // Without crease splitting, every corner of the two photo faces also
    // serves side faces and is split by texture.
    ASSERT_EQ(cube->Tipsify(set, -1.0f, 0, nullptr, nullptr, nullptr, nullptr), 0);
    // The two photo faces use 4 + 4 corners and the sides use the same 8 again, so the tables hold
    // 16 vertices for a mesh of 8. The last count shows that the split vertices are gone from the
    // mesh afterwards.
    ASSERT_EQ(set.m_Count, 2u);
    const VtnGlTable* projected = set.GetAt(0);
    EXPECT_EQ(projected->m_NbTriangles, 4u);
    EXPECT_EQ(projected->m_NbVertices, 8u);
    EXPECT_EQ(projected->m_Texture, photo);
    ASSERT_NE(projected->m_TexCoords, nullptr);
    EXPECT_EQ(projected->m_TexCoords[0], 0.5f);
    const VtnGlTable* rest = set.GetAt(1);
    EXPECT_EQ(rest->m_NbTriangles, 8u);
    EXPECT_EQ(rest->m_NbVertices, 8u);
    EXPECT_EQ(rest->m_Texture, nullptr);
    EXPECT_EQ(rest->m_TexCoords, nullptr);
    EXPECT_EQ(cube->m_Vertices.GetCount(), 8u);
    delete cube;
}

TEST(Tipsify, TableFormRunsEveryMeshIntoOneSet)
{
    TableSimpleOf<GPolyhedron> meshes;
    VtnGlSet set;
    EXPECT_EQ(GPolyhedron::Tipsify(meshes, set, 0.0f, 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(set.m_Count, 0u);
    meshes.RecordNewElm_I(Cube());
    meshes.RecordNewElm_I(Torus(20, 10));
    TableSimpleOf<GPolyhedron>* shown = nullptr;
    // With creases off nothing is split, so the totals are the plain sums of cube and torus, and
    // each mesh gets a table of its own in the shared set.
    ASSERT_EQ(GPolyhedron::Tipsify(meshes, set, -1.0f, 0, &shown, nullptr, nullptr, nullptr), 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->m_Count, 2u);
    EXPECT_EQ(set.m_Count, 2u);
    EXPECT_EQ(TotalVertices(set), 8u + 200u);
    EXPECT_EQ(TotalTriangles(set), 12u + 400u);
    // The shown meshes are separate from the source meshes. DeleteAll frees the elements, then the
    // container itself goes; the sources are freed by their own call.
    shown->DeleteAll();
    delete shown;
    meshes.DeleteAll();
}

TEST(Tipsify, APanoramicSeamSplitsItsVerticesSoTextureCoordinatesNeverWrap)
{
    // A band of 12 quads around the z axis, seen by a panoramic camera at the
    // origin: the triangles crossing the half-plane y = 0, x < 0 would span
    // the whole photograph without the seam split.
    const int n = 12;
    auto* band = new GPolyhedron;
    std::vector<GVertex1*> v;
    for (int z = 0; z < 2; ++z)
        for (int i = 0; i < n; ++i) {
            // The half step puts the vertices at 15, 45, ... 345 degrees. None lies on the seam at
            // 180, and the quad from 165 to 195 degrees crosses it.
            const double a = 2 * M_PI * (i + 0.5) / n;
            v.push_back(new GVertex1(std::cos(a), std::sin(a), z - 0.5));
            band->RegisterVertex(v.back());
        }
    std::vector<GTriangle1*> t;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        for (auto c : {std::array<int, 3>{i, j, n + j}, std::array<int, 3>{i, n + j, n + i}}) {
            t.push_back(new GTriangle1(band, v[c[0]], v[c[1]], v[c[2]]));
            band->RegisterTriangle(t.back());
            t.back()->m_TextureNumber = 0;
            for (int k = 0; k < 3; ++k)
                v[c[k]]->m_Triangle = t.back();
        }
    }
    // Compares each edge with the edges of the other triangles in reverse direction and stops once
    // a neighbour is set. The rim edges have no partner and stay borders.
    for (size_t a = 0; a < t.size(); ++a)
        for (int e = 0; e < 3; ++e)
            for (size_t b = 0; b < t.size(); ++b)
                for (int f = 0; f < 3 && b != a && !t[a]->m_Neighbour[e]; ++f)
                    if (t[a]->m_Vertex[e] == t[b]->m_Vertex[(f + 1) % 3] && t[a]->m_Vertex[(e + 1) % 3] == t[b]->m_Vertex[f])
                        t[a]->LinkNeighbour(e, t[b], true, 0);
    band->m_TextureMaps.RecordNewElm_I(MakeProjection(ProjectionSpherical, nullptr, GVector3(0, 0, 0), Matrix3x4()));

    VtnGlSet set;
    GPolyhedron* display = nullptr;
    ASSERT_EQ(band->Tipsify(set, 0.0f, 0, &display, nullptr, nullptr, nullptr), 0);
    ASSERT_NE(display, nullptr);
    EXPECT_GT(display->m_Vertices.GetCount(), unsigned(2 * n)) << "the seam vertices were split";
    for (auto it = display->m_Triangles.First(); it != display->m_Triangles.End(); ++it) {
        // The start values lie at opposite ends of the 16-bit range, so the first corner replaces
        // both. With 32767 units to an image width, a triangle spans about 2730, half the limit of
        // 5461; one that wrapped around the seam would span about 30036.
        int lo = 32767, hi = -32768;
        for (GVertex1* c : (*it)->m_Vertex) {
            lo = std::min(lo, int(c->u));
            hi = std::max(hi, int(c->u));
        }
        // One twelfth of the turn is 1/12 of the photograph's width.
        EXPECT_LT(hi - lo, 32767 / 6) << "triangle " << (*it)->m_Index;
    }
    delete display;
    delete band;
}
