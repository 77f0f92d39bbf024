/*
 * Exercises the operations that change a mesh or copy parts of it: deleting, swapping, splitting,
 * flat-triangle repair, inverting, stretching and fan sorting. The tests build meshes through
 * topotest, whose m.v and m.t keep the original vertex and triangle pointers, run an operation,
 * and compare its result and the mesh tables with those pointers. Integrity asks BadIntegrity for
 * faults, while ExpectNoDanglingLinks looks for links to triangles that are gone. Two tests use
 * large grids on the global thread pool and restore the worker count at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GPCritere.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

using topotest::Mesh;

namespace {

std::string Integrity(const GPolyhedron& poly)
{
    char text[GPolyhedron::BadIntegrityTextSize] = {0};
    poly.BadIntegrity(nullptr, text, nullptr, 0);
    return text;
}

// Every triangle's links stay inside the mesh and every vertex's incident
// link names a live triangle of the mesh that uses it (or none).
void ExpectNoDanglingLinks(const GPolyhedron& poly)
{
    // Links are looked up by address and not dereferenced, so a pointer to a freed triangle is
    // found without reading freed memory.
    std::set<const GTriangle1*> live;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i)
        live.insert(poly.m_Triangles.GetAt(i));
    for (const GTriangle1* t : live)
        for (const GTriangle1* n : t->m_Neighbour)
            EXPECT_TRUE(n == nullptr || live.count(n));
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = poly.m_Vertices.GetAt(i);
        EXPECT_TRUE(v->m_Triangle == nullptr || live.count(v->m_Triangle));
    }
}

// Owns the table returned by RemoveTriangles for one scope, so that the pieces are also destroyed
// when an ASSERT leaves the test early.
struct PieceTable {
    TableSimpleOf<GPolyhedron>* table;
    explicit PieceTable(TableSimpleOf<GPolyhedron>* t) : table(t) {}
    ~PieceTable() { GPolyhedron::DestroyTable(table, 1); }
};

} // namespace

TEST(MeshEdit, DeleteTriangleClearsEveryLinkToIt)
{
    Mesh m;
    topotest::Grid(m, 2);
    GTriangle1* gone = m.t[3];
    // All three corners are made to name the doomed triangle, whatever the grid chose, so the
    // deletion has to redirect or clear each of them.
    for (GVertex1* c : gone->m_Vertex)
        c->m_Triangle = gone;
    m.poly->DeleteTriangle(gone);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 7u);
    ExpectNoDanglingLinks(*m.poly);
    EXPECT_EQ(Integrity(*m.poly), "");
}

TEST(MeshEdit, DeleteVertexRemovesItsTrianglesAndRecords)
{
    Mesh m;
    topotest::Grid(m, 2);
    for (GTriangle1* t : m.t)
        GPCritere::InitTriangleRecords(t, 1);
    GVertex1* centre = m.v[4];
    // The centre of the 2 x 2 grid touches both triangles of cells (0, 0) and (1, 1) and one in
    // each other cell, 6 of 8. Only (1, 2, 5) and (3, 7, 6) outlive it.
    ASSERT_EQ(GPCritere::Of(centre)->m_Triangles.m_Count, 6u);

    m.poly->DeleteVertex(centre);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 2u);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), 8u);
    EXPECT_EQ(centre->m_WorkPtr, nullptr);
    for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i) {
        const GVertex1* v = m.poly->m_Vertices.GetAt(i);
        EXPECT_EQ(v->m_Index, i);
        const GPCritere* r = GPCritere::Of(v);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->m_Neighbours.IsPresent(centre), nullptr);
        for (unsigned long k = 0; k < r->m_Triangles.m_Count; ++k)
            EXPECT_TRUE(m.poly->m_Triangles.IsPresent(static_cast<GTriangle1*>(r->m_Triangles.m_Slots[r->m_Triangles.m_Start + k])));
    }
    ExpectNoDanglingLinks(*m.poly);
    // DeleteVertex only detaches the vertex from the mesh; freeing it is left to the caller, which
    // is why its work pointer can still be read above.
    delete centre;
    GPCritere::FinFonction(*m.poly);
}

TEST(MeshEdit, DeleteVertexRefusesATriangleOfAnotherMeshBeforeChangingAnything)
{
    Mesh m, other;
    topotest::Grid(m, 1);
    topotest::Grid(other, 1);
    GVertex1* v = m.v[0];
    GPCritere::InitTriangleRecords(m.t[0], 1);
    // A foreign triangle is planted in the vertex's own record. The unchanged counts of both
    // meshes show that the record is checked before the first triangle is deleted.
    GPCritere::Of(v)->m_Triangles.insert(other.t[0]);
    EXPECT_THROW(m.poly->DeleteVertex(v), E_DeleteOnBadPoly);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 2u);
    EXPECT_EQ(other.poly->m_Triangles.GetCount(), 2u);
    EXPECT_TRUE(m.poly->m_Vertices.IsPresent(v));
    GPCritere::FinFonction(*m.poly);
}

TEST(MeshEdit, SwapDiagonalResultCodes)
{
    Mesh m;
    topotest::Grid(m, 2);
    // Cell (0, 0): t0 = (0, 1, 4), t1 = (0, 4, 3) share the diagonal 0-4.
    GTriangle1* t0 = m.t[0];
    GTriangle1* t1 = m.t[1];
    EXPECT_EQ(GPolyhedron::SwapDiagonal(t0, m.t[7], 0), 1);

    // A flag on the shared edge, set here on t0's side alone, blocks the swap with result 2. It is
    // cleared again for the successful call.
    t0->SetEdgeFlag(static_cast<short>(t0->GetNeighbourIndex(t1)), 1);
    EXPECT_EQ(GPolyhedron::SwapDiagonal(t0, t1, 0), 2);
    t0->SetEdgeFlag(static_cast<short>(t0->GetNeighbourIndex(t1)), 0);

    EXPECT_EQ(GPolyhedron::SwapDiagonal(t0, t1, 1), 0);
    const GVertex1* a = m.v[1];
    const GVertex1* b = m.v[3];
    // The quadrangle 0-1-4-3 is now cut along 1-3 instead of 0-4, so both triangles hold vertices
    // 1 and 3, and they must still face up.
    for (GTriangle1* t : {t0, t1}) {
        EXPECT_EQ(std::count(t->m_Vertex, t->m_Vertex + 3, a), 1);
        EXPECT_EQ(std::count(t->m_Vertex, t->m_Vertex + 3, b), 1);
        EXPECT_GT(t->GetNormal(0).z, 0.0);
    }
    EXPECT_EQ(Integrity(*m.poly), "");

    // The new triangle (0, 3, 2) would have three collinear corners.
    Mesh flat;
    topotest::Build(flat, {{0, 0, 0}, {2, 0, 0}, {2, -2, 0}, {1, -1, 0}}, {{0, 1, 2}, {1, 0, 3}});
    EXPECT_EQ(GPolyhedron::SwapDiagonal(flat.t[0], flat.t[1], 0), 3);
}

TEST(MeshEdit, CorrectFacetOrientationSwapsAFoldedTriangle)
{
    Mesh m;
    // t0 = (A, B, P) is folded back over t1 = (B, A, Q): P lies above t1.
    topotest::Build(m, {{0, 0, 0}, {2, 0, 0}, {1, 1, 0.1}, {1, 2, 0}}, {{0, 1, 2}, {1, 0, 3}});
    // The cross products are (0, -0.2, 2) and (0, 0, -4), whose dot product is -8. Cutting along
    // P-Q instead gives two triangles that both face -z.
    ASSERT_LT(m.t[0]->GetNormal(0) * m.t[1]->GetNormal(0), 0.0);
    m.poly->CorrectFacetOrientation();
    EXPECT_GT(m.t[0]->GetNormal(0) * m.t[1]->GetNormal(0), 0.0);
    EXPECT_EQ(Integrity(*m.poly), "");

    // A sound mesh stays as it is.
    Mesh grid;
    topotest::Grid(grid, 2);
    grid.poly->CorrectFacetOrientation();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(grid.t[i], grid.poly->m_Triangles.GetAt(i));
    EXPECT_EQ(grid.t[0]->m_Vertex[1], grid.v[1]);
}

TEST(MeshEdit, RemoveTrianglesSplitsTheRestAndKeepsTheRemovedApart)
{
    Mesh m;
    topotest::Grid(m, 3);
    // The middle column of cells: the left and right columns fall apart.
    TableSimpleOf<GTriangle1> middle;
    for (int j = 0; j < 3; ++j) {
        middle.insert(m.t[(j * 3 + 1) * 2]);
        middle.insert(m.t[(j * 3 + 1) * 2 + 1]);
    }
    // Entries that are not of this mesh, or appear twice, must not count: the 8 entries name 6
    // triangles of the grid, leaving 18 - 6 = 12.
    GVertex1 strangerCorner(0, 0, 0);
    GTriangle1 stranger(nullptr, &strangerCorner, &strangerCorner, &strangerCorner);
    middle.insert(&stranger);
    middle.insert(m.t[2]);  // listed twice

    long pieces = -1;
    char error[256] = "x";
    PieceTable kept(m.poly->RemoveTriangles(middle, 0, nullptr, error, &pieces));
    ASSERT_NE(kept.table, nullptr);
    EXPECT_EQ(error[0], 0);
    EXPECT_EQ(pieces, 2);
    ASSERT_EQ(kept.table->m_Count, 2u);
    EXPECT_EQ(kept.table->GetAt(0)->m_Triangles.GetCount(), 6u);
    EXPECT_EQ(kept.table->GetAt(1)->m_Triangles.GetCount(), 6u);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 18u);

    // With the second argument 1 the removed triangles come as one further table entry after the
    // pieces and are not counted in pieces: 2 pieces, 3 entries. That 1 x 3 column of cells has 2
    // * 4 = 8 vertices.
    PieceTable both(m.poly->RemoveTriangles(middle, 1, nullptr, nullptr, &pieces));
    ASSERT_NE(both.table, nullptr);
    EXPECT_EQ(pieces, 2);
    ASSERT_EQ(both.table->m_Count, 3u);
    const GPolyhedron* removed = both.table->GetAt(2);
    EXPECT_EQ(removed->m_Triangles.GetCount(), 6u);
    EXPECT_EQ(removed->m_Vertices.GetCount(), 8u);
    for (unsigned long i = 0; i < removed->m_Vertices.GetCount(); ++i)
        EXPECT_EQ(std::find(m.v.begin(), m.v.end(), removed->m_Vertices.GetAt(i)), m.v.end());
    for (unsigned long k = 0; k < both.table->m_Count; ++k) {
        EXPECT_EQ(Integrity(*both.table->GetAt(k)), "");
        ExpectNoDanglingLinks(*both.table->GetAt(k));
    }
    for (GVertex1* v : m.v)
        EXPECT_EQ(v->m_WorkPtr, nullptr);

    // Nothing to remove gives one copy of the whole mesh, and no extra entry for the removed part
    // although it is asked for.
    TableSimpleOf<GTriangle1> none;
    PieceTable whole(m.poly->RemoveTriangles(none, 1, nullptr, nullptr, &pieces));
    ASSERT_EQ(whole.table->m_Count, 1u);
    EXPECT_EQ(pieces, 1);
    EXPECT_EQ(whole.table->GetAt(0)->m_Triangles.GetCount(), 18u);
}

TEST(MeshEdit, RemoveTrianglesReportsErrorsThroughTheBufferOrRaises)
{
    Mesh m;
    topotest::Grid(m, 1);
    // A triangle whose corner is no vertex of the mesh cannot be copied.
    GVertex1 stray(5, 5, 5);
    auto* broken = new GTriangle1(m.poly, m.v[0], m.v[1], &stray);
    m.poly->RegisterTriangle(broken);
    TableSimpleOf<GTriangle1> none;
    long pieces = -1;
    char error[256] = "";
    // With an error buffer the failure comes back as a null table, a message and 0 pieces; without
    // one the same failure is thrown.
    EXPECT_EQ(m.poly->RemoveTriangles(none, 0, nullptr, error, &pieces), nullptr);
    EXPECT_STREQ(error, E_InconsistentValue().m_Message);
    EXPECT_EQ(pieces, 0);
    EXPECT_THROW(m.poly->RemoveTriangles(none, 1, nullptr, nullptr, nullptr), E_InconsistentValue);
}

TEST(MeshEdit, SwapElmRenumberExchangesTwoTrianglesAndTheirPositions)
{
    Mesh m;
    topotest::Grid(m, 1);
    EXPECT_EQ(m.poly->m_Triangles.SwapElmRenumber(0, 1), 0);
    EXPECT_EQ(m.poly->m_Triangles.GetAt(0), m.t[1]);
    EXPECT_EQ(m.t[1]->m_Index, 0u);
    EXPECT_EQ(m.t[0]->m_Index, 1u);
    EXPECT_EQ(m.poly->m_Triangles.SwapElmRenumber(0, 2), 1);
    EXPECT_EQ(m.poly->m_Triangles.GetAt(1), m.t[0]);
}

namespace {

// A closed fan of six triangles around vertex 0 whose ring vertices 1 and 2
// are a millionth apart; the last triangle, (2, 0, 1), has that short edge
// as its edge 2.
void Pinched(Mesh& m)
{
    std::vector<std::array<double, 3>> pts{{0, 0, 0}};
    for (int k = 0; k < 6; ++k)
        pts.push_back({std::cos(k * 3.14159265358979 / 3), std::sin(k * 3.14159265358979 / 3), 0.0});
    pts[2] = {pts[1][0], pts[1][1] + 1e-6, 0.0};
    topotest::Build(m, pts, {{5, 6, 0}, {3, 0, 2}, {0, 6, 1}, {4, 5, 0}, {4, 0, 3}, {2, 0, 1}});
}

} // namespace

TEST(MeshEdit, FlatTriangleRepairCollapsesShortEdges)
{
    Mesh single;
    // The edge of 1e-9 is shorter than the one collapsed below, yet this triangle without
    // neighbours is left as it is.
    topotest::Build(single, {{0, 0, 0}, {1, 0, 0}, {0, 1e-9, 0}}, {{0, 1, 2}});
    EXPECT_EQ(single.poly->FlatTriangleRepair(0.0f), 0);
    EXPECT_EQ(single.poly->m_Triangles.GetCount(), 1u);

    // With the absolute accuracy as the limit the edge 1-2 collapses onto 1:
    // its triangle goes and its two neighbours meet.
    Mesh m;
    Pinched(m);
    EXPECT_EQ(m.poly->FlatTriangleRepair(0.0f), 0);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 5u);
    ExpectNoDanglingLinks(*m.poly);
    // t1 = (3, 0, 2) has become (3, 0, 1), and its edge 0-1 is now also an edge of t2 = (0, 6, 1),
    // so the two link to each other across the gap.
    EXPECT_EQ(m.t[1]->m_Vertex[2], m.v[1]);
    EXPECT_EQ(m.t[1]->m_Neighbour[1], m.t[2]);
    EXPECT_EQ(m.t[2]->m_Neighbour[2], m.t[1]);
    EXPECT_EQ(m.v[2]->m_Triangle, nullptr);
    // A larger limit leaves the others alone.
    EXPECT_EQ(m.poly->FlatTriangleRepair(0.1f), 0);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 5u);
}

TEST(MeshEdit, FlatTriangleRepairFreesTheTriangleWhenARelinkFails)
{
    Mesh m;
    Pinched(m);
    // The neighbour across 2-0 no longer links back to the collapsing
    // triangle: the relink fails, yet the triangle is freed, not leaked.
    GTriangle1* collapsing = m.t[5];
    m.t[1]->m_Neighbour[m.t[1]->GetNeighbourIndex(collapsing)] = nullptr;
    EXPECT_EQ(m.poly->FlatTriangleRepair(0.0f), 2);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 5u);
    ExpectNoDanglingLinks(*m.poly);
}

TEST(MeshEdit, FlatTriangleRepairSwapsOrDeletesSlivers)
{
    // t2 = (C, B, E) is a sliver over the edge B-C of t1 = (A, B, C).
    Mesh swapped;
    // E lies about 1.4e-7 off the middle of B-C. Cutting A-B-E-C along A-E instead of B-C turns
    // the sliver and t1 into two sound triangles, so the count stays 3 and the result is 1.
    topotest::Build(swapped, {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, -1, 0}, {1.5 + 1e-7, 0.5 + 1e-7, 0}},
                    {{1, 0, 3}, {0, 1, 2}, {2, 1, 4}});
    EXPECT_EQ(swapped.poly->FlatTriangleRepair(0.0f), 1);
    EXPECT_EQ(swapped.poly->m_Triangles.GetCount(), 3u);
    EXPECT_EQ(Integrity(*swapped.poly), "");

    // A sliver on a free edge goes.
    Mesh deleted;
    // Here C lies almost on the line from B to the last vertex, so the sliver's longest edge is
    // the free one. There is no triangle across it to swap with, and the sliver is deleted with
    // result 0.
    topotest::Build(deleted, {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, 2 + 1e-7, 0}}, {{0, 1, 2}, {2, 1, 3}});
    EXPECT_EQ(deleted.poly->FlatTriangleRepair(0.0f), 0);
    EXPECT_EQ(deleted.poly->m_Triangles.GetCount(), 1u);
    ExpectNoDanglingLinks(*deleted.poly);
}

TEST(MeshEdit, FlatTriangleRepairFindsDefectsAnywhereOnAnyWorkerCount)
{
    // The workers look for the last triangle the pass acts on; the pass then
    // starts there. A grid large enough for several slices, pinched (an
    // interior vertex pulled within 1e-9 of its right-hand neighbour: the
    // short edge and its two triangles go) near the start of the table, near
    // its end, at both, or nowhere.
    VtnThreadPool::CreateGlobal(4);
    const unsigned char before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    constexpr int n = 130;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> pinched;  // grid positions (i, j)
    };
    const Case cases[] = {{"none", {}},
                          {"first rows", {{1, 1}}},
                          {"last row", {{n - 2, n - 1}}},
                          {"both", {{1, 1}, {n - 2, n - 1}}}};
    for (const Case& c : cases) {
        unsigned long long first = 0;
        // The single-worker run has to come first: it sets the fingerprint that the run with four
        // workers must reproduce.
        for (unsigned char workers : {1, 4}) {
            VtnThreadFunc::SetNbParallel(workers);
            Mesh m;
            topotest::Grid(m, n);
            for (const auto& [i, j] : c.pinched)
                m.v[j * (n + 1) + i]->x = i + 1 - 1e-9;
            EXPECT_EQ(m.poly->FlatTriangleRepair(0.0f), 0) << c.name;
            // An interior short edge takes its two triangles with it: 33800 for n = 130, 33798
            // with one pinch, 33796 with two.
            EXPECT_EQ(m.poly->m_Triangles.GetCount(), 2ul * n * n - 2 * c.pinched.size()) << c.name;
            ExpectNoDanglingLinks(*m.poly);
            const unsigned long long print = topotest::Fingerprint(*m.poly);
            if (workers == 1)
                first = print;
            else
                EXPECT_EQ(print, first) << c.name;
        }
    }
    VtnThreadFunc::SetNbParallel(before);
}

TEST(MeshEdit, InvertFlipsEveryTriangleAndVertexNormalOfALargeMesh)
{
    // Large enough for the triangles and vertices to go in several slices.
    VtnThreadPool::CreateGlobal(4);
    const unsigned char before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    VtnThreadFunc::SetNbParallel(4);
    Mesh m;
    topotest::Grid(m, 150);
    std::vector<std::array<GVertex1*, 3>> corners;
    std::vector<std::array<GTriangle1*, 3>> links;
    for (GTriangle1* t : m.t) {
        corners.push_back({t->m_Vertex[0], t->m_Vertex[1], t->m_Vertex[2]});
        links.push_back({t->m_Neighbour[0], t->m_Neighbour[1], t->m_Neighbour[2]});
        t->m_Normal[0] = 10;
    }
    std::vector<uint32_t> attributes;
    for (GVertex1* v : m.v) {
        v->NormalCompressedSet(GVector3(0.0, 0.6, 0.8), 0);
        attributes.push_back(v->m_Attrib);
    }
    m.poly->Invert(3);
    // Turning (a, b, c) into (a, c, b) makes the old edge 2, c-a, the new edge 0 and the reverse,
    // so neighbours 0 and 2 trade places while neighbour 1, across b-c, stays.
    for (size_t k = 0; k < m.t.size(); ++k) {
        const GTriangle1* t = m.t[k];
        ASSERT_EQ(t->m_Vertex[0], corners[k][0]);
        ASSERT_EQ(t->m_Vertex[1], corners[k][2]);
        ASSERT_EQ(t->m_Neighbour[0], links[k][2]);
        ASSERT_EQ(t->m_Neighbour[2], links[k][0]);
        ASSERT_EQ(t->m_Normal[0], -10);
    }
    for (size_t k = 0; k < m.v.size(); ++k) {
        // Inverting a copy once more must bring back the stored attributes. A vertex skipped or
        // handled twice by the slices would fail, whatever the compressed form looks like.
        GVertex1 alone = *m.v[k];
        alone.NormalCompressedInvert();
        ASSERT_EQ(alone.m_Attrib, attributes[k]) << "vertex " << k << " not turned once";
    }
    VtnThreadFunc::SetNbParallel(before);
}

TEST(MeshEdit, StretchFromPlaneFollowsTheSmoothstep)
{
    Mesh m;
    topotest::Grid(m, 2);
    m.v[4]->z = 1.0;
    m.v[1]->z = 0.5;
    m.v[7]->z = -0.5;
    const GPointDouble base(0, 0, 0);

    // Result 1 is a zero vector, which gives no direction; result 2 means that no vertex is above
    // the plane. Only height along the vector matters, so the base (7, 7, 1) puts the top vertex,
    // z = 1, at height 0.
    EXPECT_EQ(m.poly->StretchFromPlane(base, GVector3(0, 0, 0), 1), 1);
    // Nothing above the plane, and the highest point in the plane itself.
    EXPECT_EQ(m.poly->StretchFromPlane(GPointDouble(0, 0, 5), GVector3(0, 0, 1), 1), 2);
    EXPECT_EQ(m.poly->StretchFromPlane(GPointDouble(7, 7, 1), GVector3(0, 0, 1), 1), 2);
    EXPECT_EQ(m.v[4]->z, 1.0);

    // The highest vertex moves by the full vector, 1 + 2 = 3. At half the height the smoothstep
    // gives 3 * 0.25 - 2 * 0.125 = 0.5, half the vector. Vertices on or below the plane stay.
    EXPECT_EQ(m.poly->StretchFromPlane(base, GVector3(0, 0, 2), 1), 0);
    EXPECT_DOUBLE_EQ(m.v[4]->z, 3.0);
    EXPECT_DOUBLE_EQ(m.v[1]->z, 1.5);  // m = 0.5: s = 0.5, moved by 1
    EXPECT_EQ(m.v[7]->z, -0.5);
    EXPECT_EQ(m.v[0]->z, 0.0);
    for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i)
        EXPECT_GE(m.poly->m_Vertices.GetAt(i)->NormalCompressedType(), 0);

    // With the last argument 0 the top vertex moves against the vector: 3 - 1 = 2.
    EXPECT_EQ(m.poly->StretchFromPlane(base, GVector3(0, 0, 1), 0), 0);
    EXPECT_DOUBLE_EQ(m.v[4]->z, 2.0);
}

namespace {

// A hexagonal fan around vertex 0, its triangles shuffled and rotated; the
// first one keeps the centre as corner 0.
void Hexagon(Mesh& m)
{
    std::vector<std::array<double, 3>> pts{{0, 0, 0}};
    for (int k = 0; k < 6; ++k)
        pts.push_back({std::cos(k * 3.14159265358979 / 3), std::sin(k * 3.14159265358979 / 3), 0.0});
    std::vector<topotest::Tri> tris{{0, 1, 2}, {5, 6, 0}, {3, 0, 2}, {0, 6, 1}, {4, 5, 0}, {4, 0, 3}};
    topotest::Build(m, pts, tris);
}

void ExpectPositionsStored(const GPolyhedron& poly)
{
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i)
        EXPECT_EQ(poly.m_Triangles.GetAt(i)->m_Index, i);
}

} // namespace

TEST(MeshEdit, SortTriangleFanOrdersAFanAroundItsCentre)
{
    Mesh m;
    Hexagon(m);
    EXPECT_EQ(m.poly->SortTriangleFan(nullptr, 0), 0);
    ExpectPositionsStored(*m.poly);
    // Edge 2 runs from the last corner back to corner 0. With the centre as corner 0 in each
    // triangle, the next triangle of the fan is therefore neighbour 2.
    for (unsigned long i = 0; i < 6; ++i) {
        const GTriangle1* t = m.poly->m_Triangles.GetAt(i);
        EXPECT_EQ(t->m_Vertex[0], m.v[0]);
        if (i > 0) {
            EXPECT_EQ(m.poly->m_Triangles.GetAt(i - 1)->m_Neighbour[2], t);
        }
    }
    EXPECT_EQ(Integrity(*m.poly), "");
    for (GVertex1* v : m.v)
        EXPECT_EQ(v->m_WorkPtr, nullptr);

    // The start already nearest to the point: nothing to do without bit 2.
    Mesh again;
    Hexagon(again);
    // The centre is the nearest vertex and t0 already has it as corner 0, so even the unrotated t1
    // = (5, 6, 0) stays untouched.
    double near0[3] = {0.01, 0, 0};
    EXPECT_EQ(again.poly->SortTriangleFan(near0, 0), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(again.poly->m_Triangles.GetAt(i), again.t[i]);
    EXPECT_EQ(again.t[1]->m_Vertex[0], again.v[5]);
}

TEST(MeshEdit, SortTriangleFanStartsNearThePointAndPlacesEveryTriangleOnce)
{
    Mesh m;
    topotest::Grid(m, 4);
    // Nearest to the far corner of the grid, and along -x -y as a direction.
    double corner[3] = {4.1, 4.1, 0};
    double direction[3] = {-1, -1, 0};
    // Both rounds sort the same mesh. Flag 2 makes the sort run even if the start already fits;
    // adding 1 reads the point as a direction. Vertex 24 at (4, 4) has the smallest product with
    // (-1, -1), namely -8.
    for (auto [point, flags] : {std::pair{corner, 2ul}, std::pair{direction, 3ul}}) {
        EXPECT_EQ(m.poly->SortTriangleFan(point, flags), 0);
        ExpectPositionsStored(*m.poly);
        const GTriangle1* first = m.poly->m_Triangles.GetAt(0);
        EXPECT_EQ(std::count(first->m_Vertex, first->m_Vertex + 3, m.v[24]), 1);
        std::set<const GTriangle1*> seen;
        for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = m.poly->m_Triangles.GetAt(i);
            seen.insert(t);
            // Between two fans the chain breaks, so only linked pairs are held to a common corner
            // 0.
            if (i > 0 && m.poly->m_Triangles.GetAt(i - 1)->m_Neighbour[2] == t) {
                EXPECT_EQ(t->m_Vertex[0], m.poly->m_Triangles.GetAt(i - 1)->m_Vertex[0]);
            }
        }
        EXPECT_EQ(seen.size(), 32u);
        EXPECT_EQ(Integrity(*m.poly), "");
    }
}
