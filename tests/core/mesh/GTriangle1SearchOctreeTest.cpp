#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchBasic.h"
#include "core/mesh/GTriangle1SearchOnDemand.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/mesh/SelPrcTriPnt3.h"
#include "core/spatial/VoxCube.h"
#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

using topotest::Mesh;

class WorkerCount {
public:
    explicit WorkerCount(unsigned char n) : m_Before(static_cast<unsigned char>(VtnThreadFunc::GetNbParallel()))
    {
        VtnThreadPool::CreateGlobal(2);
        m_Before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
        VtnThreadFunc::SetNbParallel(n);
    }
    ~WorkerCount() { VtnThreadFunc::SetNbParallel(m_Before); }

private:
    unsigned char m_Before;
};

std::vector<GPointDouble> PointsNear(const GPolyhedron& mesh, int n, double spread, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<unsigned long> pick(0, mesh.m_Vertices.GetCount() - 1);
    std::normal_distribution<double> off(0.0, spread);
    std::vector<GPointDouble> pts;
    for (int i = 0; i < n; ++i) {
        const GVertex1* v = mesh.m_Vertices.GetAt(pick(rng));
        pts.emplace_back(v->x + off(rng), v->y + off(rng), v->z + off(rng));
    }
    return pts;
}

std::vector<double> Nearest(GTriangle1Search& search, const std::vector<GPointDouble>& pts, size_t count)
{
    std::vector<double> d;
    for (size_t i = 0; i < count && i < pts.size(); ++i) {
        double sq = 0.0;
        long region = 0;
        search.FindNearest(pts[i], 0.0f, &region, &sq, 1e17);
        d.push_back(sq);
    }
    return d;
}

void ExpectSameDistances(const std::vector<double>& a, const std::vector<double>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1e-6 * (1.0 + b[i])) << "query " << i;
}

// Whether two subtrees are alike node for node: kinds, children, bounds and
// the leaves' tables in order.
void ExpectSameTree(const VoxOcUtil3D::Node* a, const VoxOcUtil3D::Node* b, const std::string& path)
{
    ASSERT_EQ(a == nullptr, b == nullptr) << path;
    if (!a)
        return;
    ASSERT_EQ(a->kind, b->kind) << path;
    for (int k = 0; k < 6; ++k)
        ASSERT_EQ(a->bound[k], b->bound[k]) << path << " bound " << k;
    if (a->kind == VoxOcUtil3D::Inner) {
        for (int i = 0; i < 8; ++i)
            ExpectSameTree(a->children[i], b->children[i], path + char('0' + i));
        return;
    }
    auto* x = const_cast<VoxOcUtil3D::Node*>(a);
    auto* y = const_cast<VoxOcUtil3D::Node*>(b);
    for (TableSimple* t : {&x->TableA(), &x->TableB()}) {
        TableSimple& u = t == &x->TableA() ? y->TableA() : y->TableB();
        ASSERT_EQ(t->m_Count, u.m_Count) << path;
        for (unsigned long k = 0; k < t->m_Count; ++k)
            ASSERT_EQ(t->m_Slots[t->m_Start + k], u.m_Slots[u.m_Start + k]) << path << " entry " << k;
    }
}

// An empty octree over the mesh's box, as a build shares out to its parts.
std::unique_ptr<GTriangle1SearchOctree> EmptyOver(const GPolyhedron& mesh)
{
    GPointDouble lo, hi;
    const_cast<GPolyhedron&>(mesh).GetBoundingBox(lo, hi, 0);
    auto octree = std::make_unique<GTriangle1SearchOctree>();
    octree->m_Centre = GPointDouble((lo.x + hi.x) * 0.5 + 0.001, (lo.y + hi.y) * 0.5 + 0.002, (lo.z + hi.z) * 0.5);
    octree->m_Edge = 1.05 * std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    octree->m_SmallestCell = static_cast<float>(octree->m_Edge / 1000.0);
    octree->m_Root = VoxOcUtil3D::NodeAlloc();
    return octree;
}

// The triangle, region and squared distance of the octree's nearest query
// must be those of the general exploration with the nearest-triangle
// procedure, ties included.
void ExpectAsExploration(GTriangle1SearchOctree& octree, const GPointDouble& p)
{
    VoxOcUtil3D::Cell root;
    octree.RootCell(root);
    SelPrcTriPnt3 proc(p, 1e34f, 0.0f, false);
    VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
    long region = 99;
    double sq = 0.0;
    GTriangle1* t = octree.FindNearest(p, 0.0f, &region, &sq, 1e17);
    ASSERT_EQ(t, proc.m_Found) << p.x << " " << p.y << " " << p.z;
    EXPECT_EQ(region, proc.m_Region);
    EXPECT_EQ(sq, static_cast<double>(proc.m_Best));
}

}  // namespace

TEST(GTriangle1SearchOctree, BuildsWithOneTwoAndEightWorkersAnswerAsBruteForce)
{
    Mesh m;
    searchtest::Sphere(m, 316, 316, 10.0);  // about 200k triangles
    ASSERT_GT(m.poly->m_Triangles.GetCount(), 199000u);
    const std::vector<GPointDouble> pts = PointsNear(*m.poly, 100000, 0.05, 7);

    GTriangle1SearchBasic basic(m.poly);
    // The brute force is checked on a sample; the octrees against one
    // another on every point.
    const size_t sample = 300;
    const std::vector<double> reference = Nearest(basic, pts, sample);
    std::vector<double> first;
    for (unsigned char workers : {1, 2, 8}) {
        WorkerCount wc(workers);
        GTriangle1SearchOctree octree(m.poly, nullptr);
        const std::vector<double> all = Nearest(octree, pts, pts.size());
        ExpectSameDistances(std::vector<double>(all.begin(), all.begin() + sample), reference);
        if (first.empty())
            first = all;
        else
            ExpectSameDistances(all, first);
    }
}

TEST(GTriangle1SearchOctree, StaysExactAfterRandomRemovalsAndInsertions)
{
    WorkerCount wc(2);
    Mesh m;
    searchtest::Waves(m, 60);
    GTriangle1SearchOctree octree(m.poly, nullptr);
    std::mt19937 rng(3);
    std::vector<GTriangle1*> all = m.t;
    std::shuffle(all.begin(), all.end(), rng);
    // Take a third out of the octree and out of the mesh's triangle table,
    // query, then put half of them back and query again.
    const size_t third = all.size() / 3;
    for (size_t i = 0; i < third; ++i) {
        octree.Remove(all[i]);
        m.poly->m_Triangles.RemoveElm(all[i], 0);
    }
    GTriangle1SearchBasic basic(m.poly);
    const std::vector<GPointDouble> pts = PointsNear(*m.poly, 2000, 0.4, 11);
    ExpectSameDistances(Nearest(octree, pts, pts.size()), Nearest(basic, pts, pts.size()));
    for (size_t i = 0; i < third / 2; ++i) {
        octree.Insert(all[i]);
        m.poly->m_Triangles.RecordNewElm(all[i]);
    }
    ExpectSameDistances(Nearest(octree, pts, pts.size()), Nearest(basic, pts, pts.size()));
    for (size_t i = third / 2; i < third; ++i)
        m.poly->m_Triangles.RecordNewElm(all[i]);
}

// The octree over the bounding box has one root cell whatever the worker
// count (Build on one worker grows its root from the first triangle, so its
// cells, and the ties between equally near triangles, differ).
TEST(GTriangle1SearchOctree, BuildOverBoxHasTheSameRootCellOnOneAndFourWorkers)
{
    Mesh m;
    searchtest::Waves(m, 60);
    const std::vector<GPointDouble> pts = PointsNear(*m.poly, 3000, 0.2, 5);
    GTriangle1SearchBasic basic(m.poly);
    const std::vector<double> reference = Nearest(basic, pts, pts.size());
    GPointDouble centre[2];
    double edge[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
        WorkerCount wc(k == 0 ? 1 : 4);
        GTriangle1SearchOctree octree;
        octree.BuildOverBox(m.poly, nullptr);
        centre[k] = octree.m_Centre;
        edge[k] = octree.m_Edge;
        ExpectSameDistances(Nearest(octree, pts, pts.size()), reference);
    }
    EXPECT_EQ(edge[0], edge[1]);
    EXPECT_TRUE(centre[0].x == centre[1].x && centre[0].y == centre[1].y && centre[0].z == centre[1].z);
    WorkerCount one(1);
    GTriangle1SearchOctree grown(m.poly, nullptr);
    EXPECT_NE(grown.m_Edge, edge[0]);
}

// A wavy sheet with its octree built whole on four workers and one whose
// cells are built on demand.
struct WavesWholeAndLazy {
    WavesWholeAndLazy()
    {
        searchtest::Waves(m, 60);
        whole.BuildOverBox(m.poly, nullptr);
        lazy.BuildOverBoxOnDemand(m.poly);
    }
    WorkerCount wc{4};
    Mesh m;
    GTriangle1SearchOctree whole;
    GTriangle1SearchOctree lazy;
};

// Cells built on demand give the answers of the octree built whole on the
// workers, down to the triangle chosen among equally near ones (points on
// vertices and edges), before and after insertions and removals; a query
// builds only the cells it reaches, and an exploration builds the rest.
TEST(GTriangle1SearchOctree, CellsBuiltOnDemandAnswerAsTheWholeOctree)
{
    WavesWholeAndLazy f;
    Mesh& m = f.m;
    GTriangle1SearchOctree& whole = f.whole;
    GTriangle1SearchOctree& lazy = f.lazy;
    ASSERT_TRUE(lazy.HasPendingCells());
    EXPECT_EQ(lazy.m_Edge, whole.m_Edge);

    std::vector<GPointDouble> pts;
    for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); i += 37)
        pts.push_back(*m.poly->m_Vertices.GetAt(i));
    for (unsigned long i = 0; i < m.t.size(); i += 53) {
        const GTriangle1* t = m.t[i];
        pts.emplace_back((t->m_Vertex[0]->x + t->m_Vertex[1]->x) * 0.5, (t->m_Vertex[0]->y + t->m_Vertex[1]->y) * 0.5,
                         (t->m_Vertex[0]->z + t->m_Vertex[1]->z) * 0.5 + 0.25);
    }
    const std::vector<GPointDouble> off = PointsNear(*m.poly, 300, 0.3, 13);
    pts.insert(pts.end(), off.begin(), off.end());
    auto expectSame = [&](const char* stage) {
        for (size_t i = 0; i < pts.size(); ++i) {
            long r1 = -2, r2 = -2;
            double d1 = 0.0, d2 = 0.0;
            const GTriangle1* a = whole.FindNearest(pts[i], 0.0f, &r1, &d1, 1e17);
            const GTriangle1* b = lazy.FindNearest(pts[i], 0.0f, &r2, &d2, 1e17);
            ASSERT_TRUE(a == b && r1 == r2 && d1 == d2) << stage << ", query " << i;
        }
    };
    // A few queries in one corner leave most cells unbuilt.
    for (int k = 0; k < 3; ++k) {
        long region = 0;
        double squared = 0.0;
        EXPECT_EQ(lazy.FindNearest(pts[k], 0.0f, &region, &squared, 1e17),
                  whole.FindNearest(pts[k], 0.0f, &region, &squared, 1e17));
    }
    EXPECT_TRUE(lazy.HasPendingCells());

    // Edits reaching unbuilt cells, then every query.
    std::mt19937 rng(5);
    std::vector<GTriangle1*> some = m.t;
    std::shuffle(some.begin(), some.end(), rng);
    some.resize(400);
    for (GTriangle1* t : some) {
        whole.Remove(t);
        lazy.Remove(t);
        m.poly->m_Triangles.RemoveElm(t, 0);
    }
    expectSame("after removals");
    for (size_t i = 0; i < some.size(); i += 2) {
        m.poly->m_Triangles.RecordNewElm(some[i]);
        whole.Insert(some[i]);
        lazy.Insert(some[i]);
    }
    expectSame("after insertions");
    for (size_t i = 1; i < some.size(); i += 2)
        m.poly->m_Triangles.RecordNewElm(some[i]);

    VoxOcUtil3D::Cell root;
    lazy.RootCell(root);
    EXPECT_FALSE(lazy.HasPendingCells());
}

TEST(GTriangle1SearchOctree, PackingBuildsTheCellsNotBuiltYet)
{
    WavesWholeAndLazy f;
    ASSERT_TRUE(f.lazy.HasPendingCells());
    f.lazy.Pack();
    EXPECT_FALSE(f.lazy.HasPendingCells());
    for (const GPointDouble& p : PointsNear(*f.m.poly, 500, 0.5, 17)) {
        long r1 = -2, r2 = -2;
        double d1 = 0.0, d2 = 0.0;
        const GTriangle1* a = f.whole.FindNearest(p, 0.0f, &r1, &d1, 1e17);
        const GTriangle1* b = f.lazy.FindNearest(p, 0.0f, &r2, &d2, 1e17);
        ASSERT_TRUE(a == b && r1 == r2 && d1 == d2) << p.x << " " << p.y << " " << p.z;
    }
}

// Cells built ahead for the points to come, on the workers, answer those
// points' queries within the reach as the whole octree does, ties included,
// from several threads at once and without building any other cell; a point
// that is not a number builds every cell.
TEST(GTriangle1SearchOctree, CellsBuiltAheadServeQueriesWithinTheirReach)
{
    WavesWholeAndLazy f;
    Mesh& m = f.m;
    GTriangle1SearchOctree& whole = f.whole;
    GTriangle1SearchOctree& lazy = f.lazy;
    const size_t cells = lazy.PendingCellCount();
    ASSERT_GT(cells, 8u);

    // Vertices, edge midpoints and points just inside the reach above the
    // surface, all in one corner of the mesh.
    const double reach = 1.5;
    std::vector<GPointDouble> pts;
    for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i) {
        const GVertex1* v = m.poly->m_Vertices.GetAt(i);
        if (v->x <= 13.0 && v->y <= 13.0)
            pts.emplace_back(v->x, v->y, v->z + ((i % 3) == 0 ? 0.0 : reach * 0.999));
    }
    for (const GTriangle1* t : m.t)
        if (t->m_Vertex[0]->x <= 13.0 && t->m_Vertex[0]->y <= 13.0)
            pts.emplace_back((t->m_Vertex[0]->x + t->m_Vertex[1]->x) * 0.5,
                             (t->m_Vertex[0]->y + t->m_Vertex[1]->y) * 0.5,
                             (t->m_Vertex[0]->z + t->m_Vertex[1]->z) * 0.5);
    lazy.BuildPendingCellsNear(pts.size(), [&](size_t i) { return pts[i]; }, reach);
    const size_t left = lazy.PendingCellCount();
    EXPECT_GT(left, 0u);
    EXPECT_LT(left, cells);

    struct Answer {
        const GTriangle1* t = nullptr;
        long region = -2;
        double squared = 0.0;
    };
    std::vector<Answer> expected(pts.size()), got(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        expected[i].t = whole.FindNearest(pts[i], 0.0f, &expected[i].region, &expected[i].squared, reach);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < 4; ++k)
        threads.emplace_back([&, k]() {
            for (size_t i = k; i < pts.size(); i += 4)
                got[i].t = lazy.FindNearest(pts[i], 0.0f, &got[i].region, &got[i].squared, reach);
        });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < pts.size(); ++i) {
        ASSERT_NE(expected[i].t, nullptr) << "query " << i;
        ASSERT_TRUE(got[i].t == expected[i].t && got[i].region == expected[i].region &&
                    got[i].squared == expected[i].squared)
            << "query " << i;
    }
    EXPECT_EQ(lazy.PendingCellCount(), left);

    const GPointDouble bad(std::nan(""), 0.0, 0.0);
    lazy.BuildPendingCellsNear(1, [&](size_t) { return bad; }, reach);
    EXPECT_FALSE(lazy.HasPendingCells());
}

// Points read on the workers in chunks mark the cells the calling thread
// marks reading them in turn: the same cells get built, the same way; a
// point that is not a number in the last chunk builds every cell.
TEST(GTriangle1SearchOctree, CellsMarkedFromPointsReadOnWorkersAreThoseReadInTurn)
{
    WorkerCount wc(4);
    Mesh m;
    searchtest::Waves(m, 110);
    GTriangle1SearchOctree inTurn, chunked;
    inTurn.BuildOverBoxOnDemand(m.poly);
    chunked.BuildOverBoxOnDemand(m.poly);
    const size_t cells = chunked.PendingCellCount();
    // The diagonal: each chunk of its points near cells of its own.
    std::vector<GPointDouble> pts;
    for (int i = 0; i < 9000; ++i)
        pts.emplace_back(1.0 + 108.0 * i / 9000.0, 1.0 + 108.0 * i / 9000.0, 0.2);
    auto at = [&](size_t i) { return pts[i]; };
    const double reach = 0.5;
    inTurn.BuildPendingCellsNear(pts.size(), at, reach, false);
    chunked.BuildPendingCellsNear(pts.size(), at, reach, true);
    EXPECT_GT(chunked.PendingCellCount(), 0u);
    EXPECT_LT(chunked.PendingCellCount() + 8, cells);
    EXPECT_EQ(chunked.PendingCellCount(), inTurn.PendingCellCount());
    ExpectSameTree(inTurn.m_Root, chunked.m_Root, "root ");

    pts.back() = GPointDouble(std::nan(""), 0.0, 0.0);
    chunked.BuildPendingCellsNear(pts.size(), at, reach, true);
    EXPECT_FALSE(chunked.HasPendingCells());
}

// A crowded cell is filled child by child on several workers: the octree
// comes out node for node, table entry for table entry, as the cells built
// one by one on one worker leave it.
TEST(GTriangle1SearchOctree, CrowdedCellBuiltAheadOnWorkersIsTheCellBuiltAlone)
{
    // A coarse sphere spans the octree; a fine one fills a few of its cells.
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    searchtest::AddSphere(pts, tris, 10, 12, 10.0);
    searchtest::AddSphere(pts, tris, 90, 90, 1.2, 6.1, 5.3, 4.7);
    Mesh m;
    topotest::Build(m, pts, tris);
    std::vector<GPointDouble> near;
    for (size_t i = 0; i < pts.size(); i += 7)
        if (pts[i][0] > 4.0)
            near.emplace_back(pts[i][0], pts[i][1], pts[i][2]);
    const double reach = 0.3;
    for (unsigned char workers : {2, 8}) {
        GTriangle1SearchOctree alone, shared;
        alone.BuildOverBoxOnDemand(m.poly);
        shared.BuildOverBoxOnDemand(m.poly);
        {
            WorkerCount wc(1);
            alone.BuildPendingCellsNear(near.size(), [&](size_t i) { return near[i]; }, reach);
        }
        {
            WorkerCount wc(workers);
            shared.BuildPendingCellsNear(near.size(), [&](size_t i) { return near[i]; }, reach);
        }
        EXPECT_EQ(shared.PendingCellCount(), alone.PendingCellCount());
        ExpectSameTree(alone.m_Root, shared.m_Root, "root ");
    }
}

// Two octrees' cells built in the same rounds on the workers come out node
// for node as each octree's built alone on one worker: a crowded cell filled
// in parts beside the other octree's whole cells, the same octree passed
// twice, one without cells to build, and a box that is not a number (all of
// that octree's cells) beside boxes that want a few.
TEST(GTriangle1SearchOctree, TwoOctreesBuiltSideBySideAreEachBuiltAlone)
{
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    searchtest::AddSphere(pts, tris, 10, 12, 10.0);
    searchtest::AddSphere(pts, tris, 90, 90, 1.2, 6.1, 5.3, 4.7);
    Mesh spheres, waves;
    topotest::Build(spheres, pts, tris);
    searchtest::Waves(waves, 80);
    std::vector<std::pair<GPointDouble, GPointDouble>> nearSpheres, nearWaves;
    for (size_t i = 0; i < pts.size(); i += 7)
        if (pts[i][0] > 4.0)
            nearSpheres.emplace_back(GPointDouble(pts[i][0], pts[i][1], pts[i][2]),
                                     GPointDouble(pts[i][0] + 0.1, pts[i][1], pts[i][2] + 0.2));
    for (unsigned long i = 0; i < waves.poly->m_Vertices.GetCount(); i += 5) {
        const GVertex1* v = waves.poly->m_Vertices.GetAt(i);
        if (v->x > 50.0 && v->y < 30.0)
            nearWaves.emplace_back(*v, GPointDouble(v->x + 0.5, v->y + 0.5, v->z));
    }
    const std::vector<std::pair<GPointDouble, GPointDouble>> notANumber{
        {GPointDouble(std::nan(""), 0.0, 0.0), GPointDouble(0.0, 0.0, 0.0)}};
    auto boxes = [](const std::vector<std::pair<GPointDouble, GPointDouble>>& b) {
        return [&b](size_t i, GPointDouble& lo, GPointDouble& hi) {
            lo = b[i].first;
            hi = b[i].second;
        };
    };
    const double reach = 0.3;
    struct Case {
        const char* name;
        const std::vector<std::pair<GPointDouble, GPointDouble>>* first;
        const std::vector<std::pair<GPointDouble, GPointDouble>>* second;
        bool secondBuiltBefore;
    };
    const Case cases[] = {
        {"a few cells of each", &nearSpheres, &nearWaves, false},
        {"second already built", &nearSpheres, &nearWaves, true},
        {"every cell of the second", &nearSpheres, &notANumber, false},
    };
    for (const Case& c : cases) {
        for (unsigned char workers : {2, 8}) {
            SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
            GTriangle1SearchOctree aloneA, aloneB, sideA, sideB;
            for (GTriangle1SearchOctree* o : {&aloneA, &sideA})
                o->BuildOverBoxOnDemand(spheres.poly);
            for (GTriangle1SearchOctree* o : {&aloneB, &sideB})
                o->BuildOverBoxOnDemand(waves.poly);
            if (c.secondBuiltBefore) {
                aloneB.BuildPendingCells();
                sideB.BuildPendingCells();
            }
            {
                WorkerCount wc(1);
                aloneA.BuildPendingCellsInBoxes(c.first->size(), boxes(*c.first), reach);
                aloneB.BuildPendingCellsInBoxes(c.second->size(), boxes(*c.second), reach);
            }
            {
                WorkerCount wc(workers);
                GTriangle1SearchOctree::BuildPendingCellsInBoxesOfBoth(sideA, c.first->size(), boxes(*c.first), sideB,
                                                                       c.second->size(), boxes(*c.second), reach,
                                                                       true);
            }
            EXPECT_GT(sideA.PendingCellCount(), 0u);
            EXPECT_EQ(sideA.PendingCellCount(), aloneA.PendingCellCount());
            EXPECT_EQ(sideB.PendingCellCount(), aloneB.PendingCellCount());
            ExpectSameTree(aloneA.m_Root, sideA.m_Root, "first ");
            ExpectSameTree(aloneB.m_Root, sideB.m_Root, "second ");
        }
    }
    // The same octree twice: its cells for both sets of boxes.
    GTriangle1SearchOctree alone, twice;
    alone.BuildOverBoxOnDemand(waves.poly);
    twice.BuildOverBoxOnDemand(waves.poly);
    WorkerCount wc(8);
    alone.BuildPendingCellsInBoxes(nearWaves.size(), boxes(nearWaves), reach);
    const std::vector<std::pair<GPointDouble, GPointDouble>> firstHalf(nearWaves.begin(),
                                                                        nearWaves.begin() + nearWaves.size() / 2);
    const std::vector<std::pair<GPointDouble, GPointDouble>> secondHalf(nearWaves.begin() + nearWaves.size() / 2,
                                                                         nearWaves.end());
    GTriangle1SearchOctree::BuildPendingCellsInBoxesOfBoth(twice, firstHalf.size(), boxes(firstHalf), twice,
                                                           secondHalf.size(), boxes(secondHalf), reach);
    EXPECT_EQ(twice.PendingCellCount(), alone.PendingCellCount());
    ExpectSameTree(alone.m_Root, twice.m_Root, "twice ");
}

// Removals and insertions before the first query cost nothing; the query
// builds over the mesh's triangles as they are then, and later edits keep
// the octree current.
TEST(GTriangle1SearchOnDemand, BuildsAtTheFirstQueryOverTheMeshAsItIsThen)
{
    Mesh m;
    searchtest::Waves(m, 30);
    GTriangle1SearchOnDemand search(*m.poly);
    std::vector<GTriangle1*> gone(m.t.begin(), m.t.begin() + 200);
    for (GTriangle1* t : gone) {
        search.Remove(t);
        m.poly->m_Triangles.RemoveElm(t, 0);
    }
    EXPECT_FALSE(search.Built());
    const std::vector<GPointDouble> pts = PointsNear(*m.poly, 500, 0.3, 9);
    GTriangle1SearchBasic basic(m.poly);
    ExpectSameDistances(Nearest(search, pts, pts.size()), Nearest(basic, pts, pts.size()));
    EXPECT_TRUE(search.Built());
    for (GTriangle1* t : gone) {
        m.poly->m_Triangles.RecordNewElm(t);
        search.Insert(t);
    }
    ExpectSameDistances(Nearest(search, pts, pts.size()), Nearest(basic, pts, pts.size()));
}

TEST(GTriangle1SearchOctree, NearestPicksWhatTheGeneralExplorationPicks)
{
    // Queries on corners and edge middles of a grid are equally near several
    // triangles: the one returned must be the one the exploration with the
    // nearest-triangle procedure returns, as must region and distance, also
    // under a near bound and a largest distance, near the surface and ten
    // edges away from it, on the octree as built and after edits (the
    // bounds the query uses to pass cells are dropped or kept by them);
    // read from the nodes or from the packed layer, which the edits drop.
    WorkerCount wc(4);
    Mesh m;
    searchtest::Waves(m, 50, 0.0);
    std::vector<GPointDouble> pts = PointsNear(*m.poly, 3000, 0.7, 5);
    const std::vector<GPointDouble> far = PointsNear(*m.poly, 1000, 6.0, 9);
    pts.insert(pts.end(), far.begin(), far.end());
    for (int j = 0; j <= 50; j += 7)
        for (int i = 0; i <= 50; i += 3) {
            pts.emplace_back(i, j, 0.0);
            pts.emplace_back(i + 0.5, j, 0.25);
            pts.emplace_back(i + 0.5, j + 0.5, -2.0);
            pts.emplace_back(i + 0.5, j + 0.5, 10.0);
        }
    pts.emplace_back(25.0, 25.0, 40.0);
    struct Limits {
        float stop;
        double maximum;
    };
    auto expectAsExploration = [&](GTriangle1SearchOctree& octree) {
        for (const Limits lim : {Limits{0.0f, 1e17}, Limits{0.01f, 1e17}, Limits{0.0f, 0.3}, Limits{30.0f, 1e17}}) {
            for (const GPointDouble& p : pts) {
                VoxOcUtil3D::Cell root;
                octree.RootCell(root);
                SelPrcTriPnt3 proc(p, static_cast<float>(lim.maximum * lim.maximum), lim.stop, false);
                VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
                long region = 99;
                double sq = 0.0;
                GTriangle1* t = octree.FindNearest(p, lim.stop, &region, &sq, lim.maximum);
                ASSERT_EQ(t, proc.m_Found) << p.x << " " << p.y << " " << p.z;
                EXPECT_EQ(region, proc.m_Region);
                EXPECT_EQ(sq, static_cast<double>(proc.m_Best));
            }
        }
    };
    for (unsigned char workers : {1, 4}) {
        WorkerCount build(workers);
        GTriangle1SearchOctree octree(m.poly, nullptr);
        expectAsExploration(octree);
        octree.Pack();
        ASSERT_TRUE(octree.IsPacked());
        expectAsExploration(octree);
    }
    {
        // Cells of a bumpy surface, whose boxes are not flat.
        Mesh bumpy;
        searchtest::Waves(bumpy, 50, 2.0);
        GTriangle1SearchOctree octree(bumpy.poly, nullptr);
        octree.Pack();
        expectAsExploration(octree);
    }
    // The triangles at the vertices of a strip go out, the strip is lowered
    // and they come back: they now reach below the boxes their cells had,
    // and are the nearest to points deep below the plane beside the strip.
    for (int j = 0; j <= 50; j += 5)
        for (double x = 10.2; x < 16.0; x += 0.6)
            pts.emplace_back(x, j + 0.3, -3.0);
    GTriangle1SearchOctree octree(m.poly, nullptr);
    octree.Pack();
    std::vector<GTriangle1*> moved;
    for (GTriangle1* t : m.t)
        if (t->m_Vertex[0]->x < 10.0 || t->m_Vertex[1]->x < 10.0 || t->m_Vertex[2]->x < 10.0)
            moved.push_back(t);
    for (GTriangle1* t : moved)
        octree.Remove(t);
    expectAsExploration(octree);
    octree.Pack();
    expectAsExploration(octree);
    for (GVertex1* v : m.v)
        if (v->x < 10.0)
            v->z -= 2.9;
    for (GTriangle1* t : moved)
        octree.Insert(t);
    expectAsExploration(octree);
}

TEST(GTriangle1SearchOctree, SiblingCellsAtOneDistanceAreReadInChildOrder)
{
    // Pairs of triangles mirrored across the middle planes of cells at
    // several depths (the root over [0, 16] on x and y, so that the planes
    // and the mirrored corners are exact), queried from points on those
    // planes above them: the two child cells holding the pair lie at the
    // same distance, as do the two triangles, so the cell read first decides
    // the answer; it must be the one the exploration reads first.
    WorkerCount wc(4);
    std::vector<std::array<double, 3>> corners;
    std::vector<topotest::Tri> tris;
    auto add = [&](std::array<double, 3> a, std::array<double, 3> b, std::array<double, 3> c) {
        const int k = static_cast<int>(corners.size());
        corners.insert(corners.end(), {a, b, c});
        tris.push_back({k, k + 1, k + 2});
    };
    std::vector<GPointDouble> pts;
    const double rows[] = {2.3, 5.7, 9.1, 13.3};
    for (const double x : {4.0, 12.0, 2.0, 6.0, 10.0, 3.0, 5.0, 13.0, 7.5})
        for (const double y : rows) {
            add({x - 0.25, y, 0.0}, {x - 0.5, y - 0.25, 0.0}, {x - 0.5, y + 0.25, 0.0});
            add({x + 0.25, y, 0.0}, {x + 0.5, y + 0.25, 0.0}, {x + 0.5, y - 0.25, 0.0});
            for (const double h : {0.3, 1.0, 2.5, 6.0})
                for (const double dy : {0.0, 0.01, -0.1})
                    pts.emplace_back(x, y + dy, h);
        }
    Mesh m;
    topotest::Build(m, corners, tris);
    GTriangle1SearchOctree octree;
    octree.m_Centre = GPointDouble(8.0, 8.0, 0.0);
    octree.m_Edge = 16.0;
    octree.m_SmallestCell = 0.05f;
    octree.m_Root = VoxOcUtil3D::NodeAlloc();
    for (GTriangle1* t : m.t)
        octree.Insert(t);
    for (const bool packed : {false, true}) {
        if (packed)
            octree.Pack();
        for (const GPointDouble& p : pts)
            ASSERT_NO_FATAL_FAILURE(ExpectAsExploration(octree, p)) << packed;
    }
}

TEST(GTriangle1SearchOctree, PackedLayerPassesOnlyTrianglesThatCannotWin)
{
    // The packed layer passes triangles by their boxes, tested in floats:
    // far from the origin, where floats are coarse against the edges, and
    // in a leaf of more than 32 triangles (copies of one triangle, each with
    // its own corners, so that every query ties between them), the answer
    // must still be the exploration's, tie for tie.
    WorkerCount wc(4);
    std::vector<std::array<double, 3>> corners;
    std::vector<topotest::Tri> tris;
    for (int j = 0; j <= 20; ++j)
        for (int i = 0; i <= 20; ++i)
            corners.push_back({i * 0.5, j * 0.5, 0.1 * std::sin(0.9 * i) * std::cos(0.7 * j)});
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            const int a = j * 21 + i;
            tris.push_back({a, a + 1, a + 22});
            tris.push_back({a, a + 22, a + 21});
        }
    for (int k = 0; k < 40; ++k) {
        const int a = static_cast<int>(corners.size());
        corners.push_back({4.1, 4.2, 1.0});
        corners.push_back({4.6, 4.2, 1.0});
        corners.push_back({4.1, 4.7, 1.2});
        tris.push_back({a, a + 1, a + 2});
    }
    for (const double offset : {0.0, 3.0e5, -7.0e6}) {
        std::vector<std::array<double, 3>> moved = corners;
        for (auto& c : moved) {
            c[0] += offset;
            c[1] -= 0.5 * offset;
        }
        Mesh m;
        topotest::Build(m, moved, tris);
        std::vector<GPointDouble> pts = PointsNear(*m.poly, 2000, 0.3, 7);
        const std::vector<GPointDouble> far = PointsNear(*m.poly, 500, 4.0, 8);
        pts.insert(pts.end(), far.begin(), far.end());
        // On corners and just off them, where the float boxes' rounding
        // counts most.
        for (size_t k = 0; k < moved.size(); k += 5)
            for (const double d : {0.0, 1e-7, 1e-3})
                pts.emplace_back(moved[k][0] + d, moved[k][1] - d, moved[k][2] + d);
        GTriangle1SearchOctree octree(m.poly, nullptr);
        octree.Pack();
        for (const float stop : {0.0f, 0.01f}) {
            for (const GPointDouble& p : pts) {
                VoxOcUtil3D::Cell root;
                octree.RootCell(root);
                SelPrcTriPnt3 proc(p, 1e34f, stop, false);
                VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
                long region = 99;
                double sq = 0.0;
                GTriangle1* t = octree.FindNearest(p, stop, &region, &sq, 1e17);
                ASSERT_EQ(t, proc.m_Found) << offset << ": " << p.x << " " << p.y << " " << p.z;
                EXPECT_EQ(region, proc.m_Region);
                EXPECT_EQ(sq, static_cast<double>(proc.m_Best));
            }
        }
    }
}

TEST(GTriangle1SearchOctree, PackedBoxesHoldTheirTrianglesToTheLastStep)
{
    // The packed layer keeps each triangle's box in steps of its leaf's box.
    // Near the origin, where the rounding margins are small against those
    // steps, a triangle whose nearest point is its box's extreme corner must
    // still win against a neighbour only 1e-6 farther that was met first
    // (a bound one step inside fails here):
    // 33 copies of each (every copy its own corners) put the neighbour's
    // ahead of it in the leaf, beyond the first 32 entries, which are
    // tested together, or in a leaf read before.
    WorkerCount wc(1);
    std::vector<std::array<double, 3>> corners;
    std::vector<topotest::Tri> tris;
    auto add = [&](std::array<double, 3> a, std::array<double, 3> b, std::array<double, 3> c) {
        for (int copy = 0; copy < 33; ++copy) {
            const int k = static_cast<int>(corners.size());
            corners.insert(corners.end(), {a, b, c});
            tris.push_back({k, k + 1, k + 2});
        }
    };
    std::vector<GPointDouble> pts;
    const double gap = 0.05;
    for (int j = -3; j <= 3; ++j)
        for (const double side : {1.0, -1.0}) {
            const double x = 0.3 * j, y = 3.0 * j + (side < 0.0 ? 1.4 : 0.0);
            add({x + side * 0.5, y, 0.0}, {x - side * 0.3171, y + 0.5, 0.01 * j}, {x - side * 0.2913, y - 0.5, -0.02});
            const double far = 0.5 + 2.0 * gap + 1e-6;
            add({x + side * far, y, 0.0}, {x + side * 1.5, y - 0.5, 0.03}, {x + side * 1.5, y + 0.5, -0.01 * j});
            pts.emplace_back(x + side * (0.5 + gap), y, 0.0);
        }
    Mesh m;
    topotest::Build(m, corners, tris);
    GTriangle1SearchOctree octree(m.poly, nullptr);
    octree.Pack();
    for (const GPointDouble& p : pts)
        ASSERT_NO_FATAL_FAILURE(ExpectAsExploration(octree, p));
}

TEST(GTriangle1SearchOctree, PackedNormalsPassNoTriangleThatWins)
{
    // The packed layer passes a triangle by its distance from its plane and
    // beyond its edges, with its normals rounded to 16-bit steps. A point
    // beyond one edge (in the triangle's plane, each of the three edges in
    // turn) or above the triangle must still find it against a mirror image
    // only 1e-6 farther, read first (33 copies of each, as the boxes' test
    // does), in many directions, so that the steps' roundings go either
    // way; far from the origin too.
    WorkerCount wc(1);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    auto along = [](const std::array<double, 3>& c, const GVector3& d, double t) {
        return std::array<double, 3>{c[0] + t * d.x, c[1] + t * d.y, c[2] + t * d.z};
    };
    for (const double offset : {0.0, 3.0e5}) {
        std::vector<std::array<double, 3>> corners;
        std::vector<topotest::Tri> tris;
        std::vector<GPointDouble> pts;
        auto add = [&](const std::array<std::array<double, 3>, 3>& t, int first) {
            for (int copy = 0; copy < 33; ++copy) {
                const int k = static_cast<int>(corners.size());
                for (int c = 0; c < 3; ++c)
                    corners.push_back(t[(first + c) % 3]);
                tris.push_back({k, k + 1, k + 2});
            }
        };
        const double gap = 0.05;
        for (int config = 0; config < 48; ++config) {
            GVector3 n(unit(rng), unit(rng), unit(rng) + 0.1);
            n = n * (1.0 / std::sqrt(n.SquareNorm()));
            GVector3 t = n ^ GVector3(unit(rng), unit(rng), unit(rng));
            t = t * (1.0 / std::sqrt(t.SquareNorm()));
            const GVector3 s = n ^ t;
            const std::array<double, 3> centre{offset + 10.0 * (config % 8), 10.0 * (config / 8), 0.0};
            // The edge from p to q, the third corner on the side away from s.
            const double length = 0.8 + 0.4 * std::fabs(unit(rng));
            const auto p = along(centre, t, -0.5 * length), q = along(centre, t, 0.5 * length);
            const auto r = along(along(centre, s, -0.6 - 0.3 * std::fabs(unit(rng))), t, 0.2 * unit(rng));
            const std::array<std::array<double, 3>, 3> near{p, q, r};
            std::array<std::array<double, 3>, 3> far;
            if (config < 36) {
                // Beyond the edge: the mirror image across the point's
                // plane along s, moved 1e-6 of the gap away.
                const auto point = along(centre, s, gap);
                for (int c = 0; c < 3; ++c) {
                    const double side = (near[c][0] - point[0]) * s.x + (near[c][1] - point[1]) * s.y +
                                        (near[c][2] - point[2]) * s.z;
                    far[c] = along(near[c], s, -2.0 * side + 1e-6 * gap);
                }
                pts.emplace_back(point[0], point[1], point[2]);
            } else {
                // Above the triangle: the triangle itself beyond the point.
                const std::array<double, 3> middle{(p[0] + q[0] + r[0]) / 3.0, (p[1] + q[1] + r[1]) / 3.0,
                                                   (p[2] + q[2] + r[2]) / 3.0};
                for (int c = 0; c < 3; ++c)
                    far[c] = along(near[c], n, (2.0 + 1e-6) * gap);
                const auto point = along(middle, n, gap);
                pts.emplace_back(point[0], point[1], point[2]);
            }
            add(near, config % 3);
            add(far, config % 3);
        }
        Mesh m;
        topotest::Build(m, corners, tris);
        GTriangle1SearchOctree octree(m.poly, nullptr);
        octree.Pack();
        for (const GPointDouble& p : pts)
            ASSERT_NO_FATAL_FAILURE(ExpectAsExploration(octree, p)) << offset;
    }
}

TEST(GTriangle1SearchOctree, ManyPointsGetWhatEachQueryAloneGets)
{
    // Enough points for the space order on the workers, with grid corners
    // equally near several triangles and a point that is not a number; and
    // a few points, taken in their order here.
    WorkerCount wc(4);
    Mesh m;
    searchtest::Waves(m, 50, 0.0);
    GTriangle1SearchOctree octree(m.poly, nullptr);
    std::vector<GPointDouble> pts = PointsNear(*m.poly, 5000, 0.7, 5);
    const std::vector<GPointDouble> far = PointsNear(*m.poly, 1000, 6.0, 9);
    pts.insert(pts.end(), far.begin(), far.end());
    for (int j = 0; j <= 50; j += 5)
        for (int i = 0; i <= 50; i += 5)
            pts.emplace_back(i, j, 1.0);
    pts.emplace_back(std::numeric_limits<double>::quiet_NaN(), 3.0, 0.0);
    // Each query alone on the nodes, then many at once on the nodes and on
    // the packed layer.
    struct Answer {
        GTriangle1* t;
        long region;
        double squared;
    };
    std::vector<Answer> alone[2];
    for (int k = 0; k < 2; ++k)
        for (const GPointDouble& p : pts) {
            Answer a{nullptr, 99, -1.0};
            a.t = octree.FindNearest(p, 0.0f, &a.region, &a.squared, k == 0 ? 1e17 : 0.3);
            alone[k].push_back(a);
        }
    for (const bool packed : {false, true}) {
        if (packed)
            octree.Pack();
        for (const size_t count : {pts.size(), size_t{7}}) {
            for (int k = 0; k < 2; ++k) {
                const double maximum = k == 0 ? 1e17 : 0.3;
                std::vector<GTriangle1*> found(count, nullptr), foundOnly(count, nullptr);
                std::vector<long> region(count, 99);
                std::vector<double> squared(count, -1.0);
                octree.FindNearestMany(pts.data(), count, 0.0f, maximum, found.data(), region.data(), squared.data());
                octree.FindNearestMany(pts.data(), count, 0.0f, maximum, foundOnly.data(), nullptr, nullptr);
                for (size_t i = 0; i < count; ++i) {
                    const Answer& a = alone[k][i];
                    ASSERT_EQ(found[i], a.t) << "point " << i << " of " << count << (packed ? ", packed" : "");
                    EXPECT_EQ(foundOnly[i], a.t);
                    EXPECT_EQ(region[i], a.region);
                    // The point that is not a number has no distance.
                    EXPECT_TRUE(squared[i] == a.squared || (std::isnan(squared[i]) && std::isnan(a.squared)))
                        << squared[i] << " " << a.squared;
                }
            }
        }
    }
}

TEST(GTriangle1SearchOctree, WorkerBuildLeavesOutOnlyTrianglesWithABadCorner)
{
    // A mesh large enough for the build on the workers, one triangle with a
    // corner that is not a number: every other triangle is found as by the
    // brute force, that one never.
    WorkerCount wc(4);
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    searchtest::AddSphere(pts, tris, 40, 40, 5.0);
    pts.push_back({0.0, 0.0, 5.5});
    pts.push_back({0.2, 0.0, 5.5});
    pts.push_back({std::numeric_limits<double>::quiet_NaN(), 0.1, 5.5});
    const int n = static_cast<int>(pts.size());
    tris.push_back({n - 3, n - 2, n - 1});
    Mesh m;
    topotest::Build(m, pts, tris);
    GTriangle1SearchOctree octree(m.poly, nullptr);
    GTriangle1SearchBasic basic(m.poly);
    std::vector<GPointDouble> near;
    for (const GPointDouble& p : PointsNear(*m.poly, 400, 0.3, 9))
        if (std::isfinite(p.x))
            near.push_back(p);
    ExpectSameDistances(Nearest(octree, near, near.size()), Nearest(basic, near, near.size()));
    double sq = 0.0;
    EXPECT_NE(octree.FindNearest(GPointDouble(0.1, 0.0, 5.5), 0.0f, nullptr, &sq, 1e17), m.t.back());
}

TEST(GTriangle1SearchOctree, RejectsEveryNonFiniteCorner)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (double value : bad) {
        Mesh m;
        topotest::Build(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5}, {value, 6, 5}},
                        {{0, 1, 2}, {3, 4, 5}});
        GTriangle1SearchOctree octree;
        octree.Insert(m.t[0]);
        const double edge = octree.m_Edge;
        octree.Insert(m.t[1]);  // would grow the root for ever
        EXPECT_EQ(octree.m_Edge, edge);
        double sq = 0.0;
        EXPECT_EQ(octree.FindNearest(GPointDouble(6, 6, 5), 0.0f, nullptr, &sq, 1e17), m.t[0]);
    }
}

TEST(GTriangle1SearchOctree, DegenerateFirstTriangleStillLetsTheRootGrow)
{
    Mesh m;
    topotest::Build(m, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {9, 0, 0}, {10, 0, 0}, {9, 1, 0}}, {{0, 1, 2}, {3, 4, 5}});
    GTriangle1SearchOctree octree;
    octree.Insert(m.t[0]);
    EXPECT_GT(octree.m_Edge, 0.0);
    octree.Insert(m.t[1]);  // a root of no size would double for ever
    double sq = 0.0;
    EXPECT_EQ(octree.FindNearest(GPointDouble(9.2, 0.2, 1.0), 0.0f, nullptr, &sq, 1e17), m.t[1]);
}

TEST(GTriangle1SearchOctree, RootGrowsByDoublingAndEmptiesOnLastRemoval)
{
    Mesh m;
    topotest::Build(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {40, 0, 0}, {41, 0, 0}, {40, 1, 0}}, {{0, 1, 2}, {3, 4, 5}});
    GTriangle1SearchOctree octree;
    octree.Insert(m.t[0]);
    EXPECT_NEAR(octree.m_Edge, 1.01 * std::sqrt(2.0), 1e-12);
    const double first = octree.m_Edge;
    octree.Insert(m.t[1]);
    const double ratio = std::log2(octree.m_Edge / first);
    EXPECT_NEAR(ratio, std::round(ratio), 1e-9);
    EXPECT_GT(octree.m_Edge, 40.0);
    double sq = 0.0;
    EXPECT_EQ(octree.FindNearest(GPointDouble(0.1, 0.1, 1.0), 0.0f, nullptr, &sq, 1e17), m.t[0]);
    EXPECT_NEAR(sq, 1.0, 1e-6);
    octree.Remove(m.t[0]);
    octree.Remove(m.t[1]);
    EXPECT_EQ(octree.m_Root, nullptr);
    EXPECT_EQ(octree.FindNearest(GPointDouble(0, 0, 0), 0.0f, nullptr, &sq, 1e17), nullptr);
    EXPECT_EQ(sq, static_cast<double>(1e38f));
}

TEST(GTriangle1SearchOctree, NearBoundStopsWithoutResult)
{
    Mesh m;
    topotest::Grid(m, 4);
    GTriangle1SearchOctree octree(m.poly, nullptr);
    long region = 0;
    double sq = 0.0;
    // A point on the mesh: found with distance 0.
    EXPECT_NE(octree.FindNearest(GPointDouble(1.3, 1.2, 0.0), 0.0f, &region, &sq, 1e17), nullptr);
    EXPECT_EQ(sq, 0.0);
    EXPECT_EQ(region, -1);
    // Nearer than the stop bound: no triangle.
    EXPECT_EQ(octree.FindNearest(GPointDouble(1.3, 1.2, 0.5), 1.0f, &region, &sq, 1e17), nullptr);
    // Beyond the maximum distance: none.
    EXPECT_EQ(octree.FindNearest(GPointDouble(1.3, 1.2, 5.0), 0.0f, &region, &sq, 2.0), nullptr);
}

TEST(GTriangle1SearchOctree, TriangleCubeTestTouchesAndMisses)
{
    Mesh m;
    // Lies in the face x = 1 of the unit cube around (0.5, 0.5, 0.5), no
    // corner inside the cube's interior; and one well apart.
    topotest::Build(m, {{1, -1, 0.5}, {1, 2, -1}, {1, 2, 2}, {3, 3, 3}, {4, 3, 3}, {3, 4, 3}}, {{0, 1, 2}, {3, 4, 5}});
    const GPointDouble c(0.5, 0.5, 0.5);
    EXPECT_EQ(GTriangle1SearchOctree::TriangleMeetsCube(m.t[0], 0.5, c), 1);
    EXPECT_EQ(GTriangle1SearchOctree::TriangleMeetsCube(m.t[1], 0.5, c), 0);
    // A large triangle crossing the cube with every corner outside it.
    Mesh big;
    topotest::Build(big, {{-10, -10, 0.5}, {10, -10, 0.5}, {0, 20, 0.5}}, {{0, 1, 2}});
    EXPECT_EQ(GTriangle1SearchOctree::TriangleMeetsCube(big.t[0], 0.5, c), 1);
    EXPECT_EQ(GTriangle1SearchOctree::TriangleMeetsCube(big.t[0], 0.5, GPointDouble(0.5, 0.5, 2.0)), 0);
}

TEST(GTriangle1SearchOctree, OptimStructBuildsPollsCopiesAndDeletes)
{
    WorkerCount wc(4);
    Mesh m;
    searchtest::Waves(m, 40);  // 3200 triangles: a task build
    long pending = 0;
    m.poly->OptimStruct(1, 1, &pending);
    // Waiting returns the finished octree.
    auto* search = static_cast<GTriangle1Search*>(m.poly->OptimStruct(2, 1, nullptr));
    ASSERT_NE(dynamic_cast<GTriangle1SearchOctree*>(search), nullptr);
    m.poly->OptimStruct(2, 0, &pending);
    EXPECT_EQ(pending, 0);

    GPolyhedron copy(*m.poly);
    auto* copied = dynamic_cast<GTriangle1SearchOctree*>(static_cast<GTriangle1Search*>(copy.OptimStruct(2, 1, nullptr)));
    ASSERT_NE(copied, nullptr);
    const GPointDouble p(12.3, 7.7, 2.0);
    long region = 0;
    double a = 0.0, b = 0.0;
    GTriangle1* ta = search->FindNearest(p, 0.0f, &region, &a, 1e17);
    GTriangle1* tb = copied->FindNearest(p, 0.0f, &region, &b, 1e17);
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->m_Poly, &copy);
    EXPECT_EQ(ta->m_Index, tb->m_Index);
    EXPECT_EQ(a, b);

    // A new triangle registered afterwards is found through the octree.
    auto* v0 = new GVertex1(100, 100, 0), *v1 = new GVertex1(101, 100, 0), *v2 = new GVertex1(100, 101, 0);
    for (GVertex1* v : {v0, v1, v2})
        m.poly->RegisterVertex(v);
    auto* t = new GTriangle1(m.poly, v0, v1, v2);
    m.poly->RegisterTriangle(t);
    EXPECT_EQ(search->FindNearest(GPointDouble(100.2, 100.2, 1), 0.0f, &region, &a, 1e17), t);

    m.poly->OptimStruct(1, 1, &pending);
    m.poly->OptimStruct(0, 0, nullptr);
    EXPECT_EQ(m.poly->m_Search, nullptr);
}

// A mesh copied with its octree gets the octree a build over the copy
// makes, node for node: kinds, bounds and each leaf's entries in order (the
// Booleans rely on it when they copy their inputs' octrees).
TEST(GTriangle1SearchOctree, CopiedOctreeIsTheOctreeBuiltOverTheCopy)
{
    WorkerCount wc(4);
    Mesh m;
    searchtest::Waves(m, 40);
    m.poly->OptimStruct(1, 0, nullptr);
    // The copy takes its nodes and leaf arrays from the pools ahead, a
    // subtree at a time: none may be kept back or left over.
    BlockPool& nodes = VoxOcUtil3D::Node::GetBlockPool();
    BlockPool* arrays = BlockPoolForSize(16 * sizeof(void*));
    ASSERT_NE(arrays, nullptr);
    const unsigned long nodesBefore = nodes.GetUsedCount(), arraysBefore = arrays->GetUsedCount();
    {
        GPolyhedron copy(*m.poly);
        auto* copied =
            dynamic_cast<GTriangle1SearchOctree*>(static_cast<GTriangle1Search*>(copy.OptimStruct(2, 1, nullptr)));
        ASSERT_NE(copied, nullptr);
        const GTriangle1SearchOctree built(&copy, nullptr);
        ASSERT_NE(built.m_Root, nullptr);
        ExpectSameTree(copied->m_Root, built.m_Root, "root ");
    }
    EXPECT_EQ(nodes.GetUsedCount(), nodesBefore);
    EXPECT_EQ(arrays->GetUsedCount(), arraysBefore);
}

// A mesh copy takes over the bounds its source's octree holds fresh from
// a full bounding, instead of working them out from the copied corners: the
// copied octree must be, node for node, bounds included, the source's octree
// mapped by the plain path that bounds from the corners. Sources bounded
// otherwise, or changed since (a removal keeps wider bounds, a translation
// moves the cell), go the plain way.
TEST(GTriangle1SearchOctree, MeshCopyTakesOverOnlyFreshBoundsAndGetsThePlainCopy)
{
    struct Case {
        const char* name;
        unsigned char workers;
        bool waited;  // a build waited for (by cells of space on several workers)
        int change;   // 0 none, 1 a triangle removed from the octree, 2 translated
    };
    const Case cases[] = {
        {"task build merged, 8 workers", 8, false, 0},
        {"task build merged, 3 workers", 3, false, 0},
        {"in order, 1 worker", 1, true, 0},
        {"by cells of space, 4 workers", 4, true, 0},
        {"removal after the build", 8, false, 1},
        {"translation after the build", 1, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerCount wc(c.workers);
        Mesh m;
        searchtest::Sphere(m, 60, 90, 1.0);
        long pending = 0;
        m.poly->OptimStruct(1, c.waited ? 0 : 1, &pending);
        auto* source = dynamic_cast<GTriangle1SearchOctree*>(
            static_cast<GTriangle1Search*>(m.poly->OptimStruct(2, 1, nullptr)));
        ASSERT_NE(source, nullptr);
        if (c.change == 1)
            source->Remove(m.poly->m_Triangles.GetAt(100));
        if (c.change == 2)
            *m.poly += GVector3(1000.3, -2000.7, 500.1);
        // The copy, then a copy of the copy (whose bounds below the top
        // levels are fresh in turn).
        std::unique_ptr<GPolyhedron> copies[2];
        const GTriangle1SearchOctree* from = source;
        for (int round = 0; round < 2; ++round) {
            copies[round] = std::make_unique<GPolyhedron>(round == 0 ? *m.poly : *copies[0]);
            auto* copied = dynamic_cast<GTriangle1SearchOctree*>(
                static_cast<GTriangle1Search*>(copies[round]->OptimStruct(2, 1, nullptr)));
            ASSERT_NE(copied, nullptr);
            GTriangle1SearchOctree plain;
            plain.CopyForMesh(copies[round].get(), *from);
            ExpectSameTree(copied->m_Root, plain.m_Root, "copy " + std::to_string(round) + " root ");
            from = copied;
        }
    }
}

// The builds on the workers take their leaves from per-worker stocks and
// hand split leaves' arrays on: once the octree is dropped, the node pool and
// the leaves' array pools hold what they held before (nothing kept back,
// nothing handed out twice), and the octree answers as one built in turn.
TEST(GTriangle1SearchOctree, WorkerBuildsGiveBackEveryLeafTheyTook)
{
    WorkerCount wc(4);
    Mesh m;
    searchtest::Waves(m, 60);
    BlockPool* pools[3] = {&VoxOcUtil3D::Node::GetBlockPool(), BlockPoolForSize(4 * sizeof(void*)),
                           BlockPoolForSize(16 * sizeof(void*))};
    ASSERT_NE(pools[1], nullptr);
    ASSERT_NE(pools[2], nullptr);
    const std::vector<GPointDouble> pts = PointsNear(*m.poly, 200, 0.3, 7);
    std::vector<double> inTurn;
    {
        WorkerCount one(1);
        GTriangle1SearchOctree octree(m.poly, nullptr);
        inTurn = Nearest(octree, pts, pts.size());
    }
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "tasks and merge" : "by space");
        unsigned long before[3];
        for (int k = 0; k < 3; ++k)
            before[k] = pools[k]->GetUsedCount();
        if (way == 0) {
            long pending = 0;
            m.poly->OptimStruct(1, 1, &pending);
        } else {
            m.poly->OptimStruct(1, 0, nullptr);
        }
        auto* octree =
            dynamic_cast<GTriangle1SearchOctree*>(static_cast<GTriangle1Search*>(m.poly->OptimStruct(2, 1, nullptr)));
        ASSERT_NE(octree, nullptr);
        ExpectSameDistances(Nearest(*octree, pts, pts.size()), inTurn);
        // (The build by space takes its nodes and tables from arenas.)
        if (way == 0)
            EXPECT_GT(pools[0]->GetUsedCount(), before[0]);
        else
            EXPECT_TRUE(octree->ArenaOnly());
        m.poly->OptimStruct(0, 0, nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(pools[k]->GetUsedCount(), before[k]) << "pool " << k;
    }
}

TEST(GTriangle1SearchOctree, CancelledBuildLeavesNoStructure)
{
    WorkerCount wc(4);
    Mesh m;
    searchtest::Waves(m, 120);
    long pending = 0;
    m.poly->OptimStruct(1, 1, &pending);
    m.poly->OptimStruct(0, 0, nullptr);
    EXPECT_EQ(m.poly->m_Search, nullptr);
    EXPECT_EQ(m.poly->m_Queue, nullptr);
}

TEST(VoxCube, ContainsIsClosedAndCodesTheGrowthOctant)
{
    const GPointDouble c(0, 0, 0);
    int code = 0;
    EXPECT_EQ(VoxCubeContains(GPointDouble(1, -1, 1), 1.0, c, &code), 1);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(VoxCubeContains(GPointDouble(-3, 2, 0.5), 1.0, c, &code), 0);
    EXPECT_EQ(code, 4);
    EXPECT_FLOAT_EQ(VoxCubeSquareDist(GPointDouble(3, 0, -3), 1.0f, c), 8.0f);
    EXPECT_EQ(VoxCubeSquareDist(GPointDouble(0.5, 0, 0), 1.0f, c), 0.0f);
}

TEST(VoxCube, ChildrenDistancesAreBitForBitTheCubeDistances)
{
    // The nearest walks order cells by these values and resolve ties by
    // that order, so a child's distance worked out with the others must be
    // the very float the cube distance of that child gives: points inside,
    // on faces and corners of the children, and off the cell on each side.
    const GPointDouble c(0.3, -1.7, 2.9);
    const double edge = 0.8, q = edge / 4;
    const float h = static_cast<float>(edge / 4);
    std::vector<GPointDouble> pts;
    for (const double s : {-1.5, -1.0, -0.5, -0.2, 0.0, 0.37, 0.5, 1.0, 2.25})
        for (const double t : {-0.75, 0.0, 0.5, 1.0})
            pts.emplace_back(c.x + s * edge, c.y + t * edge, c.z - (s + t) * edge / 3);
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> off(-2.0, 2.0);
    for (int k = 0; k < 200; ++k)
        pts.emplace_back(c.x + off(rng), c.y + off(rng), c.z + off(rng));
    for (const GPointDouble& p : pts) {
        float out[8];
        VoxChildrenSquareDist(p, h, c, q, out);
        for (int i = 0; i < 8; ++i) {
            const GPointDouble child(c.x + ((i & 4) ? q : -q), c.y + ((i & 2) ? q : -q), c.z + ((i & 1) ? q : -q));
            const float one = VoxCubeSquareDist(p, h, child);
            EXPECT_EQ(std::memcmp(&out[i], &one, sizeof one), 0)
                << "child " << i << " of " << p.x << " " << p.y << " " << p.z << ": " << out[i] << " " << one;
        }
    }
}

// Parts of an octree built from ranges of the triangles, merged all at once
// on the workers, give the octree their merges one after the other give,
// down to the order in the leaves and the bounds. The ranges are spread
// unevenly, so that a small part holds leaves where the others hold inner
// nodes.
TEST(GTriangle1SearchOctree, PartsMergedSideBySideGiveTheOctreeOfMergesInTurn)
{
    Mesh m;
    searchtest::Sphere(m, 60, 90, 1.0);
    const unsigned long T = m.poly->m_Triangles.GetCount();
    const std::vector<unsigned long> cuts = {0, 12, 2500, 2507, T / 2, T};
    std::unique_ptr<GTriangle1SearchOctree> mains[2];
    for (int way = 0; way < 2; ++way) {
        WorkerCount wc(4);
        std::vector<std::unique_ptr<GTriangle1SearchOctree>> parts;
        for (size_t r = 0; r + 1 < cuts.size(); ++r) {
            parts.push_back(EmptyOver(*m.poly));
            for (unsigned long k = cuts[r]; k < cuts[r + 1]; ++k)
                parts.back()->Insert(m.poly->m_Triangles.GetAt(k));
        }
        // The last range's octree is the main one, as in a build.
        mains[way] = std::move(parts.back());
        parts.pop_back();
        if (way == 0) {
            for (auto& part : parts)
                part->MergeInto(*mains[way]);
            mains[way]->BoundLeaves();
        } else {
            std::vector<GTriangle1SearchOctree*> raw;
            for (auto& part : parts)
                raw.push_back(part.get());
            GTriangle1SearchOctree::MergeAllInto(*mains[way], raw.data(), raw.size());
            for (auto& part : parts)
                EXPECT_EQ(part->m_Root, nullptr);
        }
    }
    ExpectSameTree(mains[0]->m_Root, mains[1]->m_Root, "root ");
}

// A part merged where the main octree has nothing comes out node for node
// and entry for entry as it was (its subtrees are handed over whole), and
// is left empty; the whole-tree merge and the side-by-side one alike.
TEST(GTriangle1SearchOctree, PartMergedIntoEmptyCellsComesOutAsItWas)
{
    Mesh m;
    searchtest::Sphere(m, 60, 90, 1.0);
    const unsigned long T = m.poly->m_Triangles.GetCount();
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "in turn" : "side by side");
        WorkerCount wc(4);
        auto part = EmptyOver(*m.poly);
        auto main = EmptyOver(*m.poly);
        // The part spans several top cells, one of them only partly, with
        // inner nodes and leaves at many depths.
        for (unsigned long k = 0; k < T * 2 / 3; ++k)
            part->Insert(m.poly->m_Triangles.GetAt(k));
        GTriangle1SearchOctree reference;
        reference.CopyForMesh(m.poly, *part);
        if (way == 0) {
            part->MergeInto(*main);
            main->BoundLeaves();
        } else {
            GTriangle1SearchOctree* raw = part.get();
            GTriangle1SearchOctree::MergeAllInto(*main, &raw, 1);
        }
        EXPECT_EQ(part->m_Root, nullptr);
        reference.BoundLeaves();
        ExpectSameTree(main->m_Root, reference.m_Root, "root ");
    }
}

// A build left to the insert tasks (one range of triangles each, the last
// task to end merging the parts) gives the octree of the ranges inserted
// each into its own octree and merged in turn into the last one's, whichever
// task ends last; on one worker, the octree of the inserts in turn.
TEST(GTriangle1SearchOctree, TaskBuildIsItsRangesMergedInTurn)
{
    Mesh m;
    searchtest::Sphere(m, 60, 90, 1.0);
    const unsigned long T = m.poly->m_Triangles.GetCount();
    for (unsigned char workers : {1, 3, 8}) {
        WorkerCount wc(workers);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::to_string(workers) + " workers, round " + std::to_string(round));
            long pending = 0;
            m.poly->OptimStruct(1, 1, &pending);
            auto* built = dynamic_cast<GTriangle1SearchOctree*>(
                static_cast<GTriangle1Search*>(m.poly->OptimStruct(2, 1, nullptr)));
            ASSERT_NE(built, nullptr);
            // The ranges as the build cuts them, each into an empty octree
            // of the build's root cell and parameters.
            std::vector<std::unique_ptr<GTriangle1SearchOctree>> parts;
            unsigned long start = 0;
            for (unsigned long left = workers; left >= 1; --left) {
                const unsigned long end = start + (T - start) / left;
                auto part = std::make_unique<GTriangle1SearchOctree>();
                part->m_Centre = built->m_Centre;
                part->m_Edge = built->m_Edge;
                part->m_TriangleLimit = built->m_TriangleLimit;
                part->m_PointLimit = built->m_PointLimit;
                part->m_SmallestCell = built->m_SmallestCell;
                part->m_Root = VoxOcUtil3D::NodeAlloc();
                for (unsigned long k = start; k < end; ++k)
                    part->Insert(m.poly->m_Triangles.GetAt(k));
                parts.push_back(std::move(part));
                start = end;
            }
            std::unique_ptr<GTriangle1SearchOctree> reference = std::move(parts.back());
            parts.pop_back();
            for (auto& part : parts)
                part->MergeInto(*reference);
            reference->BoundLeaves();
            ExpectSameTree(built->m_Root, reference->m_Root, "root ");
            m.poly->OptimStruct(0, 0, nullptr);
        }
    }
}

namespace {

// The leaf a point's descent from the root reaches (by child index alone).
VoxOcUtil3D::Node* LeafOf(const GTriangle1SearchOctree& octree, const GPointDouble& p)
{
    VoxOcUtil3D::Node* node = octree.m_Root;
    GPointDouble c = octree.m_Centre;
    double q = octree.m_Edge * 0.25;
    while (node && node->kind == VoxOcUtil3D::Inner) {
        const int i = VoxOcUtil3D::ChildIndex(p, c);
        if (!node->children[i])
            return nullptr;
        node = node->children[i];
        c = VoxOcUtil3D::ChildCentre(c, i, q);
        q *= 0.5;
    }
    return node;
}

void CollectLeaves(VoxOcUtil3D::Node* node, std::vector<VoxOcUtil3D::Node*>& leaves)
{
    if (!node)
        return;
    if (node->kind != VoxOcUtil3D::Inner) {
        leaves.push_back(node);
        return;
    }
    for (VoxOcUtil3D::Node* child : node->children)
        CollectLeaves(child, leaves);
}

}  // namespace

TEST(GTriangle1SearchOctree, KeepsOnePointPerPositionWhereItsDescentEnds)
{
    // Three spheres over one another: the second shares every position with
    // the first through vertices of its own, the third lies within the
    // accuracy of them. Each position is kept once, by the first vertex
    // there, and every corner finds its position in the leaf it descends to.
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    const double within = 0.25 * Util1::AbsoluteAccuracyGet();
    searchtest::AddSphere(pts, tris, 30, 40, 1.0);
    searchtest::AddSphere(pts, tris, 30, 40, 1.0);
    searchtest::AddSphere(pts, tris, 30, 40, 1.0, within, 0.0, 0.0);
    Mesh m;
    topotest::Build(m, pts, tris);
    GTriangle1SearchOctree octree;
    for (GTriangle1* t : m.t)
        octree.Insert(t);

    std::vector<VoxOcUtil3D::Node*> leaves;
    CollectLeaves(octree.m_Root, leaves);
    size_t kept = 0;
    const size_t perSphere = pts.size() / 3;
    for (VoxOcUtil3D::Node* leaf : leaves) {
        TableSimple& a = leaf->TableA();
        kept += a.m_Count;
        for (unsigned long i = 0; i < a.m_Count; ++i) {
            auto* v = static_cast<GVertex1*>(a.m_Slots[a.m_Start + i]);
            EXPECT_LT(static_cast<size_t>(std::find(m.v.begin(), m.v.end(), v) - m.v.begin()), perSphere);
            for (unsigned long j = i + 1; j < a.m_Count; ++j)
                EXPECT_FALSE(Cmp::EqualA(*v, *static_cast<GVertex1*>(a.m_Slots[a.m_Start + j])));
        }
    }
    EXPECT_EQ(kept, perSphere);
    for (GVertex1* v : m.v) {
        VoxOcUtil3D::Node* leaf = LeafOf(octree, *v);
        ASSERT_NE(leaf, nullptr);
        TableSimple& a = leaf->TableA();
        bool found = false;
        for (unsigned long i = 0; i < a.m_Count && !found; ++i)
            found = Cmp::EqualA(*static_cast<GVertex1*>(a.m_Slots[a.m_Start + i]), *v) != 0;
        EXPECT_TRUE(found);
    }
}

TEST(GTriangle1SearchOctree, CornerThatIsNotANumberLeavesNoBoundOnItsAxis)
{
    // A corner moved to NaN after its triangle went in: the bounds above it
    // must not rule out any x, or queries would skip its triangles, while
    // y and z keep their bounds.
    Mesh m;
    searchtest::Sphere(m, 20, 30, 1.0);
    GTriangle1SearchOctree octree;
    for (GTriangle1* t : m.t)
        octree.Insert(t);
    octree.BoundLeaves();
    ASSERT_NE(octree.m_Root->bound[2], 0);
    m.v[5]->x = std::numeric_limits<double>::quiet_NaN();
    octree.BoundLeaves();
    EXPECT_EQ(octree.m_Root->bound[0], 0);
    EXPECT_EQ(octree.m_Root->bound[1], 0);
    for (int k = 2; k < 6; ++k)
        EXPECT_NE(octree.m_Root->bound[k], 0) << k;
}

// The whole octree made cell by cell top-down is, node for node and entry
// for entry, the one the cells' insertions in turn make (the cells of an
// octree built on demand are filled so): on a sheet lying on cell faces,
// with corners on cell edges, twin corners, equally near reversed twins and
// cells down to the smallest size, on one worker and on eight. The queries'
// ties (a point over a twin pair takes the first triangle its leaf holds)
// then come out the same.
TEST(GTriangle1SearchOctree, CellsMadeTopDownAreTheCellsFilledByInsertions)
{
    Mesh m;
    searchtest::CellFaceSheet(m);
    ASSERT_GT(m.poly->m_Triangles.GetCount(), 10000u);
    GTriangle1SearchOctree inTurn;
    inTurn.BuildOverBoxOnDemand(m.poly);
    ASSERT_TRUE(inTurn.HasPendingCells());
    inTurn.BuildPendingCells();
    inTurn.BoundLeaves();
    // The sheet reaches what the insertions' order decides: leaves at the
    // smallest size holding more than their usual room, and leaves with
    // more than one corner at a position.
    std::vector<VoxOcUtil3D::Node*> leaves;
    CollectLeaves(inTurn.m_Root, leaves);
    size_t crowded = 0, tied = 0;
    auto centroid = [](const GTriangle1* t) {
        return GPointDouble((t->m_Vertex[0]->x + t->m_Vertex[1]->x + t->m_Vertex[2]->x) / 3,
                            (t->m_Vertex[0]->y + t->m_Vertex[1]->y + t->m_Vertex[2]->y) / 3, t->m_Vertex[0]->z);
    };
    for (VoxOcUtil3D::Node* leaf : leaves) {
        const TableSimple& b = leaf->TableB();
        crowded += b.m_Count > 16;
        for (unsigned long i = 0; i < b.m_Count; ++i)
            for (unsigned long k = i + 1; k < b.m_Count; ++k)
                tied += GPointDouble::DistSquare(centroid(static_cast<GTriangle1*>(b.m_Slots[b.m_Start + i])),
                                                 centroid(static_cast<GTriangle1*>(b.m_Slots[b.m_Start + k]))) == 0.0;
    }
    EXPECT_GT(crowded, 0u);
    EXPECT_GT(tied, 100u);
    for (unsigned char workers : {1, 8}) {
        WorkerCount wc(workers);
        GTriangle1SearchOctree bulk;
        bulk.BuildOverBox(m.poly, nullptr);
        ASSERT_EQ(bulk.m_Edge, inTurn.m_Edge);
        // (The cells' bounds above the split level are worked out from the
        // cells' coarse ones: both are bounded whole again.)
        bulk.BoundLeaves();
        ExpectSameTree(inTurn.m_Root, bulk.m_Root, "root ");
    }
}

// An octree built by space holds its nodes and tables in arenas. Edits
// replace tables (leaves grow), free nodes (leaves emptied) and add pooled
// ones, and a merge moves its nodes into another octree, which must keep
// them once the first is gone: the answers stay exact throughout, and once
// both are gone the pools have back every element they gave.
TEST(GTriangle1SearchOctree, ArenaNodesSurviveEditsAndMergesAndLeaveThePoolsEven)
{
    WorkerCount wc(4);
    Mesh m;
    searchtest::Waves(m, 60);
    BlockPool* pools[3] = {&VoxOcUtil3D::Node::GetBlockPool(), BlockPoolForSize(4 * sizeof(void*)),
                           BlockPoolForSize(16 * sizeof(void*))};
    unsigned long before[3];
    for (int k = 0; k < 3; ++k)
        before[k] = pools[k]->GetUsedCount();
    const std::vector<GPointDouble> pts = PointsNear(*m.poly, 2000, 0.4, 17);
    std::vector<GTriangle1*> all = m.t;
    std::shuffle(all.begin(), all.end(), std::mt19937(9));
    const size_t third = all.size() / 3;
    {
        auto main = std::make_unique<GTriangle1SearchOctree>();
        {
            GTriangle1SearchOctree octree;
            octree.BuildOverBox(m.poly, nullptr);
            ASSERT_TRUE(octree.ArenaOnly());
            for (size_t i = 0; i < third; ++i) {
                octree.Remove(all[i]);
                m.poly->m_Triangles.RemoveElm(all[i], 0);
            }
            EXPECT_FALSE(octree.ArenaOnly());
            for (size_t i = 0; i < third / 2; ++i) {
                octree.Insert(all[i]);
                m.poly->m_Triangles.RecordNewElm(all[i]);
            }
            GTriangle1SearchBasic basic(m.poly);
            ExpectSameDistances(Nearest(octree, pts, pts.size()), Nearest(basic, pts, pts.size()));
            main->m_Centre = octree.m_Centre;
            main->m_Edge = octree.m_Edge;
            main->m_SmallestCell = octree.m_SmallestCell;
            main->m_Root = VoxOcUtil3D::NodeAlloc();
            octree.MergeInto(*main);
        }
        GTriangle1SearchBasic basic(m.poly);
        ExpectSameDistances(Nearest(*main, pts, pts.size()), Nearest(basic, pts, pts.size()));
    }
    for (size_t i = third / 2; i < third; ++i)
        m.poly->m_Triangles.RecordNewElm(all[i]);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(pools[k]->GetUsedCount(), before[k]) << "pool " << k;
}
