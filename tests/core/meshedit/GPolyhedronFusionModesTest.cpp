#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "MeshEditTestMeshes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"

using meshedit_test::FreeEdges;
using meshedit_test::Integrity;

namespace {

struct Result {
    std::unique_ptr<TableSimpleOf<GPolyhedron>, void (*)(TableSimpleOf<GPolyhedron>*)> table{
        nullptr, [](TableSimpleOf<GPolyhedron>* t) { GPolyhedron::DestroyTable(t, 1); }};
    GPolyhedron* operator[](unsigned long i) const { return table->GetAt(i); }
    unsigned long Count() const { return table ? table->m_Count : 0; }
};

Result Fuse(std::vector<GPolyhedron*> meshes, long mode, float tolerance, float distance, char* error = nullptr)
{
    TableSimpleOf<GPolyhedron> table;
    for (GPolyhedron* m : meshes)
        table.RecordNewElm_I(m);
    long count = 0;
    Result r;
    r.table.reset(GPolyhedron::Fusion(table, mode, nullptr, count, nullptr, error, tolerance, distance));
    table.Clear();
    return r;
}

long LoopCount(const GPolyhedron& mesh)
{
    std::unique_ptr<TableSimpleOf<GMultiLine>> loops(mesh.ContourPolyhedron());
    if (!loops)
        return 0;
    const long n = static_cast<long>(loops->m_Count);
    loops->DeleteAll();
    return n;
}

// Every vertex coordinate and every triangle's corner indices, to show an
// input is left as it was.
std::vector<double> Fingerprint(const GPolyhedron& mesh)
{
    std::vector<double> f;
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = mesh.m_Vertices.GetAt(i);
        f.insert(f.end(), {v->x, v->y, v->z});
    }
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k)
            f.push_back(static_cast<double>(t->m_Vertex[k]->m_Index));
        for (int k = 0; k < 3; ++k)
            f.push_back(t->m_Neighbour[k] ? static_cast<double>(t->m_Neighbour[k]->m_Index) : -1.0);
    }
    return f;
}

// The two halves of a level-3 icosphere (split by triangle centroid height),
// each its own mesh with its own vertices, meeting along the same
// coordinates.
void Hemispheres(topotest::Mesh& top, topotest::Mesh& bottom)
{
    topotest::Mesh sphere;
    meshedit_test::Icosphere(sphere, 3);
    std::vector<std::array<double, 3>> points;
    for (GVertex1* v : sphere.v)
        points.push_back({v->x, v->y, v->z});
    std::vector<topotest::Tri> up, down;
    for (GTriangle1* t : sphere.t) {
        const topotest::Tri c = {int(t->m_Vertex[0]->m_Index), int(t->m_Vertex[1]->m_Index),
                                 int(t->m_Vertex[2]->m_Index)};
        const double z = t->m_Vertex[0]->z + t->m_Vertex[1]->z + t->m_Vertex[2]->z;
        (z >= 0 ? up : down).push_back(c);
    }
    topotest::Build(top, points, up);
    topotest::Build(bottom, points, down);
}

// A strip of nx x 2 unit cells in z = 0 starting at (x0, y0), cells
// stretched to width w along x.
void Strip(topotest::Mesh& m, double x0, double y0, int nx, double w)
{
    std::vector<std::array<double, 3>> pts;
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= nx; ++i)
            pts.push_back({x0 + i * w, y0 + j, 0.0});
    std::vector<topotest::Tri> tris;
    auto id = [nx](int i, int j) { return j * (nx + 1) + i; };
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < nx; ++i) {
            tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    topotest::Build(m, pts, tris);
}

// A cap of sphere, most of a level-3 icosphere: its wide open bottom is the
// outer border, and a small hole is punched at its top.
void CapWithHole(topotest::Mesh& m)
{
    meshedit_test::Icosphere(m, 3);
    meshedit_test::PunchCap(m, GVector3(0, 0, -1), 1.2);
    meshedit_test::PunchCap(m, GVector3(0, 0, 1), 0.4);
}

}  // namespace

TEST(GPolyhedronFusionModes, HemispheresSharingCoordinatesCloseIntoOneMesh)
{
    topotest::Mesh top, bottom;
    Hemispheres(top, bottom);
    const auto before = Fingerprint(*top.poly);
    for (long mode : {0L, 1L}) {
        Result r = Fuse({top.poly, bottom.poly}, mode, 0.0f, 0.0f);
        ASSERT_EQ(r.Count(), 1u) << mode;
        EXPECT_EQ(r[0]->m_Triangles.GetCount(), top.poly->m_Triangles.GetCount() + bottom.poly->m_Triangles.GetCount());
        EXPECT_EQ(r[0]->IsClosed(), 1);
        EXPECT_EQ(Integrity(*r[0]), 0);
    }
    EXPECT_EQ(Fingerprint(*top.poly), before);
    EXPECT_GT(FreeEdges(*top.poly), 0);
}

TEST(GPolyhedronFusionModes, GapBelowTheSearchDistanceIsZipped)
{
    // Borders 0.01 apart with vertices that do not face each other.
    topotest::Mesh a, b;
    Strip(a, 0.0, 0.0, 4, 1.0);
    Strip(b, -0.5, 2.01, 6, 0.85);
    const auto beforeA = Fingerprint(*a.poly), beforeB = Fingerprint(*b.poly);

    Result apart = Fuse({a.poly, b.poly}, 1, 0.0f, 0.0f);
    EXPECT_EQ(apart.Count(), 2u);

    Result zipped = Fuse({a.poly, b.poly}, 1, 0.0f, 0.05f);
    ASSERT_EQ(zipped.Count(), 1u);
    EXPECT_EQ(Integrity(*zipped[0]), 0);
    EXPECT_EQ(LoopCount(*zipped[0]), 1);
    EXPECT_NEAR(meshedit_test::SignedVolume(*zipped[0]), 0.0, 1e-12);

    EXPECT_EQ(Fingerprint(*a.poly), beforeA);
    EXPECT_EQ(Fingerprint(*b.poly), beforeB);
}

TEST(GPolyhedronFusionModes, Mode2FillsInnerHolesAndKeepsTheOuterBorderMode3FillsAll)
{
    topotest::Mesh disc;
    CapWithHole(disc);
    ASSERT_EQ(LoopCount(*disc.poly), 2);
    const auto before = Fingerprint(*disc.poly);

    Result one = Fuse({disc.poly}, 1, 0.0f, 0.0f);
    ASSERT_EQ(one.Count(), 1u);
    EXPECT_EQ(one[0]->m_Triangles.GetCount(), disc.poly->m_Triangles.GetCount());
    EXPECT_EQ(LoopCount(*one[0]), 2);

    Result outside = Fuse({disc.poly}, 2, 0.0f, 0.0f);
    ASSERT_EQ(outside.Count(), 1u);
    EXPECT_EQ(LoopCount(*outside[0]), 1);
    // The outer border is the longer loop and stays as it was.
    std::unique_ptr<TableSimpleOf<GMultiLine>> loops(disc.poly->ContourPolyhedron());
    ASSERT_EQ(loops->m_Count, 2u);
    EXPECT_EQ(FreeEdges(*outside[0]), static_cast<long>(loops->GetAt(0)->GetNumber() - 1));
    loops->DeleteAll();

    Result watertight = Fuse({disc.poly}, 3, 0.0f, 0.0f);
    ASSERT_EQ(watertight.Count(), 1u);
    EXPECT_EQ(LoopCount(*watertight[0]), 0);
    EXPECT_EQ(FreeEdges(*watertight[0]), 0);
    EXPECT_EQ(Integrity(*watertight[0]), 0);

    EXPECT_EQ(Fingerprint(*disc.poly), before);
}

TEST(GPolyhedronFusionModes, Mode2LeavesASingleLoopOpen)
{
    topotest::Mesh grid;
    topotest::Grid(grid, 3);
    Result r = Fuse({grid.poly}, 2, 0.0f, 0.0f);
    ASSERT_EQ(r.Count(), 1u);
    EXPECT_EQ(LoopCount(*r[0]), 1);
    EXPECT_EQ(r[0]->m_Triangles.GetCount(), grid.poly->m_Triangles.GetCount());
}

TEST(GPolyhedronFusionModes, EmptyTableIsAFreePolyhedronInEveryMode)
{
    for (long mode : {1L, 2L, 3L}) {
        char error[200];
        std::memset(error, 'x', sizeof error);
        Result r = Fuse({}, mode, 0.0f, 0.0f, error);
        EXPECT_EQ(r.Count(), 0u);
        EXPECT_STREQ(error, "E_FreePoly ERROR! Polyhedron do not exist or is free!");
        EXPECT_THROW(Fuse({}, mode, 0.0f, 0.0f), E_FreePoly);
    }
}
