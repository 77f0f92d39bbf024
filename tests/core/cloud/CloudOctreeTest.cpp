// The point octree filled at once from the points sorted by cell, against
// the octree that inserting them one by one makes.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "core/runtime/VtnThreadQueue.h"

namespace {

struct Fixture {
    std::string name;
    std::vector<GPointSimple> points;
};

// A wavy sheet with outliers, runs of one repeated point, and points past
// the root cube the octrees are set up over (they go to its border cells).
std::vector<Fixture> Fixtures()
{
    std::vector<Fixture> out;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, 10.0f), z(-0.01f, 0.01f), far(-14.0f, 24.0f);
    Fixture sheet{"sheet with outliers and repeats", {}};
    for (int i = 0; i < 30000; ++i) {
        const float x = u(rng), y = u(rng);
        sheet.points.emplace_back(x, y, 0.3f * x + z(rng));
        if (i % 97 == 0)
            sheet.points.emplace_back(far(rng), far(rng), far(rng));
        if (i % 1000 == 0)
            for (int k = 0; k < 20; ++k)
                sheet.points.emplace_back(5.0f, 5.0f, 1.5f);
    }
    out.push_back(sheet);
    out.push_back({"two points", {GPointSimple(1, 1, 1), GPointSimple(9, 9, 2)}});
    out.push_back({"one point many times", std::vector<GPointSimple>(50, GPointSimple(3, 4, 5))});
    return out;
}

struct Cloud {
    explicit Cloud(const std::vector<GPointSimple>& points) : table(sizeof(GPointSimple), 1000)
    {
        for (const GPointSimple& p : points)
            table.New(&p);
    }
    TableCluster table;
};

// The same nodes, and leaves holding the same points in the same order.
void ExpectSameTree(VoxOcUtil3D::Node* a, VoxOcUtil3D::Node* b, const std::string& where)
{
    ASSERT_EQ(a == nullptr, b == nullptr) << where;
    if (!a)
        return;
    ASSERT_EQ(a->kind, b->kind) << where;
    if (a->kind == VoxOcUtil3D::ListLeaf) {
        const TableSimple &ta = a->TableB(), &tb = b->TableB();
        ASSERT_EQ(ta.m_Count, tb.m_Count) << where;
        for (unsigned long i = 0; i < ta.m_Count; ++i)
            ASSERT_EQ(ta.m_Slots[ta.m_Start + i], tb.m_Slots[tb.m_Start + i]) << where << " point " << i;
        return;
    }
    for (unsigned k = 0; k < 8; ++k)
        ExpectSameTree(a->children[k], b->children[k], where + "/" + std::to_string(k));
}

void InsertAll(CloudOctree& octree, const TableCluster& points)
{
    for (unsigned long i = 0; i < points.GetCount(); ++i)
        octree.Insert(static_cast<GPointSimple*>(points.GetElm(i)), 0);
}

class CloudOctreeSorted : public ::testing::Test {
protected:
    void SetUp() override
    {
        VtnThreadPool::CreateGlobal(4);
        m_Before = VtnThreadFunc::GetNbParallel();
        VtnThreadFunc::SetNbParallel(4);
    }
    void TearDown() override { VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(m_Before)); }
    unsigned m_Before = 1;
};

TEST_F(CloudOctreeSorted, FillAtOnceMakesTheTreeOfInsertionOneByOne)
{
    // Cells down to a set size with no point limit, a root cube smaller than
    // the points' box; and leaves of 8 or 64 points, which split as points
    // come (their points go to the children last first).
    struct Setup {
        double cell;
        long perLeaf;
    };
    for (const Fixture& f : Fixtures()) {
        Cloud cloud(f.points);
        for (const Setup s : {Setup{0.05, 0}, Setup{0.4, 0}, Setup{0.001, 8}, Setup{0.05, 64}}) {
            const std::string what = f.name + ", cell " + std::to_string(s.cell) + ", " + std::to_string(s.perLeaf);
            CloudOctree inserted, sorted;
            for (CloudOctree* o : {&inserted, &sorted})
                o->Init(GPointDouble(1, 1, -2), GPointDouble(8, 8, 3), s.cell, s.perLeaf, 0);
            InsertAll(inserted, cloud.table);
            ASSERT_TRUE(sorted.FillSorted(cloud.table)) << what;
            ExpectSameTree(inserted.m_Root, sorted.m_Root, what);
            EXPECT_EQ(sorted.m_LeafCount, inserted.m_LeafCount) << what;
            EXPECT_EQ(sorted.m_InnerCount, inserted.m_InnerCount) << what;
            EXPECT_EQ(sorted.m_Depth, inserted.m_Depth) << what;
            // Points come and go afterwards as in any octree.
            sorted.m_Grow = 1;
            GPointSimple extra(2, 2, 0.6f);
            EXPECT_EQ(sorted.Insert(&extra, 0), &extra);
            EXPECT_EQ(sorted.CountPoints(), cloud.table.GetCount() + 1) << what;
        }
    }
}

TEST_F(CloudOctreeSorted, ACancelledFillLeavesTheOctreeEmpty)
{
    const std::vector<Fixture> fixtures = Fixtures();
    Cloud cloud(fixtures.front().points);
    for (short flag : {short(0), short(2)}) {
        CloudOctree inserted, sorted;
        for (CloudOctree* o : {&inserted, &sorted})
            o->Init(GPointDouble(1, 1, -2), GPointDouble(8, 8, 3), 0.05, 8, 0);
        InsertAll(inserted, cloud.table);
        ASSERT_TRUE(sorted.FillSorted(cloud.table, &flag)) << flag;
        if (flag == 0) {
            ExpectSameTree(inserted.m_Root, sorted.m_Root, "root");
        } else {
            EXPECT_EQ(sorted.m_Root, nullptr);
            EXPECT_EQ(sorted.CountPoints(), 0u);
        }
    }
}

TEST_F(CloudOctreeSorted, AFillInPartsOnTheWorkersWithoutAPointLimitIsTheFillOneByOne)
{
    // The parts' leaves are merged into leaves made empty for them: such a
    // leaf takes a point rather than split and push it a level down.
    GCloud cloud;
    // Held by name: a range over a member of a temporary would dangle.
    const std::vector<Fixture> fixtures = Fixtures();
    for (const GPointSimple& p : fixtures.front().points)
        cloud.AddPointInMemory(GPointDouble(p.x, p.y, p.z));
    CloudOctree parts, inserted;
    for (CloudOctree* o : {&parts, &inserted})
        o->Init(GPointDouble(1, 1, -2), GPointDouble(8, 8, 3), 0.05, 0, 0);
    VtnThreadQueue queue;
    cloud.FillOctree(queue, parts, 1, nullptr, nullptr);
    for (unsigned long i = 0; i < cloud.GetNumber(); ++i)
        inserted.Insert(cloud.GetPointPtr(i), 0);
    ExpectSameTree(inserted.m_Root, parts.m_Root, "root");
    EXPECT_EQ(parts.m_InnerCount, inserted.m_InnerCount);
}

TEST_F(CloudOctreeSorted, PlannedLeafDepthsAreThoseOfTheFilledOctree)
{
    for (const Fixture& f : Fixtures()) {
        Cloud cloud(f.points);
        for (const long perLeaf : {8L, 64L}) {
            const std::string what = f.name + ", " + std::to_string(perLeaf) + " a leaf";
            CloudOctree octree;
            octree.Init(GPointDouble(-14, -14, -14), GPointDouble(24, 24, 24), 0.001, perLeaf, 0);
            CloudOctree::LeafDepths planned;
            ASSERT_TRUE(octree.PlannedLeafDepths(cloud.table, planned)) << what;
            EXPECT_EQ(octree.m_Root, nullptr);
            InsertAll(octree, cloud.table);
            const CloudOctree::LeafDepths built = octree.GetLeafDepths();
            EXPECT_EQ(planned.points, built.points) << what;
            EXPECT_EQ(planned.total, built.total) << what;
            EXPECT_EQ(planned.leaves, built.leaves) << what;
        }
    }
}

TEST_F(CloudOctreeSorted, OctreesItCannotBuildAreLeftToTheCaller)
{
    Cloud cloud(std::vector<GPointSimple>(30, GPointSimple(3, 4, 5)));
    CloudOctree::LeafDepths depths;
    depths.total = 99;
    // Thirty equal points split a leaf of 8 down to a cell 2^-23 of the
    // root: deeper than the sort reaches.
    CloudOctree deep;
    deep.Init(GPointDouble(0, 0, 0), GPointDouble(8, 8, 8), 8.0 / (1 << 23), 8, 0);
    EXPECT_FALSE(deep.PlannedLeafDepths(cloud.table, depths));
    EXPECT_EQ(depths.total, 99u);
    EXPECT_FALSE(deep.FillSorted(cloud.table));
    // Not empty.
    CloudOctree filled;
    filled.Init(GPointDouble(0, 0, 0), GPointDouble(8, 8, 8), 0.5, 0, 0);
    InsertAll(filled, cloud.table);
    EXPECT_FALSE(filled.FillSorted(cloud.table));
    EXPECT_EQ(filled.CountPoints(), 30u);
    EXPECT_EQ(deep.m_Root, nullptr);
}

}  // namespace

TEST_F(CloudOctreeSorted, PruningOnTheWorkersGivesTheSerialTree)
{
    // Besides the sheet, a clump in one corner of the root, lone points in
    // other corners and a thin spray over the whole root: leaves of one to
    // a few points, some right at the depth of the subtrees the workers
    // take, whose merges upwards happen above them; and empty subtrees.
    std::vector<Fixture> fixtures = Fixtures();
    fixtures.resize(1);
    Fixture clump{"clump with lone points", {}};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(1.2f, 3.8f), z(-1.9f, -0.2f);
    for (int i = 0; i < 40000; ++i)
        clump.points.emplace_back(u(rng), u(rng), z(rng));
    for (const GPointSimple& p : {GPointSimple(7.5f, 7.5f, 2.5f), GPointSimple(7.5f, 1.5f, 2.5f),
                                  GPointSimple(1.5f, 7.5f, -1.5f), GPointSimple(6.1f, 6.2f, -1.0f)})
        clump.points.push_back(p);
    std::uniform_real_distribution<float> spray(-0.5f, 9.5f);
    for (int i = 0; i < 200; ++i)
        clump.points.emplace_back(spray(rng), spray(rng), spray(rng) - 4.5f);
    fixtures.push_back(clump);
    // Merging only; dropping leaves above a size and merging those below
    // it; every leaf dropped.
    struct Setup {
        long minForNormal;
        short useMean;
        double pruneSize;
    };
    for (const Fixture& f : fixtures) {
        Cloud cloud(f.points);
        for (const Setup s : {Setup{3, 0, 0.0}, Setup{8, 1, 0.0}, Setup{3, 1, 0.16}, Setup{5, 0, 1e-6}}) {
            const std::string what = f.name + ", " + std::to_string(s.minForNormal) + " for a normal, mean " +
                                     std::to_string(s.useMean) + ", size " + std::to_string(s.pruneSize);
            CloudOctree serial, parallel;
            for (CloudOctree* o : {&serial, &parallel}) {
                o->Init(GPointDouble(1, 1, -2), GPointDouble(8, 8, 3), 0.01, 12, s.minForNormal);
                ASSERT_TRUE(o->FillSorted(cloud.table)) << what;
            }
            ASSERT_GE(static_cast<unsigned long>(parallel.m_LeafCount + parallel.m_InnerCount),
                      CloudOctree::PruneSerialNodes)
                << what;
            VtnThreadFunc::SetNbParallel(1);
            serial.PruneAll(s.useMean, s.pruneSize, nullptr);
            VtnThreadFunc::SetNbParallel(4);
            parallel.PruneAll(s.useMean, s.pruneSize, nullptr);
            ExpectSameTree(serial.m_Root, parallel.m_Root, what);
            EXPECT_EQ(parallel.m_LeafCount, serial.m_LeafCount) << what;
            EXPECT_EQ(parallel.m_InnerCount, serial.m_InnerCount) << what;
            const CloudOctree::LeafDepths depths = parallel.GetLeafDepths();
            EXPECT_EQ(depths.leaves, static_cast<unsigned long>(parallel.m_LeafCount)) << what;
            if (s.pruneSize == 1e-6) {
                // Every leaf dropped: the root is left an empty leaf.
                ASSERT_NE(parallel.m_Root, nullptr) << what;
                EXPECT_EQ(parallel.m_Root->kind, VoxOcUtil3D::ListLeaf) << what;
                EXPECT_EQ(depths.total, 0u) << what;
            } else if (s.pruneSize == 0.0) {
                EXPECT_EQ(depths.total, cloud.table.GetCount()) << what;
            }
        }
    }
}

// A cell size from damaged data (a project's cloud record) is refused
// before it makes a NaN edge.
TEST(CloudOctreeInit, ACellSizeThatIsNotAFiniteSizeIsRefused)
{
    CloudOctree octree;
    const GPointDouble lo(0, 0, 0), hi(1, 1, 1);
    for (double size : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -0.5})
        EXPECT_THROW(octree.Init(lo, hi, size, 12, 3), E_InconsistentValue) << size;
    octree.Init(lo, hi, 0.25, 12, 3);
    EXPECT_GT(octree.m_Edge, 0.9);
}
