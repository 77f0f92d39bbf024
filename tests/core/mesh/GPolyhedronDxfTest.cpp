/*
 * Sends meshes through DXF files in both directions, with dxflib as an independent reader and
 * writer beside the project's own, plus a few texts typed by hand. Each test works in its own
 * TempFolder: it writes a file, then compares the raw bytes through Slurp or loads the mesh again
 * through ReadDxf and asserts its counts and suppressed total.
 */
#include <gtest/gtest.h>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <cmath>
#include <set>

#include "core/mesh/SoupParser.h"
#include "core/runtime/E_Exception.h"
#include "tests/core/mesh/MeshFileTestUtil.h"

using namespace meshfile;

namespace {

// Receives dxflib's callbacks while DL_Dxf::in parses. The layer belongs to the entity being
// reported, so it is read inside the callback; the set keeps each name once.
struct FaceCounter : DL_CreationAdapter {
    int faces = 0;
    std::set<std::string> layers;
    void add3dFace(const DL_3dFaceData&) override
    {
        ++faces;
        layers.insert(getAttributes().getLayer());
    }
};

Pieces ReadDxf(const std::string& path, const std::string& report = "")
{
    Pieces p;
    p.table = GPolyhedron::ReadSoupFile(V(path), V(report), p.suppressed, nullptr, SoupDxf3DFace, 0.0f);
    return p;
}

}  // namespace

TEST(DxfFile, ThreeDFaceExportRoundTripsAndReadsInDxflib)
{
    TempFolder dir("dxf-roundtrip");
    std::unique_ptr<GPolyhedron> cube(Cube(2.0, 1.0, -1.0, 0.5));
    ASSERT_EQ(cube->SaveExplodedDxf(V(dir / "cube.dxf"), nullptr, 1), 0);
    const std::string text = Slurp(dir / "cube.dxf");
    // Each CRLF contains one LF, so equal counts mean that no line ends in a bare LF.
    EXPECT_EQ(CountOf(text, "\n"), CountOf(text, "\r\n"));
    EXPECT_EQ(text.substr(text.size() - 23), "  0\r\nENDSEC\r\n  0\r\nEOF\r\n");

    FaceCounter counter;
    DL_Dxf dxf;
    ASSERT_TRUE(dxf.in(dir / "cube.dxf", &counter));
    EXPECT_EQ(counter.faces, 12);
    EXPECT_EQ(counter.layers.size(), 12u);  // one layer per triangle

    Pieces back = ReadDxf(dir / "cube.dxf");
    ASSERT_EQ(back.Count(), 1u);
    EXPECT_EQ(back.Triangles(), 12u);
    EXPECT_EQ(back[0].IsClosed(), 1);
    EXPECT_NEAR(std::fabs(Volume(back[0])), 8.0, 1e-9);
}

TEST(DxfFile, FacesWrittenByDxflibReadAndQuadranglesAreDroppedAndReported)
{
    TempFolder dir("dxf-dxflib");
    {
        DL_Dxf dxf;
        DL_WriterA* dw = dxf.out((dir / "lib.dxf").c_str(), DL_Codes::AC1015);
        ASSERT_NE(dw, nullptr);
        dxf.writeHeader(*dw);
        dw->sectionEnd();
        dw->sectionEntities();
        const DL_Attributes attributes("0", 256, -1, "BYLAYER", 1.0);
        // A triangle as dxflib writes one (fourth corner repeating the
        // third), one whose first two corners coincide, and a quadrangle.
        dxf.write3dFace(*dw, DL_3dFaceData(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0), attributes);
        dxf.write3dFace(*dw, DL_3dFaceData(1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0), attributes);
        dxf.write3dFace(*dw, DL_3dFaceData(5, 5, 0, 6, 5, 0, 6, 6, 0, 5, 6, 0, 0), attributes);
        dw->sectionEnd();
        dxf.writeObjects(*dw);
        dxf.writeObjectsEnd(*dw);
        dw->dxfEOF();
        // The file has to be closed before ReadDxf opens it, or buffered output could still be
        // missing.
        dw->close();
        delete dw;
    }
    Pieces p = ReadDxf(dir / "lib.dxf", dir / "report.txt");
    // The second record reduces to (1,0,0), (1,1,0), (0,1,0), which shares the edge
    // (1,0,0)-(0,1,0) with the first: two triangles, one piece. The third has four distinct
    // corners and is the one suppressed.
    EXPECT_EQ(p.Triangles(), 2u);
    EXPECT_EQ(p.Count(), 1u);
    EXPECT_EQ(p.suppressed, 1);
    EXPECT_EQ(Slurp(dir / "report.txt"),
              "The following facet is a quadrangle, not a triangle\r\n5,5,0\r\n6,5,0\r\n6,6,0\r\n5,6,0\r\n"
              "It has been suppressed from the polyhedron\r\n\r\n");
}

TEST(DxfFile, PolyfaceAboveItsTriangleLimitIsCompleteAndFlagged)
{
    TempFolder dir("dxf-pline");
    std::unique_ptr<GPolyhedron> small(Grid(2));
    ASSERT_EQ(small->SavePlineDxf(V(dir / "small.dxf"), nullptr), 0);
    const std::string text = Slurp(dir / "small.dxf");
    // A polyface header gives its vertex count under code 71 and its face count under 72: 3 * 3 =
    // 9 vertices, 2 * 2 * 2 = 8 triangles. Flag 128 alone marks a face record.
    EXPECT_NE(text.find("71\r\n9\r\n72\r\n8\r\n"), std::string::npos);
    EXPECT_EQ(CountOf(text, "70\r\n128\r\n"), 8u);
    const std::string tail = "  0\r\nSEQEND\r\n  8\r\n0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    std::unique_ptr<GPolyhedron> big(Grid(142));  // 40328 triangles
    // Result 2 flags the size but does not cut the export short: each triangle still gets its face
    // record.
    ASSERT_EQ(big->SavePlineDxf(V(dir / "big.dxf"), nullptr), 2);
    const std::string bigText = Slurp(dir / "big.dxf");
    EXPECT_EQ(CountOf(bigText, "70\r\n128\r\n"), big->m_Triangles.GetCount());
    EXPECT_EQ(bigText.substr(bigText.size() - 10), "  0\r\nEOF\r\n");
}

TEST(DxfFile, CodesWithOrWithoutLeadingBlanksAndTruncatedFiles)
{
    TempFolder dir("dxf-codes");
    Spit(dir / "a.dxf", "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n  11\n1\n  21\n0\n  31\n0\n"
                        "12\n0\n22\n1\n32\n0\n13\n0\n23\n1\n33\n0\n0\n3DFACE\n10\n0\n20\n0\n");
    Pieces p = ReadDxf(dir / "a.dxf");
    EXPECT_EQ(p.Triangles(), 1u);  // the second face ends with the file
    Spit(dir / "b.dxf", "0\nSECTION\n0\nENDSEC\n0\nEOF\n");
    EXPECT_EQ(ReadDxf(dir / "b.dxf").Triangles(), 0u);
    Spit(dir / "c.dxf", "3DFACE\n10\nx\n20\n\n30\n1e999999\n0\n");
    EXPECT_EQ(ReadDxf(dir / "c.dxf").Triangles(), 0u);
    std::unique_ptr<GPolyhedron> cube(Cube());
    // /dev/full opens normally and fails on writing, while a missing folder fails on opening, so
    // the two calls reach different exceptions.
    EXPECT_THROW(cube->SaveExplodedDxf(V("/dev/full"), nullptr, 0), E_FileError);
    EXPECT_THROW(cube->SavePlineDxf(V(dir / "none/x.dxf"), nullptr), E_ImpossibleToOpenFile);
}

// What the library writes, it reads: both DXF forms of its writers.
TEST(DxfFile, BothWrittenFormsReadBack)
{
    TempFolder dir("dxf-both");
    std::unique_ptr<GPolyhedron> cube(Cube());
    ASSERT_EQ(cube->SavePlineDxf(V(dir / "pface.dxf"), nullptr), 0);
    ASSERT_EQ(cube->SaveExplodedDxf(V(dir / "faces.dxf"), nullptr, 0), 0);
    for (const char* name : {"pface.dxf", "faces.dxf"}) {
        Pieces p = ReadDxf(dir / name);
        ASSERT_EQ(p.Count(), 1u) << name;
        EXPECT_EQ(p.Triangles(), cube->m_Triangles.GetCount()) << name;
        // A 3DFACE repeats the coordinates of its corners, so equal vertex counts show that the
        // reader merges coinciding corners again.
        EXPECT_EQ(p.Vertices(), cube->m_Vertices.GetCount()) << name;
        EXPECT_EQ(p[0].IsClosed(), 1) << name;
        EXPECT_NEAR(std::fabs(Volume(p[0])), std::fabs(Volume(*cube)), 1e-6) << name;
        EXPECT_EQ(p.suppressed, 0) << name;
    }
    // A face naming a vertex the polyface does not have is left out, told.
    std::string text = Slurp(dir / "pface.dxf");
    // Code 71 also holds the vertex count in the header, so the search starts at the first face
    // record. From there, at + 4 skips the code and its CRLF, and the value up to the next CRLF
    // becomes 99.
    const std::size_t at = text.find("71\r\n", text.find("70\r\n128\r\n"));
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find("\r\n", at + 4) - at, "71\r\n99");
    Spit(dir / "bad.dxf", text);
    Pieces bad = ReadDxf(dir / "bad.dxf");
    EXPECT_EQ(bad.Triangles(), cube->m_Triangles.GetCount() - 1);
    EXPECT_EQ(bad.suppressed, 1);
}
