/*
 * Checks the mesh writers for universal files and for plain vertex lists. One triangle is compared
 * byte for byte with its expected text, a cube is converted by gmsh so that an independent reader
 * confirms the counts, and failing outputs must raise the matching exception. Files are written to
 * temporary folders.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "core/runtime/E_Exception.h"
#include "tests/core/mesh/MeshFileTestUtil.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

using namespace meshfile;

namespace {

// gmsh (the program) converts the universal file to its own format; the
// node and triangle counts of that file are what gmsh read.
bool GmshCounts(const std::string& unv, const std::string& msh, long& nodes, long& triangles)
{
    const std::string command = "gmsh -0 -format msh22 -o '" + msh + "' '" + unv + "' > /dev/null 2>&1";
    // Any non-zero status counts as failure, including the one the shell gives when gmsh cannot be
    // found.
    if (std::system(command.c_str()) != 0)
        return false;
    const std::string text = Slurp(msh);
    std::size_t at = text.find("$Nodes");
    if (at == std::string::npos)
        return false;
    // The count stands alone on the line after the section mark, so reading starts just behind
    // that line break.
    nodes = std::atol(text.c_str() + text.find('\n', at) + 1);
    at = text.find("$Elements");
    if (at == std::string::npos)
        return false;
    std::size_t line = text.find('\n', at) + 1;
    const long elements = std::atol(text.c_str() + line);
    triangles = 0;
    for (long i = 0; i < elements; ++i) {
        // Steps to the next line before parsing, so the first pass moves from the count line to
        // the first element. Type 2 is the three-node triangle in gmsh's format; other element
        // types are skipped.
        line = text.find('\n', line) + 1;
        long number = 0, type = 0;
        if (std::sscanf(text.c_str() + line, "%ld %ld", &number, &type) == 2 && type == 2)
            ++triangles;
    }
    return true;
}

}  // namespace

TEST(UnvFile, OneTriangleBetweenTheTemplatePieces)
{
    TempFolder dir("unv-one");
    topotest::Mesh one;
    topotest::Build(one, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    ASSERT_EQ(one.poly->SaveUnv(V(dir / "one.unv"), nullptr), 0);
    const std::string text = Slurp(dir / "one.unv");
    const std::string head = Slurp(SourceFile("core/mesh/resources/ideas_header.unv"));
    // An empty template would match the start of any output, so it is ruled out first.
    ASSERT_FALSE(head.empty());
    EXPECT_EQ(text.substr(0, head.size()), head);
    // Node labels start at 1, so the triangle built from vertices 0, 1, 2 is written as 1 2 3.
    const std::string records =
        "         1         1         1        11\r\n"
        "   0.0000000000000000E+00   0.0000000000000000E+00   0.0000000000000000E+00\r\n"
        "         2         1         1        11\r\n"
        "   1.0000000000000000E+00   0.0000000000000000E+00   0.0000000000000000E+00\r\n"
        "         3         1         1        11\r\n"
        "   0.0000000000000000E+00   1.0000000000000000E+00   0.0000000000000000E+00\r\n"
        "    -1\r\n    -1\r\n  2412\r\n"
        "         1        91         1         1         7         3\r\n"
        "         1         2         3\r\n"
        "    -1\r\n";
    EXPECT_EQ(text.substr(head.size()), records);
    // Equal counts mean that no line ends in a bare line feed.
    EXPECT_EQ(CountOf(text, "\n"), CountOf(text, "\r\n"));
    // No working file beside the output.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(UnvFile, GmshReadsTheNodesAndTriangles)
{
    TempFolder dir("unv-gmsh");
    std::unique_ptr<GPolyhedron> cube(Cube(2.0));
    ASSERT_EQ(cube->SaveUnv(V(dir / "cube.unv"), nullptr), 0);
    long nodes = 0, triangles = 0;
    ASSERT_TRUE(GmshCounts(dir / "cube.unv", dir / "cube.msh", nodes, triangles));
    EXPECT_EQ(nodes, 8);
    EXPECT_EQ(triangles, 12);
    // The device /dev/full opens normally but refuses the data, so this reaches the write error;
    // the missing folder below already fails on opening.
    EXPECT_THROW(cube->SaveUnv(V("/dev/full"), nullptr), E_FileError);
    EXPECT_THROW(cube->SaveUnv(V(dir / "none/x.unv"), nullptr), E_ImpossibleToOpenFile);
}

TEST(VertexList, OneLinePerVertexAndEmptyForNoVertex)
{
    TempFolder dir("asc");
    topotest::Mesh tetra;
    topotest::Build(tetra, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1.5}}, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}});
    ASSERT_EQ(tetra.poly->SaveVerticesAsc(V(dir / "v.asc"), nullptr), 0);
    // Coordinates are written in short form, 0 and 1.5 without padding, in vertex order.
    EXPECT_EQ(Slurp(dir / "v.asc"), "0 0 0\r\n1 0 0\r\n0 1 0\r\n0 0 1.5\r\n");
    GPolyhedron empty;
    ASSERT_EQ(empty.SaveVerticesAsc(V(dir / "e.asc"), nullptr), 0);
    EXPECT_EQ(Slurp(dir / "e.asc"), "");
}
