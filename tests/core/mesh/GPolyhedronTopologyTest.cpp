/*
 * Checks the queries that follow the links between triangles: fans and rings around a vertex, free
 * borders and their loops, point location, and the cached extent and piece count. The meshes are
 * small ones built by hand or n x n grids, so walks along m_Neighbour can be compared with plain
 * scans or hand-worked results. Some tests first damage a single link, because a walk over broken
 * links must end with a code or an exception.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

using topotest::Mesh;

namespace {

// Vertices are numbered row by row, n + 1 to a row: for n = 4, (2, 2) is 2 * 5 + 2 = 12 and (4, 4)
// is 24.
int GridId(int n, int i, int j)
{
    return j * (n + 1) + i;
}

// Scans the whole mesh and never reads m_Neighbour, so its answer does not depend on the links
// that the walks follow.
std::set<GTriangle1*> TrianglesAt(const Mesh& m, const GVertex1* v)
{
    std::set<GTriangle1*> s;
    for (GTriangle1* t : m.t)
        if (t->m_Vertex[0] == v || t->m_Vertex[1] == v || t->m_Vertex[2] == v)
            s.insert(t);
    return s;
}

template <class T>
std::vector<T*> Items(const TableSimpleOf<T>& table)
{
    std::vector<T*> out;
    for (unsigned long i = 0; i < table.m_Count; ++i)
        out.push_back(table.GetAt(i));
    return out;
}

std::vector<std::array<double, 2>> Points(const GMultiLine& line)
{
    std::vector<std::array<double, 2>> out;
    for (unsigned long i = 0; i < line.GetNumber(); ++i)
        out.push_back({line.GetVertex(i)->x, line.GetVertex(i)->y});
    return out;
}

// Each loop is deleted first, read through the table, and the table last. Null is accepted because
// a closed mesh yields no table at all.
void DeleteLoops(TableSimpleOf<GMultiLine>* loops)
{
    if (loops == nullptr)
        return;
    for (GMultiLine* l : Items(*loops))
        delete l;
    delete loops;
}

}  // namespace

// The walk leaves its starting triangle T out of the table, so T is removed from the expected set.
TEST(TopologyWalks, FanOfInteriorAndBorderVerticesHoldsEveryOtherTriangleOnce)
{
    const int n = 4;
    Mesh m;
    topotest::Grid(m, n);
    // An interior vertex, one inside the bottom border and two opposite corners: only around the
    // first does the fan close on itself.
    for (int id : {GridId(n, 2, 2), GridId(n, 2, 0), GridId(n, 0, 0), GridId(n, 4, 4)}) {
        const GVertex1* v = m.v[id];
        std::set<GTriangle1*> expected = TrianglesAt(m, v);
        GTriangle1* t = v->m_Triangle;
        expected.erase(t);
        for (long mode : {0l, 1l}) {
            TableSimpleOf<GTriangle1> fan;
            EXPECT_EQ(t->TriangleAroundVertex(v, fan, true, mode), 0);
            const std::vector<GTriangle1*> got = Items(fan);
            EXPECT_EQ(std::set<GTriangle1*>(got.begin(), got.end()), expected) << id << " mode " << mode;
            // Equal sets would hide a triangle recorded twice, so the number of entries is
            // compared too.
            EXPECT_EQ(got.size(), expected.size());
            // A table holding just T gets the same walk after it.
            TableSimpleOf<GTriangle1> own;
            own.RecordNewElm_I(t);
            EXPECT_EQ(t->TriangleAroundVertex(v, own, true, mode), 0);
            std::vector<GTriangle1*> after{t};
            after.insert(after.end(), got.begin(), got.end());
            EXPECT_EQ(Items(own), after) << id << " mode " << mode;
        }
    }
    // Interior valence 6: five others. A table that already holds two of
    // them receives only the three missing ones.
    const GVertex1* v = m.v[GridId(n, 2, 2)];
    GTriangle1* t = v->m_Triangle;
    TableSimpleOf<GTriangle1> fan;
    t->TriangleAroundVertex(v, fan, false, 0);
    ASSERT_EQ(fan.m_Count, 5ul);
    TableSimpleOf<GTriangle1> partial;
    // Entries 3 and 1 go in out of walk order, so the walk must recognise triangles held anywhere
    // in the table.
    partial.RecordNewElm_I(fan.GetAt(3));
    partial.RecordNewElm_I(fan.GetAt(1));
    EXPECT_EQ(t->TriangleAroundVertex(v, partial, false, 0), 0);
    EXPECT_EQ(partial.m_Count, 5ul);

    TableSimpleOf<GTriangle1> none;
    // Vertex 0 is not a corner of t. The third argument chooses the report: false returns code 1,
    // true throws.
    EXPECT_EQ(t->TriangleAroundVertex(m.v[0], none, false, 0), 1);
    EXPECT_THROW(t->TriangleAroundVertex(m.v[0], none, true, 0), E_PointNotInFacet);
}

// Six triangles meet at an interior grid vertex and share six outer vertices. Each of these is a
// corner of two of the triangles, so the scan collects them in a set while the count shows that
// the ring lists them once.
TEST(TopologyWalks, RingOfVerticesAndAdjacencyTest)
{
    const int n = 4;
    Mesh m;
    topotest::Grid(m, n);
    const GVertex1* v = m.v[GridId(n, 2, 2)];
    GTriangle1* t = v->m_Triangle;
    TableSimpleOf<GVertex1> ring;
    EXPECT_EQ(t->VerticesAroundVertex(v, &ring, false, 0, nullptr), 0);
    std::set<GVertex1*> expected;
    for (GTriangle1* f : TrianglesAt(m, v))
        for (GVertex1* c : f->m_Vertex)
            if (c != v)
                expected.insert(c);
    const std::vector<GVertex1*> got = Items(ring);
    EXPECT_EQ(got.size(), 6ul);
    EXPECT_EQ(std::set<GVertex1*>(got.begin(), got.end()), expected);
    // The ring starts with the two other corners of T in corner order.
    std::vector<GVertex1*> others;
    for (GVertex1* c : t->m_Vertex)
        if (c != v)
            others.push_back(c);
    EXPECT_EQ(got[0], others[0]);
    EXPECT_EQ(got[1], others[1]);

    // The last argument is a vertex to test for adjacency, and the table may then be null. Code 5
    // means adjacent, 4 not adjacent.
    EXPECT_EQ(t->VerticesAroundVertex(v, nullptr, false, 0, others[1]), 5);       // corner of T
    GVertex1* farCorner = got.back();
    EXPECT_EQ(t->VerticesAroundVertex(v, nullptr, false, 1, farCorner), 5);       // found by walking
    EXPECT_EQ(t->VerticesAroundVertex(v, nullptr, false, 0, m.v[0]), 4);          // not adjacent
    EXPECT_EQ(t->VerticesAroundVertex(v, nullptr, false, 0, nullptr), 0);         // nothing asked
}

// The damaged walk visits T and entries 0, 1, 2 and 3, then comes back to entry 1 where entry 4
// should follow.
TEST(TopologyWalks, BrokenFansStopWithTheirCode)
{
    const int n = 4;
    Mesh m;
    topotest::Grid(m, n);
    const GVertex1* v = m.v[GridId(n, 2, 2)];
    GTriangle1* t = v->m_Triangle;
    TableSimpleOf<GTriangle1> fan;
    t->TriangleAroundVertex(v, fan, false, 0);
    ASSERT_EQ(fan.m_Count, 5ul);
    // The fourth triangle of the walk now leads back to the second one (one
    // sided), so the walk meets a triangle twice and never returns to T.
    GTriangle1* fourth = fan.GetAt(3);
    // Only the side of the fourth triangle that led to the fifth is changed. Entry 1 keeps its own
    // links, so nothing points back along the new one.
    fourth->m_Neighbour[fourth->GetNeighbourIndex(fan.GetAt(4))] = fan.GetAt(1);

    TableSimpleOf<GTriangle1> again;
    EXPECT_EQ(t->TriangleAroundVertex(v, again, false, 0), 2);
    // Started from a table holding T, the loop is still met and T stays
    // first of the same triangles.
    TableSimpleOf<GTriangle1> own;
    own.RecordNewElm_I(t);
    EXPECT_EQ(t->TriangleAroundVertex(v, own, false, 0), 2);
    std::vector<GTriangle1*> after{t};
    for (GTriangle1* f : Items(again))
        after.push_back(f);
    EXPECT_EQ(Items(own), after);
    EXPECT_THROW(t->TriangleAroundVertex(v, again, true, 0), E_TriangleTwiceAroundVtx);
    TableSimpleOf<GTriangle1> topo;
    // Mode 1 requires each link to be answered by one back, so the bad link itself is reported as
    // 3 before the repeated triangle can give 2.
    EXPECT_EQ(t->TriangleAroundVertex(v, topo, false, 1), 3);
    EXPECT_THROW(t->TriangleAroundVertex(v, topo, true, 1), E_NotReciprocalLink);
    EXPECT_EQ(t->IsOnFreeBorder(static_cast<unsigned>(t->EdgeAtVertex(v, -1))), 5);
}

// Codes for one corner: 0 interior vertex, 1 the edge leaving the corner is free, 2 the edge
// arriving is free, 3 both are, 4 the vertex is on the border but both its edges in this triangle
// are linked.
TEST(TopologyWalks, FreeBorderStateOfCorners)
{
    const int n = 4;
    Mesh m;
    topotest::Grid(m, n);
    // Matches the corners in exactly this order, since the cases below rely on the corner numbers;
    // a rotated triangle gives null and stops at the asserts.
    auto find = [&](int a, int b, int c) {
        for (GTriangle1* t : m.t)
            if (t->m_Vertex[0] == m.v[a] && t->m_Vertex[1] == m.v[b] && t->m_Vertex[2] == m.v[c])
                return t;
        return static_cast<GTriangle1*>(nullptr);
    };
    GTriangle1* corner = find(GridId(n, 0, 0), GridId(n, 1, 0), GridId(n, 1, 1));
    GTriangle1* inner = find(GridId(n, 2, 0), GridId(n, 3, 1), GridId(n, 2, 1));
    ASSERT_NE(corner, nullptr);
    ASSERT_NE(inner, nullptr);
    struct Case {
        GTriangle1* t;
        unsigned c;
        long expected;
    } cases[] = {
        {corner, 0, 1},  // edge leaving the corner is on the border
        {corner, 1, 2},  // edge arriving there is
        {corner, 2, 0},  // interior vertex (1, 1)
        {inner, 0, 4},   // border vertex (2, 0), its edges in this triangle linked
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.t->IsOnFreeBorder(c.c), c.expected) << c.c;

    Mesh single;
    topotest::Build(single, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_EQ(single.t[0]->IsOnFreeBorder(1), 3);
}

// An interior fan has no free edge to stop at, so the walk must notice that it has come round; it
// then returns -1 and leaves out null.
TEST(TopologyWalks, WalkToBorderIsBoundedOnAFanWithoutFreeEdge)
{
    const int n = 4;
    Mesh m;
    topotest::Grid(m, n);
    const GVertex1* v = m.v[GridId(n, 2, 2)];
    GTriangle1* t = v->m_Triangle;
    const long corner = t->EdgeAtVertex(v, -1);
    GTriangle1* out = nullptr;
    char edge = 0, far = 0;
    EXPECT_EQ(t->WalkFanToBorder(corner, corner, out, edge, far), -1);
    EXPECT_EQ(out, nullptr);

    // Around a border vertex the walk reaches the free edge.
    GTriangle1* b = m.v[GridId(n, 2, 0)]->m_Triangle;
    const long bc = b->EdgeAtVertex(m.v[GridId(n, 2, 0)], -1);
    const long r = b->WalkFanToBorder(bc, bc, out, edge, far);
    ASSERT_GE(r, 0);
    // On success out is the triangle where the fan ends and edge its side without a neighbour.
    // Vertex (2, 0) is on the bottom border, so the corner in far must have y = 0 as well.
    EXPECT_EQ(out->m_Neighbour[static_cast<int>(edge)], nullptr);
    EXPECT_EQ(out->m_Vertex[static_cast<int>(far)]->y, 0.0);
}

TEST(TopologyWalks, FanSeesAFoldedBackBorderVertex)
{
    // T = (A, B, C); U shares B-C and folds its third corner W back over T.
    Mesh m;
    topotest::Build(m, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {1, 1, 0.5}}, {{0, 1, 2}, {2, 1, 3}});
    // Side i runs from corner i to corner i + 1, so side 1 of T is B-C. W is (1, 1, 0.5), which is
    // 0.5 above the plane of T: between the two values tried, so 1.0 reports it and 0.1 does not.
    ASSERT_EQ(m.t[0]->m_Neighbour[1], m.t[1]);
    EXPECT_EQ(m.t[0]->FanSeesPoint(0, 1.0), 1);
    EXPECT_EQ(m.t[0]->FanSeesPoint(0, 0.1), 0);
}

// A loop repeats its first point at the end: a triangle gives 3 + 1 = 4 points, the outline of the
// 2 x 2 grid 8 + 1 = 9.
TEST(Borders, LoopsFollowTheEdgesAndAreSortedBySize)
{
    Mesh single;
    topotest::Build(single, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    TableSimpleOf<GMultiLine>* loops = single.poly->ContourPolyhedron();
    ASSERT_NE(loops, nullptr);
    ASSERT_EQ(loops->m_Count, 1ul);
    using P = std::vector<std::array<double, 2>>;
    EXPECT_EQ(Points(*loops->GetAt(0)), (P{{0, 0}, {1, 0}, {0, 1}, {0, 0}}));
    EXPECT_NE(loops->GetAt(0)->IsClosed(), 0);
    EXPECT_EQ(single.poly->IsClosed(), 0);
    DeleteLoops(loops);

    Mesh tetra;
    topotest::Tetrahedron(tetra);
    // A closed mesh yields null, not an empty table, and a mesh without triangles counts as
    // closed.
    EXPECT_EQ(tetra.poly->ContourPolyhedron(), nullptr);
    EXPECT_EQ(tetra.poly->IsClosed(), 1);
    GPolyhedron empty;
    EXPECT_EQ(empty.IsClosed(), 1);

    // A loose triangle first in the table, then a 2 x 2 grid: the grid's
    // loop (9 points) comes first.
    Mesh two;
    topotest::Build(two,
                    {{5, 5, 0}, {6, 5, 0}, {5, 6, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0},
                     {2, 1, 0}, {0, 2, 0}, {1, 2, 0}, {2, 2, 0}},
                    {{0, 1, 2}, {3, 4, 7}, {3, 7, 6}, {4, 5, 8}, {4, 8, 7}, {6, 7, 10}, {6, 10, 9}, {7, 8, 11},
                     {7, 11, 10}});
    loops = two.poly->ContourPolyhedron();
    ASSERT_NE(loops, nullptr);
    ASSERT_EQ(loops->m_Count, 2ul);
    EXPECT_EQ(Points(*loops->GetAt(0)),
              (P{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}}));
    EXPECT_EQ(loops->GetAt(1)->GetNumber(), 4ul);
    DeleteLoops(loops);

    long segment = 0;
    double dist = 0.0;
    GPointDouble proj;
    // The point lies below the edge from (1, 0) to (2, 0), segment 1 when counting from 0. The
    // distance comes back squared: 0.5 * 0.5 = 0.25. The caller owns the returned loop.
    GMultiLine* nearest = two.poly->ContourClosest(GPointDouble(1.5, -0.5, 0), nullptr, 0.0, &dist, &proj, &segment);
    ASSERT_NE(nearest, nullptr);
    EXPECT_EQ(nearest->GetNumber(), 9ul);
    EXPECT_EQ(segment, 1);
    EXPECT_DOUBLE_EQ(dist, 0.25);
    EXPECT_DOUBLE_EQ(proj.x, 1.5);
    delete nearest;
    EXPECT_EQ(tetra.poly->ContourClosest(GPointDouble(), nullptr, 0.0, &dist, &proj, &segment), nullptr);
    EXPECT_EQ(segment, -2);
}

TEST(Borders, ABrokenBorderWalkRaisesInsteadOfLooping)
{
    Mesh m;
    topotest::Build(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
    // Side 0 of t1 is the shared edge 2-1. It is now free seen from t1 but linked seen from t0, so
    // the border edges no longer join into a loop.
    m.t[1]->m_Neighbour[0] = nullptr;  // t0 still links to t1, one-sided
    EXPECT_THROW(GPolyhedron::ContourPolyhedron(m.t[0]), E_Topology);
    EXPECT_THROW(m.poly->ContourPolyhedron(), E_Topology);
}

TEST(PointLocation, WalksFindTheTriangleUnderThePoint)
{
    const int n = 8;
    Mesh m;
    topotest::Grid(m, n);
    // Inside means not to the right of any side, for corners in counter-clockwise order. The small
    // negative limit lets points on an edge pass despite rounding, whichever of the two triangles
    // was returned.
    auto contains = [](const GTriangle1* t, double x, double y) {
        const GVertex1 &a = *t->m_Vertex[0], &b = *t->m_Vertex[1], &c = *t->m_Vertex[2];
        auto side = [](const GVertex1& p, const GVertex1& q, double x, double y) {
            return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
        };
        return side(a, b, x, y) >= -1e-12 && side(b, c, x, y) >= -1e-12 && side(c, a, x, y) >= -1e-12;
    };
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> coord(0.01, n - 0.01);
    const GVector3 tilt(0.3, -0.2, 1.0);
    for (int i = 0; i < 200; ++i) {
        const double x = coord(rng), y = coord(rng);
        const GVertex1 p(x, y, 3.0);
        GTriangle1* t = m.poly->LocatePoint2D(&p);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(contains(t, x, y)) << x << " " << y;

        // Going back along tilt from here meets the grid at (x, y, 0) again, while a vertical look
        // would land 1.2 off in x and 0.8 in y.
        const GPointDouble above(x + 4.0 * tilt.x, y + 4.0 * tilt.y, 4.0 * tilt.z);
        GTriangle1* along = m.poly->LocatePointAlongDirection(&above, &tilt);
        ASSERT_NE(along, nullptr);
        EXPECT_TRUE(contains(along, x, y)) << x << " " << y;
    }
    const GVertex1 outside(-1.0, 3.0, 0.0);
    EXPECT_EQ(m.poly->LocatePoint2D(&outside), nullptr);
    // From (10, 3, 1) the line along tilt meets z = 0 at (9.7, 3.2), still beyond the grid's last
    // column at x = 8.
    const GPointDouble outside3(n + 2.0, 3.0, 1.0);
    EXPECT_EQ(m.poly->LocatePointAlongDirection(&outside3, &tilt), nullptr);
}

// The third argument forces a rebuild. Without it the stored box stays in use while a signature of
// a few sampled vertices is unchanged, so code that moves vertices must force it to be sure of the
// result.
TEST(MeshExtent, BoundingBoxIsCachedBySignatureUntilForced)
{
    GPolyhedron empty;
    GPointDouble lo(7, 7, 7), hi(7, 7, 7);
    EXPECT_EQ(empty.GetBoundingBox(lo, hi, 1), 1);
    EXPECT_EQ(lo.x, 7.0);
    EXPECT_EQ(empty.GetMaxDimension(), 0.0);

    const int n = 4;
    Mesh m;
    topotest::Grid(m, n);
    EXPECT_EQ(m.poly->GetBoundingBox(lo, hi, 0), 0);
    EXPECT_EQ(hi.x, 4.0);
    EXPECT_EQ(hi.z, 0.0);
    // Vertex 1 is none of the sampled ones (0, 6, 12, 18, 24 of 25).
    m.v[1]->z = 7.0;
    m.poly->GetBoundingBox(lo, hi, 0);
    EXPECT_EQ(hi.z, 0.0);
    // GetMaxDimension relies on the same stored box: still 4 here, and 7 only after the forced
    // rebuild.
    EXPECT_EQ(m.poly->GetMaxDimension(), 4.0);
    m.poly->GetBoundingBox(lo, hi, 1);
    EXPECT_EQ(hi.z, 7.0);
    EXPECT_EQ(m.poly->GetMaxDimension(), 7.0);
    // Moving a sampled vertex changes the signature.
    m.v[12]->z = -2.0;
    m.poly->GetBoundingBox(lo, hi, 0);
    EXPECT_EQ(lo.z, -2.0);
}

// The vertices never move, so each answer must equal the box taken before the threads start.
TEST(MeshExtent, BoxAskedFromSeveralThreadsIsNeverHalfBuilt)
{
    // Worker tasks share a mesh and ask for its box while another rebuilds
    // it; each must get the whole box, never the empty one being filled.
    Mesh m;
    topotest::Grid(m, 120);
    GPointDouble lo0, hi0;
    ASSERT_EQ(m.poly->GetBoundingBox(lo0, hi0, 1), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            GPointDouble lo, hi;
            while (!stop.load()) {
                m.poly->GetBoundingBox(lo, hi, 0);
                if (!(lo == lo0) || !(hi == hi0))
                    wrong.fetch_add(1);
            }
        });
    GPointDouble lo, hi;
    for (int i = 0; i < 300; ++i) {
        m.poly->GetBoundingBox(lo, hi, 1);
        if (!(lo == lo0) || !(hi == hi0))
            wrong.fetch_add(1);
    }
    // Must come before the joins, since the readers leave their loop only on this flag.
    stop.store(true);
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Along (0, 1, 0) the five vertices of the top row tie at 4 and the lowest numbered, (0, 4), wins.
// Along (1, 1, 0) only (4, 4) is highest.
TEST(MeshExtent, HighestPointTakesTheFirstOfEqualVertices)
{
    const int n = 4;
    Mesh m;
    topotest::Grid(m, n);
    GVertex1* v = nullptr;
    EXPECT_EQ(m.poly->GetHighestPnt(GVector3(0, 1, 0), &v).y, 4.0);
    EXPECT_EQ(v, m.v[GridId(n, 0, 4)]);
    m.poly->GetHighestPnt(GVector3(1, 1, 0), &v);
    EXPECT_EQ(v, m.v[GridId(n, 4, 4)]);
    GPolyhedron empty;
    const GPointDouble p = empty.GetHighestPnt(GVector3(0, 0, 1), &v);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(p.x, 0.0);
}

TEST(MeshExtent, PieceCountIsComputedOnceAndCached)
{
    Mesh m;
    topotest::Build(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {{0, 1, 2}, {3, 4, 5}});
    // Zero marks the count as not computed yet, which makes the next query do the work and fill
    // the field.
    m.poly->m_PieceCount = 0;
    EXPECT_EQ(m.poly->GetNumberOfPieces(), 2);
    EXPECT_EQ(m.poly->m_PieceCount, 2);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 2ul);  // the mesh itself is untouched

    GPolyhedron empty;
    empty.m_PieceCount = 0;
    // With no triangles the answer is 0 while the stored value becomes 1, so the field alone does
    // not tell an empty mesh from a single piece.
    EXPECT_EQ(empty.GetNumberOfPieces(), 0);
    EXPECT_EQ(empty.m_PieceCount, 1);
}
