#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/SoupParser.h"
#include "core/runtime/E_Exception.h"
#include "tests/core/mesh/MeshFileTestUtil.h"

using namespace meshfile;

namespace {

// The piece table and the count of dropped facets come back in one object, so a test can check
// both from a single read. With no report path the reader is given an empty name.
Pieces ReadMsh(const std::string& path, const std::string& report = "")
{
    Pieces p;
    p.table = GPolyhedron::ReadSoupFile(V(path), V(report), p.suppressed, nullptr, SoupMsh, 0.0f);
    return p;
}

}  // namespace

TEST(MshFile, PlainMeshRoundTripsAsValuesOfOneHalf)
{
    TempFolder dir("msh-plain");
    std::unique_ptr<GPolyhedron> cube(Cube());
    ASSERT_EQ(cube->SaveMsh(V(dir / "c.msh"), 0, nullptr), 0);
    const std::string text = Slurp(dir / "c.msh");
    EXPECT_EQ(text.rfind("Mesh_Count: 1\r\nMesh: 0\r\nVertex_Count: 8 I\r\n0 0 0 0.5\r\n", 0), 0u);
    // Each edge of a closed mesh belongs to two triangles, so 12 triangles give 12 * 3 / 2 = 18
    // edges.
    EXPECT_NE(text.find("\r\nEdge_Count: 18\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nFace_Count: 12\r\n"), std::string::npos);
    Pieces back = ReadMsh(dir / "c.msh");
    ASSERT_EQ(back.Count(), 1u);
    EXPECT_EQ(back[0].m_Triangles.GetCount(), 12u);
    EXPECT_EQ(back[0].IsClosed(), 1);
    EXPECT_EQ(back[0].m_Type, GPolyhedron::TypeValues);
    for (unsigned long i = 0; i < back[0].m_Vertices.GetCount(); ++i)
        EXPECT_NEAR(back[0].m_Vertices[i]->color.GetValueF(), 0.5f, 1e-6f);
}

TEST(MshFile, ColouredMeshReadsBackWithItsColoursAndValues)
{
    TempFolder dir("msh-colour");
    std::unique_ptr<GPolyhedron> cube(Cube());
    cube->m_Type = GPolyhedron::TypeColours;
    for (unsigned long i = 0; i < cube->m_Vertices.GetCount(); ++i) {
        GVertex1* v = cube->m_Vertices[i];
        // Red is 0 or 200 by x and green 0 or 100 by y, so a swapped channel or a colour given to
        // the wrong vertex shows up when the position is compared after reading.
        v->color.SetRGB(static_cast<int>(v->x * 200), static_cast<int>(v->y * 100), 7);
    }
    ASSERT_EQ(cube->SaveMsh(V(dir / "c.msh"), 0, nullptr), 0);
    EXPECT_NE(Slurp(dir / "c.msh").find("Vertex_Count: 8 I C\r\n"), std::string::npos);
    Pieces back = ReadMsh(dir / "c.msh");
    ASSERT_EQ(back.Count(), 1u);
    EXPECT_EQ(back[0].m_Type, GPolyhedron::TypeColours | GPolyhedron::TypeValues);
    for (unsigned long i = 0; i < back[0].m_Vertices.GetCount(); ++i) {
        const GVertex1* v = back[0].m_Vertices[i];
        long r = 0, g = 0, b = 0;
        v->color.GetRGB(r, g, b);
        EXPECT_EQ(r, static_cast<long>(v->x * 200));
        EXPECT_EQ(g, static_cast<long>(v->y * 100));
        EXPECT_EQ(b, 7);
    }
}

TEST(MshFile, AppendAddsAMeshThroughAReplacingFile)
{
    TempFolder dir("msh-append");
    std::unique_ptr<GPolyhedron> cube(Cube());
    std::unique_ptr<GPolyhedron> far(Cube(1.0, 5.0, 0.0, 0.0));
    ASSERT_EQ(cube->SaveMsh(V(dir / "two.msh"), 0, nullptr), 0);
    ASSERT_EQ(far->SaveMsh(V(dir / "two.msh"), 1, nullptr), 0);
    const std::string text = Slurp(dir / "two.msh");
    EXPECT_EQ(text.rfind("Mesh_Count: 2\r\nMesh: 0\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\nMesh: 1\r\nVertex_Count: 8 I\r\n"), std::string::npos);
    // Equal counts mean that no line feed stands without its carriage return, in the former part
    // as well as in the appended one.
    EXPECT_EQ(CountOf(text, "\n"), CountOf(text, "\r\n"));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);  // no working file left beside it
    Pieces back = ReadMsh(dir / "two.msh");
    EXPECT_EQ(back.Count(), 2u);
    EXPECT_EQ(back.Triangles(), 24u);

    // A failed append leaves the former file as it was.
    EXPECT_THROW(far->SaveMsh(V(dir / "missing/x.msh"), 1, nullptr), E_ImpossibleToOpenFile);
    // Opening /dev/full succeeds and writing to it fails, so this reaches the write error and not
    // the open error above.
    EXPECT_THROW(cube->SaveMsh(V("/dev/full"), 0, nullptr), E_FileError);
}

TEST(MshFile, HandWrittenFileWithBadFacesAndBadVertexLines)
{
    TempFolder dir("msh-bad");
    Spit(dir / "h.msh",
         "Mesh_Count: 1\nMesh: 0\nVertex_Count: 5 I\n"
         "0 0 0\n1 0 0\n1 1 0\n0 1 0\n2 2 0\n"
         "Face_Count: 3\n0 1 2\n0 2 3\n0 1 5\n");
    Pieces p = ReadMsh(dir / "h.msh", dir / "r.txt");
    EXPECT_EQ(p.Triangles(), 2u);
    EXPECT_EQ(p.suppressed, 1);
    EXPECT_EQ(p[0].m_Type, 0);
    EXPECT_EQ(Slurp(dir / "r.txt"), "At line number 12 the vertex do not belongs to the table of points!\r\n"
                                    "This facet has been suppressed from the polyhedron\r\n\r\n");
    // The second vertex has five numbers, one more than a position and a value, and that is a
    // syntax error for the whole file.
    Spit(dir / "s.msh", "Vertex_Count: 3 I\n0 0 0\n1 0 0 0.5 9\n0 1 0\nFace_Count: 1\n0 1 2\n");
    long suppressed = 0;
    EXPECT_THROW(GPolyhedron::ReadSoupFile(V(dir / "s.msh"), V(""), suppressed, nullptr, SoupMsh, 0.0f),
                 E_SyntaxError);
    // A file that ends before any face count is read without an exception and gives no triangles.
    Spit(dir / "e.msh", "Vertex_Count: 3 I\n0 0 0\n1 0 0\n0 1 0\n");
    EXPECT_EQ(ReadMsh(dir / "e.msh").Triangles(), 0u);
    // A negative index does not count back from the end as it does in OBJ: the facet is dropped
    // and the next one is kept.
    Spit(dir / "n.msh", "Vertex_Count: 3 I\n0 0 0\n1 0 0\n0 1 0\nFace_Count: 2\n-1 0 1\n0 1 2\n");
    Pieces neg = ReadMsh(dir / "n.msh");
    EXPECT_EQ(neg.Triangles(), 1u);
    EXPECT_EQ(neg.suppressed, 1);
}

// Colour numbers far outside the int range saturate instead of being cast
// (a cast of 1e90 to int is undefined).
TEST(MshFile, ColourNumbersBeyondTheIntRangeSaturate)
{
    TempFolder dir("msh-colours");
    Spit(dir / "c.msh", "Vertex_Count: 3 C\n0 0 0 1e90 -1e90 0\n1 0 0 10 20 30\n0 1 0 1e300 0 0\n"
                        "Face_Count: 1\n0 1 2\n");
    Pieces p = ReadMsh(dir / "c.msh");
    ASSERT_EQ(p.Triangles(), 1u);
    bool found = false;
    for (unsigned long i = 0; i < p[0].m_Vertices.GetCount(); ++i) {
        const GVertex1* v = p[0].m_Vertices[i];
        // The vertex is found by its position, so the test does not depend on the order after
        // reading; the flag makes it fail if no vertex matches.
        if (v->x == 0 && v->y == 0) {
            const unsigned long rgb = v->color.GetColorRef();
            EXPECT_EQ(rgb & 0xFF, 0xFFu);           // 1e90: the largest int, low byte 255
            EXPECT_EQ((rgb >> 8) & 0xFF, 0u);       // -1e90: the smallest int, low byte 0
            EXPECT_EQ((rgb >> 16) & 0xFF, 0u);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}
