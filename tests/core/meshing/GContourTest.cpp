// The surface map of the 3D mesher: triangle rings joined to border rings,
// and the mesh assembled from the triangle rings.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshing/GContHole.h"
#include "core/meshing/GContNode.h"
#include "core/meshing/GContPointAccess.h"
#include "core/meshing/GContTri.h"
#include "core/meshing/GContWatch.h"
#include "core/meshing/GVoroFront.h"
#include "core/meshing/GVoroGrowth.h"
#include "core/meshing/GVoroPoint.h"
#include "core/meshing/GVoroTriSet.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/TableSimple.h"

namespace {

class MapAccess : public GContPointAccess {
public:
    GContNode* Read(GVoroPoint* p, long& count) override
    {
        auto& e = m_Records[p];
        count = e.second;
        return e.first;
    }
    void Update(GVoroPoint* p, GContNode* node, long delta) override
    {
        auto& e = m_Records[p];
        e.first = node;
        e.second += delta;
    }
    void MarkInactive(GVoroPoint* p) override { m_Inactive.push_back(p); }
    long Count(GVoroPoint* p) { return m_Records[p].second; }
    GContNode* Node(GVoroPoint* p) { return m_Records[p].first; }
    std::map<GVoroPoint*, std::pair<GContNode*, long>> m_Records;
    std::vector<GVoroPoint*> m_Inactive;
};

// Points held by the test for its whole length.
struct Points {
    explicit Points(const std::vector<GPointDouble>& coords)
    {
        for (const GPointDouble& c : coords) {
            GVoroPoint* p = new GVoroPoint(c);
            p->AddUse();
            m_Points.push_back(p);
        }
    }
    ~Points()
    {
        for (GVoroPoint* p : m_Points)
            GVoroPoint::ReleaseUse(p);
    }
    GVoroPoint* operator[](std::size_t i) const { return m_Points[i]; }
    std::vector<GVoroPoint*> m_Points;
};

std::vector<GVoroPoint*> RingPoints(const GContour* ring)
{
    std::vector<GVoroPoint*> out;
    GContNode* n = ring->GetFirst();
    for (long i = 0; i < ring->GetSize(); ++i, n = n->m_Next)
        out.push_back(n->m_Point);
    return out;
}

// Every twin link is reciprocal and joins the same edge run the other way.
void ExpectTwinsSound(const GVoroTriSet& set)
{
    auto check = [](GContNode* n) {
        if (!n->m_Twin)
            return;
        ASSERT_EQ(n->m_Twin->m_Twin, n);
        EXPECT_EQ(n->m_Twin->m_Point, n->m_Next->m_Point);
        EXPECT_EQ(n->m_Twin->m_Next->m_Point, n->m_Point);
    };
    for (unsigned long i = 0; i < set.m_Triangles.GetCount(); ++i)
        for (GContNode& n : static_cast<GContTri*>(set.m_Triangles[i])->m_Nodes)
            check(&n);
    for (unsigned long i = 0; i < set.m_Holes.GetCount(); ++i) {
        GContNode* n = set.m_Holes[i]->GetFirst();
        for (long k = 0; k < set.m_Holes[i]->GetSize(); ++k, n = n->m_Next) {
            EXPECT_EQ(n->m_Ring, set.m_Holes[i]);
            check(n);
        }
    }
}

// Each point's border count is the number of border nodes at it; with a
// count its ring node is one of them; without one the node is a triangle
// node when the point still has triangles and null when it has none.
void ExpectCountsExact(const GVoroTriSet& set, MapAccess& access, const std::vector<GVoroPoint*>& points)
{
    std::map<GVoroPoint*, long> border, triangles;
    std::map<GContNode*, bool> live;
    for (unsigned long i = 0; i < set.m_Holes.GetCount(); ++i) {
        GContNode* n = set.m_Holes[i]->GetFirst();
        for (long k = 0; k < set.m_Holes[i]->GetSize(); ++k, n = n->m_Next) {
            ++border[n->m_Point];
            live[n] = true;
        }
    }
    for (unsigned long i = 0; i < set.m_Triangles.GetCount(); ++i)
        for (GContNode& n : static_cast<GContTri*>(set.m_Triangles[i])->m_Nodes) {
            ++triangles[n.m_Point];
            live[&n] = true;
        }
    for (std::size_t k = 0; k < points.size(); ++k) {
        GVoroPoint* p = points[k];
        EXPECT_EQ(access.Count(p), border[p]) << k;
        GContNode* node = access.Node(p);
        if (border[p] > 0) {
            ASSERT_NE(node, nullptr) << k;
            EXPECT_TRUE(live[node]) << k;
            EXPECT_FALSE(node->m_Ring->IsTriangle()) << k;
            EXPECT_EQ(node->m_Point, p) << k;
        } else if (triangles[p] > 0) {
            ASSERT_NE(node, nullptr) << k;
            EXPECT_TRUE(live[node]) << k;
        } else {
            EXPECT_EQ(node, nullptr) << k;
        }
    }
}

void ExpectMapSound(const GVoroTriSet& set, MapAccess& access, const std::vector<GVoroPoint*>& points)
{
    ExpectTwinsSound(set);
    ExpectCountsExact(set, access, points);
}

// The listing of the border nodes of points the border passes more than
// once, against a recount from the rings: every border node of a point
// without its one border node as ring node is listed, on its own ring's
// list, once; every listed node is a live border node of that ring.
void ExpectWatchExact(const GVoroTriSet& set, GContPointAccess& access)
{
    std::set<const GContNode*> live, seen;
    std::vector<GContNode*> border;
    for (unsigned long i = 0; i < set.m_Holes.GetCount(); ++i) {
        GContNode* n = set.m_Holes[i]->GetFirst();
        for (long k = 0; k < set.m_Holes[i]->GetSize(); ++k, n = n->m_Next) {
            live.insert(n);
            border.push_back(n);
        }
    }
    std::size_t listed = 0;
    for (unsigned long i = 0; i < set.m_Holes.GetCount(); ++i) {
        const GContHole* h = static_cast<const GContHole*>(set.m_Holes[i]);
        for (const GContNode* n : h->m_Watched) {
            EXPECT_EQ(n->m_Ring, h);
            EXPECT_TRUE(live.count(n));
            EXPECT_TRUE(seen.insert(n).second);
            EXPECT_TRUE(set.m_Watch.Listed(n));
            ++listed;
        }
    }
    EXPECT_EQ(set.m_Watch.GetCount(), listed);
    for (GContNode* n : border) {
        long count = 0;
        const GContNode* node = access.Read(n->m_Point, count);
        const bool one = count == 1 && node && !node->m_Ring->IsTriangle();
        if (!one) {
            EXPECT_TRUE(set.m_Watch.Listed(n)) << count;
        }
    }
}

std::unique_ptr<GPolyhedron> Assemble(const GVoroTriSet& set)
{
    return std::unique_ptr<GPolyhedron>(new GPolyhedron(set.m_Triangles));
}

}  // namespace

TEST(GContour, LoneTriangleHasAReversedBorderRing)
{
    Points p({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    MapAccess access;
    {
        GVoroTriSet set;
        GContTri* t = GContour::AddTriangle(p[0], p[1], p[2], 0, access, set);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(set.m_Triangles.GetCount(), 1u);
        ASSERT_EQ(set.m_Holes.GetCount(), 1u);
        EXPECT_EQ(RingPoints(set.m_Holes[0]), (std::vector<GVoroPoint*>{p[0], p[2], p[1]}));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(access.Count(p[k]), 1);
        ExpectTwinsSound(set);
        auto mesh = Assemble(set);
        EXPECT_EQ(mesh->m_Vertices.GetCount(), 3u);
        ASSERT_EQ(mesh->m_Triangles.GetCount(), 1u);
        for (GTriangle1* nb : mesh->m_Triangles[0]->m_Neighbour)
            EXPECT_EQ(nb, nullptr);
        EXPECT_EQ(mesh->m_Vertices[1]->x, 1.0);
    }
    EXPECT_EQ(p[0]->m_Use, 1);  // the rings gave their uses back
}

TEST(GContour, AttachingANewApexGrowsTheBorderByOneNode)
{
    Points p({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 1, 0}});
    MapAccess access;
    GVoroTriSet set;
    ASSERT_NE(GContour::AddTriangle(p[0], p[1], p[2], 0, access, set), nullptr);
    // Edge 0 -> 2 of the new triangle runs against 2 -> 0 of the first.
    ASSERT_NE(GContour::AddTriangle(p[0], p[2], p[3], 0, access, set), nullptr);
    ASSERT_EQ(set.m_Holes.GetCount(), 1u);
    EXPECT_EQ(set.m_Holes[0]->GetSize(), 4);
    EXPECT_EQ(access.Count(p[3]), 1);
    EXPECT_EQ(access.Count(p[0]), 1);
    ExpectTwinsSound(set);
    // A triangle on the wrong side of a border edge cannot join in edge mode.
    EXPECT_EQ(GContour::AddTriangle(p[0], p[3], p[1], 1, access, set), nullptr);
    EXPECT_EQ(set.m_Triangles.GetCount(), 2u);
}

TEST(GContour, ClosingATetrahedronEmptiesTheLastRing)
{
    Points p({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    MapAccess access;
    GVoroTriSet set;
    // Faces of a consistently oriented tetrahedron, each added across an
    // edge of the border grown so far (start corner: the edge's first point).
    ASSERT_NE(GContour::AddTriangle(p[0], p[2], p[1], 0, access, set), nullptr);
    ASSERT_NE(GContour::AddTriangle(p[0], p[1], p[3], 0, access, set), nullptr);
    ASSERT_NE(GContour::AddTriangle(p[1], p[2], p[3], 0, access, set), nullptr);
    ASSERT_EQ(set.m_Holes.GetCount(), 1u);
    EXPECT_EQ(set.m_Holes[0]->GetSize(), 3);
    ASSERT_NE(GContour::AddTriangle(p[0], p[3], p[2], 0, access, set), nullptr);
    EXPECT_EQ(set.m_Holes.GetCount(), 0u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(access.Count(p[k]), 0) << k;
        EXPECT_NE(access.Node(p[k]), nullptr) << k;
    }
    ExpectTwinsSound(set);
    // A surrounded point takes no more triangles.
    EXPECT_EQ(GContour::AddTriangle(p[0], p[1], p[2], 0, access, set), nullptr);

    auto mesh = Assemble(set);
    EXPECT_EQ(mesh->m_Triangles.GetCount(), 4u);
    EXPECT_EQ(mesh->m_Vertices.GetCount(), 4u);
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    EXPECT_EQ(mesh->BadIntegrity(nullptr, text, nullptr, 1), 0) << text;
    EXPECT_EQ(mesh->IsClosed(), 1);
}

TEST(GContour, ClosingAnAnnulusCutsItsBorderInTwoAndRemovalsJoinAndCutItAgain)
{
    Points p({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}});
    enum { O0, O1, O2, O3, I0, I1, I2, I3 };
    const int tris[8][4] = {{O0, O1, I1, 0}, {O0, I1, I0, 0}, {O1, I2, I1, 2}, {O1, O2, I2, 2},
                            {O2, I3, I2, 2}, {O2, O3, I3, 2}, {O3, I0, I3, 2}, {O3, O0, I0, 2}};
    MapAccess access;
    GVoroTriSet set;
    std::vector<GContTri*> t;
    for (const auto& q : tris) {
        t.push_back(GContour::AddTriangle(p[q[0]], p[q[1]], p[q[2]], q[3], access, set));
        ASSERT_NE(t.back(), nullptr) << q[0] << q[1] << q[2];
    }
    ASSERT_EQ(set.m_Holes.GetCount(), 2u);
    EXPECT_EQ(set.m_Holes[0]->GetSize(), 4);
    EXPECT_EQ(set.m_Holes[1]->GetSize(), 4);
    EXPECT_EQ(set.GetMaxBorderSize(), 4);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(access.Count(p[k]), 1) << k;
    ExpectTwinsSound(set);

    auto mesh = Assemble(set);
    EXPECT_EQ(mesh->m_Triangles.GetCount(), 8u);
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    EXPECT_EQ(mesh->BadIntegrity(nullptr, text, nullptr, 1), 0) << text;
    std::unique_ptr<TableSimpleOf<GMultiLine>> loops(mesh->ContourPolyhedron());
    ASSERT_NE(loops, nullptr);
    EXPECT_EQ(loops->m_Count, 2u);
    for (unsigned long i = 0; i < loops->m_Count; ++i)
        delete loops->GetAt(i);

    // Outer edge O0 -> O1 goes: the outer border now passes through I1,
    // which lies on the inner border too.
    EXPECT_EQ(GContour::RemoveTriangle(t[0], access, set, nullptr), 1);
    EXPECT_EQ(set.m_Holes.GetCount(), 2u);
    EXPECT_EQ(access.Count(p[I1]), 2);
    ExpectMapSound(set, access, p.m_Points);
    // O0 I1 I0 now has an outer and an inner border edge: the two rings
    // become one.
    EXPECT_EQ(GContour::RemoveTriangle(t[1], access, set, nullptr), 0);
    ASSERT_EQ(set.m_Holes.GetCount(), 1u);
    EXPECT_EQ(set.m_Holes[0]->GetSize(), 8);
    ExpectMapSound(set, access, p.m_Points);
    // Across the annulus: without O2 I3 I2 and O2 O3 I3 the strip falls in
    // two pieces that touch nowhere, so the one ring is cut in two.
    EXPECT_EQ(GContour::RemoveTriangle(t[4], access, set, nullptr), 1);
    EXPECT_EQ(GContour::RemoveTriangle(t[5], access, set, nullptr), 0);
    EXPECT_EQ(set.m_Holes.GetCount(), 2u);
    ExpectMapSound(set, access, p.m_Points);
    auto rest = Assemble(set);
    EXPECT_EQ(rest->m_Triangles.GetCount(), 4u);
    EXPECT_EQ(rest->BadIntegrity(nullptr, text, nullptr, 1), 0) << text;
}

// The growth marks on each point whether its ring node is its one border
// node, and a ring cut gives its moved nodes only to the unmarked points:
// through the annulus's closing cut and removals that pinch a point, join
// its two rings and cut them again, the mark and the map agree at every step.
TEST(GVoroGrowth, ThePointsMarkedSettledHaveTheirOneBorderNodeAsRingNode)
{
    Points p({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}});
    enum { O0, O1, O2, O3, I0, I1, I2, I3 };
    const int tris[8][4] = {{O0, O1, I1, 0}, {O0, I1, I0, 0}, {O1, I2, I1, 2}, {O1, O2, I2, 2},
                            {O2, I3, I2, 2}, {O2, O3, I3, 2}, {O3, I0, I3, 2}, {O3, O0, I0, 2}};
    std::unique_ptr<GVoroFront[]> records(new GVoroFront[8]());
    for (int k = 0; k < 8; ++k)
        p[k]->m_WorkPtr = &records[k];
    GVoroTriSet set;
    GVoroGrowth growth(set, 1e38);
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        std::map<GVoroPoint*, long> border;
        for (unsigned long i = 0; i < set.m_Holes.GetCount(); ++i) {
            GContNode* n = set.m_Holes[i]->GetFirst();
            for (long k = 0; k < set.m_Holes[i]->GetSize(); ++k, n = n->m_Next)
                ++border[n->m_Point];
        }
        for (int k = 0; k < 8; ++k) {
            long count = 0;
            GContNode* node = growth.Read(p[k], count);
            EXPECT_EQ(count, border[p[k]]) << k;
            if (count > 0) {
                ASSERT_NE(node, nullptr) << k;
                EXPECT_EQ(node->m_Point, p[k]) << k;
            }
            EXPECT_EQ(growth.RingNodeSettled(p[k]), count == 1 && !node->m_Ring->IsTriangle()) << k;
        }
        ExpectWatchExact(set, growth);
    };
    std::vector<GContTri*> t;
    for (const auto& q : tris) {
        t.push_back(GContour::AddTriangle(p[q[0]], p[q[1]], p[q[2]], q[3], growth, set));
        ASSERT_NE(t.back(), nullptr) << q[0] << q[1] << q[2];
        check("add");
    }
    ASSERT_EQ(set.m_Holes.GetCount(), 2u);
    EXPECT_EQ(GContour::RemoveTriangle(t[0], growth, set, nullptr), 1);
    check("pinch at I1");
    EXPECT_EQ(GContour::RemoveTriangle(t[1], growth, set, nullptr), 0);
    ASSERT_EQ(set.m_Holes.GetCount(), 1u);
    check("rings joined");
    EXPECT_EQ(GContour::RemoveTriangle(t[4], growth, set, nullptr), 1);
    EXPECT_EQ(GContour::RemoveTriangle(t[5], growth, set, nullptr), 0);
    EXPECT_EQ(set.m_Holes.GetCount(), 2u);
    check("cut again");
}

TEST(GPolyhedronFromRings, FoldedPairKeepsTheEarlierTriangleAlone)
{
    Points p({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    GVoroTriSet set;
    GContTri* a = new GContTri(p[0], p[1], p[2]);
    GContTri* b = new GContTri(p[0], p[2], p[1]);
    auto twin = [](GContNode& x, GContNode& y) {
        x.m_Twin = &y;
        y.m_Twin = &x;
    };
    twin(a->m_Nodes[0], b->m_Nodes[2]);
    twin(a->m_Nodes[1], b->m_Nodes[1]);
    twin(a->m_Nodes[2], b->m_Nodes[0]);
    set.AddTriangleRing(a);
    set.AddTriangleRing(b);
    auto mesh = Assemble(set);
    ASSERT_EQ(mesh->m_Triangles.GetCount(), 1u);
    GTriangle1* t = mesh->m_Triangles[0];
    EXPECT_EQ(t->m_Vertex[1]->x, 1.0);  // the first ring's order
    for (GTriangle1* nb : t->m_Neighbour)
        EXPECT_EQ(nb, nullptr);
}

TEST(GContour, PeelingATetrahedronFaceByFaceGoesThroughEveryRemovalCase)
{
    Points p({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    MapAccess access;
    GVoroTriSet set;
    GContTri* f[4];
    f[0] = GContour::AddTriangle(p[0], p[2], p[1], 0, access, set);
    f[1] = GContour::AddTriangle(p[0], p[1], p[3], 0, access, set);
    f[2] = GContour::AddTriangle(p[1], p[2], p[3], 0, access, set);
    f[3] = GContour::AddTriangle(p[0], p[3], p[2], 0, access, set);
    for (GContTri* t : f)
        ASSERT_NE(t, nullptr);
    ASSERT_EQ(set.m_Holes.GetCount(), 0u);
    // Surrounded by triangles: a border ring of three nodes in its own order.
    EXPECT_EQ(GContour::RemoveTriangle(f[3], access, set, nullptr), 3);
    ASSERT_EQ(set.m_Holes.GetCount(), 1u);
    EXPECT_EQ(RingPoints(set.m_Holes[0]).size(), 3u);
    ExpectMapSound(set, access, p.m_Points);
    // One edge on the border: the ring gains the opposite point.
    EXPECT_EQ(GContour::RemoveTriangle(f[2], access, set, nullptr), 1);
    ASSERT_EQ(set.m_Holes.GetCount(), 1u);
    EXPECT_EQ(set.m_Holes[0]->GetSize(), 4);
    ExpectMapSound(set, access, p.m_Points);
    // Two edges on the border: the point between them leaves it; the
    // watched point is reported.
    GVoroPoint* lost = nullptr;
    for (GContNode& n : f[1]->m_Nodes)
        if (access.Count(n.m_Point) == 1 && n.m_Point != p[0] && n.m_Point != p[1])
            lost = n.m_Point;
    ASSERT_EQ(lost, p[3]);
    EXPECT_EQ(GContour::RemoveTriangle(f[1], access, set, p[3]), -1);
    ASSERT_EQ(set.m_Holes.GetCount(), 1u);
    EXPECT_EQ(set.m_Holes[0]->GetSize(), 3);
    ExpectMapSound(set, access, p.m_Points);
    // The last triangle: nothing is left, every point is new again.
    EXPECT_EQ(GContour::RemoveTriangle(f[0], access, set, nullptr), -3);
    EXPECT_EQ(set.m_Holes.GetCount(), 0u);
    EXPECT_EQ(set.m_Triangles.GetCount(), 0u);
    ExpectCountsExact(set, access, p.m_Points);
    // The map can be grown again from scratch.
    ASSERT_NE(GContour::AddTriangle(p[0], p[2], p[1], 0, access, set), nullptr);
    ExpectCountsExact(set, access, p.m_Points);
}

// An annulus strip built triangle by triangle: the one before last meets
// the first at I0 and cuts the inner loop off the border (the longer part
// when the inner loop has more points); the last closes the gap between
// O(n-1), O0 and I0, from I0 (a spike of two nodes is cut off) or from O0
// (the whole outer loop is, the longer part). Where a longer part is cut
// off, the old ring keeps it and swaps places with the new one: the index
// must hold the rings as if the cut-off part were the new ring (the outer
// loop first). The listing is checked against a recount at every step:
// through a removal that pinches the border at a point of both rings, the
// re-adding that cuts it again, a lone triangle whose border joins a ring
// at one point, and a cut whose long cut-off part passes that point twice.
TEST(GContour, ClosingAStripCutsOffEitherPartAndKeepsTheListingExact)
{
    struct Case {
        long outer, inner;  // points on each loop
        long lastStart;     // corner the last triangle joins from
    };
    const Case cases[] = {{8, 4, 2}, {8, 4, 1}, {4, 8, 2}, {4, 8, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outer << " " << c.inner << " " << c.lastStart);
        // Coordinates do not matter to the map: outer points on a circle of
        // radius 2, inner on one of radius 1.
        std::vector<GPointDouble> coords;
        for (long i = 0; i < c.outer; ++i)
            coords.push_back({2 * std::cos(6.283185 * i / c.outer), 2 * std::sin(6.283185 * i / c.outer), 0});
        for (long i = 0; i < c.inner; ++i)
            coords.push_back({std::cos(6.283185 * i / c.inner), std::sin(6.283185 * i / c.inner), 0});
        // Two points outside, for a triangle touching the outer loop at O1.
        coords.push_back({3, 1, 0});
        coords.push_back({3, 2, 0});
        Points p(coords);
        auto O = [&](long i) { return p[static_cast<std::size_t>(i % c.outer)]; };
        auto I = [&](long i) { return p[static_cast<std::size_t>(c.outer + i % c.inner)]; };
        // The strip, anticlockwise: a triangle on each outer edge and on
        // each inner edge, in angular order; each joins the strip across
        // the edge it shares with the one before, from that edge's inner
        // point (corner 2).
        struct Tri {
            GVoroPoint* q[3];
            long start;
        };
        std::vector<Tri> strip;
        long o = 0, i = 0;
        while (o < c.outer || i < c.inner) {
            // Next outer edge when its end comes before the next inner edge's.
            const bool outerNext = i >= c.inner || (o < c.outer && (o + 1) * c.inner < (i + 1) * c.outer);
            if (outerNext) {
                strip.push_back({{O(o), O(o + 1), I(i)}, 2});
                ++o;
            } else {
                strip.push_back({{O(o), I(i + 1), I(i)}, 2});
                ++i;
            }
        }
        strip.front().start = 0;
        // The last triangle, O(n-1) O0 I0, closes on the first.
        ASSERT_EQ(strip.back().q[1], O(0));
        strip.back().start = c.lastStart;

        std::unique_ptr<GVoroFront[]> records(new GVoroFront[coords.size()]());
        for (std::size_t k = 0; k < coords.size(); ++k)
            p[k]->m_WorkPtr = &records[k];
        GVoroTriSet set;
        GVoroGrowth growth(set, 1e38);
        std::vector<GContTri*> t;
        for (const Tri& tri : strip) {
            t.push_back(GContour::AddTriangle(tri.q[0], tri.q[1], tri.q[2], tri.start, growth, set));
            ASSERT_NE(t.back(), nullptr) << t.size();
            ExpectWatchExact(set, growth);
        }
        ASSERT_EQ(set.m_Holes.GetCount(), 2u);
        EXPECT_EQ(set.m_Holes[0]->GetSize(), c.outer);
        EXPECT_EQ(set.m_Holes[1]->GetSize(), c.inner);
        ExpectWatchExact(set, growth);
        const Tri& first = strip.front();
        EXPECT_EQ(GContour::RemoveTriangle(t.front(), growth, set, nullptr), 1);
        EXPECT_EQ(set.m_Holes.GetCount(), 2u);
        EXPECT_GT(set.m_Watch.GetCount(), 0u);
        ExpectWatchExact(set, growth);
        ASSERT_NE(GContour::AddTriangle(first.q[0], first.q[1], first.q[2], 2, growth, set), nullptr);
        EXPECT_EQ(set.m_Holes.GetCount(), 2u);
        ExpectWatchExact(set, growth);
        // A lone triangle touching the outer ring at O1 only: its border
        // joins that ring, which passes O1 twice.
        GVoroPoint* q0 = p[coords.size() - 2];
        GVoroPoint* q1 = p[coords.size() - 1];
        ASSERT_NE(GContour::AddTriangle(q0, O(1), q1, 0, growth, set), nullptr);
        EXPECT_EQ(set.m_Holes.GetCount(), 2u);
        long count = 0;
        growth.Read(O(1), count);
        EXPECT_EQ(count, 2);
        ExpectWatchExact(set, growth);
        if (c.outer < 8)
            continue;
        // A triangle from the outer edge O6 O5 to O3 cuts off the long part
        // of that ring, from O3 round to O6, passing O1 twice: O1's ring
        // node is then its later node along the part.
        ASSERT_NE(GContour::AddTriangle(O(6), O(5), O(3), 0, growth, set), nullptr);
        ExpectWatchExact(set, growth);
        const GContour* cut = set.m_Holes[set.m_Holes.GetCount() - 1];
        ASSERT_EQ(cut->GetFirst()->m_Point, O(3));
        const GContNode* later = nullptr;
        const GContNode* m = cut->GetFirst();
        for (long k = 0; k < cut->GetSize(); ++k, m = m->m_Next)
            if (m->m_Point == O(1))
                later = m;
        EXPECT_EQ(growth.Read(O(1), count), later);
        EXPECT_EQ(count, 2);
    }
}
