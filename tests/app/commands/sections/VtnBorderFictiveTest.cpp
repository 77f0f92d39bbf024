// The border and fictive line engine: on a filleted box edge, the border
// lines against the analytic tangency lines and the fictive line against the
// sharp edge (curvature written analytically, then computed from the mesh);
// its routines on small cases.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "app/commands/sections/BorderFictiveData.h"
#include "app/commands/sections/VtnBorderFictive.h"
#include "core/runtime/TableSimple.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/SoupParser.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"
#include "scene/components/DMultiLine.h"
#include "tests/app/commands/sections/FilletedBox.h"

namespace {

using fillet_test::FilletedBox;

struct Lines {
    TableSimpleOf<DMultiLine> side1, side2, fictive;
    ~Lines()
    {
        side1.DeleteAll();
        side2.DeleteAll();
        fictive.DeleteAll();
    }
};

double Dist2(const GPointDouble& p, double y, double z) { return std::hypot(p.y - y, p.z - z); }

// The worst distance of a table's points to the line along x through (y, z).
double Worst(const TableSimpleOf<DMultiLine>& t, double y, double z)
{
    double worst = 0.0;
    for (unsigned long k = 0; k < t.m_Count; ++k)
        for (unsigned long j = 0; j < t.GetAt(k)->m_Entity->GetNumber(); ++j)
            worst = std::max(worst, Dist2(*t.GetAt(k)->m_Entity->GetElm(j), y, z));
    return worst;
}

void WriteCurvatureFromMesh(GPolyhedron& mesh)
{
    char err[256] = {0};
    ASSERT_TRUE(fillet_test::WriteToolCurvature(mesh, err)) << err;
}

class VtnBorderFictive : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        box.spacing = 0.5;
        fillet_test::BuildFilletedBox(mesh, box, 1.0, !GetParam());
        if (GetParam())
            WriteCurvatureFromMesh(*mesh.poly);
        line = fillet_test::MiddleLine(box, 5.0, 35.0, 31);
    }
    int32_t Prepare(int32_t wanted = 15)
    {
        count = wanted;
        return engine.Prepare(0, mesh.poly, &line, &count, &mean, 0, nullptr);
    }
    FilletedBox box;
    topotest::Mesh mesh;
    GMultiLine line;
    ::VtnBorderFictive engine;
    int32_t count = 0;
    float mean = 0.0f;
};

// Every step of a line along the fillet is usable; the variable width finds
// the tangency lines on both sides and the fictive line the sharp edge, in
// one piece per table.
TEST_P(VtnBorderFictive, VariableWidthFindsTheTangencyLinesAndTheSharpEdge)
{
    ASSERT_EQ(Prepare(), 0) << engine.MessageText();
    EXPECT_EQ(count, engine.StepCount());
    EXPECT_GE(count, 15);
    const BorderFictiveData& d = engine.Data();
    for (unsigned long i = 0; i < d.m_Items.m_Count; ++i)
        EXPECT_GT(d.m_Items.GetAt(i)->m_Width, 0.0) << "step " << i;
    EXPECT_GT(mean, 0.0f);
    Lines out;
    ASSERT_EQ(engine.Compute(0, 50.0f, 1, 1, &out.side1, &out.side2, &out.fictive, 0, nullptr), 0);
    ASSERT_EQ(out.side1.m_Count, 1u);
    ASSERT_EQ(out.side2.m_Count, 1u);
    ASSERT_EQ(out.fictive.m_Count, 1u);
    EXPECT_GT(out.side1.GetAt(0)->m_Entity->GetNumber(), 10u);
    const double tol = box.r / 20.0;
    // Side 1 starts on whichever side the first step put first.
    const bool topFirst = out.side1.GetAt(0)->m_Entity->GetElm(0)->z > -box.r / 2;
    EXPECT_LT(Worst(topFirst ? out.side1 : out.side2, -box.r, 0.0), tol);
    EXPECT_LT(Worst(topFirst ? out.side2 : out.side1, 0.0, -box.r), tol);
    EXPECT_LT(Worst(out.fictive, 0.0, 0.0), tol);
    EXPECT_TRUE(engine.Messages().empty()) << engine.MessageText();
}

// A constant width W puts the border points W / 2 from the middle of the
// section along it: on the arc, W / (2 r) radians either side of 45 degrees.
TEST_P(VtnBorderFictive, ConstantWidthPutsTheBordersHalfTheWidthFromTheMiddle)
{
    ASSERT_EQ(Prepare(), 0);
    const double W = 4.0;
    Lines out;
    ASSERT_EQ(engine.Compute(1, static_cast<float>(100.0 * W), 1, 0, &out.side1, &out.side2, nullptr, 0, nullptr), 0);
    ASSERT_EQ(out.side1.m_Count, 1u);
    EXPECT_EQ(out.fictive.m_Count, 0u);
    const double a = W / 2.0 / box.r;
    const double c1 = M_PI / 4 + a, c2 = M_PI / 4 - a;
    const double y1 = -box.r + box.r * std::cos(c1), z1 = -box.r + box.r * std::sin(c1);
    const double y2 = -box.r + box.r * std::cos(c2), z2 = -box.r + box.r * std::sin(c2);
    const bool firstTop = out.side1.GetAt(0)->m_Entity->GetElm(0)->z > out.side2.GetAt(0)->m_Entity->GetElm(0)->z;
    EXPECT_LT(Worst(firstTop ? out.side1 : out.side2, y1, z1), 0.05);
    EXPECT_LT(Worst(firstTop ? out.side2 : out.side1, y2, z2), 0.05);
}

// Runs of successful steps: two give nothing, three one component per
// table, and the three tables describe the same stretches.
TEST_P(VtnBorderFictive, RunsOfTwoStepsGiveNothingAndOfThreeOneComponent)
{
    ASSERT_EQ(Prepare(), 0);
    BorderFictiveData& d = engine.Data();
    ASSERT_GE(d.m_Items.m_Count, 12u);
    // usable: 0 1 | 3 4 5 | 7 8 | 10 11 ... (2, 6, 9 unusable)
    for (unsigned long i : {2ul, 6ul, 9ul})
        d.m_Items.GetAt(i)->m_Width = -1.0;
    for (unsigned long i = 12; i < d.m_Items.m_Count; ++i)
        d.m_Items.GetAt(i)->m_Width = -1.0;
    Lines out;
    ASSERT_EQ(engine.Compute(0, 50.0f, 1, 1, &out.side1, &out.side2, &out.fictive, 0, nullptr), 0);
    ASSERT_EQ(out.side1.m_Count, 1u);
    ASSERT_EQ(out.side2.m_Count, 1u);
    ASSERT_EQ(out.fictive.m_Count, 1u);
    EXPECT_EQ(out.side1.GetAt(0)->m_Entity->GetNumber(), 3u);
    EXPECT_EQ(out.fictive.GetAt(0)->m_Entity->GetNumber(), 3u);
    EXPECT_NEAR(out.side1.GetAt(0)->m_Entity->GetElm(0)->x, d.m_FeatureLine.GetElm(3)->x, 0.1);

    // A line on which every step fails gives no component at all.
    for (unsigned long i = 0; i < d.m_Items.m_Count; ++i)
        d.m_Items.GetAt(i)->m_Width = -1.0;
    Lines none;
    EXPECT_EQ(engine.Compute(0, 50.0f, 1, 1, &none.side1, &none.side2, &none.fictive, 0, nullptr), 0);
    EXPECT_EQ(none.side1.m_Count + none.side2.m_Count + none.fictive.m_Count, 0u);
}

// Sections of every other step reversed: their border points come out in
// the other order, and are swapped back so that each line keeps its side.
TEST_P(VtnBorderFictive, ReversedSectionsKeepTheBorderLinesOnTheirSides)
{
    ASSERT_EQ(Prepare(), 0);
    BorderFictiveData& d = engine.Data();
    for (unsigned long i = 1; i < d.m_Sections.m_Count; i += 2) {
        d.m_Sections.GetAt(i)->Reverse();
        *d.m_Across.GetAt(i) = -*d.m_Across.GetAt(i);
    }
    Lines out;
    ASSERT_EQ(engine.Compute(0, 50.0f, 1, 1, &out.side1, &out.side2, &out.fictive, 0, nullptr), 0);
    ASSERT_EQ(out.side1.m_Count, 1u);
    const GMultiLine& a = *out.side1.GetAt(0)->m_Entity;
    const bool top = a.GetElm(0)->z > -box.r / 2;
    for (unsigned long j = 0; j < a.GetNumber(); ++j)
        EXPECT_EQ(a.GetElm(j)->z > -box.r / 2, top) << "point " << j;
}

// The same on a box whose edge OpenCASCADE rounded and gmsh meshed
// (unstructured triangles, read back from binary STL), the curvature
// computed from the mesh.
// On a mesh much finer than the fillet, the first section's walks stop
// long before the zone ends: the line's start must still get the zone's
// width, its border points on the tangency lines like the middle's.
TEST(VtnBorderFictiveFine, TheLineStartGetsTheWidthOfTheZone)
{
    FilletedBox box;
    box.spacing = 0.1;
    box.length = 4.0;
    box.arcSegments = static_cast<int>(std::lround(M_PI / 2.0 * box.r / box.spacing));
    topotest::Mesh mesh;
    fillet_test::BuildFilletedBox(mesh, box, 1.0, true);
    const GMultiLine line = fillet_test::MiddleLine(box, 0.5, 3.5, 61);
    ::VtnBorderFictive engine;
    int32_t count = 30;
    float mean = 0.0f;
    ASSERT_EQ(engine.Prepare(0, mesh.poly, &line, &count, &mean, 0, nullptr), 0) << engine.MessageText();
    Lines out;
    ASSERT_EQ(engine.Compute(0, 50.0f, 1, 1, &out.side1, &out.side2, &out.fictive, 0, nullptr), 0);
    ASSERT_EQ(out.side1.m_Count, 1u);
    ASSERT_EQ(out.side2.m_Count, 1u);
    // The border points within a few mesh spacings of the tangency lines,
    // the fictive line within a twentieth of the radius of the edge.
    const double tol = 3.5 * box.spacing;
    const bool topFirst = out.side1.GetAt(0)->m_Entity->GetElm(0)->z > -box.r / 2;
    EXPECT_LT(Worst(topFirst ? out.side1 : out.side2, -box.r, 0.0), tol);
    EXPECT_LT(Worst(topFirst ? out.side2 : out.side1, 0.0, -box.r), tol);
    EXPECT_LT(Worst(out.fictive, 0.0, 0.0), box.r / 20.0);
}

TEST(VtnBorderFictiveStl, FilletedBoxMeshedByGmsh)
{
    if (std::system("command -v gmsh > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "gmsh is not installed";
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path dir = std::filesystem::path(tmp ? tmp : "/tmp") / "vtn-fillet-stl";
    std::filesystem::create_directories(dir);
    const double r = 5.0;
    {
        std::ofstream geo(dir / "fillet.geo");
        geo << "SetFactory(\"OpenCASCADE\");\n"
               "Box(1) = {0, -12, -12, 30, 12, 12};\n"
               "e() = Curve In BoundingBox{-1, -0.1, -0.1, 31, 0.1, 0.1};\n"
               "Fillet{1}{e()}{" << r << "}\n"
               "Mesh.MeshSizeMax = 0.6;\nMesh.MeshSizeMin = 0.3;\n";
    }
    const std::string stl = (dir / "fillet.stl").string();
    const std::string cmd = "gmsh -2 -format stl -bin -o '" + stl + "' '" + (dir / "fillet.geo").string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    long suppressed = 0;
    std::unique_ptr<TableSimpleOf<GPolyhedron>> meshes(
        GPolyhedron::ReadExplodedPoly(VtnString(stl.c_str()), VtnString(""), suppressed, nullptr, SoupStlUnknown, 0.0f));
    ASSERT_TRUE(meshes);
    ASSERT_EQ(meshes->m_Count, 1u);
    GPolyhedron& mesh = *meshes->GetAt(0);
    mesh.NormalCompressedUpdate(6);
    WriteCurvatureFromMesh(mesh);
    GMultiLine line;
    const double yz = -r + r / std::sqrt(2.0);
    for (int k = 0; k <= 20; ++k)
        line.InsertLast(GPointDouble(5.0 + k, yz, yz), 0.0f);
    ::VtnBorderFictive engine;
    int32_t count = 15;
    float mean = 0.0f;
    ASSERT_EQ(engine.Prepare(0, &mesh, &line, &count, &mean, 0, nullptr), 0) << engine.MessageText();
    Lines out;
    ASSERT_EQ(engine.Compute(0, 50.0f, 1, 1, &out.side1, &out.side2, &out.fictive, 0, nullptr), 0);
    ASSERT_EQ(out.side1.m_Count, 1u);
    EXPECT_GE(out.side1.GetAt(0)->m_Entity->GetNumber(), 10u);
    const bool topFirst = out.side1.GetAt(0)->m_Entity->GetElm(0)->z > -r / 2;
    EXPECT_LT(Worst(topFirst ? out.side1 : out.side2, -r, 0.0), r / 20);
    EXPECT_LT(Worst(topFirst ? out.side2 : out.side1, 0.0, -r), r / 20);
    EXPECT_LT(Worst(out.fictive, 0.0, 0.0), r / 20);
    meshes->DeleteAll();
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Curvature, VtnBorderFictive, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FromTheMesh" : "Analytic"; });

// Where the curvature says the surface is flat (radius above ten times the
// small radius), the steps are unusable and left out of the mean width.
TEST(BorderFictiveData, FlatStepsAreUnusable)
{
    FilletedBox box;
    box.spacing = 0.5;
    topotest::Mesh mesh;
    fillet_test::BuildFilletedBox(mesh, box, 1.0);
    for (GVertex1* v : mesh.v)
        if (v->x > 25.0)
            v->color.SetValue(static_cast<float>(1.0 / (1000.0 * box.r)));
    GMultiLine line = fillet_test::MiddleLine(box, 5.0, 35.0, 31);
    ::VtnBorderFictive engine;
    int32_t count = 15;
    float mean = 0.0f;
    ASSERT_EQ(engine.Prepare(0, mesh.poly, &line, &count, &mean, 0, nullptr), 0);
    const BorderFictiveData& d = engine.Data();
    double sum = 0.0;
    long used = 0;
    for (unsigned long i = 0; i < d.m_Items.m_Count; ++i) {
        const double x = d.m_FeatureLine.GetElm(i)->x;
        const double w = d.m_Items.GetAt(i)->m_Width;
        if (x < 24.0) {
            EXPECT_GT(w, 0.0) << "x " << x;
        } else if (x > 26.0) {
            EXPECT_EQ(w, -1.0) << "x " << x;
        }
        if (w != -1.0) {
            sum += w;
            ++used;
        }
        // Every table keeps one element per step.
        EXPECT_TRUE(d.m_Across.GetAt(i) && d.m_Normals.GetAt(i) && d.m_Centres.GetAt(i) && d.m_Sections.GetAt(i));
    }
    EXPECT_EQ(d.m_Across.m_Count, d.m_Items.m_Count);
    EXPECT_EQ(d.m_Sections.m_Count, d.m_Items.m_Count);
    ASSERT_GT(used, 0);
    EXPECT_NEAR(mean, sum / used, 1e-3);
}

// Without curvature values every radius fails: only the last point is left
// and no radius threshold exists. Too short a line cannot be smoothed.
TEST(BorderFictiveData, PrepareRefusesMeshesWithoutCurvatureAndBadLines)
{
    FilletedBox box;
    topotest::Mesh mesh;
    fillet_test::BuildFilletedBox(mesh, box, 1.0, false);
    for (GVertex1* v : mesh.v)
        v->color.SetValue(2e37f);
    mesh.v[0]->color.SetValue(std::nanf(""));
    GMultiLine line = fillet_test::MiddleLine(box, 5.0, 35.0, 31);
    ::VtnBorderFictive engine;
    int32_t count = 15;
    float mean = -1.0f;
    EXPECT_EQ(engine.Prepare(0, mesh.poly, &line, &count, &mean, 0, nullptr), 2);
    GMultiLine single;
    single.InsertLast(GPointDouble(1, 1, 1), 0.0f);
    ::VtnBorderFictive other;
    count = 15;
    EXPECT_EQ(other.Prepare(0, mesh.poly, &single, &count, &mean, 0, nullptr), 1);
    // Compute before any Prepare has nothing to work on.
    Lines out;
    EXPECT_EQ(other.Compute(0, 50.0f, 1, 1, &out.side1, &out.side2, &out.fictive, 0, nullptr), 2);
    EXPECT_EQ(out.side1.m_Count, 0u);
}

// The radius at a point: the inverse of the curvature interpolated from the
// corners by distance; a corner without a value, a non-finite value or a
// zero curvature gives none.
TEST(BorderFictiveData, MeshPointRadiusOnKnownCurvatures)
{
    topotest::Mesh m;
    const double h = std::sqrt(3.0) / 2.0;
    topotest::Build(m, {{0, 0, 0}, {1, 0, 0}, {0.5, h, 0}}, {{0, 1, 2}});
    BorderFictiveData d;
    d.m_Mesh = m.poly;
    const GPointDouble centroid(0.5, h / 3.0, 0.0);
    struct Case {
        float k0, k1, k2;
        GPointDouble p;
        long status;
        double radius;
    } cases[] = {
        {0.2f, 0.2f, 0.2f, centroid, 0, 5.0},
        {0.1f, 0.2f, 0.3f, centroid, 0, 5.0},            // the mean at the centroid
        {0.5f, 0.1f, 0.1f, GPointDouble(0, 0, 0), 0, 2.0},  // corner 0 of an equilateral triangle
        {-0.25f, -0.25f, -0.25f, centroid, 0, -4.0},     // signed
        {2e37f, 0.2f, 0.2f, centroid, 1, 0.0},
        {std::nanf(""), 0.2f, 0.2f, centroid, 1, 0.0},
        {INFINITY, 0.2f, 0.2f, centroid, 1, 0.0},
        {0.0f, 0.0f, 0.0f, centroid, 3, 0.0},
    };
    for (const Case& c : cases) {
        m.v[0]->color.SetValue(c.k0);
        m.v[1]->color.SetValue(c.k1);
        m.v[2]->color.SetValue(c.k2);
        float r = 0.0f;
        const long st = d.MeshPointRadius(0, c.p, &r);
        EXPECT_EQ(st, c.status) << c.k0 << " " << c.k1 << " " << c.k2;
        if (st == 0) {
            EXPECT_NEAR(r, c.radius, 1e-4);
        }
    }
    float r = 0.0f;
    EXPECT_EQ(d.MeshPointRadius(7, centroid, &r), 4);
}

// The end of a line is on the free border when it lies strictly nearest a
// free edge; ties between two edge lines never report it.
TEST(BorderFictiveData, EndOnBorderTiesNeverReportTheBorder)
{
    topotest::Mesh m;
    topotest::Build(m, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
    BorderFictiveData d;
    d.m_Mesh = m.poly;
    struct Case {
        GPointDouble p;
        long expected;
    } cases[] = {
        {GPointDouble(1.0, 0.01, 0), 1},   // near edge 0-1
        {GPointDouble(0.01, 1.0, 0), 1},   // near edge 0-2
        {GPointDouble(0.99, 0.99, 0), 1},  // near edge 1-2
        {GPointDouble(0.3, 0.3, 0), 0},    // tie between 0-1 and 0-2
        {GPointDouble(0, 0, 0), 0},        // on the corner: a tie
    };
    for (const Case& c : cases) {
        GMultiLine line;
        line.InsertLast(c.p, 0.0f);
        EXPECT_EQ(d.EndOnBorder(line), c.expected) << c.p.x << " " << c.p.y;
    }
    GMultiLine empty;
    EXPECT_EQ(d.EndOnBorder(empty), 2);
}

// Half-walks on a flat grid, started inside a triangle, on a vertex and on
// an edge: straight along the direction, in the plane, ending at the free
// border or by their length limit.
TEST(BorderFictiveData, HalfWalksFromInsideOnAVertexAndOnAnEdge)
{
    topotest::Mesh m;
    topotest::Grid(m, 10);
    m.poly->NormalCompressedUpdate(6);
    BorderFictiveData d;
    d.m_Mesh = m.poly;
    auto triangleAt = [&](const GPointDouble& p) {
        GPointDouble q;
        GTriangle1* t = nullptr;
        EXPECT_EQ(m.poly->GetProjPoint(p, nullptr, q, t, nullptr, 0, nullptr), 0);
        return t;
    };
    struct Case {
        const char* name;
        GPointDouble start;
        GVector3 dir;
    } cases[] = {
        {"inside", GPointDouble(7.3, 5.2, 0), GVector3(1, 0, 0)},
        {"vertex", GPointDouble(7, 5, 0), GVector3(1, 0, 0)},
        {"edge", GPointDouble(7.5, 5.0, 0), GVector3(0, 1, 0)},
        {"diagonal edge", GPointDouble(5.5, 5.5, 0), GVector3(1, 0, 0)},
        {"along an edge", GPointDouble(6.5, 5.0, 0), GVector3(1, 0, 0)},
    };
    for (const Case& c : cases) {
        GMultiLine half;
        ASSERT_EQ(d.WalkHalfSection(c.start, triangleAt(c.start), c.dir, half), 0) << c.name;
        ASSERT_GE(half.GetNumber(), 2u) << c.name;
        for (unsigned long j = 1; j < half.GetNumber(); ++j) {
            const GVector3 step = *half.GetElm(j) - *half.GetElm(j - 1);
            EXPECT_GT(step * c.dir, 0.0) << c.name << " point " << j;
            EXPECT_NEAR((*half.GetElm(j) - c.start) * (c.dir ^ GVector3(0, 0, 1)), 0.0, 1e-6) << c.name;
        }
        const GPointDouble& end = *half.GetElm(half.GetNumber() - 1);
        // The grid ends at 10: the walks along +x reach it.
        if (c.dir.x > 0.5)
            EXPECT_NEAR(end.x, 10.0, 1e-6) << c.name;
        else
            EXPECT_GT(end.y, 8.0) << c.name;
    }
}

// A section of a flat grid: 51 points, its sides cut at half the width
// measured along the surface; at the free border it is built short and
// reported as touching the border.
TEST(BorderFictiveData, BuildSectionCutsTheSidesAtHalfTheWidth)
{
    topotest::Mesh m;
    topotest::Grid(m, 20);
    m.poly->NormalCompressedUpdate(6);
    BorderFictiveData d;
    d.m_Mesh = m.poly;
    d.m_Across.RecordNewElm_I(new GVector3(1, 0, 0));
    d.m_Normals.RecordNewElm_I(new GVector3(0, 1, 0));
    const GPointDouble start(10.3, 10.2, 0);
    GPointDouble q;
    GTriangle1* t = nullptr;
    ASSERT_EQ(m.poly->GetProjPoint(start, nullptr, q, t, nullptr, 0, nullptr), 0);
    double width = 4.0;
    GMultiLine s;
    ASSERT_EQ(d.BuildSection(0, 5.0, &width, q, t, s), 0);
    ASSERT_EQ(s.GetNumber(), 51u);
    EXPECT_NEAR(s.GetPerimeter(), 4.0, 1e-6);
    EXPECT_NEAR(std::fabs(s.GetElm(0)->x - 10.3), 2.0, 1e-6);
    EXPECT_NEAR(s.GetElm(0)->x + s.GetElm(50)->x, 2 * 10.3, 1e-6);
    for (unsigned long k = 0; k < 51; ++k)
        EXPECT_NEAR(s.GetElm(k)->y, 10.2, 1e-6);
    // Near the free border (x = 20) the side stops there and the section is
    // reported as touching the border.
    const GPointDouble nearBorder(19.0, 10.2, 0);
    ASSERT_EQ(m.poly->GetProjPoint(nearBorder, nullptr, q, t, nullptr, 0, nullptr), 0);
    width = 4.0;
    EXPECT_EQ(d.BuildSection(0, 5.0, &width, q, t, s), 1);
    ASSERT_GT(s.GetNumber(), 0u);
    EXPECT_LE(std::max(s.GetElm(0)->x, s.GetElm(s.GetNumber() - 1)->x), 20.0 + 1e-6);
    // Beyond the steps prepared: 2.
    EXPECT_EQ(d.BuildSection(3, 5.0, &width, q, t, s), 2);
}

// The rebuilt section: 17 points h / 34 apart, then 8 points h / 16 apart,
// on each side of the middle.
TEST(BorderFictiveData, RebuildSectionSpacing)
{
    topotest::Mesh m;
    topotest::Grid(m, 20);
    m.poly->NormalCompressedUpdate(6);
    BorderFictiveData d;
    d.m_Mesh = m.poly;
    GMultiLine S;
    for (int k = 0; k <= 100; ++k)
        S.InsertLast(GPointDouble(10.2, 4.0 + 0.12 * k, 0), 0.0f);  // length 12, middle at index 50
    GMultiLine T;
    ASSERT_EQ(d.RebuildSection(50, 50, 10.0, S, T), 0);
    ASSERT_EQ(T.GetNumber(), 51u);
    const double h = 5.0;
    EXPECT_NEAR(T.GetElm(25)->y, 10.0, 1e-9);
    for (int k = 1; k <= 25; ++k) {
        const double expected = k <= 17 ? h / 34 : h / 16;
        EXPECT_NEAR(T.GetElm(25 + k)->y - T.GetElm(24 + k)->y, expected, 1e-7) << k;
        EXPECT_NEAR(T.GetElm(25 - k + 1)->y - T.GetElm(25 - k)->y, expected, 1e-7) << k;
    }
}

// A zone fit on an exact arc between straight flanks: the arc's circle with
// no error; fewer than three points between the ends is refused.
TEST(BorderFictiveData, FitZoneFindsTheArcOfTheZone)
{
    BorderFictiveData d;
    GMultiLine t;
    const double r = 5.0;
    for (int k = 0; k < 10; ++k)
        t.InsertLast(GPointDouble(0, -r - 10.0 + k, 0), 0.0f);  // flank on z = 0
    for (int k = 0; k <= 30; ++k) {
        const double a = M_PI / 2 * (1 - k / 30.0);
        t.InsertLast(GPointDouble(0, -r + r * std::cos(a), -r + r * std::sin(a)), 0.0f);
    }
    for (int k = 1; k <= 10; ++k)
        t.InsertLast(GPointDouble(0, 0, -r - k), 0.0f);
    float eL = 0, eR = 0, eC = 0;
    double radius = 0;
    GPointDouble centre;
    const GVector3 normal(1, 0, 0);
    ASSERT_EQ(d.FitZone(t, 10, 40, normal, &eL, &eR, &eC, &radius, &centre), 0);
    EXPECT_NEAR(radius, r, 1e-3);
    EXPECT_NEAR(centre.y, -r, 1e-3);
    EXPECT_NEAR(centre.z, -r, 1e-3);
    EXPECT_LT(eC, 1e-3);
    EXPECT_EQ(d.FitZone(t, 10, 12, normal, &eL, &eR, &eC, &radius, &centre), 1);
}

// The sorted list of the best pairs: a new entry goes before the first
// strictly greater cost, the last falls off; an equal cost goes after, a
// cost above all of them changes nothing.
TEST(BorderFictiveData, KeepBest)
{
    struct Case {
        long id;
        double cost;
        long ids[3];
    } cases[] = {
        {1, 5.0, {1, 0, 0}},
        {2, 3.0, {2, 1, 0}},
        {3, 4.0, {2, 3, 1}},
        {4, 3.0, {2, 4, 3}},
        {5, 9.0, {2, 4, 3}},
    };
    double costs[3] = {1e100, 1e100, 1e100};
    long first[3] = {0, 0, 0}, second[3] = {0, 0, 0};
    for (const Case& c : cases) {
        BorderFictiveData::KeepBest(3, c.id, 50 - c.id, c.cost, costs, first, second);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(first[k], c.ids[k]) << "after " << c.id << " slot " << k;
            EXPECT_EQ(second[k], c.ids[k] ? 50 - c.ids[k] : 0) << "after " << c.id << " slot " << k;
        }
    }
}

// The best line through noisy collinear points agrees with the total least
// squares line (the principal axis of the points).
TEST(BorderFictiveData, BestLineAgreesWithTotalLeastSquares)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.01);
    GMultiLine l;
    const Eigen::Vector3d o(1, 2, 3), dir = Eigen::Vector3d(1, 2, -0.5).normalized();
    for (int k = 0; k < 40; ++k) {
        const Eigen::Vector3d p = o + dir * (0.25 * k) + Eigen::Vector3d(noise(rng), noise(rng), noise(rng));
        l.InsertLast(GPointDouble(p.x(), p.y(), p.z()), 0.0f);
    }
    Eigen::MatrixXd P(40, 3);
    for (int k = 0; k < 40; ++k)
        P.row(k) << l.GetElm(k)->x, l.GetElm(k)->y, l.GetElm(k)->z;
    const Eigen::RowVector3d mean = P.colwise().mean();
    const Eigen::MatrixXd C = P.rowwise() - mean;
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(C, Eigen::ComputeThinV);
    const Eigen::Vector3d axis = svd.matrixV().col(0);
    BorderFictiveData d;
    GPointDouble a, b;
    float rms = 0.0f;
    ASSERT_EQ(d.BestLine(l, 0, 39, a, b, &rms), 0);
    const Eigen::Vector3d u = Eigen::Vector3d(b.x - a.x, b.y - a.y, b.z - a.z).normalized();
    EXPECT_GT(std::fabs(u.dot(axis)), 1.0 - 1e-5);
    // a lies on the principal axis through the centroid.
    const Eigen::Vector3d pa(a.x - mean.x(), a.y - mean.y(), a.z - mean.z());
    EXPECT_LT((pa - axis * pa.dot(axis)).norm(), 0.01);
    EXPECT_LT(rms, 0.03f);
    // Bad indices.
    EXPECT_EQ(d.BestLine(l, 5, 5, a, b, nullptr), 1);
    GMultiLine empty;
    EXPECT_EQ(d.BestLine(empty, 0, 3, a, b, nullptr), 1);
}

}  // namespace
