// Surface point insertion into a mesh: the refusal codes, the split and the
// Delaunay re-fill in the local plane, and a search structure that always
// holds exactly the mesh's triangles.
#include <gtest/gtest.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Line2D.h"
#include "core/runtime/Util1.h"

namespace {

struct MeshDeleter {
    void operator()(GPolyhedron* m) const { m->Destroy(); }
};
typedef std::unique_ptr<GPolyhedron, MeshDeleter> MeshPtr;

// A search that holds its triangles in a set and finds the nearest by
// looking at all of them, so that tests can compare it with the mesh.
class SetSearch : public GTriangle1Search {
public:
    GTriangle1* FindNearest(const GPointDouble& p, float, long* region, double* squared, double maximum) override
    {
        GTriangle1* best = nullptr;
        double bestD = maximum * maximum;
        // Ties go to the preferred triangle, else to the lowest address.
        std::vector<GTriangle1*> order;
        if (m_Preferred && m_Triangles.count(m_Preferred))
            order.push_back(m_Preferred);
        order.insert(order.end(), m_Triangles.begin(), m_Triangles.end());
        for (GTriangle1* t : order) {
            signed char r;
            GVector3 n;
            const double d = t->SquareDistPtTri(p, r, n, 1e38f);
            if (d < bestD) {
                bestD = d;
                best = t;
                *region = r;
            }
        }
        *squared = bestD;
        return best;
    }
    void Insert(GTriangle1* t) override { EXPECT_TRUE(m_Triangles.insert(t).second) << "inserted twice"; }
    void Remove(GTriangle1* t) override { EXPECT_EQ(m_Triangles.erase(t), 1u) << "removed but not held"; }
    std::set<GTriangle1*> m_Triangles;
    GTriangle1* m_Preferred = nullptr;
};

MeshPtr MakeLinkedMesh(const std::vector<GPointDouble>& corners, const std::vector<std::array<int, 3>>& faces,
                       SetSearch* search)
{
    MeshPtr m(new GPolyhedron);
    std::vector<GVertex1*> v;
    for (const GPointDouble& p : corners) {
        v.push_back(new GVertex1(p));
        m->RegisterVertex(v.back());
    }
    std::map<std::pair<int, int>, std::pair<GTriangle1*, int>> edges;
    for (const auto& f : faces) {
        GTriangle1* t = new GTriangle1(m.get(), v[f[0]], v[f[1]], v[f[2]]);
        m->RegisterTriangle(t);
        if (search)
            search->Insert(t);
        for (int k = 0; k < 3; ++k) {
            v[f[k]]->m_Triangle = t;
            edges[{f[k], f[(k + 1) % 3]}] = {t, k};
        }
    }
    for (const auto& [e, tk] : edges) {
        auto it = edges.find({e.second, e.first});
        if (it != edges.end())
            tk.first->m_Neighbour[tk.second] = it->second.first;
    }
    return m;
}

// The Delaunay triangulation of points of the plane z = 0, counter-clockwise.
MeshPtr FlatDelaunay(const std::vector<GPointDouble>& pts, SetSearch* search)
{
    typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
    typedef CGAL::Delaunay_triangulation_2<K> DT;
    std::vector<std::pair<K::Point_2, int>> in;
    for (int i = 0; i < static_cast<int>(pts.size()); ++i)
        in.emplace_back(K::Point_2(pts[i].x, pts[i].y), i);
    DT dt;
    std::map<DT::Vertex_handle, int> index;
    for (const auto& [p, i] : in)
        index[dt.insert(p)] = i;
    std::vector<std::array<int, 3>> faces;
    for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f)
        faces.push_back({index[f->vertex(0)], index[f->vertex(1)], index[f->vertex(2)]});
    return MakeLinkedMesh(pts, faces, search);
}

std::vector<GPointDouble> JitteredGrid(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<GPointDouble> pts;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            pts.emplace_back(i + jitter(rng), j + jitter(rng), 0.0);
    return pts;
}

void ExpectSearchHoldsTheMesh(const SetSearch& search, const GPolyhedron& m)
{
    std::set<GTriangle1*> mesh;
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i)
        mesh.insert(m.m_Triangles[i]);
    EXPECT_TRUE(mesh == search.m_Triangles) << mesh.size() << " in the mesh, " << search.m_Triangles.size()
                                            << " in the search";
}

// No vertex strictly inside the circumcircle of a triangle of a flat mesh,
// every triangle facing +Z, and sound links.
void ExpectFlatDelaunay(GPolyhedron& m)
{
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    EXPECT_EQ(m.BadIntegrity(nullptr, text, nullptr, 1), 0) << text;
    long violations = 0, flipped = 0;
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i) {
        GTriangle1* t = m.m_Triangles[i];
        if (t->GetNormal(0).z <= 0)
            ++flipped;
        GPointDouble c;
        double r2;
        Util1::CircumCircle2D(c, &r2, *t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2]);
        for (unsigned long j = 0; j < m.m_Vertices.GetCount(); ++j) {
            const GVertex1* v = m.m_Vertices[j];
            const double d2 = (v->x - c.x) * (v->x - c.x) + (v->y - c.y) * (v->y - c.y);
            if (d2 < r2 * (1 - 1e-9))
                ++violations;
        }
    }
    EXPECT_EQ(violations, 0);
    EXPECT_EQ(flipped, 0);
}

// The first free edge met.
std::pair<GTriangle1*, long> FirstBorderEdge(GPolyhedron& m)
{
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i)
        for (long k = 0; k < 3; ++k)
            if (!m.m_Triangles[i]->m_Neighbour[k])
                return {m.m_Triangles[i], k};
    return {nullptr, -1};
}

long Add(GPolyhedron& m, const GPointDouble& p, SetSearch* search, short borderMode = 1, long frameKind = 2,
         float minSq = 0, float maxSq = 1e30f, float borderLength = 1.0f)
{
    GVertex1 v(p);
    return m.AddPointVoro3D(6, v, minSq, maxSq, borderLength, search, borderMode, 1, nullptr, frameKind, 0.0f);
}

}  // namespace

// The circle of the cavity search is the crossing of the bisectors of pq
// and qr, bit for bit as the line construction gives it (the meshes'
// triangle order rests on it), and an aligned triple has none.
TEST(CircumCircle2D, IsTheCrossingOfTheTwoBisectorsBitForBit)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1e3, 1e3);
    for (int k = 0; k < 2000; ++k) {
        const GPointDouble p(u(rng), u(rng), u(rng)), q(u(rng), u(rng), u(rng)), r(u(rng), u(rng), u(rng));
        Line2D pq, qr, bisectPq, bisectQr;
        pq.Init(p, q);
        qr.Init(q, r);
        bisectPq.InitPerp(GPointDouble((p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2), pq);
        bisectQr.InitPerp(GPointDouble((q.x + r.x) / 2, (q.y + r.y) / 2, (q.z + r.z) / 2), qr);
        GPointDouble expected;
        ASSERT_EQ(Line2D::Intersect(expected, bisectPq, bisectQr), 1);
        GPointDouble c;
        double r2 = 0;
        ASSERT_EQ(Util1::CircumCircle2D(c, &r2, p, q, r), 1);
        EXPECT_EQ(c.x, expected.x);
        EXPECT_EQ(c.y, expected.y);
        EXPECT_EQ(c.z, expected.z);
        EXPECT_EQ(r2, (q.x - expected.x) * (q.x - expected.x) + (q.y - expected.y) * (q.y - expected.y));
    }
    GPointDouble c(7, 7, 7);
    double r2 = 0;
    EXPECT_EQ(Util1::CircumCircle2D(c, &r2, GPointDouble(0, 0, 1), GPointDouble(1, 1, 2), GPointDouble(3, 3, 3)), 0);
    EXPECT_EQ(c.x, 0.0);
    EXPECT_EQ(c.y, 0.0);
    EXPECT_EQ(c.z, 0.0);
    EXPECT_EQ(r2, 1e35);
}

TEST(AddPointVoro3D, PointsInsideAFlatDelaunayMeshKeepItDelaunay)
{
    SetSearch search;
    MeshPtr m = FlatDelaunay(JitteredGrid(10, 7), &search);
    ExpectFlatDelaunay(*m);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> inside(1.5, 7.5);
    for (int i = 0; i < 40; ++i) {
        const unsigned long vertices = m->m_Vertices.GetCount();
        const unsigned long triangles = m->m_Triangles.GetCount();
        ASSERT_EQ(Add(*m, GPointDouble(inside(rng), inside(rng), 0), &search), 0) << i;
        // An inner point adds one vertex and two triangles, whatever the
        // re-fill changed.
        EXPECT_EQ(m->m_Vertices.GetCount(), vertices + 1);
        EXPECT_EQ(m->m_Triangles.GetCount(), triangles + 2);
        ExpectSearchHoldsTheMesh(search, *m);
    }
    ExpectFlatDelaunay(*m);
}

TEST(AddPointVoro3D, PointOnAnInnerEdgeSplitsBothSides)
{
    SetSearch search;
    // Two triangles on the diagonal of a square, and a ring around them.
    MeshPtr m = FlatDelaunay(JitteredGrid(6, 3), &search);
    GTriangle1* t = nullptr;
    long e = -1;
    for (unsigned long i = 0; i < m->m_Triangles.GetCount() && !t; ++i)
        for (long k = 0; k < 3; ++k) {
            GTriangle1* c = m->m_Triangles[i];
            GTriangle1* n = c->m_Neighbour[k];
            if (n && n->m_Neighbour[0] && n->m_Neighbour[1] && n->m_Neighbour[2] && c->m_Neighbour[0] &&
                c->m_Neighbour[1] && c->m_Neighbour[2]) {
                t = c;
                e = k;
                break;
            }
        }
    ASSERT_NE(t, nullptr);
    const GPointDouble a = *t->m_Vertex[e], b = *t->m_Vertex[(e + 1) % 3];
    const unsigned long triangles = m->m_Triangles.GetCount();
    ASSERT_EQ(Add(*m, GPointDouble((a.x + b.x) / 2, (a.y + b.y) / 2, 0), &search), 0);
    EXPECT_EQ(m->m_Triangles.GetCount(), triangles + 2);
    ExpectSearchHoldsTheMesh(search, *m);
    ExpectFlatDelaunay(*m);
}

TEST(AddPointVoro3D, RefusalsLeaveTheMeshAsItWas)
{
    SetSearch search;
    MeshPtr m = FlatDelaunay(JitteredGrid(6, 5), &search);
    // An inner vertex, an inner edge and a border edge to aim at.
    GVertex1* inner = nullptr;
    for (unsigned long i = 0; i < m->m_Vertices.GetCount() && !inner; ++i) {
        GVertex1* v = m->m_Vertices[i];
        if (v->x > 1.5 && v->x < 3.5 && v->y > 1.5 && v->y < 3.5)
            inner = v;
    }
    ASSERT_NE(inner, nullptr);
    const auto [border, be] = FirstBorderEdge(*m);
    ASSERT_NE(border, nullptr);
    const GPointDouble ba = *border->m_Vertex[be], bb = *border->m_Vertex[(be + 1) % 3];
    // Just beyond the middle of the border edge, in the plane.
    const GVector3 along = bb - ba;
    const GPointDouble mid((ba.x + bb.x) / 2, (ba.y + bb.y) / 2, 0);
    const GPointDouble beyond(mid.x + along.y * 0.05, mid.y - along.x * 0.05, 0);

    struct Case {
        const char* what;
        GPointDouble p;
        short borderMode;
        long frameKind;
        float minSq, maxSq;
        long expected;
    };
    const Case cases[] = {
        {"equal to a vertex", *inner, 1, 2, 0, 1e30f, 4},
        {"nothing within the radius", GPointDouble(inner->x, inner->y, 10), 1, 2, 0, 1, 1},
        {"nearer than the minimum", GPointDouble(inner->x + 0.1, inner->y, 0.01), 1, 2, 1, 1e30f, 3},
        {"beside the border, border refused", beyond, 0, 2, 0, 1e30f, 5},
        {"inside, border only", GPointDouble(inner->x + 0.1, inner->y + 0.05, 0), 2, 2, 0, 1e30f, 10},
        {"beyond the border, off the mesh", GPointDouble(beyond.x, beyond.y, 0.5), 3, 2, 0, 1e30f, 9},
        {"above a vertex in the local plane", GPointDouble(inner->x, inner->y, 0.01), 1, 2, 0, 1e30f, 11},
        {"on two edges in the XY plane", GPointDouble(inner->x, inner->y, 0.01), 1, 0, 0, 1e30f, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned long v = m->m_Vertices.GetCount(), t = m->m_Triangles.GetCount();
        EXPECT_EQ(Add(*m, c.p, &search, c.borderMode, c.frameKind, c.minSq, c.maxSq), c.expected);
        EXPECT_EQ(m->m_Vertices.GetCount(), v);
        EXPECT_EQ(m->m_Triangles.GetCount(), t);
        ExpectSearchHoldsTheMesh(search, *m);
    }
    // Above a vertex in XY, whichever triangle around it receives the point:
    // the vertex lies on two of its edges even where the distance to the
    // edge it ends does not round to zero.
    {
        TableSimpleOf<GTriangle1> around;
        around.RecordNewElm_I(inner->m_Triangle);
        inner->m_Triangle->TriangleAroundVertex(inner, around, false, 0);
        ASSERT_GE(around.m_Count, 3u);
        const unsigned long v = m->m_Vertices.GetCount(), t = m->m_Triangles.GetCount();
        for (unsigned long k = 0; k < around.m_Count; ++k) {
            search.m_Preferred = around.GetAt(k);
            EXPECT_EQ(Add(*m, GPointDouble(inner->x, inner->y, 0.01), &search, 1, 0), 12) << k;
        }
        search.m_Preferred = nullptr;
        EXPECT_EQ(m->m_Vertices.GetCount(), v);
        EXPECT_EQ(m->m_Triangles.GetCount(), t);
    }

    // The removal mark and a constraint edge.
    GTriangle1* target = inner->m_Triangle;
    target->SetLowBit(4, 1);
    GVertex1* c0 = target->m_Vertex[0];
    GVertex1* c1 = target->m_Vertex[1];
    GVertex1* c2 = target->m_Vertex[2];
    const GPointDouble centre((c0->x + c1->x + c2->x) / 3, (c0->y + c1->y + c2->y) / 3, 0.001);
    EXPECT_EQ(Add(*m, centre, &search), 2);
    target->SetLowBit(4, 0);
    GTriangle1* across = target->m_Neighbour[0];
    ASSERT_NE(across, nullptr);
    target->SetEdgeFlag(0, 1);
    across->SetEdgeFlag(static_cast<short>(across->GetNeighbourIndex(target)), 1);
    EXPECT_EQ(Add(*m, GPointDouble((c0->x + c1->x) / 2, (c0->y + c1->y) / 2, 0.001), &search), 7);
    ExpectSearchHoldsTheMesh(search, *m);
}

namespace {

// A flat grid of spacing 1 (corners nudged by at most 0.05, the lower
// border kept at y = 0), optionally without the two triangles of one cell.
void GridParts(int n, std::vector<GPointDouble>& pts, std::vector<std::array<int, 3>>& faces, int holeX = -1,
               int holeY = -1)
{
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            pts.emplace_back(i + (j ? jitter(rng) : 0), j + (j ? jitter(rng) : 0), 0.0);
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            if (i == holeX && j == holeY)
                continue;
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            faces.push_back({a, b, d});
            faces.push_back({a, d, c});
        }
}

MeshPtr Grid(int n, SetSearch* search, int holeX = -1, int holeY = -1)
{
    std::vector<GPointDouble> pts;
    std::vector<std::array<int, 3>> faces;
    GridParts(n, pts, faces, holeX, holeY);
    return MakeLinkedMesh(pts, faces, search);
}

// Each triangle's corners and neighbours, in table order.
std::vector<std::array<const void*, 6>> Shape(const GPolyhedron& m)
{
    std::vector<std::array<const void*, 6>> out;
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.m_Triangles[i];
        out.push_back({t->m_Vertex[0], t->m_Vertex[1], t->m_Vertex[2], t->m_Neighbour[0], t->m_Neighbour[1],
                       t->m_Neighbour[2]});
    }
    return out;
}

long FreeEdges(const GPolyhedron& m)
{
    long n = 0;
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i)
        for (GTriangle1* nb : m.m_Triangles[i]->m_Neighbour)
            n += nb == nullptr;
    return n;
}

void ExpectSoundFlatMesh(GPolyhedron& m, const SetSearch& search)
{
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    EXPECT_EQ(m.BadIntegrity(nullptr, text, nullptr, 1), 0) << text;
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i)
        EXPECT_GT(m.m_Triangles[i]->GetNormal(0).z, 0) << i;
    ExpectSearchHoldsTheMesh(search, m);
}

}  // namespace

TEST(ExtendBorder, TheFanGrowsAlongTheBorderWhileItsEdgesStayShorterThanTheBorderLength)
{
    // Below the middle of the lower border edge from (3, 0) to (4, 0): the
    // next border vertices on either side lie 1.55 from the point, those
    // after them 2.53.
    const GPointDouble p(3.5, -0.4, 0);
    struct Case {
        float borderLength;
        long result;
        unsigned long addedTriangles;
    };
    const Case cases[] = {{0.01f, 8, 0}, {1.2f, 0, 1}, {2.0f, 0, 3}, {3.0f, 0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.borderLength);
        SetSearch search;
        MeshPtr m = Grid(8, &search);
        const unsigned long t = m->m_Triangles.GetCount(), v = m->m_Vertices.GetCount();
        EXPECT_EQ(Add(*m, p, &search, 1, 2, 0, 1e30f, c.borderLength), c.result);
        EXPECT_EQ(m->m_Triangles.GetCount(), t + c.addedTriangles);
        EXPECT_EQ(m->m_Vertices.GetCount(), v + (c.result == 0 ? 1 : 0));
        ExpectSoundFlatMesh(*m, search);
    }
}

TEST(ExtendBorder, AWalkAroundAHoleClosesItOnTheFirstTriangle)
{
    SetSearch search;
    MeshPtr m = Grid(6, &search, 2, 2);
    const long free = FreeEdges(*m);
    // Inside the missing cell, nearest its lower edge.
    EXPECT_EQ(Add(*m, GPointDouble(2.5, 2.4, 0), &search, 1, 2, 0, 1e30f, 2.0f), 0);
    // Four fan triangles fill the cell: its four edges are no longer free.
    EXPECT_EQ(FreeEdges(*m), free - 4);
    ExpectSoundFlatMesh(*m, search);
}

TEST(ExtendBorder, AFirstTriangleHidingABorderVertexIsUndoneLeavingTheMeshAsItWas)
{
    // A tooth hangs below the border edge (4, 0) -> (5, 0); its tip
    // (3.6, -0.3) lies under the first triangle a point at (3.5, -1) would
    // make on the edge (3, 0) -> (4, 0).
    std::vector<GPointDouble> pts;
    std::vector<std::array<int, 3>> faces;
    GridParts(8, pts, faces);
    pts.emplace_back(3.6, -0.3, 0.0);
    faces.push_back({4, static_cast<int>(pts.size()) - 1, 5});
    SetSearch search;
    MeshPtr m = MakeLinkedMesh(pts, faces, &search);
    GTriangle1* edgeTriangle = nullptr;
    long edge = -1;
    for (unsigned long i = 0; i < m->m_Triangles.GetCount() && !edgeTriangle; ++i)
        for (long k = 0; k < 3; ++k) {
            GTriangle1* t = m->m_Triangles[i];
            if (!t->m_Neighbour[k] && t->m_Vertex[k]->x == 3 && t->m_Vertex[k]->y == 0 &&
                t->m_Vertex[(k + 1) % 3]->x == 4) {
                edgeTriangle = t;
                edge = k;
            }
        }
    ASSERT_NE(edgeTriangle, nullptr);
    const auto before = Shape(*m);
    const unsigned long vertices = m->m_Vertices.GetCount();
    GVertex1 p(GPointDouble(3.5, -1.0, 0));
    EXPECT_TRUE(m->ExtendBorder(p, edgeTriangle, edge, &search, 1.5));
    EXPECT_EQ(Shape(*m), before);
    EXPECT_EQ(m->m_Vertices.GetCount(), vertices);
    ExpectSoundFlatMesh(*m, search);
}

TEST(ExtendBorder, AGapAcrossASlotIsBridgedToTheNearestBorderPair)
{
    // A slot one wide and three deep between x = 4 and x = 5. The point
    // beyond the slot's left wall (4, 1) -> (4, 2) lies 0.4 from its right
    // wall; the walks along the left wall stop at once (the next wall
    // vertices are 1.6 away), so the closing joins it to the right wall's
    // pair (5, 2) -> (5, 1) and fans around the left wall's ends fill the
    // gaps beside that triangle.
    std::vector<GPointDouble> pts;
    std::vector<std::array<int, 3>> faces;
    GridParts(9, pts, faces);
    faces.erase(std::remove_if(faces.begin(), faces.end(),
                               [&](const std::array<int, 3>& f) {
                                   const GPointDouble& a = pts[f[0]];
                                   return a.x > 3.9 && a.x < 4.1 && a.y < 2.5;
                               }),
                faces.end());
    SetSearch search;
    MeshPtr m = MakeLinkedMesh(pts, faces, &search);
    auto near = [](const GVertex1* v, double x, double y) { return std::fabs(v->x - x) < 0.1 && std::fabs(v->y - y) < 0.1; };
    GTriangle1* wall = nullptr;
    long edge = -1;
    for (unsigned long i = 0; i < m->m_Triangles.GetCount() && !wall; ++i)
        for (long k = 0; k < 3; ++k) {
            GTriangle1* t = m->m_Triangles[i];
            if (!t->m_Neighbour[k] && near(t->m_Vertex[k], 4, 1) && near(t->m_Vertex[(k + 1) % 3], 4, 2)) {
                wall = t;
                edge = k;
            }
        }
    ASSERT_NE(wall, nullptr);
    const unsigned long triangles = m->m_Triangles.GetCount();
    GVertex1 p(GPointDouble(4.6, 1.5, 0));
    EXPECT_FALSE(m->ExtendBorder(p, wall, edge, &search, 1.2));
    ExpectSoundFlatMesh(*m, search);
    // The new vertex is joined to both ends of the right wall's pair, and
    // to the left wall's ends on both sides.
    const GVertex1* nv = m->m_Vertices[m->m_Vertices.GetCount() - 1];
    ASSERT_TRUE(near(nv, 4.6, 1.5));
    std::set<std::pair<long, long>> joined;
    for (unsigned long i = 0; i < m->m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m->m_Triangles[i];
        for (int k = 0; k < 3; ++k)
            if (t->m_Vertex[k] == nv)
                for (int o = 1; o < 3; ++o) {
                    const GVertex1* w = t->m_Vertex[(k + o) % 3];
                    joined.insert({std::lround(w->x), std::lround(w->y)});
                }
    }
    const std::set<std::pair<long, long>> expected = {{4, 1}, {4, 2}, {5, 1}, {5, 2}};
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(m->m_Triangles.GetCount(), triangles + 4);
}

TEST(AddPointVoro3D, WithoutASearchTheMeshKeepsItsOwn)
{
    MeshPtr m = FlatDelaunay(JitteredGrid(5, 1), nullptr);
    ASSERT_EQ(m->m_Search, nullptr);
    EXPECT_EQ(Add(*m, GPointDouble(2.1, 2.2, 0), nullptr), 0);
    ASSERT_NE(m->m_Search, nullptr);
    long region;
    double d2;
    GTriangle1* t = m->m_Search->FindNearest(GPointDouble(2.1, 2.2, 0), 0, &region, &d2, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_LT(d2, 1e-12);
}
