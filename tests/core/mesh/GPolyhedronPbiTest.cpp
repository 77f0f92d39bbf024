#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "core/runtime/E_Exception.h"
#include "tests/core/mesh/MeshFileTestUtil.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

using namespace meshfile;

namespace {

// Same vertices (in order), triangles (corners by position) and links.
void ExpectSameMesh(const GPolyhedron& a, const GPolyhedron& b)
{
    ASSERT_EQ(a.m_Vertices.GetCount(), b.m_Vertices.GetCount());
    ASSERT_EQ(a.m_Triangles.GetCount(), b.m_Triangles.GetCount());
    for (unsigned long i = 0; i < a.m_Vertices.GetCount(); ++i) {
        EXPECT_EQ(a.m_Vertices[i]->x, b.m_Vertices[i]->x);
        EXPECT_EQ(a.m_Vertices[i]->y, b.m_Vertices[i]->y);
        EXPECT_EQ(a.m_Vertices[i]->z, b.m_Vertices[i]->z);
    }
    for (unsigned long i = 0; i < a.m_Triangles.GetCount(); ++i) {
        const GTriangle1* s = a.m_Triangles[i];
        const GTriangle1* t = b.m_Triangles[i];
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(s->m_Vertex[k]->m_Index, t->m_Vertex[k]->m_Index);
            EXPECT_EQ(s->m_Neighbour[k] ? long(s->m_Neighbour[k]->m_Index) : -1,
                      t->m_Neighbour[k] ? long(t->m_Neighbour[k]->m_Index) : -1);
        }
    }
}

}  // namespace

TEST(PbiFile, RoundTripKeepsVerticesTrianglesLinksAndPieceCount)
{
    TempFolder dir("pbi");
    std::unique_ptr<GPolyhedron> grid(Grid(4));
    grid->m_PieceCount = 1;
    ASSERT_EQ(grid->SavePbi(V(dir / "g.pbi"), nullptr), 0);
    EXPECT_EQ(fs::file_size(dir / "g.pbi"), 4 + 25 * 28 + 4 + 32 * 28 + 4u);
    std::unique_ptr<GPolyhedron> back(GPolyhedron::ReadPBI(V(dir / "g.pbi"), nullptr));
    ASSERT_NE(back, nullptr);
    ExpectSameMesh(*grid, *back);
    EXPECT_EQ(back->m_PieceCount, 1);
    EXPECT_EQ(back->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
}

TEST(PbiFile, BrokenLinksAreRebuiltAndShortFilesRaise)
{
    TempFolder dir("pbi-bad");
    std::unique_ptr<GPolyhedron> cube(Cube());
    ASSERT_EQ(cube->SavePbi(V(dir / "c.pbi"), nullptr), 0);
    std::string bytes = Slurp(dir / "c.pbi");
    // Triangle 0's first neighbour now names triangle 0 itself.
    const std::size_t triangle0 = 4 + 8 * 28 + 4;
    std::memcpy(&bytes[triangle0 + 16], &bytes[triangle0], 4);
    // Triangle 1's first corner names no vertex.
    bytes[triangle0 + 28 + 4] = 99;
    Spit(dir / "broken.pbi", bytes);
    std::unique_ptr<GPolyhedron> repaired(GPolyhedron::ReadPBI(V(dir / "broken.pbi"), nullptr));
    ASSERT_NE(repaired, nullptr);
    EXPECT_EQ(repaired->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(repaired->m_Triangles.GetCount(), 11u);

    for (std::size_t cut : {std::size_t(0), std::size_t(3), std::size_t(4 + 8 * 28 - 1), triangle0 + 5 * 28}) {
        Spit(dir / "cut.pbi", bytes.substr(0, cut));
        EXPECT_THROW(GPolyhedron::ReadPBI(V(dir / "cut.pbi"), nullptr), E_PrematureEOF) << cut;
    }
    std::string huge = bytes;
    huge[3] = 0x7F;  // a vertex count far beyond the file
    Spit(dir / "huge.pbi", huge);
    EXPECT_THROW(GPolyhedron::ReadPBI(V(dir / "huge.pbi"), nullptr), E_PrematureEOF);
    EXPECT_THROW(GPolyhedron::ReadPBI(V(dir / "none.pbi"), nullptr), E_ImpossibleToOpenFile);
    EXPECT_THROW(cube->SavePbi(V("/dev/full"), nullptr), E_FileError);
}

TEST(PolyFile, RoundTripInBothNumberings)
{
    TempFolder dir("poly");
    std::unique_ptr<GPolyhedron> grid(Grid(3));
    ASSERT_EQ(grid->SavePoly(V(dir / "g.poly"), nullptr), 0);
    const std::string text = Slurp(dir / "g.poly");
    EXPECT_EQ(text.rfind("16\r\n0 0 0\r\n", 0), 0u);
    EXPECT_NE(text.find("  -1 "), std::string::npos);
    std::unique_ptr<GPolyhedron> back(GPolyhedron::ReadPoly(V(dir / "g.poly")));
    ASSERT_NE(back, nullptr);
    ExpectSameMesh(*grid, *back);
    for (unsigned long i = 0; i < back->m_Vertices.GetCount(); ++i)
        EXPECT_NE(back->m_Vertices[i]->m_Triangle, nullptr);

    // The same file numbered from 1: vertex numbers and non-negative
    // neighbours raised by one.
    std::string oneBased;
    {
        std::istringstream in(text);
        std::string line;
        int n = 0;
        long vertices = 0;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (n == 0)
                vertices = std::stol(line);
            if (n > vertices + 1) {
                std::istringstream l(line);
                long v[6];
                for (long& x : v)
                    l >> x;
                line = std::to_string(v[0] + 1) + " " + std::to_string(v[1] + 1) + " " + std::to_string(v[2] + 1) + "  ";
                for (int k = 3; k < 6; ++k)
                    line += std::to_string(v[k] >= 0 ? v[k] + 1 : -1) + " ";
            }
            oneBased += line + "\n";
            ++n;
        }
    }
    Spit(dir / "one.poly", oneBased);
    std::unique_ptr<GPolyhedron> one(GPolyhedron::ReadPoly(V(dir / "one.poly")));
    ASSERT_NE(one, nullptr);
    ExpectSameMesh(*grid, *one);
}

TEST(PolyFile, NumbersThatFitNeitherNumberingGiveNull)
{
    TempFolder dir("poly-bad");
    for (const char* text : {"3\n0 0 0\n1 0 0\n0 1 0\n1\n0 1 3  -1 -1 -1\n", "3\n0 0 0\n1 0 0\n",
                             "3\n0 0 0\n1 0 0\n0 1 0\n1\n0 1 2  5 -1 -1\n", "-4\n", "",
                             "3\n0 0 0\n1 0 0\n0 1 0\n99999999999\n0 1 2  -1 -1 -1\n",
                             // Counts whose number counts overflow a long, and an index at
                             // its lower end (the numbering from 1 subtracts one).
                             "9223372036854775807\n0 0 0\n", "3\n0 0 0\n1 0 0\n0 1 0\n9223372036854775807\n0 1 2\n",
                             "3\n0 0 0\n1 0 0\n0 1 0\n1\n-9223372036854775808 1 2  -1 -1 -1\n"}) {
        Spit(dir / "b.poly", text);
        EXPECT_EQ(GPolyhedron::ReadPoly(V(dir / "b.poly")), nullptr) << text;
    }
    EXPECT_EQ(GPolyhedron::ReadPoly(V(dir / "none.poly")), nullptr);
    // Links that are not reciprocal are rebuilt.
    Spit(dir / "r.poly", "4\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n2\n0 1 2  -1 -1 -1\n1 3 2  -1 -1 0\n");
    std::unique_ptr<GPolyhedron> r(GPolyhedron::ReadPoly(V(dir / "r.poly")));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(r->m_Triangles.GetCount(), 2u);
}
