#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "core/texture/VtnTexture.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

// A strip of n consistently oriented, linked triangles along x from x0; the
// triangles take the work link `region`.
void AddStrip(GPolyhedron& m, int n, double x0, void* region = nullptr)
{
    std::vector<GVertex1*> v;
    for (int k = 0; k < n + 2; ++k) {
        v.push_back(new GVertex1(x0 + k / 2, k % 2, 0));
        m.RegisterVertex(v.back());
    }
    GTriangle1* previous = nullptr;
    for (int j = 0; j < n; ++j) {
        GTriangle1* t = j % 2 == 0 ? new GTriangle1(&m, v[j], v[j + 1], v[j + 2])
                                   : new GTriangle1(&m, v[j + 1], v[j], v[j + 2]);
        m.RegisterTriangle(t);
        t->m_Link = region;
        for (GVertex1* c : t->m_Vertex)
            c->m_Triangle = t;
        if (previous) {
            long e1 = -1, e2 = -1;
            ASSERT_EQ(GTriangle1::GetEdgeCommon(t, e1, previous, e2, false), 2);
            ASSERT_EQ(t->LinkNeighbour(e1, previous, true, 0), 0);
        }
        previous = t;
    }
}

struct Table {
    TableSimpleOf<GPolyhedron>* t;
    explicit Table(TableSimpleOf<GPolyhedron>* table) : t(table) {}
    ~Table() { GPolyhedron::DestroyTable(t, 1); }
};

void ExpectSound(const GPolyhedron& m)
{
    char text[GPolyhedron::BadIntegrityTextSize] = "";
    EXPECT_EQ(m.BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
    for (unsigned long i = 0; i < m.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = m.m_Vertices[i];
        EXPECT_EQ(v->m_Index, i);
        EXPECT_EQ(v->m_WorkInt, 0);
        ASSERT_NE(v->m_Triangle, nullptr);
        EXPECT_EQ(v->m_Triangle->m_Poly, &m);
    }
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.m_Triangles[i];
        EXPECT_EQ(t->m_Index, i);
        EXPECT_EQ(t->m_Poly, &m);
        EXPECT_EQ(t->m_Link, nullptr);
        for (const GVertex1* v : t->m_Vertex)
            EXPECT_EQ(m.m_Vertices[v->m_Index], v);
    }
}

}  // namespace

TEST(MeshPieces, ExplodeGivesTheLargestPieceInTheMeshObjectFirst)
{
    GPolyhedron* mesh = new GPolyhedron;
    AddStrip(*mesh, 10, 0.0);
    AddStrip(*mesh, 30, 100.0);
    VtnTexture* texture = new VtnTexture;
    mesh->TextureStaticSet(texture);
    mesh->m_Type = 1;
    Table pieces(mesh->Explode());
    ASSERT_EQ(pieces.t->m_Count, 2u);
    EXPECT_EQ(pieces.t->GetAt(0), mesh);
    EXPECT_EQ(mesh->m_Triangles.GetCount(), 30u);
    EXPECT_EQ(mesh->m_Vertices.GetCount(), 32u);
    EXPECT_EQ(pieces.t->GetAt(1)->m_Triangles.GetCount(), 10u);
    EXPECT_EQ(pieces.t->GetAt(1)->m_Vertices.GetCount(), 12u);
    EXPECT_EQ(texture->GetRefCnt(), 2);
    for (unsigned long p = 0; p < 2; ++p) {
        const GPolyhedron& m = *pieces.t->GetAt(p);
        EXPECT_EQ(m.m_Texture, texture);
        EXPECT_EQ(m.m_Type, 1);
        ExpectSound(m);
        // A piece keeps the table order of its triangles.
        for (unsigned long i = 1; i < m.m_Triangles.GetCount(); ++i)
            EXPECT_LE(m.m_Triangles[i - 1]->m_Vertex[2]->x, m.m_Triangles[i]->m_Vertex[2]->x);
    }
}

// Long enough for the pieces to be found on the workers, in slices that cut
// through the strips: the same pieces, numbered as the flood numbers them
// (two pieces of one size keep the order of their last triangles, from the
// end of the table).
TEST(MeshPieces, PiecesOfALargeMeshComeInTheOrderOfTheFlood)
{
    GPolyhedron* mesh = new GPolyhedron;
    const int sizes[] = {20000, 5000, 20000, 1, 15000, 8000};
    for (int k = 0; k < 6; ++k)
        AddStrip(*mesh, sizes[k], 100000.0 * k);
    Table pieces(mesh->ExplodePieces(0));
    ASSERT_EQ(pieces.t->m_Count, 6u);
    // Strip by strip, largest first; of the two 20000 strips the later one.
    const int expected[] = {2, 0, 4, 5, 1, 3};
    for (unsigned long p = 0; p < 6; ++p) {
        const GPolyhedron& m = *pieces.t->GetAt(p);
        const int strip = expected[p];
        ASSERT_EQ(m.m_Triangles.GetCount(), static_cast<unsigned long>(sizes[strip])) << p;
        EXPECT_EQ(m.m_Vertices.GetCount(), static_cast<unsigned long>(sizes[strip] + 2)) << p;
        EXPECT_EQ(m.m_Vertices[0]->x, 100000.0 * strip) << p;
        ExpectSound(m);
        for (unsigned long i = 1; i < m.m_Triangles.GetCount(); ++i)
            ASSERT_LE(m.m_Triangles[i - 1]->m_Vertex[2]->x, m.m_Triangles[i]->m_Vertex[2]->x);
    }
    EXPECT_EQ(pieces.t->GetAt(0), mesh);
}

// A mesh of one piece keeps its triangle table; its vertices come in the
// order the triangles first use them, and a vertex no triangle uses goes,
// as in a split into several pieces. Small and large (sliced on the
// workers).
TEST(MeshPieces, OnePieceKeepsItsTrianglesAndOrdersItsVerticesByFirstUse)
{
    const struct {
        unsigned char workers;
        int n;
    } runs[] = {{1, 6}, {1, 40000}, {4, 40000}};
    for (const auto& run : runs) {
        const int n = run.n;
        VtnThreadFunc::SetNbParallel(run.workers);
        GPolyhedron* mesh = new GPolyhedron;
        mesh->RegisterVertex(new GVertex1(-5.0, -5.0, 0.0));  // used by none
        AddStrip(*mesh, n, 0.0);
        // Registered in reverse: first use is the strip's own order.
        const unsigned long nv = mesh->m_Vertices.GetCount();
        for (unsigned long i = 0; i < nv / 2; ++i)
            mesh->m_Vertices.SwapElmRenumber(i, nv - 1 - i);
        std::vector<const GTriangle1*> before;
        for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i)
            before.push_back(mesh->m_Triangles[i]);
        Table pieces(mesh->ExplodePieces(0));
        ASSERT_EQ(pieces.t->m_Count, 1u) << n;
        ASSERT_EQ(pieces.t->GetAt(0), mesh);
        ASSERT_EQ(mesh->m_Triangles.GetCount(), before.size());
        for (unsigned long i = 0; i < before.size(); ++i)
            ASSERT_EQ(mesh->m_Triangles[i], before[i]) << n << " " << i;
        ASSERT_EQ(mesh->m_Vertices.GetCount(), static_cast<unsigned long>(n + 2)) << n;
        unsigned long seen = 0;
        for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i)
            for (const GVertex1* v : mesh->m_Triangles[i]->m_Vertex)
                if (v->m_Index == seen) {
                    EXPECT_EQ(v->m_Triangle, mesh->m_Triangles[i]);
                    ++seen;
                } else {
                    ASSERT_LT(v->m_Index, seen) << n << " " << i;
                }
        EXPECT_EQ(seen, mesh->m_Vertices.GetCount());
        ExpectSound(*mesh);
    }
    VtnThreadFunc::SetNbParallel(0);
}

TEST(MeshPieces, DifferentWorkLinksSeparateTouchingPatches)
{
    int regionA = 0, regionB = 0;
    GPolyhedron* mesh = new GPolyhedron;
    AddStrip(*mesh, 4, 0.0, &regionA);
    GTriangle1* a = mesh->m_Triangles[0];
    GVertex1* w = new GVertex1(0, -1, 0);
    mesh->RegisterVertex(w);
    GTriangle1* b = new GTriangle1(mesh, a->m_Vertex[1], a->m_Vertex[0], w);
    mesh->RegisterTriangle(b);
    w->m_Triangle = b;
    b->m_Link = &regionB;
    ASSERT_EQ(a->LinkNeighbour(0, b, true, 0), 0);
    Table pieces(mesh->ExplodePieces(0));
    ASSERT_EQ(pieces.t->m_Count, 2u);
    EXPECT_EQ(a->m_Neighbour[0], nullptr);
    EXPECT_EQ(b->m_Neighbour[0], nullptr);
    EXPECT_EQ(a->m_Poly, mesh);
    EXPECT_EQ(pieces.t->GetAt(1)->m_Vertices.GetCount(), 3u);
    for (unsigned long p = 0; p < 2; ++p)
        ExpectSound(*pieces.t->GetAt(p));
}

TEST(MeshPieces, FlagDropsUnlabelledTrianglesAndAnEmptyResultLeavesTheMeshEmpty)
{
    int region = 0;
    GPolyhedron* mesh = new GPolyhedron;
    AddStrip(*mesh, 3, 0.0);
    AddStrip(*mesh, 5, 50.0, &region);
    Table kept(mesh->ExplodePieces(1));
    ASSERT_EQ(kept.t->m_Count, 1u);
    EXPECT_EQ(kept.t->GetAt(0)->m_Triangles.GetCount(), 5u);
    EXPECT_EQ(kept.t->GetAt(0)->m_Vertices.GetCount(), 7u);

    GPolyhedron* unlabelled = new GPolyhedron;
    AddStrip(*unlabelled, 3, 0.0);
    Table none(unlabelled->ExplodePieces(1));
    EXPECT_EQ(none.t->m_Count, 0u);
    // The owner still holds the mesh, emptied.
    EXPECT_EQ(unlabelled->m_Triangles.GetCount(), 0u);
    EXPECT_EQ(unlabelled->m_Vertices.GetCount(), 0u);
    unlabelled->Destroy();
}

TEST(MeshPieces, PiecesMeetingAtAVertexEachGetTheirOwn)
{
    GPolyhedron* mesh = new GPolyhedron;
    GVertex1* shared = new GVertex1(0, 0, 0);
    GVertex1* v[4] = {new GVertex1(1, 0, 0), new GVertex1(0, 1, 0), new GVertex1(-1, 0, 0), new GVertex1(0, -1, 0)};
    mesh->RegisterVertex(shared);
    for (GVertex1* p : v)
        mesh->RegisterVertex(p);
    mesh->RegisterTriangle(new GTriangle1(mesh, shared, v[0], v[1]));
    mesh->RegisterTriangle(new GTriangle1(mesh, shared, v[2], v[3]));
    Table pieces(mesh->Explode());
    ASSERT_EQ(pieces.t->m_Count, 2u);
    const GVertex1* first = pieces.t->GetAt(0)->m_Triangles[0]->m_Vertex[0];
    const GVertex1* second = pieces.t->GetAt(1)->m_Triangles[0]->m_Vertex[0];
    EXPECT_NE(first, second);
    EXPECT_EQ(second->x, 0.0);
    for (unsigned long p = 0; p < 2; ++p) {
        EXPECT_EQ(pieces.t->GetAt(p)->m_Vertices.GetCount(), 3u);
        ExpectSound(*pieces.t->GetAt(p));
    }
}

TEST(MeshPieces, UpdateTriUsingRelinksAndOptionallyDropsUnusedVertices)
{
    for (long remove : {0L, 1L}) {
        std::unique_ptr<GPolyhedron> mesh(new GPolyhedron);
        GVertex1* unused = new GVertex1(9, 9, 9);
        mesh->RegisterVertex(unused);
        AddStrip(*mesh, 2, 0.0);
        GTriangle1* last = mesh->m_Triangles[1];
        GVertex1* lastVertex = mesh->m_Vertices[4];
        for (unsigned long i = 0; i < 5; ++i)
            mesh->m_Vertices[i]->m_Triangle = last;
        mesh->UpdateTriUsing(remove);
        // The last triangle in table order that uses a vertex wins.
        EXPECT_EQ(mesh->m_Triangles[0]->m_Vertex[0]->m_Triangle, mesh->m_Triangles[0]);
        EXPECT_EQ(lastVertex->m_Triangle, last);
        if (remove) {
            ASSERT_EQ(mesh->m_Vertices.GetCount(), 4u);
            EXPECT_EQ(mesh->m_Vertices[0], lastVertex);
            EXPECT_EQ(lastVertex->m_Index, 0u);
        } else {
            EXPECT_EQ(mesh->m_Vertices.GetCount(), 5u);
            EXPECT_EQ(unused->m_Triangle, nullptr);
        }
    }
}

namespace {

// What a split into pieces gave, by table positions and coordinates: each
// piece's corners, its vertices in table order, its triangles' links and
// its vertices' triangles.
struct PiecesSummary {
    std::vector<unsigned long long> corners;
    std::vector<std::vector<double>> vertices;
    std::vector<std::vector<long>> links;
    bool operator==(const PiecesSummary&) const = default;
};

PiecesSummary Summary(const TableSimpleOf<GPolyhedron>& pieces)
{
    PiecesSummary s;
    for (unsigned long p = 0; p < pieces.m_Count; ++p) {
        const GPolyhedron& m = *pieces.GetAt(p);
        ExpectSound(m);
        s.corners.push_back(topotest::Fingerprint(m));
        s.vertices.emplace_back();
        s.links.emplace_back();
        for (unsigned long i = 0; i < m.m_Vertices.GetCount(); ++i) {
            const GVertex1* v = m.m_Vertices[i];
            s.vertices.back().insert(s.vertices.back().end(), {v->x, v->y, static_cast<double>(v->m_Triangle->m_Index)});
        }
        for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i)
            for (const GTriangle1* nb : m.m_Triangles[i]->m_Neighbour)
                s.links.back().push_back(nb ? static_cast<long>(nb->m_Index) : -1);
    }
    return s;
}

}  // namespace

// A mesh whose work links label its regions, as the region marking of the
// contour cut leaves it (one label a connected region, regions meeting
// across constraint edges only), is split by its labels without a flood
// (flags bit 1): the pieces, their order, their vertices (a vertex where
// regions meet copied into the later ones) and the links kept or cut must
// be the flood's, bit for bit, on one worker and on several (the labels
// are read in blocks on the workers). The grid's bands are labelled out of
// the pieces' order; a marked edge inside a band keeps its link; a boundary
// marked on one side only is cut all the same. Labels that are no such
// marking (a triangle without one, a label past the triangle count) leave
// the split to the flood.
TEST(MeshPieces, LabelledRegionsSplitAsTheFloodSplitsThem)
{
    VtnThreadPool::CreateGlobal(2);
    const unsigned char workersBefore = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    const struct {
        const char* name;
        unsigned char workers;
        bool oneSided;
        long stray;  // a label given to triangle 1000, 0 for none
    } cases[] = {
        {"marked on both sides", 1, false, 0},
        {"on several workers", 4, false, 0},
        {"marked on one side", 4, true, 0},
        {"a label below 1", 4, false, -1},
        {"a label past the triangle count", 4, false, 1000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VtnThreadFunc::SetNbParallel(c.workers);
        // Columns of 120 x 120 cells: bands 2 | 3 | 1 from left to right,
        // plus a marked column of edges inside the middle band.
        constexpr int n = 120;
        auto band = [&](const GTriangle1* t) {
            const double x = (t->m_Vertex[0]->x + t->m_Vertex[1]->x + t->m_Vertex[2]->x) / 3;
            return x < 40 ? 2 : x < 80 ? 3 : 1;
        };
        auto build = [&]() {
            topotest::Mesh m;
            topotest::Grid(m, n);
            for (GTriangle1* t : m.t) {
                t->m_Link = reinterpret_cast<void*>(static_cast<intptr_t>(band(t)));
                for (int e = 0; e < 3; ++e) {
                    const GTriangle1* nb = t->m_Neighbour[e];
                    if (!nb)
                        continue;
                    const bool boundary = band(nb) != band(t) && (!c.oneSided || band(t) < band(nb));
                    const bool inner = band(nb) == band(t) && t->m_Vertex[e]->x == 60 && t->m_Vertex[(e + 1) % 3]->x == 60;
                    if (boundary || inner)
                        t->SetEdgeFlag(static_cast<short>(e), 1);
                }
            }
            if (c.stray != 0)
                m.t[1000]->m_Link = reinterpret_cast<void*>(static_cast<intptr_t>(c.stray));
            GPolyhedron* poly = m.poly;
            m.poly = nullptr;
            return poly;
        };
        GPolyhedron* flooded = build();
        GPolyhedron* labelled = build();
        Table byFlood(flooded->ExplodePieces(0));
        Table byLabels(labelled->ExplodePieces(2));
        ASSERT_EQ(byFlood.t->m_Count, c.stray != 0 ? 4u : 3u);
        EXPECT_TRUE(Summary(*byFlood.t) == Summary(*byLabels.t));
        // The middle band keeps its marked inner edges linked: its free
        // edges are its rectangle's outline only.
        for (unsigned long p = 0; p < byLabels.t->m_Count; ++p) {
            const GPolyhedron& piece = *byLabels.t->GetAt(p);
            if (band(piece.m_Triangles[0]) != 3)
                continue;
            unsigned long free = 0;
            for (unsigned long i = 0; i < piece.m_Triangles.GetCount(); ++i)
                for (const GTriangle1* nb : piece.m_Triangles[i]->m_Neighbour)
                    free += nb ? 0 : 1;
            EXPECT_EQ(free, 2u * (40 + n));
        }
    }
    VtnThreadFunc::SetNbParallel(workersBefore);
}
