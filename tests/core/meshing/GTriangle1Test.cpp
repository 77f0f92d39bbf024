/*
 * Exercises mesh triangles through their links, edge flags, packed normals and visit stamps, then
 * the nearest-triangle search, two float approximations and the record lists that refer to
 * triangles. Edge i of a triangle runs from corner i to corner (i + 1) % 3, and two triangles fit
 * together when they run along the shared edge in opposite directions; most link tests build on
 * that rule. Many triangles here are locals with no mesh, so declaration order decides which one
 * is destroyed first. The visit stamp counter is static and shared by all meshes, so a test that
 * moves it puts it back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "core/runtime/BlockPool.h"
#include "core/runtime/FloatApprox.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchBasic.h"
#include "core/mesh/TriangleRecordList.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"

namespace {

// Four corners and free-standing triangles on them, for link tests that need
// no mesh: the square a b c d split along a c, plus spare triangles.
struct Corners {
    // Triangles built on one Corners share vertex objects, not just positions, which is what the
    // link tests need to recognise a common edge. It is declared before the triangles, so it
    // outlives them.
    GVertex1 a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, d{0, 1, 0};
};

}  // namespace

TEST(GTriangle1, DefaultTriangleIsUnplacedMarkedAndUnlinked)
{
    GTriangle1 t;
    EXPECT_EQ(t.m_Index, 4000000000ul);
    EXPECT_EQ(t.m_TextureNumber, 255);
    // Bit 0 is set from construction on. Later tests read it back as GetLowBit(0) to show that
    // other writes leave it alone.
    EXPECT_EQ(t.m_Flags, 1u);
    EXPECT_EQ(t.m_Poly, nullptr);
    EXPECT_EQ(t.m_Link, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.m_Neighbour[i], nullptr);
        EXPECT_EQ(t.m_Normal[i], 0);
    }
}

// The last argument picks the direction in which the edge flag travels: 1 takes it from the
// neighbour, 2 gives it to the neighbour. The result is 0 for a link made and 1 for a refusal.
TEST(GTriangle1, LinkNeighbourLinksBothWaysOnlyForOppositeEdges)
{
    Corners k;
    GTriangle1 t1(nullptr, &k.a, &k.b, &k.c);  // edge 2: c -> a
    GTriangle1 t2(nullptr, &k.a, &k.c, &k.d);  // edge 0: a -> c
    t2.SetEdgeFlag(0, 1);
    // Only t1's own edge is passed; the neighbour's edge, here 0, is found from the shared
    // corners.
    EXPECT_EQ(t1.LinkNeighbour(2, &t2, true, 1), 0);
    EXPECT_EQ(t1.m_Neighbour[2], &t2);
    EXPECT_EQ(t2.m_Neighbour[0], &t1);
    EXPECT_EQ(t1.GetEdgeFlag(2), 1);  // copied from the neighbour

    t1.SetEdgeFlag(2, 0);
    EXPECT_EQ(t1.LinkNeighbour(2, &t2, true, 2), 0);
    EXPECT_EQ(t2.GetEdgeFlag(0), 0);  // copied to the neighbour

    GTriangle1 t3(nullptr, &k.c, &k.a, &k.d);  // edge 0: c -> a, the same way as t1's edge 2
    t1.SetEdgeFlag(2, 1);
    // A refusal does more than leave things alone: the link to t2 that edge 2 held is dropped and
    // its flag, set just above, is cleared.
    EXPECT_EQ(t1.LinkNeighbour(2, &t3, true, 1), 1);
    EXPECT_EQ(t1.m_Neighbour[2], nullptr);
    EXPECT_EQ(t1.GetEdgeFlag(2), 0);
    EXPECT_EQ(t3.m_Neighbour[0], nullptr);

    // One-sided: stored whatever the orientation, nothing written back.
    EXPECT_EQ(t1.LinkNeighbour(2, &t3, false, 1), 0);
    EXPECT_EQ(t1.m_Neighbour[2], &t3);
    EXPECT_EQ(t3.m_Neighbour[0], nullptr);
    // t3 is destroyed before t1 and holds no link back, so it cannot clear this one. Without the
    // reset t1 would reach its own destructor still pointing at a dead triangle.
    t1.m_Neighbour[2] = nullptr;
}

// Linked by SetNeighbours or made linked by the constructor: the same links,
// back-links and flags.
TEST(GTriangle1, SetNeighboursKeepsOnlyConsistentLinksAndTakesTheirFlags)
{
    // Both ways of linking run against the same expectations, so a change to one that is not made
    // in the other shows up here.
    for (const bool atConstruction : {false, true}) {
        SCOPED_TRACE(atConstruction ? "constructor" : "SetNeighbours");
        Corners k;
        GTriangle1 good(nullptr, &k.a, &k.c, &k.d);
        GTriangle1 across0(nullptr, &k.b, &k.a, &k.d);  // b -> a, opposite to t1's edge 0
        GTriangle1 wrong(nullptr, &k.b, &k.c, &k.d);    // b -> c, the same way as t1's edge 1
        good.SetEdgeFlag(0, 1);
        across0.SetEdgeFlag(1, 1);  // not the shared edge: its flag stays there
        // The triangle is built in place because its neighbours store its address; a copy or move
        // afterwards would leave them pointing elsewhere. Being declared last, it also goes before
        // its neighbours.
        std::optional<GTriangle1> made;
        if (atConstruction) {
            made.emplace(nullptr, &k.a, &k.b, &k.c, &across0, &wrong, &good);
        } else {
            made.emplace(nullptr, &k.a, &k.b, &k.c);
            made->SetNeighbours(&across0, &wrong, &good);
        }
        GTriangle1& t1 = *made;
        EXPECT_EQ(t1.m_Neighbour[0], &across0);
        EXPECT_EQ(across0.m_Neighbour[0], &t1);
        EXPECT_EQ(t1.GetEdgeFlag(0), 0);
        EXPECT_EQ(t1.m_Neighbour[1], nullptr);
        // The refusal holds on both sides: the rejected triangle has not recorded t1 in any of its
        // slots.
        EXPECT_EQ(wrong.GetNeighbourIndex(&t1), -1);
        EXPECT_EQ(t1.GetEdgeFlag(1), 0);
        EXPECT_EQ(t1.m_Neighbour[2], &good);
        EXPECT_EQ(good.m_Neighbour[0], &t1);
        EXPECT_EQ(t1.GetEdgeFlag(2), 1);
        EXPECT_EQ(t1.GetNeighbourIndex(&good), 2);
        // Null is looked up like any other value, so the answer is the empty slot, here edge 1,
        // whose neighbour was refused.
        EXPECT_EQ(t1.GetNeighbourIndex(nullptr), 1);
        EXPECT_EQ(t1.GetLowBit(0), 1u);  // the other flags as constructed
    }
}

TEST(GTriangle1, DestructionClearsTheNeighboursBackLinks)
{
    Corners k;
    GTriangle1 t1(nullptr, &k.a, &k.b, &k.c);
    // On the heap so that it can be destroyed while t1 is still alive and its slot can be
    // inspected.
    auto* t2 = new GTriangle1(nullptr, &k.a, &k.c, &k.d);
    ASSERT_EQ(t1.LinkNeighbour(2, t2, true, 0), 0);
    delete t2;
    EXPECT_EQ(t1.m_Neighbour[2], nullptr);
}

TEST(GTriangle1, FlipOrientationKeepsEachEdgeWithItsNeighbour)
{
    Corners k;
    GTriangle1 t1(nullptr, &k.a, &k.b, &k.c);
    GTriangle1 n0(nullptr, &k.b, &k.a, &k.d), n2(nullptr, &k.a, &k.c, &k.d);
    t1.SetNeighbours(&n0, nullptr, &n2);
    t1.SetEdgeFlag(0, 1);
    // Corners a, b, c become a, c, b. Edge 0 is then a-c, which borders n2, edge 1 is c-b with no
    // neighbour, and edge 2 is b-a, which borders n0; so slots 0 and 2 must swap along with the
    // corners.
    t1.FlipOrientation();
    for (int i = 0; i < 3; ++i) {
        GTriangle1* n = t1.m_Neighbour[i];
        if (n) {
            // GetEdge ignores direction, so this asks only that the neighbour really contains both
            // ends of the edge it is stored under.
            EXPECT_GE(n->GetEdge(t1.m_Vertex[i], t1.m_Vertex[(i + 1) % 3]), 0) << "edge " << i;
        }
    }
    EXPECT_EQ(t1.m_Neighbour[0], &n2);
    EXPECT_EQ(t1.m_Neighbour[2], &n0);
    // The flag was set for a-b and now sits on a-c: unlike the links, flags do not follow their
    // edge through a flip.
    EXPECT_EQ(t1.GetEdgeFlag(0), 1);  // flags stay in place
}

TEST(GTriangle1, EdgeAndCornerArithmetic)
{
    Corners k;
    GTriangle1 t(nullptr, &k.a, &k.b, &k.c);
    struct EdgeCase {
        const GVertex1* p;
        const GVertex1* q;
        long edge;
    };
    // The order of the two vertices does not matter, while a vertex that is not a corner, or the
    // same vertex twice, gives -1.
    const EdgeCase edges[] = {{&k.a, &k.b, 0}, {&k.b, &k.a, 0}, {&k.b, &k.c, 1}, {&k.c, &k.b, 1},
                              {&k.c, &k.a, 2}, {&k.a, &k.c, 2}, {&k.d, &k.a, -1}, {&k.a, &k.d, -1},
                              {&k.a, &k.a, -1}};
    for (const EdgeCase& e : edges)
        EXPECT_EQ(t.GetEdge(e.p, e.q), e.edge);

    // At b, which is corner 1, -1 asks for the edge leaving it (1, b to c) and 1 for the edge
    // arriving (0, a to b).
    EXPECT_EQ(t.EdgeAtVertex(&k.b, -1), 1);
    EXPECT_EQ(t.EdgeAtVertex(&k.b, 1), 0);
    EXPECT_EQ(t.EdgeAtVertex(&k.d, -1), -1);
    struct CornerCase {
        long edge, corner, other, end;
    };
    // Taking {2, 0, 0, 2}: edge 2 joins corners 2 and 0, so at corner 0 the other edge is 0 and
    // the far end is corner 2. A corner that is not on the edge gives -1 for both.
    const CornerCase corners[] = {{0, 0, 2, 1}, {0, 1, 1, 0}, {0, 2, -1, -1}, {1, 1, 0, 2},
                                  {1, 2, 2, 1}, {2, 2, 1, 0}, {2, 0, 0, 2},   {2, 1, -1, -1}};
    for (const CornerCase& c : corners) {
        EXPECT_EQ(GTriangle1::EdgeOtherAtCorner(c.edge, c.corner), c.other) << c.edge << "," << c.corner;
        EXPECT_EQ(GTriangle1::EdgeOtherEnd(c.edge, c.corner), c.end) << c.edge << "," << c.corner;
    }

    GTriangle1 n(nullptr, &k.b, &k.a, &k.d);
    ASSERT_EQ(t.LinkNeighbour(0, &n, true, 0), 0);
    // The answer is an edge at the vertex that does not lead to the given neighbour. At a, edges 0
    // and 2 meet and only edge 0 is linked, so excluding null gives 0 and excluding n gives 2.
    EXPECT_EQ(t.OtherEdgeAtVertex(&k.a, nullptr), 0);
    EXPECT_EQ(t.OtherEdgeAtVertex(&k.a, &n), 2);
    EXPECT_EQ(t.OtherEdgeAtVertex(&k.b, &n), 1);
    EXPECT_EQ(t.OtherEdgeAtVertex(&k.d, nullptr), -1);
    // Corners are matched by coordinates here, since the argument is a fresh point and not one of
    // the vertex objects.
    EXPECT_EQ(t.GetIndexPoint(GPointDouble(1, 1, 0)), 2);
    EXPECT_EQ(t.GetIndexPoint(GPointDouble(5, 5, 5)), -1);
}

// Result codes: 0 no common edge, 2 shared vertices running in opposite directions, 1 shared
// vertices running the same way, and 4 and 3 for the same two cases when the ends match by
// position only. The last argument allows the position match.
TEST(GTriangle1, CommonEdgeTellsHowTheSharedEdgeRuns)
{
    Corners k;
    GVertex1 a2(0, 0, 0), c2(1, 1, 0);  // copies of a and c by position only
    GTriangle1 t(nullptr, &k.a, &k.b, &k.c);
    GTriangle1 consistent(nullptr, &k.a, &k.c, &k.d);
    GTriangle1 reversed(nullptr, &k.c, &k.a, &k.d);
    GTriangle1 byPosition(nullptr, &a2, &c2, &k.d);
    GTriangle1 byPositionReversed(nullptr, &c2, &a2, &k.d);
    GTriangle1 secondEdge(nullptr, &k.d, &a2, &c2);
    // Neither start value is a valid edge, so the first call has to write both outputs to pass.
    long e1 = -9, e2 = -9;
    EXPECT_EQ(GTriangle1::GetEdgeCommon(&t, e1, &consistent, e2, false), 2);
    EXPECT_EQ(e1, 2);
    EXPECT_EQ(e2, 0);
    EXPECT_EQ(GTriangle1::GetEdgeCommon(&t, e1, &reversed, e2, false), 1);
    EXPECT_EQ(e1, 2);
    EXPECT_EQ(e2, 0);
    // Without the position match, coincident but separate vertices do not count as shared.
    EXPECT_EQ(GTriangle1::GetEdgeCommon(&t, e1, &byPosition, e2, false), 0);
    EXPECT_EQ(GTriangle1::GetEdgeCommon(&t, e1, &byPosition, e2, true), 4);
    EXPECT_EQ(e1, 2);
    EXPECT_EQ(e2, 0);
    EXPECT_EQ(GTriangle1::GetEdgeCommon(&t, e1, &byPositionReversed, e2, true), 3);
    // The shared edge as edge 1 of the second triangle, found from its corner 1.
    EXPECT_EQ(GTriangle1::GetEdgeCommon(&t, e1, &secondEdge, e2, true), 4);
    EXPECT_EQ(e1, 2);
    EXPECT_EQ(e2, 1);
    GVertex1 far1(5, 5, 5), far2(6, 5, 5), far3(5, 6, 5);
    GTriangle1 far(nullptr, &far1, &far2, &far3);
    EXPECT_EQ(GTriangle1::GetEdgeCommon(&t, e1, &far, e2, true), 0);
}

TEST(GTriangle1, EdgeFlagsOfBadEdgesAreRefused)
{
    GTriangle1 t;
    t.SetEdgeFlag(1, 3);  // only bit 0 of the value counts
    EXPECT_EQ(t.GetEdgeFlag(1), 1);
    // Edge 1's flag is bit 2, value 4, and bit 0 keeps its constructed value.
    EXPECT_EQ(t.m_Flags, 1u | 4u);
    t.SetEdgeFlag(3, 1);
    t.SetEdgeFlag(-1, 1);
    EXPECT_EQ(t.m_Flags, 1u | 4u);
    // A bad edge reads as 999, which is not zero; a caller that tests only for nonzero would take
    // it for a set flag.
    EXPECT_EQ(t.GetEdgeFlag(3), 999);
    EXPECT_EQ(t.GetEdgeFlag(-1), 999);
}

TEST(GTriangle1, NormalPacksTheUnitNormalAndLeavesDegenerateOnesAlone)
{
    GVertex1 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), far(2, 0, 0);
    GTriangle1 t(nullptr, &a, &b, &c);
    // With 0 the plain cross product comes back. Its length is twice the area, here 1, which
    // agrees with the surface of 0.5 below.
    const GVector3 raw = t.GetNormal(0);
    EXPECT_DOUBLE_EQ(raw.z, 1.0);
    EXPECT_EQ(t.m_Normal[2], 0);  // not stored without normalising
    const GVector3 n = t.GetNormal(1);
    EXPECT_DOUBLE_EQ(n.z, 1.0);
    EXPECT_EQ(t.m_Normal[0], 0);
    EXPECT_EQ(t.m_Normal[1], 0);
    EXPECT_EQ(t.m_Normal[2], 127);
    EXPECT_DOUBLE_EQ(t.GetSurface(), 0.5);
    EXPECT_DOUBLE_EQ(t.GetMaxSquareEdge(), 2.0);

    GTriangle1 flat(nullptr, &a, &b, &far);
    flat.m_Normal[0] = 5;
    const GVector3 z = flat.GetNormal(1);
    EXPECT_EQ(z.SquareNorm(), 0.0);
    EXPECT_EQ(flat.m_Normal[0], 5);

    // n = (0.6, -0.8, 0), rounded half away from zero: 76.2 -> 76, -101.6 -> -102.
    GVertex1 p(0, 0, 0), q(0.8, 0.6, 0), r(0, 0, 1);
    GTriangle1 s(nullptr, &p, &q, &r);
    s.GetNormal(1);
    EXPECT_EQ(s.m_Normal[0], 76);
    EXPECT_EQ(s.m_Normal[1], -102);
    GVector3 unpacked;
    // The bytes 76 and -102 have a length of about 127.2, so dividing by 127 alone would give
    // about 1.0016. The unit length shows that the unpacked vector is normalised again.
    s.NormalCompressedGet(unpacked, 1);
    EXPECT_NEAR(unpacked.Norm(), 1.0, 1e-12);

    GVector3 e1, e2;
    // Both vectors start at the given corner: e1 goes to the next corner, c - b = (-1, 1, 0), and
    // e2 to the one after, a - b. The next corner is returned; for a vertex that is not a corner
    // the result is null and both vectors are zeroed.
    EXPECT_EQ(t.GetEdgeVectorsAt(&b, e1, e2), &c);
    EXPECT_DOUBLE_EQ(e1.x, -1.0);
    EXPECT_DOUBLE_EQ(e1.y, 1.0);
    EXPECT_DOUBLE_EQ(e2.x, -1.0);
    EXPECT_EQ(t.GetEdgeVectorsAt(&far, e1, e2), nullptr);
    EXPECT_EQ(e1.SquareNorm() + e2.SquareNorm(), 0.0);
}

TEST(GTriangle1, CollectNeighboursGathersRingsByDepth)
{
    // A strip of four triangles t0 - t1 - t2 - t3.
    GVertex1 v[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}, {1, 2, 0}};
    GTriangle1 t0(nullptr, &v[0], &v[1], &v[2]);
    GTriangle1 t1(nullptr, &v[1], &v[3], &v[2]);
    GTriangle1 t2(nullptr, &v[2], &v[3], &v[4]);
    GTriangle1 t3(nullptr, &v[3], &v[5], &v[4]);
    ASSERT_EQ(t0.LinkNeighbour(1, &t1, true, 0), 0);
    ASSERT_EQ(t1.LinkNeighbour(1, &t2, true, 0), 0);
    ASSERT_EQ(t2.LinkNeighbour(1, &t3, true, 0), 0);
    TableSimple one, two, none;
    t0.CollectNeighbours(1, one);
    // t3 lies three steps away and stays out. The start triangle is not excluded, so callers that
    // want only the others must skip it themselves.
    t0.CollectNeighbours(2, two);
    t0.CollectNeighbours(-1, none);
    EXPECT_EQ(one.m_Count, 1ul);
    EXPECT_EQ(two.m_Count, 3ul);  // t1, then t2 and t0 itself seen from t1
    EXPECT_NE(two.IsPresent(&t2), nullptr);
    EXPECT_EQ(none.m_Count, 0ul);
}

// Stamps are finite, so the counter restarts at 1 after the maximum, and a mark from the previous
// round could then equal a new stamp. A generation number, raised at each wrap, tells old marks
// from current ones.
TEST(GTriangle1, StampWrapStartsANewGenerationThatClearsOldMarks)
{
    GPolyhedron mesh;
    auto* a = new GVertex1(0, 0, 0);
    auto* b = new GVertex1(1, 0, 0);
    auto* c = new GVertex1(0, 1, 0);
    mesh.RegisterVertex(a);
    mesh.RegisterVertex(b);
    mesh.RegisterVertex(c);
    auto* t = new GTriangle1(&mesh, a, b, c);
    mesh.RegisterTriangle(t);

    const unsigned long saved = GPolyhedron::CurrentVisitStamp();
    // One below the maximum, so the next stamp is the last of this generation and the one after it
    // wraps.
    GPolyhedron::SetVisitStampCounterForTest(GPolyhedron::MaxVisitStamp - 1);
    const unsigned long generation = GPolyhedron::CurrentStampGeneration();
    const unsigned long last = GPolyhedron::NewVisitStamp();
    EXPECT_EQ(last, GPolyhedron::MaxVisitStamp);
    t->SetVisitStamp(last);
    // Written after the stamp, to show that setting a flag leaves the stamp intact.
    t->SetEdgeFlag(2, 1);
    EXPECT_EQ(t->IsVisited(), 1);
    EXPECT_EQ(t->GetVisitStamp(), GPolyhedron::MaxVisitStamp);

    EXPECT_EQ(GPolyhedron::NewVisitStamp(), 1ul);
    EXPECT_EQ(GPolyhedron::CurrentStampGeneration(), generation + 1);
    // The stale stamp is wiped at the first look; the low bits survive.
    EXPECT_EQ(t->GetVisitStamp(), 0ul);
    // The mesh catches up only when one of its triangles is looked at, so this check has to follow
    // GetVisitStamp.
    EXPECT_EQ(mesh.m_StampGeneration.load(), generation + 1);
    EXPECT_EQ(t->GetEdgeFlag(2), 1);
    EXPECT_EQ(t->GetLowBit(0), 1u);
    // The counter is static: left near its start, it would affect any test that runs later in the
    // same process.
    GPolyhedron::SetVisitStampCounterForTest(saved);
}

TEST(GTriangle1, ConcurrentWalksGetDistinctStampsAndKeepEachOthersBits)
{
    // Workers take stamps and mark the same triangles while another thread
    // flips a meshing bit on them: no stamp may be handed out twice and no
    // write may undo another.
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    GVertex1 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    std::vector<GTriangle1*> triangles;
    for (int i = 0; i < 8; ++i)
        triangles.push_back(new GTriangle1(nullptr, &a, &b, &c));

    // Each worker appends only to its own list, so the lists need no lock; they are read after the
    // joins.
    std::vector<std::vector<unsigned long>> stamps(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
        threads.emplace_back([&, k] {
            // Workers spin until every thread exists, so that they overlap instead of running one
            // after the other.
            while (!go.load()) {
            }
            for (int r = 0; r < kRounds; ++r) {
                const unsigned long s = GPolyhedron::NewVisitStamp();
                stamps[k].push_back(s);
                for (GTriangle1* t : triangles)
                    t->SetVisitStamp(s);
            }
        });
    }
    std::thread flipper([&] {
        while (!go.load()) {
        }
        for (int r = 0; r < kRounds; ++r)
            for (GTriangle1* t : triangles)
                t->SetLowBit(4, static_cast<unsigned>(r & 1));
        // Set once, while workers may still be stamping. A stamp write that put back an old value
        // of the word would lose it for good.
        for (GTriangle1* t : triangles)
            t->SetEdgeFlag(1, 1);
    });
    go.store(true);
    for (std::thread& th : threads)
        th.join();
    flipper.join();

    std::set<unsigned long> all;
    for (const auto& list : stamps)
        all.insert(list.begin(), list.end());
    // 4 threads with 2000 rounds each must leave 8000 different stamps; any stamp given out twice
    // makes the set smaller.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kRounds));
    for (GTriangle1* t : triangles) {
        // The last round is 1999, an odd number, so the bit must end as 1.
        EXPECT_EQ(t->GetLowBit(4), static_cast<unsigned>((kRounds - 1) & 1));
        EXPECT_EQ(t->GetEdgeFlag(1), 1);
        EXPECT_EQ(t->GetLowBit(0), 1u);
        // Which stamp wins depends on timing, so the test asks only that it is one that was handed
        // out, not a mixture of two writes.
        EXPECT_EQ(all.count(t->GetVisitStamp()), 1u);
        delete t;
    }
}

TEST(GTriangle1SearchBasic, FindsTheNearestTriangleOrNoneInAnEmptyMesh)
{
    GPolyhedron mesh;
    GTriangle1SearchBasic search(&mesh);
    long region = 77;
    double squared = 0;
    EXPECT_EQ(search.FindNearest(GPointDouble(0, 0, 0), 0.0f, &region, &squared, 0.0), nullptr);
    // With nothing found, the squared distance is still written, as 1e100, so a caller comparing
    // distances sees a very far hit.
    EXPECT_EQ(squared, 1e100);

    // Two unit triangles at heights 0 and 3.
    GTriangle1* tri[2];
    for (int k = 0; k < 2; ++k) {
        const double z = 3.0 * k;
        auto* a = new GVertex1(0, 0, z);
        auto* b = new GVertex1(1, 0, z);
        auto* c = new GVertex1(0, 1, z);
        mesh.RegisterVertex(a);
        mesh.RegisterVertex(b);
        mesh.RegisterVertex(c);
        tri[k] = new GTriangle1(&mesh, a, b, c);
        mesh.RegisterTriangle(tri[k]);
    }
    // The stop distance 0 never ends the search early. The point is 0.5 below the upper triangle
    // and 2.5 above the lower one, hence 0.25 squared.
    EXPECT_EQ(search.FindNearest(GPointDouble(0.2, 0.2, 2.5), 0.0f, &region, &squared, 0.0), tri[1]);
    EXPECT_NEAR(squared, 0.25, 1e-12);
    EXPECT_EQ(region, -1);
    EXPECT_EQ(search.FindNearest(GPointDouble(0.2, 0.2, 1.0), 0.0f, &region, &squared, 0.0), tri[0]);
    EXPECT_NEAR(squared, 1.0, 1e-12);
    // A stop distance returns the first triangle below it at once.
    EXPECT_EQ(search.FindNearest(GPointDouble(0.2, 0.2, 2.5), 100.0f, &region, &squared, 0.0), tri[0]);
}

TEST(FloatApprox, ApproximationsStayCloseToTheFunctions)
{
    // The step 0.125 is exact in binary, so the loop reaches 1.0 itself, the end of the range,
    // where acos is steepest.
    for (float x = 0.0f; x <= 1.0f; x += 0.125f) {
        EXPECT_NEAR(ApproxAcos(x), std::acos(x), 1e-4) << x;
        EXPECT_NEAR(ApproxCos(x), std::cos(x), 2e-3) << x;
    }
    EXPECT_FLOAT_EQ(SqrtF(2.25f), 1.5f);
}

TEST(TriangleRecordList, CopiesOwnTheirRecordsAndCompareByPosition)
{
    GTriangle1 low, high;
    low.m_Index = 3;
    high.m_Index = 9;
    TriangleRecordList list;
    list.m_Triangle = &low;
    // Positions 0, 1 and 2 hold high, low and null. The cast gives the braced list a single
    // element type, which a bare nullptr would prevent.
    for (GTriangle1* t : {&high, &low, static_cast<GTriangle1*>(nullptr)}) {
        TriangleRecord* r = TriangleRecordList::NewRecord();
        EXPECT_EQ(r->m_Object, nullptr);
        r->m_Object = t;
        r->m_Fan = 7;
        list.m_Records.RecordNewElm_I(r);
    }
    TriangleRecordList copy(list);
    ASSERT_EQ(copy.m_Records.m_Count, 3ul);
    EXPECT_EQ(copy.m_Triangle, &low);
    // The copy has records of its own, while the triangles they point to are shared.
    EXPECT_NE(copy.m_Records.GetAt(0), list.m_Records.GetAt(0));
    EXPECT_EQ(copy.m_Records.GetAt(0)->m_Object, &high);
    // Assigning a list to itself must not free the records before they are copied.
    copy = copy;
    EXPECT_EQ(copy.m_Records.m_Count, 3ul);

    // CompareRecords takes pointers to record pointers, the form a sort over an array of pointers
    // passes.
    auto cmp = [&](unsigned long i, unsigned long j) {
        TriangleRecord* a = list.m_Records.GetAt(i);
        TriangleRecord* b = list.m_Records.GetAt(j);
        return TriangleRecordList::CompareRecords(&a, &b);
    };
    EXPECT_EQ(cmp(1, 0), -1);  // position 3 before 9
    EXPECT_EQ(cmp(0, 1), 1);
    EXPECT_EQ(cmp(2, 1), -1);  // null first
    EXPECT_EQ(cmp(1, 2), 1);
    EXPECT_EQ(cmp(2, 2), 0);
    high.m_Index = 3;  // equal positions: by address
    // The layout of two locals is not fixed, so the expected sign is worked out from their
    // addresses.
    EXPECT_EQ(cmp(0, 1), &high < &low ? -1 : 1);
    list.DeleteRecords();
    EXPECT_EQ(list.m_Records.m_Count, 0ul);
}

// Records go through a per-thread cache: whatever thread gives them back,
// none is handed out twice while live, each comes out zeroed, and the
// cache's surplus and the rest at the thread's end reach the pool again.
TEST(TriangleRecordList, CachedRecordsAreDistinctZeroedAndReturnToThePool)
{
    BlockPool* pool = BlockPoolForSize(sizeof(TriangleRecord));
    ASSERT_NE(pool, nullptr);
    // Taken before any record exists here, so the final comparison does not depend on what earlier
    // tests left in use.
    const unsigned long before = pool->GetUsedCount();
    std::vector<TriangleRecord*> made;
    std::thread maker([&] {
        for (int i = 0; i < 3000; ++i) {
            made.push_back(TriangleRecordList::NewRecord());
            // Leaves old contents in the records, so that zeroing on reuse can be seen when the
            // second thread takes them again.
            made.back()->m_Fan = i;
        }
    });
    // Ending this thread before the next one starts also makes the vector and its records visible
    // there without a lock.
    maker.join();
    bool ok = true;
    std::thread user([&] {
        // Given back here, more than the cache holds, then taken again.
        for (TriangleRecord* r : made)
            TriangleRecordList::FreeRecord(r);
        TriangleRecordList::FreeRecord(nullptr);
        std::set<TriangleRecord*> live;
        for (int i = 0; i < 3000; ++i) {
            TriangleRecord* r = TriangleRecordList::NewRecord();
            // All 3000 records stay live at once, so a failed insert means that the same block was
            // handed out twice. The outcome is gathered in one flag and checked after the join.
            ok = ok && live.insert(r).second && r->m_Fan == 0 && !r->m_Vertex && !r->m_Object && !r->m_OuterTriangle;
            r->m_Fan = -1;
        }
        for (TriangleRecord* r : live)
            TriangleRecordList::FreeRecord(r);
    });
    // The count is read only after the join, because a running thread may still hold freed records
    // in its cache and these would count as used.
    user.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(pool->GetUsedCount(), before);
}

// A record put in front of a list lands first whatever room the slot array
// has left (none, some, a list grown past its first array), and appends
// after it keep their order.
TEST(TriangleRecordList, PrependAndAppendKeepTheirOrderAtEveryLength)
{
    // Lengths on both sides of 8 and 16, along with an empty and a long list. For n = 2 the fans
    // must read -1, 0, 1, 2, 3, so slot i holds i - 1.
    for (int n : {0, 1, 2, 7, 8, 9, 15, 16, 17, 40}) {
        TriangleRecordList list;
        for (int i = 0; i < n; ++i)
            list.Append(nullptr, i + 1, nullptr, nullptr);
        list.Prepend(nullptr, 0, nullptr, nullptr);
        list.Append(nullptr, n + 1, nullptr, nullptr);
        list.Prepend(nullptr, -1, nullptr, nullptr);
        ASSERT_EQ(list.m_Records.m_Count, static_cast<unsigned long>(n + 3)) << n;
        for (int i = 0; i < n + 3; ++i)
            EXPECT_EQ(list.m_Records.GetAt(static_cast<unsigned long>(i))->m_Fan, i - 1) << n << " " << i;
    }
}

TEST(GTriangle1, PackedNormalFromItsCornersRoundsHalfAwayFromZero)
{
    struct Case {
        GPointDouble p[3];
        float limit;
        signed char expected[3];
    } cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1e-15f, {0, 0, 127}},
        {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, 1e-15f, {0, 0, -127}},
        // (0, -1, 1) / sqrt 2: -89.8 packs as -90, not -89.
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 1}}, 1e-15f, {0, -90, 90}},
        // Three aligned corners.
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 1e-15f, {73, 73, 73}},
        // A product of squared length 1e-16: no direction for one triangle,
        // a direction under the whole-mesh limit.
        {{{0, 0, 0}, {1e-4, 0, 0}, {0, 1e-4, 0}}, 1e-15f, {73, 73, 73}},
        {{{0, 0, 0}, {1e-4, 0, 0}, {0, 1e-4, 0}}, 1e-20f, {0, 0, 127}},
    };
    for (const Case& c : cases) {
        GVertex1 a(c.p[0]), b(c.p[1]), d(c.p[2]);
        GTriangle1 t(nullptr, &a, &b, &d);
        // Cases with this limit call the version without an argument, so the default is tested as
        // well. Comparing floats exactly works because both sides come from the same literal.
        if (c.limit == 1e-15f)
            t.NormalCompressedUpdate();
        else
            t.NormalCompressedUpdate(c.limit);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(t.m_Normal[k], c.expected[k]) << c.p[1].x << " " << c.p[2].z << " component " << k;
    }
}
