#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "MeshEditTestMeshes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/FusionBorderWeld.h"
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

namespace {

// A wavy grid of w x h cells from (x0, y0) (two triangles a cell); its
// column at x = x0 moved by shift (the border the next half shares), its
// triangles turned over when flipped.
void WavyHalf(topotest::Mesh& m, double x0, double y0, int w, int h, double shift, bool flipped)
{
    std::vector<std::array<double, 3>> pts;
    for (int j = 0; j <= h; ++j)
        for (int i = 0; i <= w; ++i) {
            const double x = x0 + i, y = y0 + j;
            const double s = i == 0 ? shift * ((j % 3) - 1.0) : 0.0;
            pts.push_back({x + s, y - 0.5 * s, 0.3 * std::sin(0.37 * x) * std::cos(0.23 * y) + 0.8 * s});
        }
    auto id = [w](int i, int j) { return j * (w + 1) + i; };
    std::vector<topotest::Tri> tris;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            topotest::Tri a = {id(i, j), id(i + 1, j), id(i + 1, j + 1)};
            topotest::Tri b = {id(i, j), id(i + 1, j + 1), id(i, j + 1)};
            if (flipped) {
                std::swap(a[1], a[2]);
                std::swap(b[1], b[2]);
            }
            tris.push_back(a);
            tris.push_back(b);
        }
    topotest::Build(m, pts, tris);
}

// A merge result independent of table order: the vertices (coordinates
// and normal type), the triangles by corner coordinates from their least
// corner on (orientation kept), the piece count.
struct Canonical {
    std::vector<std::array<double, 4>> vertices;
    std::vector<std::array<double, 9>> triangles;
    unsigned long pieces = 0;
    bool operator==(const Canonical&) const = default;
};

Canonical Canonicalise(const Result& r)
{
    Canonical c;
    c.pieces = r.Count();
    for (unsigned long p = 0; p < r.Count(); ++p) {
        const GPolyhedron& mesh = *r[p];
        for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
            const GVertex1* v = mesh.m_Vertices.GetAt(i);
            c.vertices.push_back({v->x, v->y, v->z, double(v->NormalCompressedType())});
        }
        for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = mesh.m_Triangles.GetAt(i);
            std::array<std::array<double, 3>, 3> k;
            for (int j = 0; j < 3; ++j)
                k[j] = {t->m_Vertex[j]->x, t->m_Vertex[j]->y, t->m_Vertex[j]->z};
            const int first = int(std::min_element(k.begin(), k.end()) - k.begin());
            std::array<double, 9> row;
            for (int j = 0; j < 3; ++j)
                for (int a = 0; a < 3; ++a)
                    row[3 * j + a] = k[(first + j) % 3][a];
            c.triangles.push_back(row);
        }
    }
    std::sort(c.vertices.begin(), c.vertices.end());
    std::sort(c.triangles.begin(), c.triangles.end());
    return c;
}

}  // namespace

// Meshes meeting along their free borders are welded there alone: the
// result must be the soup rebuild's (same vertices, triangles and pieces).
// The border weld declines what it cannot vouch for (a half turned over, a
// half overlapping the other's border), and a gap within the search
// distance still goes through the gap closing.
TEST(GPolyhedronFusionModes, BorderWeldGivesTheMeshOfTheSoupRebuild)
{
    const float tolerance = 0.01f, distance = 0.05f;
    struct Case {
        const char* name;
        double secondX, secondY, shift;
        bool flipped;
        bool welded;           // the border weld answers
        unsigned long pieces;  // in mode 1, 0 unchecked
        long freeEdges;        // of a single piece in mode 1, -1 unchecked
    };
    const Case cases[] = {
        {"shared border", 12.0, 0.0, 0.0, false, true, 1, 2 * (24 + 20)},
        {"border within the tolerance", 12.0, 0.0, 0.004, false, true, 1, 2 * (24 + 20)},
        {"second half turned over", 12.0, 0.0, 0.004, true, false, 1, 2 * (24 + 20)},
        {"second half over the first's border", 11.0, 0.0, 0.0, false, false, 0, -1},
        {"halves apart", 14.0, 0.0, 0.0, false, true, 2, -1},
        {"gap within the search distance", 12.02, 0.5, 0.0, false, true, 1, -1},
    };
    for (const Case& c : cases) {
        topotest::Mesh a, b;
        WavyHalf(a, 0.0, 0.0, 12, 20, 0.0, false);
        WavyHalf(b, c.secondX, c.secondY, 12, 20, c.shift, c.flipped);
        const auto beforeA = Fingerprint(*a.poly), beforeB = Fingerprint(*b.poly);
        for (long mode : {0L, 1L, 3L}) {
            FusionBorderWeld::SetEnabled(false);
            Result soup = Fuse({a.poly, b.poly}, mode, tolerance, distance);
            FusionBorderWeld::SetEnabled(true);
            const unsigned long taken = FusionBorderWeld::Taken();
            Result weld = Fuse({a.poly, b.poly}, mode, tolerance, distance);
            EXPECT_EQ(FusionBorderWeld::Taken() - taken, c.welded ? 1u : 0u) << c.name << " mode " << mode;
            ASSERT_GT(weld.Count(), 0u) << c.name;
            EXPECT_TRUE(Canonicalise(weld) == Canonicalise(soup)) << c.name << " mode " << mode;
            // One piece comes in the rebuild's very order.
            if (weld.Count() == 1 && soup.Count() == 1) {
                EXPECT_EQ(Fingerprint(*weld[0]), Fingerprint(*soup[0])) << c.name << " mode " << mode;
            }
            for (unsigned long p = 0; p < weld.Count(); ++p)
                EXPECT_EQ(Integrity(*weld[p]), 0) << c.name << " mode " << mode;
            if (mode == 1 && c.pieces) {
                EXPECT_EQ(weld.Count(), c.pieces) << c.name;
            }
            // Joined halves keep only their outer border free.
            if (mode == 1 && c.freeEdges >= 0 && weld.Count() == 1) {
                EXPECT_EQ(FreeEdges(*weld[0]), c.freeEdges) << c.name;
            }
        }
        EXPECT_EQ(Fingerprint(*a.poly), beforeA) << c.name;
        EXPECT_EQ(Fingerprint(*b.poly), beforeB) << c.name;
    }
}
