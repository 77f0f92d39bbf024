// Reduction to a vertex count: the mesh stays a sound closed (or bordered)
// surface made of input vertices only, near the input in Hausdorff distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../meshedit/MeshEditTestMeshes.h"
#include "MeshReduceTestUtil.h"
#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/E_Exception.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnThreadFunc.h"

using meshedit_test::FreeEdges;
using meshedit_test::Integrity;

namespace {

void CountCalls(Thermometer& t)
{
    ++*static_cast<long*>(t.m_Owner);
}

void CancelSoon(Thermometer& t)
{
    if (t.m_Value.load() >= 20)
        t.m_Cancel = 1;
}

bool NoWorkLinks(const GPolyhedron& poly)
{
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i)
        if (poly.m_Vertices.GetAt(i)->m_WorkPtr || poly.m_Vertices.GetAt(i)->m_WorkInt)
            return false;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i)
        if (poly.m_Triangles.GetAt(i)->m_Link)
            return false;
    return true;
}

}  // namespace

TEST(GPolyhedronReduce, IcosphereToTwoThousandStaysClosedOnItsOwnVerticesAndNearTheInput)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 6);
    ASSERT_EQ(m.poly->m_Vertices.GetCount(), 40962u);
    std::unique_ptr<GPolyhedron> input(GPolyhedron::Copy(*m.poly));
    const auto before = reduce_test::Positions(*m.poly);

    long calls = 0;
    Thermometer thermo(100, VtnString("test"), &calls, &CountCalls, true);
    char error[200] = {};
    const long removed = m.poly->Reduce(2000, error, 0.006, &thermo);
    ASSERT_GE(removed, 0) << error;
    const long left = long(m.poly->m_Vertices.GetCount());
    EXPECT_EQ(removed, 40962 - left);
    EXPECT_GE(left, 2000);
    EXPECT_LE(left, 2100);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(m.poly->IsClosed(), 1);
    EXPECT_EQ(Integrity(*m.poly), 0);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 2 * m.poly->m_Vertices.GetCount() - 4);  // genus 0
    EXPECT_TRUE(NoWorkLinks(*m.poly));
    EXPECT_EQ(m.poly->m_Search, nullptr);
    for (const auto& p : reduce_test::Positions(*m.poly))
        ASSERT_TRUE(before.count(p)) << "a vertex moved or was made";
    reduce_test::Surface check;
    EXPECT_TRUE(reduce_test::ToSurface(*m.poly, check));
    EXPECT_TRUE(CGAL::is_closed(check));
    EXPECT_LT(reduce_test::Hausdorff(*m.poly, *input), 0.01);
    EXPECT_TRUE(reduce_test::AdmeshManifold(*m.poly, true));
}

TEST(GPolyhedronReduce, TargetsOutsideTheRangeDoNothingAndOpenNoProgress)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 2);
    const auto n = m.poly->m_Vertices.GetCount();
    for (long target : {long(n), long(n) + 5, 2L, 0L, -7L}) {
        SCOPED_TRACE(target);
        long calls = 0;
        Thermometer thermo(100, VtnString("test"), &calls, &CountCalls, true);
        EXPECT_EQ(m.poly->Reduce(target, nullptr, 0.006, &thermo), 0);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(thermo.m_Value.load(), thermo.m_Start);
        EXPECT_EQ(m.poly->m_Vertices.GetCount(), n);
    }
}

TEST(GPolyhedronReduce, OpenMeshKeepsBorderVerticesAndTheirNeighbours)
{
    // A 3 x 20 strip: every vertex is on the border or next to it.
    topotest::Mesh strip;
    {
        std::vector<std::array<double, 3>> pts;
        std::vector<topotest::Tri> tris;
        for (int j = 0; j <= 3; ++j)
            for (int i = 0; i <= 20; ++i)
                pts.push_back({double(i), double(j), 0.01 * ((i * 7 + j * 3) % 5)});
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 20; ++i) {
                const int a = j * 21 + i;
                tris.push_back({a, a + 1, a + 22});
                tris.push_back({a, a + 22, a + 21});
            }
        topotest::Build(strip, pts, tris);
    }
    EXPECT_EQ(strip.poly->Reduce(10, nullptr, 0.006, nullptr), 0);
    EXPECT_EQ(strip.poly->m_Vertices.GetCount(), 84u);

    // A 12 x 12 grid, gently curved: only vertices two rings in may go.
    topotest::Mesh grid;
    topotest::Grid(grid, 12);
    for (GVertex1* v : grid.v)
        v->z = 0.02 * ((v->x - 6) * (v->x - 6) + (v->y - 6) * (v->y - 6));
    std::vector<GVertex1*> kept;
    for (GVertex1* v : grid.v)
        if (v->x <= 1 || v->y <= 1 || v->x >= 11 || v->y >= 11)
            kept.push_back(v);
    const auto borders = reduce_test::FreeEdgeSet(*grid.poly);
    const long removed = grid.poly->Reduce(60, nullptr, 0.006, nullptr);
    EXPECT_GT(removed, 20);
    EXPECT_LT(removed, 169 - 60 + 1);
    for (GVertex1* v : kept)
        EXPECT_TRUE(grid.poly->m_Vertices.IsPresent(v)) << v->x << " " << v->y;
    EXPECT_EQ(reduce_test::FreeEdgeSet(*grid.poly), borders);
    EXPECT_EQ(Integrity(*grid.poly), 0);
}

TEST(GPolyhedronReduce, CancelWithAnErrorBufferReturnsMinusOneAndTheEscapeText)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 5);
    Thermometer thermo(100, VtnString("test"), nullptr, &CancelSoon, true);
    char error[200];
    std::memset(error, 'x', sizeof error);
    EXPECT_EQ(m.poly->Reduce(500, error, 0.006, &thermo), -1);
    EXPECT_STREQ(error, E_Escape().m_Message);
    EXPECT_TRUE(NoWorkLinks(*m.poly));
    EXPECT_EQ(Integrity(*m.poly), 0);

    // Without a buffer the cancel propagates.
    topotest::Mesh n;
    meshedit_test::Icosphere(n, 5);
    Thermometer again(100, VtnString("test"), nullptr, &CancelSoon, true);
    EXPECT_THROW(n.poly->Reduce(500, nullptr, 0.006, &again), E_Escape);
}

TEST(GPolyhedronReduce, DegenerateFanEndsCleanlyWithItsRecordsReleased)
{
    // A vertex sitting on its neighbour has an angle sum of 0: its
    // curvature is not a number, which must not break the ordered set (such
    // keys sort last). Its hole cannot be refilled: the reduction reports
    // the topology failure instead of looping or crashing, and leaves no
    // work record behind. Removed one at a time (level 3) and in windows on
    // the workers (level 5).
    for (int level : {3, 5}) {
        SCOPED_TRACE(level);
        topotest::Mesh m;
        meshedit_test::Icosphere(m, level);
        GVertex1* a = m.poly->m_Vertices.GetAt(100);
        GTriangle1* t = a->m_Triangle;
        long k = 0;
        while (t->m_Vertex[k] != a)
            ++k;
        const GVertex1* b = t->m_Vertex[(k + 1) % 3];
        a->x = b->x;
        a->y = b->y;
        a->z = b->z;
        const auto n = long(m.poly->m_Vertices.GetCount());
        char error[200] = {};
        const long removed = m.poly->Reduce(n / 2, error, 0.006, nullptr);
        if (removed < 0)
            EXPECT_NE(std::string(error).find("Topological ERROR"), std::string::npos) << error;
        else
            EXPECT_GT(removed, n / 3);
        EXPECT_TRUE(NoWorkLinks(*m.poly));
    }
}

TEST(GPolyhedronReduce, DecimateTakesTheFlattestVerticesFirst)
{
    // Twenty vertices of a sphere pushed out into spikes have the largest
    // curvature: a pass removing a third of the vertices, flattest first,
    // leaves every spike. Taken in any other order, some would go. One
    // removal at a time (level 3) and in windows (level 5).
    for (int level : {3, 5}) {
        SCOPED_TRACE(level);
        topotest::Mesh m;
        meshedit_test::Icosphere(m, level);
        const unsigned long n = m.poly->m_Vertices.GetCount();
        std::vector<GPointDouble> spikes;
        for (unsigned long i = 0; i < 20; ++i) {
            GVertex1* v = m.poly->m_Vertices.GetAt(i * (n / 20));
            *static_cast<GPointDouble*>(v) = static_cast<const GPointDouble&>(*v) * 1.15;
            spikes.push_back(*v);
        }
        m.poly->Decimate(static_cast<long>(n / 3), nullptr);
        EXPECT_EQ(m.poly->m_Vertices.GetCount(), n - n / 3);
        EXPECT_EQ(Integrity(*m.poly), 0);
        EXPECT_TRUE(NoWorkLinks(*m.poly));
        for (const GPointDouble& p : spikes) {
            bool kept = false;
            for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount() && !kept; ++i)
                kept = GPointDouble::DistSquare(*m.poly->m_Vertices.GetAt(i), p) == 0.0;
            EXPECT_TRUE(kept) << p.x << " " << p.y << " " << p.z;
        }
    }
}

TEST(GPolyhedronReduce, DecimateInWindowsGivesOneSoundMeshOnAnyWorkerCount)
{
    // A wavy sphere (keys of every size) large enough for a pass of about
    // ten windows. The removals are entered into the tables in the queue's
    // order, never in the order the workers finish them.
    const unsigned int workersBefore = VtnThreadFunc::GetNbParallel();
    unsigned long long first = 0;
    for (unsigned char workers : {1, 2, 8}) {
        SCOPED_TRACE(int(workers));
        VtnThreadFunc::SetNbParallel(workers);
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 5);
        for (GVertex1* v : m.v) {
            const double r = 1.0 + 0.04 * std::sin(7.0 * v->x) * std::cos(5.0 * v->y + 2.0 * v->z);
            *static_cast<GPointDouble*>(v) = static_cast<const GPointDouble&>(*v) * r;
        }
        const unsigned long n = m.poly->m_Vertices.GetCount();
        m.poly->Decimate(3000, nullptr);
        EXPECT_EQ(m.poly->m_Vertices.GetCount(), n - 3000);
        EXPECT_EQ(m.poly->m_Triangles.GetCount(), 2 * m.poly->m_Vertices.GetCount() - 4);
        EXPECT_EQ(m.poly->IsClosed(), 1);
        EXPECT_EQ(Integrity(*m.poly), 0);
        EXPECT_TRUE(NoWorkLinks(*m.poly));
        EXPECT_TRUE(reduce_test::AdmeshManifold(*m.poly, true));
        const unsigned long long print = topotest::Fingerprint(*m.poly);
        if (workers == 1)
            first = print;
        EXPECT_EQ(print, first);
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workersBefore));
}

TEST(GPolyhedronReduce, DecimateInWindowsKeepsTheQueueOrderOfItsCandidates)
{
    // The windows take their candidates out of the queue ahead of their
    // turn and put back those they do not reach. Any slip (a candidate
    // lost, one put back with another key) changes which vertices go: the
    // pass's mesh is pinned, for a pass of large windows and for one of the
    // smallest windows (which stop more often on held-back candidates).
    const unsigned int workersBefore = VtnThreadFunc::GetNbParallel();
    VtnThreadFunc::SetNbParallel(2);
    struct Case {
        long count;
        unsigned long long print;
    };
    for (const Case& c : {Case{3000, 0xdf3642f5b6a9b3c2ull}, Case{300, 0x8a9ce8ccb9575e6bull}}) {
        SCOPED_TRACE(c.count);
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 5);
        for (GVertex1* v : m.v) {
            const double r = 1.0 + 0.04 * std::sin(7.0 * v->x) * std::cos(5.0 * v->y + 2.0 * v->z);
            *static_cast<GPointDouble*>(v) = static_cast<const GPointDouble&>(*v) * r;
        }
        m.poly->Decimate(c.count, nullptr);
        EXPECT_EQ(topotest::Fingerprint(*m.poly), c.print) << std::hex << topotest::Fingerprint(*m.poly);
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workersBefore));
}

TEST(GPolyhedronReduce, DecimateLaysOutItsQueueOnTheWorkersAsInTurn)
{
    // A pass that makes its records writes each vertex's rank and queue
    // entry beside its key on the workers; a vertex without triangles
    // (which leaves the table once the records are made) sends it back to
    // laying them out in turn. Alone at the table's end it moves no other
    // vertex: both ways must take the same vertices. A regular sphere, whose
    // many equal keys the ranks order.
    const unsigned int workersBefore = VtnThreadFunc::GetNbParallel();
    for (unsigned char workers : {1, 8}) {
        SCOPED_TRACE(int(workers));
        VtnThreadFunc::SetNbParallel(workers);
        unsigned long long prints[2] = {};
        for (int withLone = 0; withLone < 2; ++withLone) {
            topotest::Mesh m;
            meshedit_test::Icosphere(m, 5);
            const unsigned long n = m.poly->m_Vertices.GetCount();
            if (withLone)
                m.poly->RegisterVertex(new GVertex1(0.0, 0.0, 0.0));
            m.poly->Decimate(3000, nullptr);
            EXPECT_EQ(m.poly->m_Vertices.GetCount(), n - 3000);
            EXPECT_TRUE(NoWorkLinks(*m.poly));
            prints[withLone] = topotest::Fingerprint(*m.poly);
        }
        EXPECT_EQ(prints[0], prints[1]);
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workersBefore));
}

namespace {

// Makes and frees vertices and triangles in a shuffled order, so that the
// next mesh built gets its elements from pool slots in another order than
// a fresh process would give.
void ChurnThePools()
{
    std::mt19937 rng(17);
    std::vector<GVertex1*> vertices(30000);
    std::vector<GTriangle1*> triangles(30000);
    for (GVertex1*& v : vertices)
        v = new GVertex1(0.0, 0.0, 0.0);
    for (GTriangle1*& t : triangles)
        t = new GTriangle1;
    std::shuffle(vertices.begin(), vertices.end(), rng);
    std::shuffle(triangles.begin(), triangles.end(), rng);
    for (GVertex1* v : vertices)
        delete v;
    for (GTriangle1* t : triangles)
        delete t;
}

}  // namespace

TEST(GPolyhedronReduce, SameMeshGivesTheSameMeshWhateverTheProcessAllocatedBefore)
{
    // A regular sphere has many vertices of equal key: the order among them
    // must come from the mesh, not from where its vertices lie in memory.
    // Large enough for the records to be built on the workers.
    const unsigned int workersBefore = VtnThreadFunc::GetNbParallel();
    auto reduced = [](unsigned char workers) {
        VtnThreadFunc::SetNbParallel(workers);
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 5);
        EXPECT_GT(m.poly->Reduce(long(m.poly->m_Vertices.GetCount() / 10), nullptr, 0.006, nullptr), 0);
        return topotest::Fingerprint(*m.poly);
    };
    const unsigned long long first = reduced(1);
    for (unsigned char workers : {1, 2, 8}) {
        SCOPED_TRACE(int(workers));
        ChurnThePools();
        EXPECT_EQ(reduced(workers), first);
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workersBefore));
}

TEST(GPolyhedronReduce, SinSquaredOfTheMinimumAngleKeepsSwappingAndAnglesNoWorse)
{
    // The reduction dialog hands the swap passes sin^2 of the user's
    // minimum angle (10 degrees: 0.0302) while sharp triangles are refused.
    // The angle itself (1 or more) would freeze every swap. A jittered grid
    // cut along its long diagonals is full of swaps to make.
    auto reorganised = [](double tol, long& changed) {
        auto m = std::make_unique<topotest::Mesh>();
        std::vector<std::array<double, 3>> pts;
        std::vector<topotest::Tri> tris;
        const int n = 30;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                pts.push_back({i * 1.0 + 0.3 * std::sin(7.0 * i + 3.0 * j), j * 0.25 + 0.05 * std::cos(5.0 * i * j), 0.0});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int a = j * (n + 1) + i;
                tris.push_back({a, a + 1, a + n + 2});
                tris.push_back({a, a + n + 2, a + n + 1});
            }
        topotest::Build(*m, pts, tris);
        const auto before = meshedit_test::Corners(*m->poly);
        GPolyhedron::ReorganiseCore(m->poly->m_Triangles.First(), m->poly->m_Triangles.Last(), 5, 2, tol, nullptr,
                                    true, nullptr);
        const auto after = meshedit_test::Corners(*m->poly);
        changed = 0;
        for (size_t i = 0; i < before.size(); ++i)
            changed += before[i] != after[i] ? 1 : 0;
        EXPECT_EQ(Integrity(*m->poly), 0);
        return m;
    };
    const double s10 = std::sin(10.0 * M_PI / 180.0);
    long changedSharp = 0, changedTen = 0, changedFrozen = 0;
    auto sharp = reorganised(0.006, changedSharp);
    auto ten = reorganised(s10 * s10, changedTen);
    auto frozen = reorganised(10.0, changedFrozen);
    EXPECT_EQ(changedFrozen, 0);
    EXPECT_GT(changedTen, 100);
    EXPECT_GE(reduce_test::SmallestAngle(*ten->poly), reduce_test::SmallestAngle(*sharp->poly) * 0.999);
    EXPECT_GT(reduce_test::SmallestAngle(*ten->poly), reduce_test::SmallestAngle(*frozen->poly));
}

TEST(GPolyhedronReduce, ReorganisationAroundThreeTriangleVerticesKeepsTheLinks)
{
    // A swap refused next to a vertex of three triangles used to leave the
    // outer triangle linked twice to one of the pair.
    const auto file = reduce_test::TestData("mech-holes-shark.off");
    if (file.empty())
        GTEST_SKIP() << "mech-holes-shark.off is fetched by ./test.sh";
    long suppressed = 0;
    std::unique_ptr<TableSimpleOf<GPolyhedron>, void (*)(TableSimpleOf<GPolyhedron>*)> meshes(
        GPolyhedron::ReadExplodedPoly(VtnString(file.string().c_str()), VtnString(""), suppressed, nullptr, 8, 0.0f),
        [](TableSimpleOf<GPolyhedron>* t) { GPolyhedron::DestroyTable(t, 1); });
    ASSERT_TRUE(meshes);
    GPolyhedron& poly = *meshes->GetAt(0);
    GPolyhedron::ReorganiseCore(poly.m_Triangles.First(), poly.m_Triangles.Last(), 5, 2, 0.006, nullptr, true,
                                nullptr);
    EXPECT_EQ(Integrity(poly), 0);
    EXPECT_EQ(poly.ManifoldCheck(nullptr, true, nullptr), 0);
}

namespace {

using Owned = std::unique_ptr<TableSimpleOf<GPolyhedron>, void (*)(TableSimpleOf<GPolyhedron>*)>;
void DestroyMeshes(TableSimpleOf<GPolyhedron>* t)
{
    GPolyhedron::DestroyTable(t, 1);
}

// The bunny package's module: exports.positions=[[x,y,z],...];
// exports.cells=[[a,b,c],...].
Owned ReadBunny()
{
    Owned none(nullptr, DestroyMeshes);
    const auto file = reduce_test::TestData("bunny/index.js");
    if (file.empty())
        return none;
    std::vector<double> xyz;
    std::vector<int32_t> cells;
    if (!meshedit_test::ReadBunnyModule(file, xyz, cells))
        return none;
    long suppressed = 0;
    return Owned(GPolyhedron::ReadGlPoly(xyz.data(), 1, long(xyz.size() / 3), cells.data(), 1,
                                         long(cells.size() / 3), false, static_cast<char*>(nullptr), suppressed,
                                         nullptr, 0.0f),
                 DestroyMeshes);
}

void ReduceToTenPercentAndCheck(GPolyhedron& poly)
{
    ASSERT_EQ(Integrity(poly), 0);
    EXPECT_EQ(poly.ManifoldCheck(nullptr, true, nullptr), 0);
    std::unique_ptr<GPolyhedron> input(GPolyhedron::Copy(poly));
    const auto borders = reduce_test::FreeEdgeSet(poly);
    const long n = long(poly.m_Vertices.GetCount());
    char error[200] = {};
    ASSERT_GT(poly.Reduce(n / 10, error, 0.006, nullptr), 0) << error;
    EXPECT_LT(long(poly.m_Vertices.GetCount()), n / 5);
    EXPECT_EQ(reduce_test::FreeEdgeSet(poly), borders);
    EXPECT_EQ(Integrity(poly), 0);
    reduce_test::Surface sm;
    EXPECT_TRUE(reduce_test::ToSurface(poly, sm));
    EXPECT_TRUE(reduce_test::AdmeshManifold(poly, borders.empty()));
    GPointDouble lo, hi;
    input->GetBoundingBox(lo, hi, 1);
    const double size = std::sqrt(GPointDouble::DistSquare(lo, hi));
    ::testing::Test::RecordProperty("HausdorffPerDiagonal",
                                    std::to_string(reduce_test::Hausdorff(poly, *input) / size));
}

}  // namespace

TEST(GPolyhedronReduce, StanfordBunnyToTenPercentKeepsItsBordersAndStaysManifold)
{
    Owned meshes = ReadBunny();
    if (!meshes)
        GTEST_SKIP() << "the bunny package is fetched by ./test.sh";
    ASSERT_GE(meshes->m_Count, 1u);
    ReduceToTenPercentAndCheck(*meshes->GetAt(0));
}

TEST(GPolyhedronReduce, ScannedSharkPartToTenPercentKeepsItsBordersAndStaysManifold)
{
    const auto file = reduce_test::TestData("mech-holes-shark.off");
    if (file.empty())
        GTEST_SKIP() << "mech-holes-shark.off is fetched by ./test.sh";
    long suppressed = 0;
    Owned meshes(GPolyhedron::ReadExplodedPoly(VtnString(file.string().c_str()), VtnString(""), suppressed, nullptr,
                                               8, 0.0f),
                 DestroyMeshes);
    ASSERT_TRUE(meshes);
    ASSERT_GE(meshes->m_Count, 1u);
    ASSERT_FALSE(reduce_test::FreeEdgeSet(*meshes->GetAt(0)).empty());
    ReduceToTenPercentAndCheck(*meshes->GetAt(0));
}
