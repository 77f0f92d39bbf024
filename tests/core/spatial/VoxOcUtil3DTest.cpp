/*
 * Tests the octree node operations of VoxOcUtil3D, its Explore search and the pairing of two
 * octrees. The trees are built by hand from pool nodes, and small SelectProc3D subclasses answer
 * the cell and element tests, so a search can be compared with a plain loop or follow a script.
 * Explore asks TestCell about a cell, opens it or takes it whole according to the code, and hands
 * the elements of opened leaves to TestElement. Some searches run on worker threads, so procs that
 * change state in element tests there use a lock or atomics. Nodes are not freed with their Cell:
 * whoever builds a tree deletes the children first and then the root.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "core/spatial/SelectHit.h"
#include "core/spatial/SelectProc3D.h"
#include "core/spatial/VoxOcPairing.h"
#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

using Node = VoxOcUtil3D::Node;
using Cell = VoxOcUtil3D::Cell;

double SquaredDistance(const GPointDouble& a, const GPointDouble& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Squared distance from p to the cube of the cell; 0 inside.
double SquaredDistanceToCell(const GPointDouble& p, const Cell& c)
{
    // Only the part of each axis distance beyond the half edge counts. For an edge of 1, a point
    // 0.7 from the centre along x and level with it in y and z gives 0.2 * 0.2 = 0.04.
    const double h = c.edge * 0.5;
    double s = 0.0;
    for (const double d : {std::fabs(p.x - c.centre.x), std::fabs(p.y - c.centre.y), std::fabs(p.z - c.centre.z)})
        if (d > h)
            s += (d - h) * (d - h);
    return s;
}

// Squared distance from p to the farthest corner of the cube: on each axis that corner lies a half
// edge beyond the centre, on the side away from p. From the centre of a unit cube this gives 3 *
// 0.25 = 0.75.
double SquaredFarthestInCell(const GPointDouble& p, const Cell& c)
{
    const double h = c.edge * 0.5;
    double s = 0.0;
    for (const double d : {std::fabs(p.x - c.centre.x), std::fabs(p.y - c.centre.y), std::fabs(p.z - c.centre.z)})
        s += (d + h) * (d + h);
    return s;
}

// A point octree built with the node operations: leaves of at most
// `capacity` points, as list leaves, two-table leaves (points in table B, a
// decoy in table A that no exploration may test) or single-element leaves.
struct PointTree {
    enum Leaves { List, TwoTable, Single };

    std::vector<GPointDouble> points;
    Cell root;
    Leaves leaves;
    unsigned long capacity;
    // Lies far outside the unit cube and outside the points vector, so Holds() tells it apart from
    // a real point.
    GPointDouble decoy{1e9, 1e9, 1e9};

    // Single leaves have room for one element, so cap is ignored for them. The nodes keep pointers
    // into points, which must therefore not be resized while the tree lives. The points are
    // expected inside the unit cube that the root covers.
    PointTree(std::vector<GPointDouble> pts, Leaves kind, unsigned long cap = 6)
        : points(std::move(pts)), leaves(kind), capacity(kind == Single ? 1 : cap)
    {
        std::vector<GPointDouble*> all;
        for (GPointDouble& p : points)
            all.push_back(&p);
        root.node = VoxOcUtil3D::NodeAlloc();
        root.centre.Init(0.5, 0.5, 0.5);
        root.edge = 1.0;
        Fill(root.node, root.centre, root.edge, all, 0);
    }
    ~PointTree()
    {
        VoxOcUtil3D::NodeDeleteChildren(root.node);
        VoxOcUtil3D::NodeFree(root.node);
    }

    // Splits the items by octant until at most capacity remain. The depth limit ends the recursion
    // for points that halving does not separate. Empty octants get no node, so the leaves below
    // the root have at least one item.
    void Fill(Node* node, const GPointDouble& c, double edge, const std::vector<GPointDouble*>& items, int depth)
    {
        if (items.size() <= capacity || depth > 30) {
            if (leaves == Single) {
                node->kind = VoxOcUtil3D::SingleLeaf;
                node->Element() = items.front();
                return;
            }
            if (leaves == List) {
                EXPECT_EQ(VoxOcUtil3D::NodeMakeListLeaf(node), 0);
            } else {
                node->kind = VoxOcUtil3D::TwoTableLeaf;
                node->TableA().RecordNewElm_I(&decoy);
            }
            // Both table kinds keep their points in table B, so a list leaf and a two-table leaf
            // differ here only by their kind and the decoy.
            for (GPointDouble* p : items)
                node->TableB().RecordNewElm_I(p);
            return;
        }
        // The octant index has 4 for high x, 2 for high y and 1 for high z; a point on the middle
        // plane counts as high. With the centre at (0.5, 0.5, 0.5), the point (0.8, 0.3, 0.6) goes
        // to octant 5. The child centre must be built from the same bits: octant 5 gives (0.75,
        // 0.25, 0.75).
        std::vector<GPointDouble*> parts[8];
        for (GPointDouble* p : items)
            parts[4 * (p->x >= c.x) + 2 * (p->y >= c.y) + (p->z >= c.z)].push_back(p);
        const double q = edge / 4;
        for (int i = 0; i < 8; ++i) {
            if (parts[i].empty())
                continue;
            node->children[i] = VoxOcUtil3D::NodeAlloc();
            const GPointDouble cc(c.x + (i & 4 ? q : -q), c.y + (i & 2 ? q : -q), c.z + (i & 1 ? q : -q));
            Fill(node->children[i], cc, edge / 2, parts[i], depth + 1);
        }
    }

    // Tells by address whether e is one of the tree's own points, without reading through the
    // pointer.
    bool Holds(const void* e) const
    {
        return e >= static_cast<const void*>(points.data()) &&
               e < static_cast<const void*>(points.data() + points.size());
    }
};

// The same seed gives the same points on each run, so a failure can be repeated.
std::vector<GPointDouble> RandomPoints(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<GPointDouble> pts;
    for (size_t i = 0; i < n; ++i)
        pts.emplace_back(u(rng), u(rng), u(rng));
    return pts;
}

// Every point within r of the centre: the cell classification of a radius
// query (whole cells inside or outside are taken without their points).
class SphereProc : public SelectProc3D {
public:
    SphereProc(const PointTree& tree, GPointDouble c, double r) : m_Tree(tree), m_C(c), m_R2(r * r) {}

    // Answers 4 when even the nearest point of the cube is out of reach, 3 when its farthest
    // corner is within reach, and 0 when the cell must be opened. Explore takes the points of a
    // cell answered 3 or 4 without testing them, so a wrong answer here would misplace them all.
    int TestCell(Cell* cell) override
    {
        if (SquaredDistanceToCell(m_C, *cell) > m_R2)
            return 4;
        // The margin leaves cells that barely fit to the point tests, so that rounding cannot take
        // in a point just outside the sphere.
        if (SquaredFarthestInCell(m_C, *cell) < m_R2 * (1 - 1e-9))
            return 3;
        return 0;
    }
    int TestElement(void* e, SelectHit* best) override
    {
        // Fails if the search ever tests the decoy of a two-table leaf.
        EXPECT_TRUE(m_Tree.Holds(e));
        const double d2 = SquaredDistance(m_C, *static_cast<GPointDouble*>(e));
        // A point exactly on the sphere is accepted, as in the brute-force loop, which uses d2 <=
        // r * r.
        if (d2 > m_R2)
            return 4;
        if (best)
            *best = {e, static_cast<float>(d2)};
        return 3;
    }

private:
    const PointTree& m_Tree;
    GPointDouble m_C;
    double m_R2;
};

// The nearest point: best-first with cell priorities. The best value is kept
// under the lock, so that list leaves may also be tested by tasks.
class NearestProc : public SelectProc3D {
public:
    explicit NearestProc(GPointDouble q) : m_Q(q) {}

    // The priority is a lower bound of the distance to any point in the cell. Once it reaches the
    // best distance so far, nothing in the cell can be nearer and the cell is dropped. With a best
    // of 0.04, a cell at squared distance 0.05 is never opened.
    int TestCell(Cell* cell) override
    {
        cell->priority = SquaredDistanceToCell(m_Q, *cell);
        VtnLock lock(m_Lock);
        return cell->priority >= m_Best ? 4 : 0;
    }
    int TestElement(void* e, SelectHit* best) override
    {
        const double d2 = SquaredDistance(m_Q, *static_cast<GPointDouble*>(e));
        // Comparison and update must happen under one lock. Otherwise two tasks could both beat
        // the old best and the farther one might write last.
        VtnLock lock(m_Lock);
        if (d2 >= m_Best)
            return 4;
        m_Best = d2;
        m_Found = e;
        if (best)
            *best = {e, static_cast<float>(d2)};
        return 3;
    }

    // Larger than any squared distance in these tests, so the first point tested is accepted.
    double m_Best = 1e300;
    void* m_Found = nullptr;

private:
    GPointDouble m_Q;
};

std::multiset<const void*> Elements(const TableCluster& hits)
{
    std::multiset<const void*> out;
    for (unsigned long i = 0; i < hits.GetCount(); ++i)
        out.insert(static_cast<const SelectHit*>(hits.GetElm(i))->element);
    return out;
}

// Sets the worker count for a test and restores it after.
class Workers {
public:
    explicit Workers(unsigned char n) : m_Before(VtnThreadFunc::GetNbParallel()) { Set(n); }
    ~Workers() { Set(static_cast<unsigned char>(m_Before)); }

private:
    // Asks again for up to about a second, because the count may not change at once. ASSERT_EQ
    // returns from the enclosing function and needs a void one, so the check stands here and not
    // in the constructor; a failure ends Set but not the test that made the object.
    static void Set(unsigned char n)
    {
        for (int i = 0; i < 200 && VtnThreadFunc::SetNbParallel(n) != n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(VtnThreadFunc::GetNbParallel(), n);
    }
    unsigned int m_Before;
};

}  // namespace

TEST(VoxOcUtil3DExplore, SphereAndNearestQueriesEqualBruteForceSerialAndParallel)
{
    const std::vector<GPointDouble> pts = RandomPoints(3000, 7);
    std::mt19937 rng(11);
    // The range reaches past the unit cube on both sides, so some queries start outside the root
    // cell and a small sphere may miss it altogether.
    std::uniform_real_distribution<double> u(-0.2, 1.2);
    for (const unsigned char workers : {1, 2, 8}) {
        Workers pool(workers);
        for (const PointTree::Leaves kind : {PointTree::List, PointTree::TwoTable, PointTree::Single}) {
            PointTree tree(pts, kind);
            for (int query = 0; query < 12; ++query) {
                const GPointDouble c(u(rng), u(rng), u(rng));
                const double r = 0.05 + 0.1 * (query % 4);
                SCOPED_TRACE(testing::Message() << int(workers) << " workers, leaves " << kind << ", query " << query);

                std::multiset<const void*> expectIn, expectOut;
                double nearestD2 = 1e300;
                for (const GPointDouble& p : tree.points) {
                    // Uses the same function and argument order as the procs, so the distances can
                    // later be compared for exact equality.
                    const double d2 = SquaredDistance(c, p);
                    (d2 <= r * r ? expectIn : expectOut).insert(&p);
                    nearestD2 = std::min(nearestD2, d2);
                }

                SphereProc sphere(tree, c, r);
                sphere.m_ParallelMode = 7;
                TableCluster in(sizeof(SelectHit), 100), out(sizeof(SelectHit), 100);
                // A copy for each search: the procs get pointers to cells and may write to them,
                // as NearestProc does with the priority.
                Cell root = tree.root;
                const int code = VoxOcUtil3D::Explore(&root, &sphere, &in, &out, nullptr);
                if (code == 3 || code == 4) {
                    // The root cell alone decided: nothing is collected.
                    EXPECT_TRUE((code == 3 ? expectOut : expectIn).empty());
                    EXPECT_EQ(in.GetCount() + out.GetCount(), 0u);
                } else {
                    EXPECT_EQ(Elements(in), expectIn);
                    EXPECT_EQ(Elements(out), expectOut);
                    // With no best hit asked for, 6 means that nothing was accepted, 5 that
                    // nothing was rejected and 0 that both occurred.
                    EXPECT_EQ(code, expectIn.empty() ? 6 : expectOut.empty() ? 5 : 0);
                }
                // Points taken with a whole cell carry 0, tested ones their
                // squared distance.
                for (unsigned long i = 0; i < in.GetCount(); ++i) {
                    const auto* hit = static_cast<const SelectHit*>(in.GetElm(i));
                    const float d2 = static_cast<float>(SquaredDistance(c, *static_cast<GPointDouble*>(hit->element)));
                    EXPECT_TRUE(hit->value == 0.0f || hit->value == d2);
                }

                for (const int mode : {0, 7}) {
                    NearestProc near(c);
                    near.m_ParallelMode = mode;
                    SelectHit best{nullptr, -1.0f};
                    root = tree.root;
                    VoxOcUtil3D::Explore(&root, &near, nullptr, nullptr, &best);
                    EXPECT_EQ(near.m_Best, nearestD2);
                    ASSERT_NE(near.m_Found, nullptr);
                    EXPECT_EQ(SquaredDistance(c, *static_cast<GPointDouble*>(near.m_Found)), nearestD2);
                    // The hit returned through best is compared only in mode 0. In mode 7 the test
                    // relies on m_Best and m_Found, which the proc itself updates under its lock.
                    if (mode == 0) {
                        EXPECT_EQ(best.element, near.m_Found);
                        EXPECT_EQ(best.value, static_cast<float>(nearestD2));
                    }
                }
            }
        }
    }
}

TEST(VoxOcUtil3DExplore, AnEmptyRootIsASearchWithoutResult)
{
    // A root without a node must end the search before any cell test. The edge is set, so only the
    // missing node marks the index as empty.
    struct NeverCalled : SelectProc3D {
        int TestCell(Cell*) override
        {
            ADD_FAILURE() << "cell test on an empty index";
            return 0;
        }
        int TestElement(void*, SelectHit*) override { return 3; }
    } proc;
    Cell empty;
    empty.edge = 1.0;
    TableCluster in(sizeof(SelectHit), 10);
    EXPECT_EQ(VoxOcUtil3D::Explore(&empty, &proc, &in, &in, nullptr), 0);
    EXPECT_EQ(in.GetCount(), 0u);
}

namespace {

// Answers scripted per element (an int) and per cell depth.
class ScriptProc : public SelectProc3D {
public:
    int rootCode = 0;
    int childCode = 0;
    std::vector<void*> tested;

    // The root is known by its edge of 1.0; cells below it have smaller edges and get childCode.
    int TestCell(Cell* cell) override { return cell->edge == 1.0 ? rootCode : childCode; }
    // The element is an int that holds its own answer. The hit is filled in for every answer, so
    // what is collected depends on the returned code alone.
    int TestElement(void* e, SelectHit* best) override
    {
        tested.push_back(e);
        const int answer = *static_cast<int*>(e);
        if (best)
            *best = {e, 0.5f};
        return answer;
    }
};

// An inner root with one list leaf in octant 5, which holds all the answers. The leaf keeps
// pointers into the vector, so answers must not change size afterwards.
struct ListTree {
    Cell root;
    std::vector<int> answers;

    explicit ListTree(std::vector<int> a) : answers(std::move(a))
    {
        root.node = VoxOcUtil3D::NodeAlloc();
        root.edge = 1.0;
        Node* leaf = VoxOcUtil3D::NodeAlloc();
        root.node->children[5] = leaf;
        VoxOcUtil3D::NodeMakeListLeaf(leaf);
        for (int& x : answers)
            leaf->TableB().RecordNewElm_I(&x);
    }
    ~ListTree()
    {
        VoxOcUtil3D::NodeDeleteChildren(root.node);
        VoxOcUtil3D::NodeFree(root.node);
    }
};

}  // namespace

TEST(VoxOcUtil3DExplore, ResultCodesFollowWhatWasAcceptedAndRejected)
{
    // rootCode and childCode are what the cell tests answer, inside and bestOut say whether an
    // inside table and a best hit are passed, and collected is the number of hits in the table.
    // Elements are tested from the last to the first: with {3, 1, 3} the last 3 is collected, the
    // 1 ends the search, and the first 3 is never tested. With a childCode of 3 the elements are
    // not tested at all, so two answers of 4 are still collected as inside.
    const struct {
        int rootCode, childCode;
        std::vector<int> answers;
        bool inside, bestOut;
        int expected;
        unsigned long collected;
    } cases[] = {
        {3, 0, {3, 3}, true, true, 3, 0},     // root wholly inside: nothing visited
        {4, 0, {3, 3}, true, true, 4, 0},     // root wholly outside
        {0, 0, {3, 3}, true, false, 5, 2},    // accepted only, collected
        {0, 0, {3, 3}, false, false, 1, 0},   // accepted only, no inside collector
        {0, 0, {4, 4}, true, false, 6, 0},    // rejected only
        {0, 0, {4, 4}, false, false, 2, 0},   // rejected only, no inside collector
        {0, 0, {3, 4}, true, true, 1, 1},     // both, with a best out
        {0, 0, {3, 4}, true, false, 0, 1},    // both, without one
        {0, 0, {0, 7}, true, true, 0, 0},     // ignored answers
        {0, 0, {3, 1, 3}, true, true, 1, 1},  // found: stops at once (tested last to first)
        {0, 0, {3, 2, 3}, true, true, 2, 1},  // stop without result
        {0, 1, {3, 3}, true, true, 1, 0},     // a child cell test stops the search
        {0, 2, {3, 3}, true, true, 2, 0},
        {0, 9, {3, 3}, true, true, 0, 0},     // a skipped child
        {0, 3, {4, 4}, true, true, 5, 2},     // a whole child cell taken as inside
        {0, 4, {3, 3}, true, true, 6, 0},     // a whole child cell taken as outside
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        ListTree tree(c.answers);
        ScriptProc proc;
        proc.rootCode = c.rootCode;
        proc.childCode = c.childCode;
        TableCluster in(sizeof(SelectHit), 10);
        SelectHit best{nullptr, 0.0f};
        // The outside table is always null here, so rejected elements show only in the result
        // code.
        EXPECT_EQ(VoxOcUtil3D::Explore(&tree.root, &proc, c.inside ? &in : nullptr, nullptr, c.bestOut ? &best : nullptr),
                  c.expected);
        EXPECT_EQ(in.GetCount(), c.collected);
    }
}

TEST(VoxOcUtil3DExplore, ZeroPriorityCellsGoBeforePositiveOnesQueuedEarlier)
{
    // Child 0 is queued first with a positive priority, child 7 after it with
    // priority 0: the depth-first cell must be explored first.
    struct OrderProc : SelectProc3D {
        std::vector<void*> order;
        int TestCell(Cell* cell) override
        {
            // Octant 0 lies low in x and gets 5.0, octant 7 lies high and gets 0.0. The root keeps
            // its priority.
            if (cell->edge < 1.0)
                cell->priority = cell->centre.x < 0 ? 5.0 : 0.0;
            return 0;
        }
        int TestElement(void* e, SelectHit*) override
        {
            order.push_back(e);
            // An answer of 0 neither accepts nor stops, so both elements are met and order records
            // the sequence.
            return 0;
        }
    } proc;
    int a = 0, b = 0;
    Cell root;
    root.node = VoxOcUtil3D::NodeAlloc();
    root.edge = 1.0;
    // Slot 0 is filled with a and slot 7 with b, so a search in plain slot order would meet a
    // first.
    for (auto [slot, element] : {std::pair{0, &a}, std::pair{7, &b}}) {
        Node* leaf = VoxOcUtil3D::NodeAlloc();
        leaf->kind = VoxOcUtil3D::SingleLeaf;
        leaf->Element() = element;
        root.node->children[slot] = leaf;
    }
    VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
    EXPECT_EQ(proc.order, (std::vector<void*>{&b, &a}));
    VoxOcUtil3D::NodeDeleteChildren(root.node);
    VoxOcUtil3D::NodeFree(root.node);
}

TEST(VoxOcUtil3DExplore, AWideBestFirstQueueLosesNoCell)
{
    // Every cell gets a positive priority and nothing is pruned: the pending
    // queue grows past its fixed part and every point is still met once.
    struct AllByDistance : SelectProc3D {
        GPointDouble q{-0.5, -0.5, -0.5};
        int TestCell(Cell* cell) override
        {
            // The added 1.0 keeps the priority positive even for a cell that contained q, so no
            // cell falls under the rule for priority 0.
            cell->priority = 1.0 + SquaredDistanceToCell(q, *cell);
            return 0;
        }
        int TestElement(void* e, SelectHit* best) override
        {
            *best = {e, 1e30f};
            return 3;
        }
    } proc;
    // At most 2 points per leaf means at least 10000 leaves for 20000 points, so many cells wait
    // in the queue at once.
    PointTree tree(RandomPoints(20000, 3), PointTree::List, 2);
    TableCluster in(sizeof(SelectHit), 1000);
    EXPECT_EQ(VoxOcUtil3D::Explore(&tree.root, &proc, &in, nullptr, nullptr), 5);
    std::multiset<const void*> expected;
    for (const GPointDouble& p : tree.points)
        expected.insert(&p);
    // The multiset comparison fails both for a point that was lost and for one that was met twice.
    EXPECT_EQ(Elements(in), expected);
}

TEST(VoxOcUtil3DExplore, AnElementWhoseTestThrowsLeavesItsLeaf)
{
    // An element of -1 makes its test throw; the others answer as scripted. Both cell codes stay
    // 0, so the leaf is opened.
    struct Throwing : ScriptProc {
        int TestElement(void* e, SelectHit* best) override
        {
            if (*static_cast<int*>(e) == -1)
                throw E_InconsistentValue();
            return ScriptProc::TestElement(e, best);
        }
    } proc;
    ListTree tree({3, -1, 3, 3});
    TableCluster in(sizeof(SelectHit), 10);
    // The exception does not reach the caller and the search goes on: the three remaining elements
    // are accepted, and with nothing rejected the result is 5.
    EXPECT_EQ(VoxOcUtil3D::Explore(&tree.root, &proc, &in, nullptr, nullptr), 5);
    EXPECT_EQ(in.GetCount(), 3u);
    // The search changes the tree here: the element whose test threw is taken out of the leaf's
    // table, so a later search will not meet it.
    TableSimple& leaf = tree.root.node->children[5]->TableB();
    EXPECT_EQ(leaf.m_Count, 3u);
    EXPECT_EQ(leaf.IsPresent(&tree.answers[1]), nullptr);
}

namespace {

// List leaves tested by tasks that take a while: the exploration must not
// return or throw while one of them still runs.
class SlowLeaves : public SelectProc3D {
public:
    // active counts the element tests running now and calls those ever started. Both are changed
    // by tasks and must be atomic. cellTests is a plain int, which is right only while cell tests
    // do not run at the same time.
    std::atomic<int> active{0};
    std::atomic<int> calls{0};
    int cellTests = 0;
    // Out of reach for the small trees here, so the search is not cut short unless a test sets a
    // lower value.
    int stopAt = 1 << 30;
    bool throwAtStop = false;

    int TestCell(Cell*) override
    {
        if (++cellTests == stopAt) {
            if (throwAtStop)
                throw E_InconsistentValue();
            return 1;
        }
        return 0;
    }
    int TestElement(void*, SelectHit*) override
    {
        ++active;
        ++calls;
        // The pause makes it likely that tasks are still running or waiting when the search is
        // told to stop.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        --active;
        return 3;
    }
};

}  // namespace

TEST(VoxOcUtil3DExplore, EarlyEndsAndExceptionsAwaitTheSubmittedTasks)
{
    Workers pool(4);
    PointTree tree(RandomPoints(2000, 5), PointTree::List, 8);
    for (const bool throwing : {false, true}) {
        SlowLeaves proc;
        proc.m_ParallelMode = SelectProc::ParallelLeaves;
        // The stop comes at the 150th cell test. A tree of 2000 points with at most 8 per leaf has
        // at least 250 leaves, so it falls in the middle of the search.
        proc.stopAt = 150;
        proc.throwAtStop = throwing;
        TableCluster in(sizeof(SelectHit), 100);
        if (throwing)
            EXPECT_THROW(VoxOcUtil3D::Explore(&tree.root, &proc, &in, nullptr, nullptr), E_InconsistentValue);
        else
            EXPECT_EQ(VoxOcUtil3D::Explore(&tree.root, &proc, &in, nullptr, nullptr), 1);
        // Read right after Explore has returned or thrown: a test still running would use proc and
        // the table, which go out of scope at the end of this loop pass.
        EXPECT_EQ(proc.active.load(), 0);
        const int calls = proc.calls.load();
        EXPECT_GT(calls, 0);
        // A task left in the queue would start during this pause and raise the count.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(proc.calls.load(), calls);
        // Each element test answers 3, so each one that ran must have left a hit, even when the
        // search ended with an exception.
        EXPECT_EQ(in.GetCount(), static_cast<unsigned long>(calls));
    }
}

TEST(VoxOcUtil3DExplore, AFailedCollectTaskRaisesAfterTheWait)
{
    Workers pool(2);
    struct FailingCollect : SelectProc3D {
        // The root is opened and its children are taken whole, so results arrive only through
        // AddResult, which throws.
        int TestCell(Cell* cell) override { return cell->edge < 1.0 ? 3 : 0; }
        int TestElement(void*, SelectHit*) override { return 3; }
        int AddResult(void*, const SelectHit*, int, void*) override { throw E_InconsistentValue(); }
    } proc;
    proc.m_ParallelMode = SelectProc::ParallelAccepted;
    PointTree tree(RandomPoints(200, 9), PointTree::List);
    TableCluster in(sizeof(SelectHit), 10);
    // Only the base class is asked for, so the failure of a task may reach the caller as another
    // kind of E_Exception than the one thrown.
    EXPECT_THROW(VoxOcUtil3D::Explore(&tree.root, &proc, &in, nullptr, nullptr), E_Exception);
}

TEST(VoxOcUtil3DNodes, NodeOperationsByKind)
{
    int element = 0;
    Node* n = VoxOcUtil3D::NodeAlloc();
    EXPECT_EQ(n->kind, VoxOcUtil3D::Inner);
    for (Node* child : n->children)
        EXPECT_EQ(child, nullptr);

    // An empty node becomes a list leaf; a list leaf stays one.
    EXPECT_EQ(VoxOcUtil3D::NodeMakeListLeaf(n), 0);
    EXPECT_EQ(n->kind, VoxOcUtil3D::ListLeaf);
    n->TableB().RecordNewElm_I(&element);
    EXPECT_EQ(VoxOcUtil3D::NodeMakeListLeaf(n), 0);
    EXPECT_EQ(n->TableB().m_Count, 1u);
    // The clear operations return 1 and change nothing when the node is of another kind, and 0
    // when they did their work.
    EXPECT_EQ(VoxOcUtil3D::NodeClearSingleLeaf(n), 1);
    EXPECT_EQ(VoxOcUtil3D::NodeClearListLeaf(n), 0);
    EXPECT_EQ(n->kind, VoxOcUtil3D::Inner);
    // The table must be reset and not just emptied, because a node that is Inner again is read as
    // having children.
    EXPECT_EQ(n->TableB().m_Slots, nullptr);
    // The first clear made the node Inner, so a second one finds no list leaf.
    EXPECT_EQ(VoxOcUtil3D::NodeClearListLeaf(n), 1);

    // A single-element leaf is neither empty nor a list leaf.
    n->kind = VoxOcUtil3D::SingleLeaf;
    n->Element() = &element;
    EXPECT_EQ(VoxOcUtil3D::NodeMakeListLeaf(n), 1);
    EXPECT_EQ(VoxOcUtil3D::NodeClearSingleLeaf(n), 0);
    EXPECT_EQ(n->kind, VoxOcUtil3D::Inner);
    EXPECT_EQ(n->Element(), nullptr);
    // Emptying a single-element leaf must not leave its element as a child.
    n->kind = VoxOcUtil3D::SingleLeaf;
    n->Element() = &element;
    VoxOcUtil3D::NodeEmptyLeaf(n);
    EXPECT_EQ(n->kind, VoxOcUtil3D::Inner);
    // An element left in the node would be followed as a child node by the next walk over the
    // tree.
    EXPECT_EQ(n->children[0], nullptr);

    // An inner node with a child keeps it.
    n->children[3] = VoxOcUtil3D::NodeAlloc();
    EXPECT_EQ(VoxOcUtil3D::NodeMakeListLeaf(n), 1);
    EXPECT_NE(n->children[3], nullptr);

    // Visited marks of the list leaves below are cleared.
    Node* leaf = n->children[3];
    VoxOcUtil3D::NodeMakeListLeaf(leaf);
    leaf->visited = 1;
    // The call returns the kind of the node it was given and walks down to the leaves below it;
    // the mark had been set on the child only.
    EXPECT_EQ(VoxOcUtil3D::NodeClearVisited(n), VoxOcUtil3D::Inner);
    EXPECT_EQ(leaf->visited, 0);

    // Two-table leaf emptied keeps its kind.
    Node* two = VoxOcUtil3D::NodeAlloc();
    two->kind = VoxOcUtil3D::TwoTableLeaf;
    two->TableA().RecordNewElm_I(&element);
    two->TableB().RecordNewElm_I(&element);
    VoxOcUtil3D::NodeEmptyLeaf(two);
    EXPECT_EQ(two->kind, VoxOcUtil3D::TwoTableLeaf);
    EXPECT_EQ(two->TableA().m_Count + two->TableB().m_Count, 0u);
    VoxOcUtil3D::NodeFree(two);

    // Frees the nodes below and sets the child slots to null, but n itself stays and needs its own
    // NodeFree.
    VoxOcUtil3D::NodeDeleteChildren(n);
    EXPECT_EQ(n->children[3], nullptr);
    VoxOcUtil3D::NodeFree(n);
}

TEST(VoxOcUtil3DNodes, DeletingATreeGivesEveryNodeBackToThePool)
{
    BlockPool& pool = Node::GetBlockPool();
    // The pool is shared by all nodes, so only the difference from this count says anything about
    // the tree below.
    const unsigned long before = pool.GetUsedCount();
    {
        // The inner block ends the tree's life before the count is read again. With at most 6
        // points per leaf, 5000 points need at least 834 leaves, well above the 100 asked for.
        PointTree tree(RandomPoints(5000, 1), PointTree::List);
        EXPECT_GT(pool.GetUsedCount(), before + 100);
    }
    EXPECT_EQ(pool.GetUsedCount(), before);
}

TEST(VoxOcUtil3DPrunePath, DetachesUpToTheFirstParentThatKeepsAChild)
{
    // root -> A -> B, A with or without a second child.
    for (const bool sibling : {false, true}) {
        Node* root = VoxOcUtil3D::NodeAlloc();
        Node* a = VoxOcUtil3D::NodeAlloc();
        Node* b = VoxOcUtil3D::NodeAlloc();
        root->children[1] = a;
        a->children[6] = b;
        if (sibling)
            a->children[2] = VoxOcUtil3D::NodeAlloc();
        // PrunePath expects the nodes from the root down to the one to detach, each a child of the
        // one before.
        TableSimple path;
        for (Node* n : {root, a, b})
            path.RecordNewElm_I(n);
        // Detaching b leaves a without children unless it has the sibling. With the sibling the
        // walk stops at a, returns 0 and the path keeps root and a; without it a is detached too,
        // the result is 1 and only the root is left in the path.
        EXPECT_EQ(VoxOcUtil3D::PrunePath(&path, 1), sibling ? 0 : 1);
        EXPECT_EQ(a->children[6], nullptr);
        if (sibling) {
            EXPECT_EQ(root->children[1], a);
            EXPECT_EQ(path.m_Count, 2u);
        } else {
            EXPECT_EQ(root->children[1], nullptr);
            EXPECT_EQ(path.m_Count, 1u);
        }
        VoxOcUtil3D::NodeDeleteChildren(root);
        VoxOcUtil3D::NodeFree(root);
    }

    Node* alone = VoxOcUtil3D::NodeAlloc();
    TableSimple path;
    path.RecordNewElm_I(alone);
    // A path of the root alone has nothing to detach. The root stays in the path and is not freed,
    // so the test frees it.
    EXPECT_EQ(VoxOcUtil3D::PrunePath(&path, 1), 1);
    EXPECT_EQ(path.m_Count, 1u);
    VoxOcUtil3D::NodeFree(alone);
}

namespace {

// Collects the leaf cells at or below c with their centres and edges, using the same octant bits
// as PointTree::Fill. A cell that is itself a leaf gives just itself.
void Leaves(const Cell& c, std::vector<Cell>& out)
{
    if (c.node->kind != VoxOcUtil3D::Inner) {
        out.push_back(c);
        return;
    }
    for (int i = 0; i < 8; ++i) {
        if (!c.node->children[i])
            continue;
        Cell child;
        const double q = c.edge / 4;
        child.node = c.node->children[i];
        child.centre.Init(c.centre.x + (i & 4 ? q : -q), c.centre.y + (i & 2 ? q : -q), c.centre.z + (i & 1 ? q : -q));
        child.edge = c.edge / 2;
        Leaves(child, out);
    }
}

// True when the cubes, with b moved by dx along x, come closer than tol on all three axes. The
// comparison is strict: with a tol of 0, cubes that only share a face do not overlap.
bool Overlap(const Cell& a, const Cell& b, double dx, double tol)
{
    const double reach = a.edge / 2 + b.edge / 2 + tol;
    return std::fabs(b.centre.x + dx - a.centre.x) < reach && std::fabs(b.centre.y - a.centre.y) < reach &&
           std::fabs(b.centre.z - a.centre.z) < reach;
}

}  // namespace

TEST(VoxOcUtil3DIntersectOctrees, PairsEachLeafWithACoveringCellOfTheOther)
{
    PointTree a(RandomPoints(400, 21), PointTree::List, 4);
    std::vector<GPointDouble> shifted = RandomPoints(400, 22);
    for (GPointDouble& p : shifted)
        p.x = p.x * 0.999;  // inside the same root cube
    PointTree b(shifted, PointTree::List, 4);

    // Box b moved 2 along x: apart by one edge, closer than the tolerance or not.
    const GVector3 far(2.0, 0.0, 0.0);
    // The centres are 2 apart and the half edges add up to 1, which leaves a gap of 1. A tolerance
    // of 0.5 does not bridge it and the result is null, not an empty table; 1.5 does. The caller
    // owns a returned table.
    EXPECT_EQ(VoxOcUtil3D::IntersectOctrees(&a.root, &b.root, &far, 0.5f), nullptr);
    std::unique_ptr<TableCluster> near(VoxOcUtil3D::IntersectOctrees(&a.root, &b.root, &far, 1.5f));
    ASSERT_NE(near, nullptr);

    std::unique_ptr<TableCluster> pairs(VoxOcUtil3D::IntersectOctrees(&a.root, &b.root, nullptr, 0.0f));
    ASSERT_NE(pairs, nullptr);
    std::vector<Cell> leavesA, leavesB;
    Leaves(a.root, leavesA);
    Leaves(b.root, leavesB);
    std::set<const Node*> paired;
    for (unsigned long i = 0; i < pairs->GetCount(); ++i) {
        const auto* pair = static_cast<const VoxOcUtil3D::CellPair*>(pairs->GetElm(i));
        // The first cell of a pair is always a leaf of a, while the second may be an inner cell of
        // b that stands for all the leaves below it.
        EXPECT_NE(pair->a.node->kind, VoxOcUtil3D::Inner);
        EXPECT_TRUE(paired.insert(pair->a.node).second) << "a leaf paired twice";
        // The cover holds every leaf of b that meets the a leaf.
        std::vector<Cell> under;
        Leaves(pair->b, under);
        for (const Cell& lb : leavesB) {
            if (!Overlap(pair->a, lb, 0.0, 0.0))
                continue;
            // Cells are compared by node, because the geometry in the pairs and in the lists here
            // is worked out separately.
            const bool covered = std::any_of(under.begin(), under.end(), [&](const Cell& u) { return u.node == lb.node; });
            EXPECT_TRUE(covered);
        }
    }
    // A leaf of a may go unpaired: octants without points have no node, so there may be no leaf of
    // b beside it. It must be paired exactly when it meets at least one.
    for (const Cell& la : leavesA) {
        const bool meets = std::any_of(leavesB.begin(), leavesB.end(), [&](const Cell& lb) { return Overlap(la, lb, 0.0, 0.0); });
        EXPECT_EQ(paired.count(la.node), meets ? 1u : 0u);
    }
}

// A skip that holds for every cube wholly above a plane (so for every cube
// inside one it holds for) gives the pairs of the plain pairing less those
// of the leaves it holds for, in the same order, and spares the walk below
// the inner cells it holds for: it is asked fewer times than there are
// leaves.
TEST(VoxOcPairing, ASkipDropsItsCellsAndTheirSubtrees)
{
    PointTree a(RandomPoints(2000, 31), PointTree::List, 4);
    PointTree b(RandomPoints(300, 32), PointTree::List, 8);
    // Passed to the skip through a const pointer, hence the mutable counter.
    struct Above {
        double x;
        mutable unsigned long asked = 0;
    } above{0.3};
    // Captures nothing; the plane and the counter come in through the context pointer. A cell is
    // skipped when its low x face lies above the plane: centre 0.75 with edge 0.5 starts at 0.5,
    // above 0.3, so the whole high half of the root is dropped without going further down.
    auto skip = [](const VoxOcUtil3D::CellPair& pair, const void* context) {
        const auto* plane = static_cast<const Above*>(context);
        ++plane->asked;
        return pair.a.centre.x - pair.a.edge / 2 > plane->x;
    };
    std::unique_ptr<TableCluster> plain(VoxOcUtil3D::IntersectOctrees(&a.root, &b.root, nullptr, 0.01f));
    std::unique_ptr<TableCluster> skipped(
        VoxOcPairing::Pairs(&a.root, &b.root, nullptr, 0.01f, skip, &above));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(skipped, nullptr);
    std::vector<const VoxOcUtil3D::CellPair*> kept;
    for (unsigned long i = 0; i < plain->GetCount(); ++i) {
        const auto* pair = static_cast<const VoxOcUtil3D::CellPair*>(plain->GetElm(i));
        // The exact opposite of the skip, applied to the leaves of the plain pairing. A leaf at
        // 0.3125 with edge 0.125 starts at 0.25 and is kept.
        if (pair->a.centre.x - pair->a.edge / 2 <= above.x)
            kept.push_back(pair);
    }
    // Makes sure that the plane removes at least one pair; otherwise the comparison below would
    // also pass with a skip that is ignored.
    ASSERT_LT(kept.size(), plain->GetCount());
    ASSERT_EQ(skipped->GetCount(), kept.size());
    for (unsigned long i = 0; i < kept.size(); ++i) {
        const auto* pair = static_cast<const VoxOcUtil3D::CellPair*>(skipped->GetElm(i));
        // Compared index by index, so the order of the remaining pairs must be unchanged too.
        EXPECT_EQ(pair->a.node, kept[i]->a.node) << i;
        EXPECT_EQ(pair->b.node, kept[i]->b.node) << i;
    }
    // Had the skip been asked at each leaf of a with a partner, the count would be at least the
    // number of plain pairs. It stays lower only if whole subtrees are left out.
    EXPECT_LT(above.asked, plain->GetCount());

    // A skip that holds everywhere leaves no pair.
    auto all = [](const VoxOcUtil3D::CellPair&, const void*) { return true; };
    EXPECT_EQ(VoxOcPairing::Pairs(&a.root, &b.root, nullptr, 0.01f, all, nullptr), nullptr);
}
