#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshops/DevEdgeSplit.h"
#include "core/meshops/RemeshDevTriData.h"
#include "core/meshops/RemeshDevVertexData.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

// A level-n icosphere of radius r with exact (caller-given) normals.
void Icosphere(topotest::Mesh& m, int level, double r)
{
    meshedit_test::Icosphere(m, level, r);
    for (GVertex1* v : m.v) {
        GVector3 n(v->x, v->y, v->z);
        n.SetNormed();
        v->NormalCompressedSet(n, 0);
    }
}

double Radius(const GPointDouble& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

double DistanceToMesh(const GPolyhedron& m, const GPointDouble& p)
{
    double best = 1e30;
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i) {
        GPointDouble q;
        m.m_Triangles.GetAt(i)->ProjPtTri(p, nullptr, q, nullptr);
        best = std::min(best, GPointDouble::Distance(p, q));
    }
    return best;
}

}  // namespace

TEST(DevCurvedMidpoint, ChordNormalLimitAndSphere)
{
    const GPointDouble a(0, 0, 0), b(2, 0, 0);
    const GVector3 up(0, 0, 1);
    GPointDouble m;
    EXPECT_NEAR(GPolyhedron::DevCurvedMidpoint(a, b, &up, &up, &m), 0.0, 1e-12);
    // The curve's factors are single precision.
    EXPECT_NEAR(GPointDouble::Distance(m, GPointDouble(1, 0, 0)), 0.0, 1e-6);

    const GVector3 side(0.9, 0, std::sqrt(1 - 0.81)), other(-0.9, 0, std::sqrt(1 - 0.81));
    ASSERT_LT(side * other, 0.3);
    EXPECT_EQ(GPolyhedron::DevCurvedMidpoint(a, b, &side, &other, &m), -1.0);
    EXPECT_NEAR(GPointDouble::Distance(m, GPointDouble(1, 0, 0)), 0.0, 1e-12);

    // Two points of the unit sphere 40 degrees apart, with exact normals.
    const double h = 20.0 * M_PI / 180.0;
    const GPointDouble p0(std::sin(-h), 0, std::cos(h)), p1(std::sin(h), 0, std::cos(h));
    const GVector3 n0(p0.x, p0.y, p0.z), n1(p1.x, p1.y, p1.z);
    const double dev = GPolyhedron::DevCurvedMidpoint(p0, p1, &n0, &n1, &m);
    const double chordMid = Radius((p0 + p1) * 0.5);
    EXPECT_GT(dev, 0.0);
    EXPECT_LT(std::fabs(Radius(m) - 1.0), 0.2 * std::fabs(chordMid - 1.0));
}

TEST(RemeshRefineDev, WithoutReferenceSplitsUntilTheCurveIsFollowed)
{
    topotest::Mesh m;
    Icosphere(m, 2, 10.0);
    const float maxDev = 0.02f, minSize = 0.3f;
    std::unique_ptr<GPolyhedron> r(m.poly->RemeshRefineDev(maxDev, minSize, 1000000, 1, 0, nullptr, nullptr, 0.0f));
    ASSERT_TRUE(r);
    EXPECT_GT(r->m_Triangles.GetCount(), m.poly->m_Triangles.GetCount());
    EXPECT_EQ(meshedit_test::Integrity(*r), 0);
    long bad = 0;
    for (unsigned long i = 0; i < r->m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = r->m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k) {
            const GVertex1& a = *t->m_Vertex[k];
            const GVertex1& b = *t->m_Vertex[(k + 1) % 3];
            if (GPointDouble::Distance(a, b) <= 2.0 * minSize)
                continue;
            const GVector3 na = a.NormalCompressedGet(), nb = b.NormalCompressedGet();
            if (GPolyhedron::DevCurvedMidpoint(a, b, &na, &nb, nullptr) > double(maxDev) * maxDev)
                ++bad;
        }
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 320u);
}

// The marking decides each edge from the first of its sides in table
// order and stops at the triangle limit: the marks are the same on any
// number of workers, and the same whether the limit lies far off or just
// where the walk's last mark reaches it; a limit half-way stops it there.
TEST(DevMarkEdges, TakesTheFirstSidesAnswerUpToTheLimitOnAnyWorkerCount)
{
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    auto mark = [](unsigned char workers, long limit, long& count) {
        VtnThreadFunc::SetNbParallel(workers);
        topotest::Mesh m;
        Icosphere(m, 5, 10.0);
        // Edges with no selected end stay undecided; the edge lengths of
        // the icosphere vary, so some edges are split and some are fine.
        for (size_t i = 0; i < m.v.size(); ++i)
            m.v[i]->SetAttribSelect(i % 3 != 0 ? 1 : 0);
        GPolyhedron::DevUpdateTriangleData(*m.poly);
        count = GPolyhedron::DevMarkEdges(*m.poly, 1, 0.002f, 0.01f, limit, false, nullptr);
        std::vector<uint32_t> states;
        for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i)
            states.push_back(RemeshDevTriData::Of(m.poly->m_Triangles.GetAt(i))->m_Flags & 0x1FFu);
        GPolyhedron::DevFreeTriangleData(*m.poly);
        return states;
    };
    long all = 0, onFour = 0, exact = 0, half = 0;
    const std::vector<uint32_t> far = mark(1, 1000000000L, all);
    const long nt = static_cast<long>(far.size());
    ASSERT_GT(all, 100);
    ASSERT_LT(all, 3 * nt / 2 - 100);
    EXPECT_EQ(mark(4, 1000000000L, onFour), far);
    EXPECT_EQ(onFour, all);
    EXPECT_EQ(mark(4, nt + 2 * all, exact), far);
    EXPECT_EQ(exact, all);
    const std::vector<uint32_t> cut = mark(4, nt + 2 * (all / 2), half);
    EXPECT_EQ(half, all / 2);
    // The marks kept are those the walk made first.
    long firstKept = 0;
    for (size_t i = 0; i < cut.size(); ++i)
        for (int k = 0; k < 3; ++k)
            if (((cut[i] >> (3 * k)) & 7u) == RemeshDevTriData::ToSplit) {
                EXPECT_EQ((far[i] >> (3 * k)) & 7u, RemeshDevTriData::ToSplit) << i << " " << k;
                ++firstKept;
            }
    EXPECT_EQ(firstKept, 2 * half);
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

// A vertex starting a free edge gets the border bit and, as its triangle
// link, the last triangle in table order whose free edge starts there; the
// others lose the bit.
TEST(DevMarkBorderVertices, MarksTheStartsOfFreeEdgesLinkedToTheirLastTriangle)
{
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    VtnThreadFunc::SetNbParallel(4);
    topotest::Mesh m;
    Icosphere(m, 5, 10.0);
    meshedit_test::PunchCap(m, GVector3(0, 0, -1), 0.5);
    meshedit_test::PunchCap(m, GVector3(1, 0, 0), 0.3);
    for (GVertex1* v : m.v)
        v->SetAttribBit3(1);
    GPolyhedron::DevMarkBorderVertices(*m.poly);
    std::map<const GVertex1*, const GTriangle1*> last;
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.poly->m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k)
            if (!t->m_Neighbour[k])
                last[t->m_Vertex[k]] = t;
    }
    ASSERT_GT(last.size(), 20u);
    for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i) {
        const GVertex1* v = m.poly->m_Vertices.GetAt(i);
        const auto it = last.find(v);
        EXPECT_EQ(v->GetAttribBit3() != 0, it != last.end()) << i;
        if (it != last.end()) {
            EXPECT_EQ(v->m_Triangle, it->second) << i;
        }
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

TEST(RemeshRefineDev, TriangleLimitAndFrozenBorder)
{
    topotest::Mesh m;
    Icosphere(m, 2, 10.0);
    const unsigned long n = m.poly->m_Triangles.GetCount();
    std::unique_ptr<GPolyhedron> r(
        m.poly->RemeshRefineDev(0.001f, 0.01f, static_cast<long>(n), 1, 0, nullptr, nullptr, 0.0f));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->m_Triangles.GetCount(), n);

    topotest::Mesh h;
    Icosphere(h, 2, 10.0);
    meshedit_test::PunchCap(h, GVector3(0, 0, -1), 1.4);
    const long free = meshedit_test::FreeEdges(*h.poly);
    ASSERT_GT(free, 0);
    std::vector<GPointDouble> border;
    for (unsigned long i = 0; i < h.poly->m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = h.poly->m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k)
            if (!t->m_Neighbour[k])
                border.push_back(*t->m_Vertex[k]);
    }
    std::unique_ptr<GPolyhedron> rh(h.poly->RemeshRefineDev(0.01f, 0.1f, 1000000, 0, 0, nullptr, nullptr, 0.0f));
    ASSERT_TRUE(rh);
    EXPECT_GT(rh->m_Triangles.GetCount(), h.poly->m_Triangles.GetCount());
    EXPECT_EQ(meshedit_test::FreeEdges(*rh), free);
    // Every border vertex is still there, unmoved.
    for (const GPointDouble& b : border) {
        double best = 1e30;
        for (unsigned long i = 0; i < rh->m_Vertices.GetCount(); ++i)
            best = std::min(best, GPointDouble::Distance(b, *rh->m_Vertices.GetAt(i)));
        EXPECT_LT(best, 1e-9);
    }
}

TEST(RemeshRefineDev, FollowsASampledSphereWithAnyWorkerCount)
{
    const double R = 10.0;
    GCloud cloud;
    std::mt19937 rng(7);
    std::normal_distribution<double> g(0.0, 1.0);
    for (int i = 0; i < 100000; ++i) {
        GVector3 d(g(rng), g(rng), g(rng));
        d.SetNormed();
        cloud.AddPointInMemory(GPointDouble(d.x * R, d.y * R, d.z * R));
    }
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    std::vector<std::unique_ptr<GPolyhedron>> results;
    const float maxDev = 0.05f;
    for (unsigned char workers : {1, 2, 8}) {
        VtnThreadFunc::SetNbParallel(workers);
        topotest::Mesh m;
        Icosphere(m, 2, R);
        // A coarser, shrunk start: the reference must pull it out.
        for (GVertex1* v : m.v) {
            v->x *= 0.97;
            v->y *= 0.97;
            v->z *= 0.97;
        }
        results.emplace_back(m.poly->RemeshRefineDev(maxDev, 0.2f, 200000, 1, 0, &cloud, nullptr, 0.0f));
        ASSERT_TRUE(results.back());
        for (unsigned long i = 0; i < results.back()->m_Vertices.GetCount(); ++i)
            EXPECT_NEAR(Radius(*results.back()->m_Vertices.GetAt(i)), R, 0.01 * R) << int(workers) << " " << i;
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
    // The same mesh bit for bit: the matches take effect in point order and
    // the search's cells do not follow the worker count.
    for (size_t k = 1; k < results.size(); ++k)
        EXPECT_EQ(topotest::Fingerprint(*results[0]), topotest::Fingerprint(*results[k])) << k;
    // Each result's vertices lie within maxDev of the other results' surfaces.
    for (size_t k = 1; k < results.size(); ++k)
        for (unsigned long i = 0; i < results[k]->m_Vertices.GetCount(); ++i)
            EXPECT_LT(DistanceToMesh(*results[0], *results[k]->m_Vertices.GetAt(i)), maxDev) << k << " " << i;
}

namespace {

GCloud* SphereCloud(double R, int n)
{
    auto* cloud = new GCloud();
    std::mt19937 rng(11);
    std::normal_distribution<double> g(0.0, 1.0);
    for (int i = 0; i < n; ++i) {
        GVector3 d(g(rng), g(rng), g(rng));
        d.SetNormed();
        cloud->AddPointInMemory(GPointDouble(d.x * R, d.y * R, d.z * R));
    }
    return cloud;
}

// A progress whose callback fails as an allocation would.
void OutOfMemory(Thermometer&) { throw E_NotEnoughMemory(); }

}  // namespace

TEST(RemeshRefine, FollowsASphereCloudAtTheRequestedSize)
{
    const double R = 10.0;
    std::unique_ptr<GCloud> cloud(SphereCloud(R, 20000));
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 1, R);
    const float size = static_cast<float>(R / 10.0);
    std::unique_ptr<GPolyhedron> r(m.poly->RemeshRefine(size, 0, 0, cloud.get(), nullptr, 0.0f));
    ASSERT_TRUE(r);
    EXPECT_EQ(meshedit_test::Integrity(*r), 0);
    EXPECT_LE(r->MeanEdgeLength(), size);
    for (unsigned long i = 0; i < r->m_Vertices.GetCount(); ++i)
        EXPECT_NEAR(Radius(*r->m_Vertices.GetAt(i)), R, 0.01 * R) << i;

    // Without a reference the mesh is refined against itself.
    std::unique_ptr<GPolyhedron> own(m.poly->RemeshRefine(size, 0, 0, nullptr, nullptr, 0.0f));
    ASSERT_TRUE(own);
    EXPECT_GT(own->m_Triangles.GetCount(), m.poly->m_Triangles.GetCount());
    for (unsigned long i = 0; i < own->m_Vertices.GetCount(); ++i)
        EXPECT_LT(DistanceToMesh(*m.poly, *own->m_Vertices.GetAt(i)), 0.05 * R) << i;
}

// A lack of memory is no partial result: both refinements let it through.
TEST(RemeshRefine, LackOfMemoryPropagates)
{
    std::unique_ptr<GCloud> cloud(SphereCloud(10.0, 2000));
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 1, 10.0);
    Thermometer thermo(100, VtnString(), nullptr, &OutOfMemory, false);
    EXPECT_THROW(m.poly->RemeshRefine(1.0f, 0, 0, cloud.get(), &thermo, 0.0f), E_NotEnoughMemory);
    EXPECT_THROW(m.poly->RemeshRefineDev(0.01f, 0.1f, 100000, 1, 0, cloud.get(), &thermo, 0.0f), E_NotEnoughMemory);
}

// Splitting the long edge of (A, B, C) leaves (M, B, C) with a corner of
// about 160 degrees at M beside the split half (M, B): the edge (B, C)
// facing it is flipped towards D, which lies inside the circle of
// (M, B, C), so M and D become joined.
TEST(DevSplitEdges, FlipsTheEdgeFacingAWideCornerBesideASplit)
{
    topotest::Mesh m;
    topotest::Build(m, {{0, 0, 0}, {4, 0, 0}, {0.5, 0.5, 0}, {3, 2, 0}}, {{0, 1, 2}, {2, 1, 3}});
    for (GVertex1* v : m.v)
        v->NormalCompressedSet(GVector3(0, 0, 1), 0);
    GPolyhedron::DevUpdateTriangleData(*m.poly);
    RemeshDevTriData::Of(m.t[0])->SetEdgeState(0, RemeshDevTriData::ToSplit);
    for (GVertex1* v : m.v)
        v->SetAttribSelect(0);
    GPolyhedron::DevSplitEdges(*m.poly, 1, 0.01f, nullptr);

    ASSERT_EQ(m.poly->m_Vertices.GetCount(), 5u);
    const GVertex1* M = m.poly->m_Vertices.GetAt(4);
    EXPECT_NEAR(GPointDouble::Distance(*M, GPointDouble(2, 0, 0)), 0.0, 1e-6);  // single-precision factors
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 3u);
    EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0);
    bool joined = false, wideLeft = false;
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.poly->m_Triangles.GetAt(i);
        auto has = [t](const GVertex1* v) { return t->GetIndexPoint(*v) >= 0; };
        joined |= has(M) && has(m.v[3]);
        wideLeft |= has(M) && has(m.v[1]) && has(m.v[2]);
        // The flip's own triangles are marked to be worked on again and
        // carry nothing on their work link (no record, no leftover marker).
        if (has(M) && has(m.v[3])) {
            EXPECT_TRUE(t->GetLowBit(0));
            EXPECT_EQ(t->m_Link, nullptr);
        }
    }
    EXPECT_TRUE(joined);
    EXPECT_FALSE(wideLeft);
    // The flipped fan is marked for the next pass.
    for (GVertex1* v : {m.v[1], m.v[2], m.v[3]})
        EXPECT_TRUE(v->GetAttribSelect());
    GPolyhedron::DevFreeTriangleData(*m.poly);
}

// Every edge of a level-1 icosphere marked on both sides: each becomes one
// new vertex on the curve shared by the pieces of both sides, whether the
// halves are matched through the plan made on the workers (1 or 4 of them)
// or by their ends. An edge marked on one side only cannot be split
// consistently and is refused as before.
TEST(DevSplitEdges, SplitsEachEdgeMarkedOnBothSidesOnceAndRefusesOneSidedMarks)
{
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    for (unsigned char workers : {1, 4}) {
        VtnThreadFunc::SetNbParallel(workers);
        topotest::Mesh m;
        Icosphere(m, 1, 1.0);
        GPolyhedron::DevUpdateTriangleData(*m.poly);
        const unsigned long nv = m.poly->m_Vertices.GetCount(), nt = m.poly->m_Triangles.GetCount();
        for (unsigned long i = 0; i < nt; ++i)
            for (long k = 0; k < 3; ++k)
                RemeshDevTriData::Of(m.poly->m_Triangles.GetAt(i))->SetEdgeState(k, RemeshDevTriData::ToSplit);
        GPolyhedron::DevSplitEdges(*m.poly, 1, 0.01f, nullptr);
        EXPECT_EQ(m.poly->m_Vertices.GetCount(), nv + nt * 3 / 2);
        EXPECT_EQ(m.poly->m_Triangles.GetCount(), 4 * nt);
        EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0);
        for (unsigned long i = nv; i < m.poly->m_Vertices.GetCount(); ++i)
            EXPECT_NEAR(Radius(*m.poly->m_Vertices.GetAt(i)), 1.0, 0.01);
        // Every piece's record holds the normal and angles of its own
        // corners, the halves of split edges state 1 and the inner edges 0:
        // two halves in each corner piece, none in the middle one.
        unsigned long halfCount = 0, middles = 0;
        for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i) {
            GTriangle1* t = m.poly->m_Triangles.GetAt(i);
            RemeshDevTriData* r = RemeshDevTriData::Of(t);
            ASSERT_NE(r, nullptr) << i;
            const RemeshDevTriData kept = *r;
            RemeshDevTriData::ComputeGeometry(t);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(kept.m_Normal[k], r->m_Normal[k]) << i;
                EXPECT_EQ(kept.m_Angle[k], r->m_Angle[k]) << i;
            }
            EXPECT_NEAR(kept.m_Angle[0] + kept.m_Angle[1] + kept.m_Angle[2], 3.14159265, 1e-5) << i;
            int halves = 0;
            for (long k = 0; k < 3; ++k) {
                const uint32_t s = r->GetEdgeState(k);
                EXPECT_TRUE(s == RemeshDevTriData::Undecided || s == RemeshDevTriData::ToSplit) << i;
                halves += s == RemeshDevTriData::ToSplit;
            }
            EXPECT_TRUE(halves == 2 || halves == 0) << i;
            halfCount += halves;
            middles += halves == 0;
        }
        EXPECT_EQ(halfCount, 6 * nt);
        EXPECT_EQ(middles, nt);
        GPolyhedron::DevFreeTriangleData(*m.poly);

        topotest::Mesh one;
        Icosphere(one, 1, 1.0);
        GPolyhedron::DevUpdateTriangleData(*one.poly);
        RemeshDevTriData::Of(one.t[0])->SetEdgeState(0, RemeshDevTriData::ToSplit);
        EXPECT_THROW(GPolyhedron::DevSplitEdges(*one.poly, 1, 0.01f, nullptr), E_Topology);
        GPolyhedron::DevFreeTriangleData(*one.poly);
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

namespace {

// A level-3 icosphere with exact normals, a few triangles cut out (free
// edges), random edge flags (both sides alike) and texture numbers, records on the triangles
// except a few unsplit ones, and a random share of the edges marked on both
// sides (free edges on their one side): every split pattern, turned every
// way, beside neighbours split, unsplit, without a record or missing.
void MarkedSphere(topotest::Mesh& m, double share, unsigned seed)
{
    Icosphere(m, 3, 1.0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int cut : {5, 300, 301, 900}) {
        GTriangle1* t = m.t[cut];
        m.poly->UnregisterTriangle(t);
        delete t;
        m.t[cut] = nullptr;
    }
    for (GTriangle1* t : m.t)
        if (t) {
            for (short k = 0; k < 3; ++k) {
                GTriangle1* n = t->m_Neighbour[k];
                if (n && n->m_Index < t->m_Index)
                    continue;
                const unsigned short f = u(rng) < 0.3 ? 1 : 0;
                t->SetEdgeFlag(k, f);
                if (n)
                    n->SetEdgeFlag(static_cast<short>(n->GetEdge(t->m_Vertex[(k + 1) % 3], t->m_Vertex[k])), f);
            }
            t->m_TextureNumber = static_cast<unsigned char>(rng() % 3);
            for (GVertex1* v : t->m_Vertex)
                v->m_Triangle = t;
        }
    GPolyhedron::DevUpdateTriangleData(*m.poly);
    for (GVertex1* v : m.v)
        v->SetAttribSelect(0);
    for (GTriangle1* t : m.t)
        if (t && u(rng) < 0.05)
            RemeshDevTriData::Free(t);
    for (GTriangle1* t : m.t) {
        RemeshDevTriData* r = t ? RemeshDevTriData::Of(t) : nullptr;
        for (long k = 0; r && k < 3; ++k) {
            GTriangle1* n = t->m_Neighbour[k];
            RemeshDevTriData* nr = n ? RemeshDevTriData::Of(n) : nullptr;
            if ((n && !nr) || (n && n->m_Index < t->m_Index) || u(rng) >= share)
                continue;
            r->SetEdgeState(k, RemeshDevTriData::ToSplit);
            if (nr)
                nr->SetEdgeState(n->GetEdge(t->m_Vertex[(k + 1) % 3], t->m_Vertex[k]), RemeshDevTriData::ToSplit);
        }
    }
}

// Everything the split and the flips leave, bit for bit: vertices (point,
// attributes, linked triangle) and triangles (corners, neighbours, flags,
// texture, record) in table order.
std::vector<uint64_t> Snapshot(const GPolyhedron& p)
{
    std::vector<uint64_t> out;
    auto bits = [&](double d) {
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        out.push_back(b);
    };
    for (unsigned long i = 0; i < p.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = p.m_Vertices.GetAt(i);
        for (double c : {v->x, v->y, v->z})
            bits(c);
        out.push_back(v->m_Attrib);
        out.push_back(v->m_Triangle ? v->m_Triangle->m_Index : ~0ull);
    }
    for (unsigned long i = 0; i < p.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = p.m_Triangles.GetAt(i);
        for (long k = 0; k < 3; ++k) {
            out.push_back(t->m_Vertex[k]->m_Index);
            out.push_back(t->m_Neighbour[k] ? t->m_Neighbour[k]->m_Index : ~0ull);
        }
        out.push_back(t->m_Flags);
        out.push_back(t->m_TextureNumber);
        const RemeshDevTriData* r = RemeshDevTriData::Of(t);
        out.push_back(r ? r->m_Flags : ~0ull);
        for (int k = 0; r && k < 3; ++k) {
            bits(r->m_Normal[k]);
            bits(r->m_Angle[k]);
        }
    }
    return out;
}

}  // namespace

// The split in phases on the workers leaves the mesh exactly as the walk in
// turn does (the flips after it included), on one worker and on several,
// from a few marks to every edge.
TEST(DevSplitEdges, InPhasesMatchesTheWalkInTurnBitForBit)
{
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    for (double share : {0.1, 0.5, 1.0}) {
        topotest::Mesh plain;
        MarkedSphere(plain, share, 7);
        const unsigned long nt = plain.poly->m_Triangles.GetCount();
        DevEdgeSplit::s_Allowed = false;
        GPolyhedron::DevSplitEdges(*plain.poly, 1, 0.01f, nullptr);
        DevEdgeSplit::s_Allowed = true;
        ASSERT_GT(plain.poly->m_Triangles.GetCount(), nt + nt * share / 2) << share;
        const std::vector<uint64_t> expected = Snapshot(*plain.poly);
        GPolyhedron::DevFreeTriangleData(*plain.poly);

        for (unsigned char workers : {1, 8}) {
            VtnThreadFunc::SetNbParallel(workers);
            topotest::Mesh direct;
            MarkedSphere(direct, share, 7);
            EXPECT_TRUE(DevEdgeSplit::SplitAll(*direct.poly)) << share;
            GPolyhedron::DevFreeTriangleData(*direct.poly);

            topotest::Mesh fast;
            MarkedSphere(fast, share, 7);
            GPolyhedron::DevSplitEdges(*fast.poly, 1, 0.01f, nullptr);
            EXPECT_TRUE(Snapshot(*fast.poly) == expected) << share << " " << int(workers);
            char text[GPolyhedron::BadIntegrityTextSize] = {};
            EXPECT_EQ(fast.poly->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
            GPolyhedron::DevFreeTriangleData(*fast.poly);
        }
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

// Links that are not the plain two-sided ones (a neighbour that does not
// link back) make the phases decline with the mesh untouched; the walk
// then does what it always did.
TEST(DevSplitEdges, InPhasesDeclinesAroundOneSidedLinks)
{
    topotest::Mesh m;
    MarkedSphere(m, 0.5, 3);
    GTriangle1* t = nullptr;
    for (GTriangle1* c : m.t)
        if (c && RemeshDevTriData::Of(c) && RemeshDevTriData::Of(c)->GetEdgeState(0) == RemeshDevTriData::ToSplit &&
            c->m_Neighbour[1] && !t)
            t = c;
    ASSERT_NE(t, nullptr);
    GTriangle1* n = t->m_Neighbour[1];
    n->m_Neighbour[n->GetEdge(t->m_Vertex[2], t->m_Vertex[1])] = nullptr;
    const std::vector<uint64_t> before = Snapshot(*m.poly);
    EXPECT_FALSE(DevEdgeSplit::SplitAll(*m.poly));
    EXPECT_TRUE(Snapshot(*m.poly) == before);
    GPolyhedron::DevFreeTriangleData(*m.poly);
}

// Each vertex without a record takes the store's element at its position,
// grown as needed, and every record is reset (state 3 on border vertices in
// mode 2): on the workers when no two vertices can share an element (1 and
// 8 of them), in turn when one already holds another position's element. A
// vertex after vertex 0 holding vertex 0's element resets it after vertex
// 0 marked it, as the walk in table order does.
TEST(DevAttachVertexData, EachVertexGetsItsPositionsRecordResetOnAnyWorkerCount)
{
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    for (bool shared : {false, true})
        for (unsigned char workers : {1, 8}) {
            VtnThreadFunc::SetNbParallel(workers);
            topotest::Mesh m;
            Icosphere(m, 4, 1.0);
            const unsigned long nv = m.poly->m_Vertices.GetCount();
            TableCluster store(sizeof(RemeshDevVertexData), 2000);
            for (unsigned long i = 0; i < 100; ++i)
                static_cast<RemeshDevVertexData*>(store.New(true))->m_Flags = 0xE;
            for (unsigned long i = 0; i < nv; i += 7)
                m.poly->m_Vertices.GetAt(i)->SetAttribBit3(1);
            const unsigned long late = nv / 2 + 1;
            ASSERT_NE(late % 7, 0u);
            if (shared)
                m.poly->m_Vertices.GetAt(late)->m_WorkPtr = store.GetElm(0);
            GPolyhedron::DevAttachVertexData(*m.poly, store, 2);
            EXPECT_EQ(store.GetCount(), nv);
            for (unsigned long i = 0; i < nv; ++i) {
                const GVertex1* v = m.poly->m_Vertices.GetAt(i);
                const auto* r = static_cast<const RemeshDevVertexData*>(v->m_WorkPtr);
                ASSERT_EQ(r, store.GetElm(shared && i == late ? 0 : i)) << i;
                const bool marked = i % 7 == 0 && !(shared && i == 0);
                EXPECT_EQ(r->GetState(), marked ? 3u : 0u) << i;
                EXPECT_EQ(r->m_Dev[0], 0.0f) << i;
            }
            for (unsigned long i = 0; i < nv; ++i)
                m.poly->m_Vertices.GetAt(i)->m_WorkPtr = nullptr;
        }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

// A flat grid of 4 by 1 cells, each cut by its diagonal, with every
// horizontal edge marked on both sides: each split leaves a corner of about
// 153 degrees beside it, in every cell, so the flips' cascades meet:
// candidates whose triangles an earlier flip removed are passed over (no
// flip here removes a triangle an earlier flip made; the test after this
// one does). The mesh stays whole,
// no marker is left on a work link, the flips' triangles end marked and
// without a record, and one worker and several leave the same mesh.
TEST(DevSplitEdges, WideCornerFlipsWhoseCascadesMeetLeaveAWholeMesh)
{
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    const int nx = 9, ny = 7;  // 126 triangles: the candidate table ends off a word's bound
    std::vector<std::array<double, 3>> points;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            points.push_back({4.0 * i, 1.0 * j, 0.0});
    std::vector<topotest::Tri> tris;
    auto at = [nx](int i, int j) { return j * (nx + 1) + i; };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            tris.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
            tris.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    std::vector<uint64_t> first;
    for (unsigned char workers : {1, 8}) {
        VtnThreadFunc::SetNbParallel(workers);
        topotest::Mesh m;
        topotest::Build(m, points, tris);
        for (GVertex1* v : m.v) {
            v->NormalCompressedSet(GVector3(0, 0, 1), 0);
            v->SetAttribSelect(0);
        }
        GPolyhedron::DevUpdateTriangleData(*m.poly);
        for (GTriangle1* t : m.t)
            for (long k = 0; k < 3; ++k)
                if (t->m_Vertex[k]->y == t->m_Vertex[(k + 1) % 3]->y)
                    RemeshDevTriData::Of(t)->SetEdgeState(k, RemeshDevTriData::ToSplit);
        GPolyhedron::DevSplitEdges(*m.poly, 1, 0.01f, nullptr);

        EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0);
        unsigned long reworked = 0;
        for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = m.poly->m_Triangles.GetAt(i);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(t->m_Link) & 1u, 0u);
            if (t->GetLowBit(0) && !t->m_Link) {
                ++reworked;
                for (const GVertex1* v : t->m_Vertex)
                    EXPECT_TRUE(v->GetAttribSelect());
            }
        }
        EXPECT_GT(reworked, 0u);
        const std::vector<uint64_t> snap = Snapshot(*m.poly);
        if (first.empty())
            first = snap;
        else
            EXPECT_EQ(snap, first) << "on " << int(workers) << " workers";
        GPolyhedron::DevFreeTriangleData(*m.poly);
    }
    VtnThreadFunc::SetNbParallel(before);
}

// Two wide corners in turn, both beside an edge that is never split: the
// first flip joins C to V, making (A, V, C) and (V, B, C); the second, at D
// across (B, C), finds V inside the circle of (C, B, D) and removes the
// first flip's (V, B, C). The removed triangle's place is not taken again
// before the flips end, so the end must know it is gone.
TEST(DevSplitEdges, AWideCornerFlipRemovesATriangleAnEarlierFlipMade)
{
    // A, B, C, V, D; D sits 0.15 beyond the middle of (B, C).
    const double h = 0.15 / std::sqrt(4.25);
    topotest::Mesh m;
    topotest::Build(m, {{0, 0, 0}, {4, 0, 0}, {2, 0.5, 0}, {2, -0.5, 0}, {3 + 0.5 * h, 0.25 + 2 * h, 0}},
                    {{2, 0, 1}, {1, 0, 3}, {2, 1, 4}});
    for (GVertex1* v : m.v) {
        v->NormalCompressedSet(GVector3(0, 0, 1), 0);
        v->SetAttribSelect(0);
    }
    GPolyhedron::DevUpdateTriangleData(*m.poly);
    // The free edges (C, A) and (D, C) are never split; they make both
    // wide corners candidates without any split.
    RemeshDevTriData::Of(m.t[0])->SetEdgeState(0, RemeshDevTriData::Never);
    RemeshDevTriData::Of(m.t[2])->SetEdgeState(2, RemeshDevTriData::Never);
    GPolyhedron::DevSplitEdges(*m.poly, 1, 0.01f, nullptr);

    EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0);
    ASSERT_EQ(m.poly->m_Triangles.GetCount(), 3u);
    const GVertex1* A = m.v[0];
    const GVertex1* V = m.v[3];
    const GVertex1* D = m.v[4];
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.poly->m_Triangles.GetAt(i);
        auto has = [t](const GVertex1* v) { return t->GetIndexPoint(*v) >= 0; };
        // What is left: the first flip's (A, V, C) and the second's fan
        // around D, (C, V, D) and (V, B, D); all made by the flips.
        EXPECT_TRUE(has(V));
        EXPECT_TRUE(has(A) != has(D));
        EXPECT_TRUE(t->GetLowBit(0));
        EXPECT_EQ(t->m_Link, nullptr);
    }
    for (const GVertex1* v : m.v)
        EXPECT_TRUE(v->GetAttribSelect());
    GPolyhedron::DevFreeTriangleData(*m.poly);
}
