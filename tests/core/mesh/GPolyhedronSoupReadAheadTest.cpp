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

// %.17g gives the double of every float back exactly.
void WriteAscii(const std::filesystem::path& path, const std::vector<Tri>& tris)
{
    FILE* f = std::fopen(path.string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "solid s\n");
    for (const Tri& t : tris) {
        std::fprintf(f, "facet normal 0 0 0\nouter loop\n");
        for (const Corner& c : t)
            std::fprintf(f, "vertex %.17g %.17g %.17g\n", c.v[0], c.v[1], c.v[2]);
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

// The soup as a binary file (b) and as an ASCII file (a), each read back;
// name keeps the files of tests that run side by side apart.
void ReadBothRoads(Result& b, Result& a, const std::vector<Tri>& tris, const std::string& name)
{
    const auto bin = TempPath(name + ".stl");
    const auto txt = TempPath(name + "-ascii.stl");
    WriteBinary(bin, tris);
    WriteAscii(txt, tris);
    Read(b, bin, 3);
    Read(a, txt, 2);
    std::filesystem::remove(bin);
    std::filesystem::remove(txt);
}

// Pieces, vertices, triangle corners in table order and neighbour positions.
std::string Describe(const Result& r)
{
    std::string out = "suppressed " + std::to_string(r.suppressed) + "\n";
    char line[200];
    for (unsigned long p = 0; p < r.table->m_Count; ++p) {
        GPolyhedron& m = *r.table->GetAt(p);
        const unsigned long n = m.m_Triangles.GetCount();
        out += "piece " + std::to_string(n) + " " + std::to_string(m.m_Vertices.GetCount()) + "\n";
        unsigned long i = 0;
        for (TableIteratorOf<GVertex1> it = m.m_Vertices.First(); i < m.m_Vertices.GetCount(); ++it, ++i) {
            const GVertex1* v = *it;
            std::snprintf(line, sizeof line, "v %a %a %a %ld\n", v->x, v->y, v->z,
                          v->m_Triangle ? long(v->m_Triangle->m_Index) : -1L);
            out += line;
        }
        i = 0;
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

std::vector<Tri> Shuffled(std::vector<Tri> tris, unsigned seed, bool turnSome)
{
    std::mt19937 rng(seed);
    std::shuffle(tris.begin(), tris.end(), rng);
    for (Tri& t : tris) {
        std::rotate(t.begin(), t.begin() + rng() % 3, t.end());
        if (turnSome && rng() % 3 == 0)
            std::swap(t[1], t[2]);
    }
    return tris;
}

// A closed band of quads around an axis (a torus when closed over both
// ways), or a strip with a half turn (a Moebius band).
std::vector<Tri> Band(int around, int across, float cx, bool moebius, bool closedAcross)
{
    const double pi = 3.14159265358979323846;
    auto point = [&](int i, int j) {
        const double u = 2.0 * pi * i / around;
        if (moebius) {
            const double w = (j / double(across - 1) - 0.5) * 2.0;
            const double r = 5.0 + w * std::cos(u / 2.0);
            return Corner{{float(cx + r * std::cos(u)), float(r * std::sin(u)), float(w * std::sin(u / 2.0))}};
        }
        const double v = 2.0 * pi * j / across;
        const double r = 5.0 + 2.0 * std::cos(v);
        return Corner{{float(cx + r * std::cos(u)), float(r * std::sin(u)), float(2.0 * std::sin(v))}};
    };
    std::vector<Tri> tris;
    const int rows = closedAcross ? across : across - 1;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < rows; ++j) {
            const int i1 = (i + 1) % around, j1 = (j + 1) % across;
            // The half turn glues the last column to the first upside down.
            const int ja = moebius && i1 == 0 ? across - 1 - j : j;
            const int jb = moebius && i1 == 0 ? across - 1 - j1 : j1;
            const Corner a = point(i, j), b = point(i1, ja), c = point(i1, jb), d = point(i, j1);
            tris.push_back({a, b, c});
            tris.push_back({a, c, d});
        }
    return tris;
}

void Append(std::vector<Tri>& to, const std::vector<Tri>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// Soups the whole-file road rebuilds itself (several pieces, ties in size,
// open strips, mixed turns, a non-orientable band, dropped triangles) and
// soups it hands over (duplicates, a third triangle on an edge, corners
// within the tolerance, a vertex whose fan closes before its other fan
// comes): the meshes equal those of the one-at-a-time road.
TEST(SoupReadAhead, WholeFileRoadGivesTheMeshesOfTheOneAtATimeRoad)
{
    const float nan = std::nanf("");
    std::vector<std::pair<const char*, std::vector<Tri>>> cases;
    {
        std::vector<Tri> t = Band(40, 16, 0.0f, false, true);
        Append(t, Band(12, 6, 30.0f, false, true));
        Append(t, Band(12, 6, 60.0f, false, true));  // same size as the one before
        Append(t, Band(10, 4, 90.0f, false, false));  // an open strip
        t.push_back({Corner{{1, 1, 100}}, Corner{{2, 2, 100}}, Corner{{3, 3, 100}}});  // collinear
        t.push_back({Corner{{1, 1, 100}}, Corner{{nan, 2, 100}}, Corner{{3, 4, 100}}});
        t.push_back({Corner{{-0.0f, 0, 200}}, Corner{{1, 0, 200}}, Corner{{0, 1, 200}}});
        t.push_back({Corner{{0.0f, 0, 200}}, Corner{{0, 1, 200}}, Corner{{0, 0, 201}}});
        cases.push_back({"pieces", Shuffled(t, 3, true)});
    }
    {
        // No triangle turned: the pieces come from the links alone.
        std::vector<Tri> t = Band(24, 8, 0.0f, false, true);
        Append(t, Band(12, 6, 30.0f, false, true));
        Append(t, Band(12, 6, 60.0f, false, true));
        Append(t, Band(10, 4, 90.0f, false, false));
        t.push_back({Corner{{1, 1, 100}}, Corner{{2, 2, 100}}, Corner{{3, 3, 100}}});
        cases.push_back({"agreeing pieces", Shuffled(t, 21, false)});
    }
    cases.push_back({"moebius", Shuffled(Band(30, 5, 0.0f, true, false), 5, true)});
    {
        std::vector<Tri> t = Band(20, 8, 0.0f, false, true);
        const Tri dup = t[7];
        t.push_back({dup[0], dup[2], dup[1]});
        cases.push_back({"duplicate", Shuffled(t, 7, false)});
    }
    {
        std::vector<Tri> t = Band(20, 8, 0.0f, false, true);
        const Tri fin = t[3];
        t.push_back({fin[0], fin[1], Corner{{0, 0, 50}}});
        cases.push_back({"third", Shuffled(t, 9, false)});
    }
    {
        std::vector<Tri> t = Band(20, 8, 0.0f, false, true);
        t[5][0].v[0] += 4e-6f * (t[5][0].v[0] < 0 ? -1.0f : 1.0f);
        cases.push_back({"near", Shuffled(t, 13, false)});
    }
    {
        // Two cones that touch at their apex; the first closes before the
        // second begins, so the second gets an apex vertex of its own.
        std::vector<Tri> t;
        const int n = 8;
        const Corner apex{{0, 0, 0}};
        for (int side = 0; side < 2; ++side) {
            const float z = side ? -3.0f : 3.0f;
            std::vector<Tri> cone;
            for (int j = 0; j < n; ++j) {
                const double a = 2 * 3.14159265358979 * j / n, b = 2 * 3.14159265358979 * ((j + 1) % n) / n;
                const Corner p{{float(2 * std::cos(a)), float(2 * std::sin(a)), z}};
                const Corner q{{float(2 * std::cos(b)), float(2 * std::sin(b)), z}};
                cone.push_back({apex, p, q});
                cone.push_back({Corner{{0, 0, z * 1.5f}}, q, p});
            }
            Append(t, Shuffled(cone, 17 + side, false));
        }
        cases.push_back({"pinched", t});
    }
    for (const auto& [name, tris] : cases) {
        SCOPED_TRACE(name);
        Result b, a;
        ReadBothRoads(b, a, tris, "whole-file");
        ASSERT_GE(b.table->m_Count, 1u);
        EXPECT_EQ(Describe(b), Describe(a));
    }
}

TEST(SoupReadAhead, BinaryRoadGivesTheMeshesOfTheOneAtATimeRoad)
{
    // Several batches; wide pole fans keep many triangles open at one vertex.
    const std::vector<Tri> tris = MessySphere(40, 64);
    ASSERT_GT(tris.size(), 3000u);
    Result b, a;
    ReadBothRoads(b, a, tris, "read-ahead");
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
