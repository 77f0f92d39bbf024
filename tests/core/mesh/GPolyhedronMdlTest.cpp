/*
 * Writes a cube to an MDL text file, reads it back and compares both the raw text and the
 * resulting mesh. The same steps then run with a template file and an outline, and last with
 * damaged, missing and unwritable files. Each stage leaves its files in one temporary folder,
 * which is also handed to the reader as the place for its record file.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "tests/core/mesh/MeshFileTestUtil.h"

using namespace meshfile;

TEST(MdlFile, RoundTripWithOutlineTemplateAndRecord)
{
    TempFolder dir("mdl");
    std::unique_ptr<GPolyhedron> cube(Cube());
    ASSERT_EQ(cube->SaveMdl(V(dir / "plain.mdl"), nullptr, 0.0f, nullptr, nullptr), 0);
    const std::string plain = Slurp(dir / "plain.mdl");
    // A search backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with this prefix.
    EXPECT_EQ(plain.rfind("\r\n[OutLine, ARRAY1<POINT3D>]\r\n0\r\n\r\n[Vertices, ARRAY1<POINT3D>]\r\n", 0), 0u);
    GMultiLine* outline = nullptr;
    Pieces back(GPolyhedron::ReadMdl(outline, V(dir / "plain.mdl"), V(dir.path.string()), nullptr));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->GetNumber(), 0u);
    // The reader hands the outline out through the reference and the caller owns it, even when it
    // holds no points.
    delete outline;
    EXPECT_EQ(Slurp(dir / "Dorvel.sav"), dir / "plain.mdl");
    ASSERT_EQ(back.Count(), 1u);
    EXPECT_EQ(back.Triangles(), 12u);
    EXPECT_EQ(back[0].IsClosed(), 1);
    EXPECT_NEAR(std::fabs(Volume(back[0])), 1.0, 1e-9);

    // The template's own vertex section must give way to the cube's, while its other sections stay
    // and its bare line feeds become CRLF.
    Spit(dir / "template.mdl", "[Header]\nname=part\n\n[Vertices, ARRAY1<POINT3D>]\n2\n9 9 9\n8 8 8\n\n[Other]\nx=1\n");
    GMultiLine line;
    line.InsertLast(GVertex(0, 0, 0), 0.0f);
    line.InsertLast(GVertex(1, 2, 3), 0.0f);
    VtnString templatePath = V(dir / "template.mdl");
    ASSERT_EQ(cube->SaveMdl(V(dir / "t.mdl"), &templatePath, 0.0f, &line, nullptr), 0);
    const std::string text = Slurp(dir / "t.mdl");
    EXPECT_EQ(text.rfind("[Header]\r\nname=part\r\n\r\n[Other]\r\nx=1\r\n\r\n[OutLine, ARRAY1<POINT3D>]\r\n2\r\n0 0 0\r\n1 2 3\r\n", 0), 0u)
        << text.substr(0, 200);
    EXPECT_EQ(text.find("9 9 9"), std::string::npos);
    outline = nullptr;
    Pieces again(GPolyhedron::ReadMdl(outline, V(dir / "t.mdl"), V(dir.path.string()), nullptr));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->GetNumber(), 2u);
    delete outline;
    EXPECT_EQ(again.Triangles(), 12u);

    // The count promises far more vertices than the one line present, and the triangle names
    // vertices 5 and -3.
    Spit(dir / "bad.mdl", "[Vertices, ARRAY1<POINT3D>]\n99999999\n0 0 0\n[Triangles, ARRAY1<STRING>]\n1\n0 5 -3 0 0 0\n");
    outline = nullptr;
    Pieces bad(GPolyhedron::ReadMdl(outline, V(dir / "bad.mdl"), V(dir.path.string()), nullptr));
    EXPECT_EQ(bad.Triangles(), 0u);
    EXPECT_EQ(outline, nullptr);
    EXPECT_THROW(GPolyhedron::ReadMdl(outline, V(dir / "none.mdl"), V(dir.path.string()), nullptr),
                 E_ImpossibleToOpenFile);
    EXPECT_THROW(cube->SaveMdl(V("/dev/full"), nullptr, 0.0f, nullptr, nullptr), E_FileError);
}
