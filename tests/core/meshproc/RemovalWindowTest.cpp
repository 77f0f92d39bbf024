// Removals of a reduction pass made a window at a time: which candidates a
// window may take together, and a refused refill put back on its worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <vector>

#include "../meshedit/MeshEditTestMeshes.h"
#include "../meshops/CrowdedRingMesh.h"
#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/SmallHoleFill.h"
#include "core/meshproc/RemovalWindow.h"
#include "core/runtime/GVertex1.h"

namespace {

using VertexSet = std::set<const GVertex1*>;

bool HasCorner(const GTriangle1* t, const GVertex1* v)
{
    return t->m_Vertex[0] == v || t->m_Vertex[1] == v || t->m_Vertex[2] == v;
}

// v and every corner of a triangle around it.
VertexSet ClosedRing(const GPolyhedron& mesh, const GVertex1* v)
{
    VertexSet ring{v};
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        if (HasCorner(t, v))
            ring.insert(t->m_Vertex, t->m_Vertex + 3);
    }
    return ring;
}

// The closed ring and the corners of the triangles across the far edges.
VertexSet Footprint(const GPolyhedron& mesh, const GVertex1* v)
{
    VertexSet all = ClosedRing(mesh, v);
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        for (int k = 0; k < 3 && HasCorner(t, v); ++k)
            if (t->m_Vertex[k] != v && t->m_Vertex[(k + 1) % 3] != v && t->m_Neighbour[k])
                all.insert(t->m_Neighbour[k]->m_Vertex, t->m_Neighbour[k]->m_Vertex + 3);
    }
    return all;
}

bool Meet(const VertexSet& a, const VertexSet& b)
{
    for (const GVertex1* v : a)
        if (b.count(v))
            return true;
    return false;
}

std::vector<std::vector<const void*>> RecordLists(const topotest::Mesh& m)
{
    std::vector<std::vector<const void*>> lists;
    for (const GVertex1* v : m.v) {
        const GPCritere& r = *GPCritere::Of(v);
        lists.emplace_back(r.m_Neighbours.m_Slots + r.m_Neighbours.m_Start,
                           r.m_Neighbours.m_Slots + r.m_Neighbours.m_Start + r.m_Neighbours.m_Count);
        lists.emplace_back(r.m_Triangles.m_Slots + r.m_Triangles.m_Start,
                           r.m_Triangles.m_Slots + r.m_Triangles.m_Start + r.m_Triangles.m_Count);
    }
    return lists;
}

// A grid of 25 x 25 vertices whose cells are cut along either diagonal:
// vertices of 4 to 8 neighbours, so that one's ring may meet another's
// footprint while the other's ring misses the first's.
void MixedGrid(topotest::Mesh& m)
{
    std::vector<std::array<double, 3>> points;
    for (int j = 0; j <= 24; ++j)
        for (int i = 0; i <= 24; ++i)
            points.push_back({double(i), double(j), 0.0});
    std::vector<topotest::Tri> tris;
    for (int j = 0; j < 24; ++j)
        for (int i = 0; i < 24; ++i) {
            const int a = j * 25 + i, b = a + 1, c = a + 26, d = a + 25;
            if ((i * 37 + j * 11 + i * j) % 5 < 2) {
                tris.push_back({a, b, d});
                tris.push_back({b, c, d});
            } else {
                tris.push_back({a, b, c});
                tris.push_back({a, c, d});
            }
        }
    topotest::Build(m, points, tris);
}

}  // namespace

TEST(RemovalWindow, ACandidateWaitsWhenItsRingMeetsATakenFootprintOrTheOtherWayRound)
{
    // Two removals may run together only when neither one's closed ring
    // meets the other's footprint: a ring alone is too narrow (a removal
    // rewrites the links of the triangles across its far edges, which lie
    // in the fans the other one walks), and shared outer corners are only
    // read by both. Every pair of vertices of a grid's middle, each taken
    // first.
    topotest::Mesh m;
    MixedGrid(m);
    m.poly->DecimationTriangleReset();
    GPCritere::DataInitKeyOnly(*m.poly);
    std::vector<GVertex1*> middle;
    std::vector<VertexSet> rings, footprints;
    for (GVertex1* v : m.v)
        if (std::abs(v->x - 12) <= 5 && std::abs(v->y - 12) <= 5) {
            middle.push_back(v);
            rings.push_back(ClosedRing(*m.poly, v));
            footprints.push_back(Footprint(*m.poly, v));
        }
    int ringOnlyWouldTake = 0, sharedCornersTaken = 0, oneWayOnly = 0;
    {
        RemovalWindow window(*m.poly);
        for (size_t a = 0; a < middle.size(); ++a)
            for (size_t b = 0; b < middle.size(); ++b) {
                if (a == b)
                    continue;
                const bool meetsA = Meet(rings[b], footprints[a]);
                const bool meetsB = Meet(rings[a], footprints[b]);
                const bool waits = meetsA || meetsB;
                window.Open();
                ASSERT_TRUE(window.Take(middle[a]));
                ASSERT_EQ(window.Take(middle[b]), !waits) << middle[a]->x << " " << middle[a]->y << " then "
                                                          << middle[b]->x << " " << middle[b]->y;
                EXPECT_EQ(window.Count(), waits ? 1u : 2u);
                ringOnlyWouldTake += waits && !Meet(rings[a], rings[b]);
                sharedCornersTaken += !waits && Meet(footprints[a], footprints[b]);
                oneWayOnly += meetsA != meetsB;
            }
    }
    EXPECT_GT(ringOnlyWouldTake, 0);
    EXPECT_GT(sharedCornersTaken, 0);
    EXPECT_GT(oneWayOnly, 0);
    for (const GVertex1* v : m.v)
        EXPECT_EQ(v->m_WorkInt, 0);
    GPCritere::FinFonction(*m.poly);
}

TEST(RemovalWindow, ARefillThatCannotCloseIsPutBackOnItsWorker)
{
    // The filler gives up on this hole after making eleven triangles: the
    // removal is refused, with the fan, the links, the records (their
    // entries in order) and the ring's attribute words as they were.
    topotest::Mesh m;
    meshops_test::CrowdedRing(m);
    const unsigned long long before = topotest::Fingerprint(*m.poly);
    m.poly->DecimationTriangleReset();
    GPCritere::DataInitKeyOnly(*m.poly);
    const auto lists = RecordLists(m);
    std::vector<uint32_t> attributes;
    std::vector<const GTriangle1*> links;
    for (const GVertex1* v : m.v) {
        attributes.push_back(v->m_Attrib);
        links.push_back(v->m_Triangle);
    }
    const double curvature = GPCritere::Of(m.v[0])->m_Curvature;
    {
        RemovalWindow window(*m.poly);
        window.Open();
        ASSERT_TRUE(window.Take(m.v[0]));
        window.Run();
        EXPECT_EQ(window.OutcomeAt(0), RemovalWindow::Refused);
        EXPECT_NO_THROW(window.RethrowFailure());
        window.Commit(0);
    }
    EXPECT_EQ(topotest::Fingerprint(*m.poly), before);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), m.v.size());
    EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0);
    EXPECT_EQ(RecordLists(m), lists);
    EXPECT_EQ(GPCritere::Of(m.v[0])->m_Curvature, curvature);
    for (size_t i = 0; i < m.v.size(); ++i) {
        EXPECT_EQ(m.v[i]->m_Attrib, attributes[i]) << i;
        EXPECT_EQ(m.v[i]->m_Triangle, links[i]) << i;
    }
    GPCritere::FinFonction(*m.poly);
}

TEST(RemovalWindow, PrefetchOfATakeReadsOnlyAndStopsAtBordersAndVerticesWithoutARecord)
{
    // The window's choice asks for each candidate's lines depth by depth.
    // Border triangles have no triangle across some edges, and a vertex may
    // be asked for before its record exists: no depth may follow a null
    // link, and none may leave a stamp that Take would read.
    topotest::Mesh m;
    MixedGrid(m);
    m.poly->DecimationTriangleReset();
    GPCritere::DataInitKeyOnly(*m.poly);
    GVertex1 bare(0.0, 0.0, 1.0);
    for (unsigned depth = 0; depth < RemovalWindow::PrefetchDepths + 1; ++depth) {
        RemovalWindow::PrefetchTake(&bare, depth);
        for (const GVertex1* v : m.v)
            RemovalWindow::PrefetchTake(v, depth);
    }
    for (const GVertex1* v : m.v)
        EXPECT_EQ(v->m_WorkInt, 0);
    RemovalWindow window(*m.poly);
    window.Open();
    EXPECT_TRUE(window.Take(m.v[0]));
    GPCritere::FinFonction(*m.poly);
}

TEST(RemovalWindow, LongFansAreRemovedAsTheOrdinaryRemovalRemovesThem)
{
    // A fan longer than a removal's own lists goes to its slot's long room,
    // kept for the slot's next removals. Each case removes a hub in one
    // window and then a vertex of its old ring in the same slot, and must
    // leave the mesh, tables and rings of the ordinary removals. A fan
    // longer than the direct refill takes stays for the general filler.
    const int most = static_cast<int>(SmallHoleFill::MaxCorners);
    for (const int n : {12, 17, 100, most, most + 1}) {
        SCOPED_TRACE(testing::Message() << n << " corners");
        std::vector<std::array<double, 3>> points;
        std::vector<topotest::Tri> tris;
        meshedit_test::Wheel(n, 0.3, 0.2, 0.01, points, tris);
        topotest::Mesh a, b;
        topotest::Build(a, points, tris);
        topotest::Build(b, points, tris);
        for (topotest::Mesh* m : {&a, &b}) {
            m->poly->DecimationTriangleReset();
            GPCritere::DataInitKeyOnly(*m->poly);
        }
        auto index = [](const topotest::Mesh& m, const GVertex1* v) {
            return std::find(m.v.begin(), m.v.end(), v) - m.v.begin();
        };
        std::vector<std::vector<long>> ringsA, ringsB;
        {
            RemovalWindow window(*a.poly);
            for (const int vi : {0, 1}) {
                window.Open();
                ASSERT_TRUE(window.Take(a.v[vi]));
                window.Run();
                EXPECT_NO_THROW(window.RethrowFailure());
                if (vi == 0) {
                    EXPECT_EQ(window.OutcomeAt(0), n > most ? RemovalWindow::Ordinary : RemovalWindow::Removed);
                }
                if (window.OutcomeAt(0) == RemovalWindow::Ordinary)
                    break;
                ringsA.emplace_back();
                for (unsigned k = 0; k < window.RingCount(0); ++k)
                    ringsA.back().push_back(index(a, window.RingAt(0, k)));
                window.Commit(0);
            }
        }
        for (const int vi : {0, 1}) {
            if (n > most)
                break;
            TableSimpleOf<GVertex1> removed, ring;
            if (GPCritere::SuppressionPoint(b.v[vi], removed, -4, ring, *b.poly, nullptr) == 0)
                ring.Empty();
            ringsB.emplace_back();
            for (unsigned long k = 0; k < ring.m_Count; ++k)
                ringsB.back().push_back(index(b, ring.GetAt(k)));
        }
        EXPECT_EQ(ringsA, ringsB);
        EXPECT_EQ(topotest::Fingerprint(*a.poly), topotest::Fingerprint(*b.poly));
        EXPECT_EQ(a.poly->m_Vertices.GetCount(), b.poly->m_Vertices.GetCount());
        EXPECT_EQ(meshedit_test::Integrity(*a.poly), 0);
        for (topotest::Mesh* m : {&a, &b}) {
            GPCritere::FinFonction(*m->poly);
            for (const int vi : {0, 1})
                if (!m->poly->m_Vertices.IsPresent(m->v[vi]))
                    delete m->v[vi];
        }
    }
}
