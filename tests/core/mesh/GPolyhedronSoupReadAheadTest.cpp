// The binary STL road takes its triangles a batch ahead and keeps open
// tables of its own: the meshes must be those of the one-at-a-time road
// (the ASCII reader), whatever the batch boundaries and fan sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"

namespace {

struct Corner {
    float v[3];
};
typedef std::array<Corner, 3> Tri;

struct Result {
    std::unique_ptr<TableSimpleOf<GPolyhedron>> table;
    long suppressed = -1;
    ~Result()
    {
        if (table)
            GPolyhedron::DestroyTable(table.get(), 0);
    }
};

std::filesystem::path TempPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() / name;
}

void WriteBinary(const std::filesystem::path& path, const std::vector<Tri>& tris)
{
    FILE* f = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    unsigned char head[84] = {};
    const uint32_t n = static_cast<uint32_t>(tris.size());
    std::memcpy(head + 80, &n, 4);  // the test machines are little-endian
    std::fwrite(head, 1, sizeof head, f);
    for (const Tri& t : tris) {
        float record[12] = {};
        for (int k = 0; k < 3; ++k)
            std::memcpy(record + 3 + 3 * k, t[k].v, sizeof t[k].v);
        std::fwrite(record, sizeof record, 1, f);
        std::fwrite("\0\0", 1, 2, f);
    }
    ASSERT_EQ(std::fclose(f), 0);
}

// %.9g gives every float back exactly.
void WriteAscii(const std::filesystem::path& path, const std::vector<Tri>& tris)
{
    FILE* f = std::fopen(path.string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "solid s\n");
    for (const Tri& t : tris) {
        std::fprintf(f, "facet normal 0 0 0\nouter loop\n");
        for (const Corner& c : t)
            std::fprintf(f, "vertex %.9g %.9g %.9g\n", c.v[0], c.v[1], c.v[2]);
        std::fprintf(f, "endloop\nendfacet\n");
    }
    std::fprintf(f, "endsolid s\n");
    ASSERT_EQ(std::fclose(f), 0);
}

void Read(Result& r, const std::filesystem::path& path, unsigned code)
{
    r.table.reset(GPolyhedron::ReadExplodedPoly(VtnString(path.string().c_str()), VtnString(""), r.suppressed,
                                                nullptr, code, 0.0f));
    ASSERT_NE(r.table, nullptr);
}

// Pieces, triangle corners in table order and neighbour positions.
std::string Describe(const Result& r)
{
    std::string out = "suppressed " + std::to_string(r.suppressed) + "\n";
    char line[200];
    for (unsigned long p = 0; p < r.table->m_Count; ++p) {
        GPolyhedron& m = *r.table->GetAt(p);
        const unsigned long n = m.m_Triangles.GetCount();
        out += "piece " + std::to_string(n) + " " + std::to_string(m.m_Vertices.GetCount()) + "\n";
        unsigned long i = 0;
        for (TableIteratorOf<GTriangle1> it = m.m_Triangles.First(); i < n; ++it, ++i) {
            const GTriangle1* t = *it;
            std::snprintf(line, sizeof line, "%u %u %u %ld %ld %ld\n", t->m_Vertex[0]->m_Index,
                          t->m_Vertex[1]->m_Index, t->m_Vertex[2]->m_Index,
                          t->m_Neighbour[0] ? long(t->m_Neighbour[0]->m_Index) : -1L,
                          t->m_Neighbour[1] ? long(t->m_Neighbour[1]->m_Index) : -1L,
                          t->m_Neighbour[2] ? long(t->m_Neighbour[2]->m_Index) : -1L);
            out += line;
        }
    }
    return out;
}

// A bumpy sphere of latitude bands (poles are fans of `ring` triangles),
// shuffled, with some triangles turned over, some repeated and some
// degenerate, so that every branch of the rebuild runs.
std::vector<Tri> MessySphere(int rings, int ring)
{
    std::vector<Corner> v;
    const double pi = 3.14159265358979323846;
    v.push_back({{0.0f, 0.0f, 10.0f}});
    for (int i = 1; i < rings; ++i)
        for (int j = 0; j < ring; ++j) {
            const double th = pi * i / rings, ph = 2.0 * pi * j / ring;
            const double r = 10.0 + 0.3 * std::sin(5.0 * ph) * std::sin(3.0 * th);
            v.push_back({{float(r * std::sin(th) * std::cos(ph)), float(r * std::sin(th) * std::sin(ph)),
                          float(r * std::cos(th))}});
        }
    v.push_back({{0.0f, 0.0f, -10.0f}});
    auto at = [ring](int i, int j) { return 1 + (i - 1) * ring + (j % ring); };
    const int south = static_cast<int>(v.size()) - 1;
    std::vector<Tri> tris;
    for (int j = 0; j < ring; ++j) {
        tris.push_back({v[0], v[at(1, j)], v[at(1, j + 1)]});
        tris.push_back({v[south], v[at(rings - 1, j + 1)], v[at(rings - 1, j)]});
    }
    for (int i = 1; i + 1 < rings; ++i)
        for (int j = 0; j < ring; ++j) {
            tris.push_back({v[at(i, j)], v[at(i + 1, j)], v[at(i + 1, j + 1)]});
            tris.push_back({v[at(i, j)], v[at(i + 1, j + 1)], v[at(i, j + 1)]});
        }
    std::mt19937 rng(11);
    std::shuffle(tris.begin(), tris.end(), rng);
    std::vector<Tri> out;
    for (Tri t : tris) {
        if (rng() % 4 == 0)
            std::swap(t[1], t[2]);
        out.push_back(t);
        if (rng() % 50 == 0)
            out.push_back(t);
        if (rng() % 200 == 0)
            out.push_back({t[0], t[1], t[1]});
    }
    return out;
}

}  // namespace

TEST(SoupReadAhead, BinaryRoadGivesTheMeshesOfTheOneAtATimeRoad)
{
    // Several batches; wide pole fans keep many triangles open at one vertex.
    const std::vector<Tri> tris = MessySphere(40, 64);
    ASSERT_GT(tris.size(), 3000u);
    const auto bin = TempPath("read-ahead.stl");
    const auto txt = TempPath("read-ahead-ascii.stl");
    WriteBinary(bin, tris);
    WriteAscii(txt, tris);
    Result b, a;
    Read(b, bin, 3);
    Read(a, txt, 2);
    std::filesystem::remove(bin);
    std::filesystem::remove(txt);
    ASSERT_GT(b.suppressed, 0);
    ASSERT_GE(b.table->m_Count, 1u);
    EXPECT_EQ(Describe(b), Describe(a));
}

TEST(SoupReadAhead, FanWithManyOpenTrianglesClosesIntoOnePiece)
{
    // A double cone of 16 sides whose fan triangles come every other one
    // first: eight triangles stay open at each apex before any two meet.
    const int n = 16;
    const double pi = 3.14159265358979323846;
    std::vector<Corner> rim;
    for (int j = 0; j < n; ++j)
        rim.push_back({{float(5.0 * std::cos(2 * pi * j / n)), float(5.0 * std::sin(2 * pi * j / n)), 0.0f}});
    const Corner top{{0.0f, 0.0f, 4.0f}}, bottom{{0.0f, 0.0f, -4.0f}};
    std::vector<Tri> tris;
    for (int parity = 0; parity < 2; ++parity)
        for (int j = parity; j < n; j += 2) {
            tris.push_back({top, rim[j], rim[(j + 1) % n]});
            tris.push_back({bottom, rim[(j + 1) % n], rim[j]});
        }
    const auto bin = TempPath("open-fan.stl");
    WriteBinary(bin, tris);
    Result r;
    Read(r, bin, 4);
    std::filesystem::remove(bin);
    ASSERT_EQ(r.table->m_Count, 1u);
    EXPECT_EQ(r.suppressed, 0);
    GPolyhedron& m = *r.table->GetAt(0);
    EXPECT_EQ(m.m_Triangles.GetCount(), 2u * n);
    EXPECT_EQ(m.m_Vertices.GetCount(), n + 2u);
    unsigned long i = 0;
    for (TableIteratorOf<GTriangle1> it = m.m_Triangles.First(); i < m.m_Triangles.GetCount(); ++it, ++i)
        for (const GTriangle1* nb : (*it)->m_Neighbour)
            EXPECT_NE(nb, nullptr);
}
