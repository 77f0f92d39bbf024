#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>

#include "core/mesh/MeshSoupFormats.h"
#include "core/mesh/SoupParser.h"
#include "core/runtime/E_Exception.h"
#include "tests/core/mesh/MeshFileTestUtil.h"

using namespace meshfile;

namespace {

unsigned AssimpTriangles(const std::string& path)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    if (!scene)
        return 0;
    unsigned n = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        n += scene->mMeshes[i]->mNumFaces;
    return n;
}

Pieces ReadCode(const std::string& path, unsigned code, const std::string& report = "")
{
    Pieces p;
    p.table = GPolyhedron::ReadSoupFile(V(path), V(report), p.suppressed, nullptr, code, 0.0f);
    return p;
}

}  // namespace

TEST(OffFile, HandWrittenQuadCubeReadsLikeAssimpAsOneClosedMesh)
{
    const std::string path = DataFile("cube_quads.off");
    Pieces p = ReadCode(path, SoupOff);
    ASSERT_EQ(p.Count(), 1u);
    EXPECT_EQ(p.suppressed, 0);
    EXPECT_EQ(p.Triangles(), 12u);
    EXPECT_EQ(p.Triangles(), AssimpTriangles(path));
    EXPECT_EQ(p[0].IsClosed(), 1);
    EXPECT_NEAR(std::fabs(Volume(p[0])), 1.0, 1e-12);
}

TEST(OffFile, TheGeneralSoupReaderServesTheLineFormatsToo)
{
    Pieces p;
    p.table = GPolyhedron::ReadExplodedPoly(V(DataFile("cube_quads.off")), V(""), p.suppressed, nullptr, SoupOff, 0.0f);
    ASSERT_EQ(p.Count(), 1u);
    EXPECT_EQ(p.Triangles(), 12u);
}

TEST(OffFile, BadFacesAreReportedWithTheirLineNumbersAndCounted)
{
    TempFolder dir("off-report");
    Pieces p = ReadCode(DataFile("tetra_bad_face.off"), SoupOff, dir / "report.txt");
    EXPECT_EQ(p.Triangles(), 4u);
    EXPECT_EQ(p.suppressed, 2);
    const std::string report = Slurp(dir / "report.txt");
    EXPECT_NE(report.find("At line number 11 the vertex do not belongs to the table of points!\r\n"
                          "This facet has been suppressed from the polyhedron\r\n\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("At line number 12 the facet is inconsistent: more than 4 vertices !\r\n"), std::string::npos);
}

// Files as other programs write them: comments and blank lines anywhere,
// prefixed keywords whose extra vertex values are passed over, any white
// space, polygons, face colours; faces that cannot be read are counted and
// the reading goes on, and a file cut short counts its missing faces.
TEST(OffFile, FilesFromTheWildReadWithEveryFaceAccountedFor)
{
    const double pyramid = 2.5 * std::sin(2.0 * M_PI / 5.0) / 3.0;
    const double prism = 1.5 * std::sqrt(3.0);
    struct Case {
        const char* file;
        unsigned long triangles;
        long suppressed;
        double volume;  // 0: open
    } cases[] = {
        {"off_comments.off", 8, 0, pyramid},   {"off_coff.off", 8, 0, pyramid},
        {"off_stcn.off", 8, 0, pyramid},       {"off_4n.off", 8, 0, pyramid},
        {"off_whitespace.off", 8, 0, pyramid}, {"off_polygons.off", 20, 0, prism},
        {"off_bad_faces.off", 8, 3, pyramid},  {"off_cut.off", 6, 2, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Pieces p = ReadCode(DataFile(c.file), SoupOff);
        ASSERT_EQ(p.Count(), 1u);
        EXPECT_EQ(p.Triangles(), c.triangles);
        EXPECT_EQ(p.suppressed, c.suppressed);
        EXPECT_EQ(p[0].IsClosed(), c.volume > 0.0 ? 1 : 0);
        if (c.volume > 0.0) {
            EXPECT_NEAR(std::fabs(Volume(p[0])), c.volume, 1e-5);
        }
        // An independent reader agrees where it reads the file whole
        // (assimp gives up on comments before the keyword).
        if (c.suppressed == 0 && std::string(c.file) != "off_comments.off") {
            EXPECT_EQ(AssimpTriangles(DataFile(c.file)), c.triangles);
        }
    }
}

TEST(OffFile, UnreadableAndMissingFacesAreReportedWithTheirLines)
{
    TempFolder dir("off-wild-report");
    Pieces bad = ReadCode(DataFile("off_bad_faces.off"), SoupOff, dir / "bad.txt");
    const std::string report = Slurp(dir / "bad.txt");
    for (int line : {11, 13, 15})
        EXPECT_NE(report.find("At line number " + std::to_string(line) + " the facet is inconsistent"), std::string::npos)
            << report;
    Pieces cut = ReadCode(DataFile("off_cut.off"), SoupOff, dir / "cut.txt");
    EXPECT_NE(Slurp(dir / "cut.txt").find("At line number 12 the file ends before 2 more facets !\r\n"), std::string::npos)
        << Slurp(dir / "cut.txt");
}

TEST(OffFile, QuadrangleWithEqualDiagonalsSplitsAlongCornersZeroAndTwo)
{
    TempFolder dir("off-diagonal");
    Spit(dir / "q.off", "OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n");
    Pieces p = ReadCode(dir / "q.off", SoupOff);
    ASSERT_EQ(p.Triangles(), 2u);
    // Both triangles hold corner 0 (0,0,0) and corner 2 (1,1,0).
    for (unsigned long t = 0; t < 2; ++t) {
        int hits = 0;
        for (const GVertex1* v : p[0].m_Triangles[t]->m_Vertex)
            hits += (v->x == 0 && v->y == 0) || (v->x == 1 && v->y == 1);
        EXPECT_EQ(hits, 2);
    }
}

TEST(OffFile, MalformedFilesGiveASyntaxErrorOrNoTriangle)
{
    TempFolder dir("off-bad");
    struct Case {
        const char* text;
        bool syntaxError;
    } cases[] = {
        {"OFF\n4 1 0\n0 0 0\nzero 1 0\n1 1 0\n0 1 0\n3 0 1 2\n", true},  // words among vertices
        {"OFF\n4 1 0\n0 0 0\n1 0 0\n", true},                             // vertex block cut short
        {"OFX\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", true},             // no OFF keyword
        {"# OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", true},           // the keyword in a comment
        {"OFF BINARY\n", true},                                           // binary OFF
        {"nOFF\n0\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", true},        // no dimension
        {"OFF\n2 1 0\n0 0 0\n1 0 0\n3 0 1 1\n", false},                   // too few vertices
        {"OFF\n", false},                                                 // no count line
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 99999999999999999999\n", false},
    };
    for (const Case& c : cases) {
        Spit(dir / "bad.off", c.text);
        if (c.syntaxError) {
            long suppressed = 0;
            EXPECT_THROW(GPolyhedron::ReadSoupFile(V(dir / "bad.off"), V(""), suppressed, nullptr, SoupOff, 0.0f),
                         E_SyntaxError)
                << c.text;
        } else {
            Pieces p = ReadCode(dir / "bad.off", SoupOff);
            EXPECT_EQ(p.Triangles(), 0u) << c.text;
        }
    }
    long suppressed = 0;
    EXPECT_THROW(GPolyhedron::ReadSoupFile(V(dir / "missing.off"), V(""), suppressed, nullptr, SoupOff, 0.0f),
                 E_ImpossibleToOpenFile);
}

TEST(CountList, CoordinatesOnAnyLinesThenIndexTriples)
{
    TempFolder dir("count-list");
    Spit(dir / "c.txt", "4 2\n0 0 0 1 0\n0 1 1 0\n0 0 1\n0 1 2.9\n0 2 3 7 8 9\n");
    Pieces p = ReadCode(dir / "c.txt", SoupCountList);
    EXPECT_EQ(p.Triangles(), 2u);
    EXPECT_EQ(p.suppressed, 1);  // 7 8 9 names no vertex
}

TEST(CountList, NumberTokensFollowTheFreeFormRules)
{
    const std::string text = "+1.5e2, -2.25 x3 1e-1 .5 7";
    const char* p = text.data();
    const char* end = p + text.size();
    double v = 0.0;
    const double expected[] = {150.0, -2.25, 3.0, 0.1, 0.5, 7.0};
    for (double e : expected) {
        ASSERT_TRUE(ReadNumberToken(p, end, v));
        EXPECT_DOUBLE_EQ(v, e);
    }
    EXPECT_FALSE(ReadNumberToken(p, end, v));
}
