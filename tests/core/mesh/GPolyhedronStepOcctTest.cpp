// STEP export read back by OpenCASCADE: the transfer, the validity of the
// solid and its volume, besides the entity numbering and the line layout.
#include <gtest/gtest.h>

#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Reader.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>

#include <cmath>
#include <sstream>

#include "core/runtime/E_Exception.h"
#include "core/runtime/Util1.h"
#include "tests/core/mesh/MeshFileTestUtil.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

using namespace meshfile;

namespace {

// Text after the last CR LF is dropped, so the result holds finished lines only. For "a\r\nb\r\nc"
// start moves from 0 to 3 to 6, nothing more is found, and the result is "a" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, p - start));
        start = p + 2;
    }
    return lines;
}

// Reads the file in the constructor. ok stays false when the file can't be read, when no root
// transfers or when the resulting shape is null, so a test has to assert ok before it uses shape.
struct Occt {
    TopoDS_Shape shape;
    bool ok = false;
    explicit Occt(const std::string& path)
    {
        STEPControl_Reader reader;
        if (reader.ReadFile(path.c_str()) != IFSelect_RetDone)
            return;
        if (reader.TransferRoots() < 1)
            return;
        shape = reader.OneShape();
        ok = !shape.IsNull();
    }
    int Count(TopAbs_ShapeEnum kind) const
    {
        int n = 0;
        // The explorer visits a sub-shape once per occurrence. An edge shared by two faces would
        // count twice, while a face belonging to one shell counts once.
        for (TopExp_Explorer e(shape, kind); e.More(); e.Next())
            ++n;
        return n;
    }
};

}  // namespace

// Entities are numbered in one run. Four vertices take two numbers each, #14 to #21; six edges
// take five each, #22 to #51; four faces take eleven each, #52 to #95. The shell is therefore #96
// and the last entity #103.
TEST(StepFile, TetrahedronNumberingFromFourteen)
{
    TempFolder dir("step-tetra");
    std::unique_ptr<GPolyhedron> tetra(Tetra());
    ASSERT_EQ(tetra->SaveStep(V(dir / "t.stp"), nullptr), 0);
    const std::string text = Slurp(dir / "t.stp");
    // A bare LF would make the first count larger than the second.
    EXPECT_EQ(CountOf(text, "\n"), CountOf(text, "\r\n"));
    EXPECT_EQ(CountOf(text, "VERTEX_POINT("), 4u);
    EXPECT_EQ(CountOf(text, "EDGE_CURVE("), 6u);
    EXPECT_EQ(CountOf(text, "ADVANCED_FACE("), 4u);
    // In a closed, consistently oriented mesh the two faces at an edge run along it in opposite
    // directions, so 6 of the 12 edge uses are reversed.
    EXPECT_EQ(CountOf(text, ",.F.);"), 6u);
    EXPECT_NE(text.find("\r\n#14 = VERTEX_POINT('',#15);\r\n#15 = CARTESIAN_POINT('',(0.0,0.0,0.0));"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n#22 = EDGE_CURVE("), std::string::npos);
    EXPECT_NE(text.find("\r\n#52 = ADVANCED_FACE('',(#53),#58,.T.);"), std::string::npos);
    EXPECT_NE(text.find("\r\n#96 = CLOSED_SHELL('',(#52,#63,#74,#85));\r\n#97 = MANIFOLD_SOLID_BREP('',#96);\r\n"
                        "#98 = SHAPE_DEFINITION_REPRESENTATION(#10,#99);\r\n"
                        "#99 = ADVANCED_BREP_SHAPE_REPRESENTATION('',(#97,#100),#3);\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n#103 = DIRECTION('',(1.0,0.0,0.0));\r\nENDSEC;\r\nEND-ISO-10303-21;\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("#104"), std::string::npos);
}

TEST(StepFile, FixedEntitiesFoldingAndProductName)
{
    TempFolder dir("step-lines");
    std::unique_ptr<GPolyhedron> tetra(Tetra());
    ASSERT_EQ(tetra->SaveStep(V(dir / "it's.stp"), nullptr), 0);
    const std::vector<std::string> lines = Lines(Slurp(dir / "it's.stp"));
    for (const std::string& l : lines)
        EXPECT_LE(l.size(), 100u) << l;
    // Gives the index of the first line that begins with start, or lines.size() when there is
    // none. The ASSERT_LT checks on e3 and name stop the test in that case.
    auto at = [&](const std::string& start) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(start, 0) == 0)
                return i;
        return lines.size();
    };
    const std::size_t e3 = at("#3 = ");
    ASSERT_LT(e3 + 1, lines.size());
    // A single entity folded over two lines: the break falls between two of its parts, and the
    // continuation starts with blanks.
    EXPECT_EQ(lines[e3], "#3 = ( GEOMETRIC_REPRESENTATION_CONTEXT(3) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#7))");
    EXPECT_EQ(lines[e3 + 1], "  GLOBAL_UNIT_ASSIGNED_CONTEXT((#4,#5,#6)) REPRESENTATION_CONTEXT('','WORKASPACE'));");
    char expected[128];
    // %E prints six decimals and an exponent, as in 1.000000E-03, so the accuracy is compared as
    // the text the file has to hold.
    std::snprintf(expected, sizeof expected,
                  "#7 = UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(%E),#4,'distance_accuracy_value', '');",
                  static_cast<double>(Util1::AbsoluteAccuracyGet()));
    EXPECT_EQ(lines[at("#7 = ")], expected);
    // A STEP string writes an apostrophe as two, so the file name it's.stp has to appear as
    // it''s.stp.
    EXPECT_EQ(lines[at("#8 = ")], "#8 = PRODUCT('it''s.stp','it''s.stp','',(#9));");
    const std::size_t name = at(" FILE_NAME(");
    ASSERT_LT(name + 1, lines.size());
    EXPECT_EQ(lines[name + 1][0], ' ');
    EXPECT_EQ(lines[0], "ISO-10303-21;");
}

TEST(StepFile, ClosedMeshIsAValidSolidOfTheMeshVolume)
{
    TempFolder dir("step-solid");
    std::unique_ptr<GPolyhedron> cube(Cube(3.0, 10.0, -2.0, 0.25));
    ASSERT_EQ(cube->SaveStep(V(dir / "cube.stp"), nullptr), 0);
    Occt occt(dir / "cube.stp");
    ASSERT_TRUE(occt.ok);
    EXPECT_EQ(occt.Count(TopAbs_SOLID), 1);
    // Two triangles on each of the six sides: coplanar triangles stay separate faces.
    EXPECT_EQ(occt.Count(TopAbs_FACE), 12);
    BRepCheck_Analyzer analyzer(occt.shape);
    EXPECT_TRUE(analyzer.IsValid());
    GProp_GProps props;
    BRepGProp::VolumeProperties(occt.shape, props);
    const double volume = std::fabs(Volume(*cube));
    // No density is given, so the mass is the volume. The margin is relative and follows the size
    // of the cube.
    EXPECT_NEAR(props.Mass(), volume, volume * 1e-9);

    std::unique_ptr<GPolyhedron> tetra(Tetra());
    ASSERT_EQ(tetra->SaveStep(V(dir / "t.stp"), nullptr), 0);
    Occt t(dir / "t.stp");
    ASSERT_TRUE(t.ok);
    EXPECT_TRUE(BRepCheck_Analyzer(t.shape).IsValid());
    GProp_GProps tp;
    BRepGProp::VolumeProperties(t.shape, tp);
    EXPECT_NEAR(tp.Mass(), 1.0 / 6.0, 1e-9 / 6.0);
}

TEST(StepFile, OpenMeshIsAShellBasedSurfaceModelWithAFoldedShellLine)
{
    TempFolder dir("step-open");
    std::unique_ptr<GPolyhedron> grid(Grid(5));
    ASSERT_EQ(grid->SaveStep(V(dir / "g.stp"), nullptr), 0);
    const std::string text = Slurp(dir / "g.stp");
    EXPECT_NE(text.find("OPEN_SHELL('',("), std::string::npos);
    EXPECT_NE(text.find("SHELL_BASED_SURFACE_MODEL('',(#"), std::string::npos);
    EXPECT_NE(text.find("MANIFOLD_SURFACE_SHAPE_REPRESENTATION('',(#"), std::string::npos);
    const std::vector<std::string> lines = Lines(text);
    std::size_t shell = 0;
    while (shell < lines.size() && lines[shell].find("OPEN_SHELL") == std::string::npos)
        ++shell;
    ASSERT_LT(shell + 1, lines.size());
    EXPECT_LE(lines[shell].size(), 99u);
    EXPECT_EQ(lines[shell + 1][0], ' ');
    Occt occt(dir / "g.stp");
    ASSERT_TRUE(occt.ok);
    // Fifty faces are what 5 by 5 cells of two triangles give.
    EXPECT_EQ(occt.Count(TopAbs_FACE), 50);
}

TEST(StepFile, SingleTriangleAndEmptyMesh)
{
    TempFolder dir("step-small");
    topotest::Mesh one;
    topotest::Build(one, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    ASSERT_EQ(one.poly->SaveStep(V(dir / "one.stp"), nullptr), 0);
    const std::string text = Slurp(dir / "one.stp");
    EXPECT_EQ(CountOf(text, "EDGE_CURVE("), 3u);
    EXPECT_NE(text.find("OPEN_SHELL"), std::string::npos);

    // Without vertices, edges or faces the shell takes the first free number, #14, and its face
    // list is empty.
    GPolyhedron empty;
    ASSERT_EQ(empty.SaveStep(V(dir / "empty.stp"), nullptr), 0);
    const std::string e = Slurp(dir / "empty.stp");
    EXPECT_NE(e.find("#14 = CLOSED_SHELL('',());\r\n#15 = MANIFOLD_SOLID_BREP('',#14);"), std::string::npos);
}

TEST(StepFile, ZeroLengthEdgeWritesFiniteDirectionsAndFailuresLeaveNothing)
{
    TempFolder dir("step-degenerate");
    topotest::Mesh m;
    // Corners 0 and 1 coincide, so the edge between them has length zero. Dividing by that length
    // for a direction would put NaN into the file.
    topotest::Build(m, {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {1, 3, 2}});
    ASSERT_EQ(m.poly->SaveStep(V(dir / "d.stp"), nullptr), 0);
    const std::string text = Slurp(dir / "d.stp");
    for (const char* bad : {"NAN", "nan", "INF", "inf"})
        EXPECT_EQ(text.find(bad), std::string::npos) << bad;

    // /dev/full can be opened but refuses data, so this failure comes from writing. The missing
    // folder at the end fails at opening and gives another exception.
    EXPECT_THROW(m.poly->SaveStep(V("/dev/full"), nullptr), E_FileError);
    for (GTriangle1* t : m.t)
        EXPECT_EQ(t->m_Link, nullptr);
    // The next export of the same mesh is complete.
    ASSERT_EQ(m.poly->SaveStep(V(dir / "again.stp"), nullptr), 0);
    const std::string again = Slurp(dir / "again.stp");
    // The comparison starts at #9 because #8 holds the file name, which differs between the two
    // exports.
    EXPECT_EQ(again.substr(again.find("#9 = ")), text.substr(text.find("#9 = ")));
    EXPECT_THROW(m.poly->SaveStep(V(dir / "none/x.stp"), nullptr), E_ImpossibleToOpenFile);
}
