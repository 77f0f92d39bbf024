#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "MeshEditTestMeshes.h"
#include "core/meshedit/HoleLoopCollect.h"

namespace {

using Pair = std::pair<const GVertex1*, const GVertex1*>;

// Every loop of the mesh collected once; the recorded pairs, the node
// vertices and the triangles handed to visit.
struct Collected {
    std::set<Pair> pairs;
    std::set<const GVertex1*> vertices;
    std::set<const GTriangle1*> owners, visited;
};

Collected CollectAll(GPolyhedron& poly)
{
    Collected c;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i) {
        GTriangle1* t = poly.m_Triangles.GetAt(i);
        if ((t->m_Neighbour[0] && t->m_Neighbour[1] && t->m_Neighbour[2]) || c.visited.count(t))
            continue;
        VtnContTriExtList loop;
        std::vector<HoleFanEdge> fans;
        CollectHoleLoop(t, poly.m_Triangles.GetCount(), loop, fans, [&](const GTriangle1* f) { c.visited.insert(f); });
        for (const HoleFanEdge& e : fans)
            c.pairs.insert({e.a, e.b});
        const VtnContTriExtNode* n = loop.GetHead();
        do {
            c.vertices.insert(n->m_Vertex);
            c.owners.insert(n->m_Triangle);
            n = n->m_Next;
        } while (n != loop.GetHead());
    }
    return c;
}

}  // namespace

// The 3D filler trusts the collection's pairs to hold every edge at a loop
// vertex: a closing edge missing from them counts as new. So the pairs must
// be exactly (v, c) for each corner c of each triangle around each loop
// vertex v: the triangle a walk starts from included (a peninsula of two
// triangles hinged at one border vertex is the shape where only the start
// triangles see the edge p-r that the corner p, q, r would close on), both
// sectors of a vertex the border passes twice, and nothing that is no edge.
TEST(CollectHoleLoop, RecordsEveryEdgeAroundTheLoopVertices)
{
    const std::vector<std::pair<const char*, std::function<void(topotest::Mesh&)>>> cases = {
        {"peninsula in a grid hole",
         [](topotest::Mesh& m) {
             topotest::Grid(m, 12);
             // A 3 x 5 block without its bottom middle cell, which stays
             // as a two-triangle peninsula.
             meshedit_test::RemoveCells(m, 12, {{5, 6}, {7, 6}, {5, 7}, {6, 7}, {7, 7}, {5, 8}, {6, 8}, {7, 8},
                                                {5, 9}, {6, 9}, {7, 9}, {5, 10}, {6, 10}, {7, 10}});
         }},
        {"grid holes touching at a vertex",
         [](topotest::Mesh& m) {
             topotest::Grid(m, 12);
             meshedit_test::RemoveCells(m, 12, {{2, 2}, {3, 2}, {2, 3}, {3, 3}, {4, 4}, {5, 4}, {4, 5}, {5, 5}});
         }},
        {"sphere caps and the outer border of a grid",
         [](topotest::Mesh& m) {
             meshedit_test::Icosphere(m, 3);
             const std::vector<GVector3> axes = meshedit_test::DodecahedronAxes();
             for (size_t k = 0; k < 6; ++k)
                 meshedit_test::PunchCap(m, axes[k], 25.0 * M_PI / 180.0);
         }},
        {"open grid", [](topotest::Mesh& m) { topotest::Grid(m, 5); }}};
    for (const auto& [what, build] : cases) {
        topotest::Mesh m;
        build(m);
        const Collected c = CollectAll(*m.poly);
        ASSERT_FALSE(c.vertices.empty()) << what;
        std::set<Pair> expected;
        for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = m.poly->m_Triangles.GetAt(i);
            for (const GVertex1* v : t->m_Vertex)
                if (c.vertices.count(v))
                    for (const GVertex1* other : t->m_Vertex)
                        if (other != v)
                            expected.insert({v, other});
        }
        EXPECT_EQ(c.pairs, expected) << what;
        for (const GTriangle1* t : c.owners)
            EXPECT_TRUE(c.visited.count(t)) << what;
    }
}
