#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "MeshEditTestMeshes.h"
#include "core/meshedit/HoleEar.h"
#include "core/meshedit/VtnContTriExtList.h"
#include "core/runtime/Util1.h"

namespace {

GVector3 NormalOf(GTriangle1* t)
{
    return t ? t->GetNormal(0) : GVector3();
}

// The 3D filler as a plain scan: every corner scored afresh for every cut,
// the best passing score kept, the first from the start node on a tie.
long ScanFill(GPolyhedron& mesh, VtnContTriExtList& loop, double wall, float limit, bool unconditional)
{
    const double limit2 = static_cast<double>(limit) * static_cast<double>(limit);
    VtnContTriExtNode* start = loop.GetHead();
    auto scan = [&](bool second) {
        VtnContTriExtNode* best = nullptr;
        double bestScore = 0.0;
        VtnContTriExtNode* s = start;
        do {
            VtnContTriExtNode* q = s->m_Next;
            VtnContTriExtNode* r = q->m_Next;
            double score = 0.0;
            const bool passes = Util1::AngleSumCriterion(*s->m_Vertex, *r->m_Vertex, *q->m_Vertex,
                                                         NormalOf(s->m_Triangle), NormalOf(q->m_Triangle), score) != 0;
            if (second) {
                if (score > bestScore && HoleEarDiagonalIsNew(s)) {
                    best = s;
                    bestScore = score;
                }
            } else if ((limit < 0.0f || GPointDouble::DistSquare(*s->m_Vertex, *r->m_Vertex) < limit2) && passes &&
                       score > bestScore && HoleEarIsClear(s, wall)) {
                best = s;
                bestScore = score;
            }
            s = s->m_Next;
        } while (s != start);
        return best;
    };
    while (loop.GetCount() > 3) {
        VtnContTriExtNode* p = std::isnan(limit) ? nullptr : scan(false);
        if (!p && unconditional)
            p = scan(true);
        if (!p)
            return 0;
        VtnContTriExtNode* q = p->m_Next;
        VtnContTriExtNode* r = q->m_Next;
        GTriangle1* t = NewFillTriangle(mesh, p->m_Vertex, r->m_Vertex, q->m_Vertex, nullptr, q->m_Triangle,
                                        p->m_Triangle, 0, nullptr);
        p->m_Triangle = t;
        loop.Remove(q);
        q = p->m_Next;
        start = q;
        if (q->m_Next->m_Vertex == p->m_Vertex && q->m_Next != p) {
            t->LinkNeighbour(0, q->m_Triangle, true, 1);
            start = q->m_Next;
            loop.Remove(q);
            loop.Remove(p);
        } else if (p->m_Prev->m_Vertex == q->m_Vertex && p->m_Prev != q) {
            t->LinkNeighbour(0, p->m_Prev->m_Triangle, true, 1);
            loop.Remove(p->m_Prev);
            loop.Remove(p);
        }
    }
    if (loop.GetCount() != 3)
        return loop.IsEmpty() ? 1 : 0;
    VtnContTriExtNode* p = loop.GetHead();
    VtnContTriExtNode* q = p->m_Next;
    VtnContTriExtNode* r = q->m_Next;
    const bool shortSides = unconditional || limit <= 0.0f ||
                            (GPointDouble::DistSquare(*p->m_Vertex, *q->m_Vertex) < limit2 &&
                             GPointDouble::DistSquare(*q->m_Vertex, *r->m_Vertex) < limit2 &&
                             GPointDouble::DistSquare(*r->m_Vertex, *p->m_Vertex) < limit2);
    if (!HoleEarDiagonalIsNew(p) || !shortSides || q->m_Triangle == r->m_Triangle)
        return 0;
    NewFillTriangle(mesh, p->m_Vertex, r->m_Vertex, q->m_Vertex, r->m_Triangle, q->m_Triangle, p->m_Triangle, 0,
                    nullptr);
    return 1;
}

// Every loop of the mesh in triangle order, each filled by fill.
std::vector<long> FillEveryLoop(GPolyhedron& mesh, const std::function<long(VtnContTriExtList&)>& fill)
{
    std::vector<long> results;
    std::vector<bool> visited(mesh.m_Triangles.GetCount(), false);
    for (unsigned long i = 0; i < visited.size(); ++i) {
        GTriangle1* t = mesh.m_Triangles.GetAt(i);
        if ((t->m_Neighbour[0] && t->m_Neighbour[1] && t->m_Neighbour[2]) || visited[i])
            continue;
        VtnContTriExtList loop;
        meshedit_test::CollectLoop(t, loop);
        const VtnContTriExtNode* e = loop.GetHead();
        do {
            if (e->m_Triangle->m_Index < visited.size())
                visited[e->m_Triangle->m_Index] = true;
            e = e->m_Next;
        } while (e != loop.GetHead());
        results.push_back(fill(loop));
    }
    return results;
}

}  // namespace

// The filler ranks corners in a heap, rescores only the corners a cut
// touched and reads the corner test from the loop grid; its triangles must
// be those of the plain scan, bit for bit. Holes of 20 to 70 edges on a sphere have nearly straight corners
// that fail the angle test (the unconditional pass then chooses), a grid hole
// has many corners of exactly equal score (the tie order decides), and a
// limit length or a wall thickness stop or steer the filling.
TEST(FillContourBestEar, MakesTheTrianglesOfAPlainScan)
{
    struct Case {
        const char* what;
        bool sphere;
        double wall;
        float limit;
        bool unconditional;
    };
    const double edge = 1.05 / 32.0;  // of the level-5 sphere
    const Case cases[] = {{"sphere caps, unconditional", true, -1.0, -1.0f, true},
                          {"sphere caps, limit length, conditional", true, -1.0, float(3.0 * edge), false},
                          {"sphere caps, wall thickness", true, 2.0 * edge, -1.0f, true},
                          {"grid hole of equal corners", false, -1.0, -1.0f, true},
                          {"grid hole, limit length", false, -1.0, 2.5f, false}};
    for (const Case& c : cases) {
        auto build = [&](topotest::Mesh& m) {
            if (c.sphere) {
                meshedit_test::Icosphere(m, 5);
                const std::vector<GVector3> axes = meshedit_test::DodecahedronAxes();
                for (size_t k = 0; k < axes.size(); ++k)
                    meshedit_test::PunchCap(m, axes[k], (k % 2 ? 20.0 : 8.0) * M_PI / 180.0);
            } else {
                topotest::Grid(m, 12);
                meshedit_test::RemoveCells(m, 12, {{4, 4}, {5, 4}, {6, 4}, {7, 4}, {4, 5}, {5, 5}, {6, 5}, {7, 5},
                                                   {4, 6}, {5, 6}, {6, 6}, {7, 6}, {5, 7}, {6, 7}});
            }
        };
        topotest::Mesh scanned, ranked;
        build(scanned);
        build(ranked);
        const unsigned long before = ranked.poly->m_Triangles.GetCount();
        const std::vector<long> expected = FillEveryLoop(*scanned.poly, [&](VtnContTriExtList& loop) {
            return ScanFill(*scanned.poly, loop, c.wall, c.limit, c.unconditional);
        });
        const std::vector<long> results = FillEveryLoop(*ranked.poly, [&](VtnContTriExtList& loop) {
            return ranked.poly->FillContourBestEar(&loop, c.wall, c.limit, nullptr, c.unconditional ? 1 : 0, 0.0f,
                                                   nullptr);
        });
        EXPECT_EQ(results, expected) << c.what;
        EXPECT_GT(ranked.poly->m_Triangles.GetCount(), before) << c.what;
        EXPECT_EQ(topotest::Fingerprint(*ranked.poly), topotest::Fingerprint(*scanned.poly)) << c.what;
    }
}

// The hole driver hands the filler the edge set of each loop, gathered while
// it walked the loop's fans, instead of letting the filler walk them again.
// An edge missing from that set would let a corner close on an edge the
// mesh has already, which the grid hole's notches offer; two holes touching
// at one vertex make one loop filled in pieces, after which the set no
// longer describes the loop. The triangles must be those of the filler given
// each loop on its own.
TEST(FillContourBestEar, EdgeSetOfTheLoopCollectionGivesTheSameTriangles)
{
    const std::vector<std::pair<const char*, std::function<void(topotest::Mesh&)>>> cases = {
        {"sphere caps",
         [](topotest::Mesh& m) {
             meshedit_test::Icosphere(m, 5);
             const std::vector<GVector3> axes = meshedit_test::DodecahedronAxes();
             for (size_t k = 0; k < axes.size(); ++k)
                 meshedit_test::PunchCap(m, axes[k], (k % 2 ? 20.0 : 8.0) * M_PI / 180.0);
         }},
        {"notched grid hole",
         [](topotest::Mesh& m) {
             topotest::Grid(m, 12);
             meshedit_test::RemoveCells(m, 12, {{4, 4}, {5, 4}, {6, 4}, {7, 4}, {4, 5}, {5, 5}, {6, 5}, {7, 5},
                                                {4, 6}, {5, 6}, {6, 6}, {7, 6}, {5, 7}, {6, 7}});
         }},
        {"grid holes touching at a vertex",
         [](topotest::Mesh& m) {
             topotest::Grid(m, 12);
             meshedit_test::RemoveCells(m, 12, {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}, {3, 4}, {4, 4},
                                                {5, 5}, {6, 5}, {7, 5}, {5, 6}, {6, 6}, {7, 6}, {6, 7}});
         }}};
    for (const auto& [what, build] : cases) {
        topotest::Mesh alone, driven;
        build(alone);
        build(driven);
        FillEveryLoop(*alone.poly, [&](VtnContTriExtList& loop) {
            return alone.poly->FillContourPieces(&loop, -1.0, -1.0f, nullptr, 1, 0.0f, nullptr);
        });
        const unsigned long before = driven.poly->m_Triangles.GetCount();
        EXPECT_EQ(driven.poly->FillOrSmoothHoles(-1.0, -1.0f, 999999, 1, nullptr, nullptr, 0.0f), 0) << what;
        EXPECT_GT(driven.poly->m_Triangles.GetCount(), before) << what;
        EXPECT_EQ(topotest::Fingerprint(*driven.poly), topotest::Fingerprint(*alone.poly)) << what;
    }
}

// A fill at a vertex the border passes twice may close one of its fans
// while another still borders a hole, the vertex's own triangle left in the
// open one. The filler of a later loop through that vertex must still see
// the closed fan's edges: else it closes a corner over one of them, which
// then carries three triangles. On a bumped grid, one loop passes three
// vertices twice (single triangles and cells taken out touching at corners)
// and is filled first; the loop it leaves is filled next.
TEST(FillContourBestEar, ALaterLoopSeesAFanClosedAtAVertexTheBorderPassedTwice)
{
    const int n = 7;
    topotest::Mesh m;
    topotest::Grid(m, n);
    for (GVertex1* v : m.v)
        v->z = 0.3 * std::sin(1.3 * v->x) * std::cos(0.7 * v->y);
    // The lower triangle of cell (2, 2), the upper one of cell (3, 3).
    std::vector<GTriangle1*> doomed = {m.t[2 * (2 * n + 2)], m.t[2 * (3 * n + 3) + 1]};
    for (auto [i, j] : {std::pair{2, 4}, std::pair{4, 4}, std::pair{2, 5}}) {
        doomed.push_back(m.t[2 * (j * n + i)]);
        doomed.push_back(m.t[2 * (j * n + i) + 1]);
    }
    for (GTriangle1* t : doomed)
        m.poly->DeleteTriangle(t);
    for (unsigned long k = 0; k < m.poly->m_Triangles.GetCount(); ++k)
        for (GVertex1* v : m.poly->m_Triangles.GetAt(k)->m_Vertex)
            v->m_Triangle = m.poly->m_Triangles.GetAt(k);
    ASSERT_EQ(meshedit_test::OverUsedEdges(*m.poly), 0);
    // Every loop, the outer border included, then the loop the first fill
    // left (which stays open: both its diagonals are edges already).
    const unsigned long before = m.poly->m_Triangles.GetCount();
    for (int round = 0; round < 2; ++round)
        FillEveryLoop(*m.poly, [&](VtnContTriExtList& loop) {
            return m.poly->FillContourBestEar(&loop, -1.0, -1.0f, nullptr, 1, 0.0f, nullptr);
        });
    EXPECT_GT(m.poly->m_Triangles.GetCount(), before + 20);
    EXPECT_EQ(meshedit_test::OverUsedEdges(*m.poly), 0);
}
