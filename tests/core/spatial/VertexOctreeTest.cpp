/*
 * Checks VertexOctree through its results and its tree shape: matching within a tolerance, growth
 * of the root, rejection of bad input, exact removal and the path a descent records. FindOrInsert
 * either returns a point already held or stores a new one, and isNew tells which, so most tests
 * check the returned pointer and the flag together. Find, FindLeaf, GetRoot and GetEdge then show
 * what the call left in the tree. Ownership varies by test: some trees hold the caller's own
 * vertices, others hold copies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/spatial/VertexOctree.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

// Feeds heap points to a tree that keeps the very pointer it is given (third argument 0). When
// FindOrInsert answers with an earlier point instead, the new one was not taken over and Add frees
// it, so callers may compare the results by address but must not delete them.
struct PointTree {
    VertexOctree tree{1};
    GPointDouble* Add(double x, double y, double z, long* isNew, double tol = 0.0)
    {
        auto* p = new GPointDouble(x, y, z);
        GPointDouble* r = tree.FindOrInsert(p, tol, 0, isNew);
        if (r != p)
            delete p;
        return r;
    }
};

}  // namespace

TEST(VertexOctree, MatchesOnlyStrictlyWithinTheToleranceOnEveryAxis)
{
    const double acc = Util1::AbsoluteAccuracyGet();
    struct Case {
        double dx, dy, dz, tol;
        bool same;
    } cases[] = {
        {0.5, 0.5, 0.5, 1.0, true},   {0.999, -0.999, 0.999, 1.0, true}, {1.0, 0.0, 0.0, 1.0, false},
        {0.0, 0.0, -1.0, 1.0, false}, {0.9, 0.9, 1.5, 1.0, false},
        // A tolerance of 0 stands for the global absolute accuracy.
        {0.9 * acc, 0.0, 0.0, 0.0, true}, {1.1 * acc, 0.0, 0.0, 0.0, false},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case, so the second point can only match the first. An offset
        // equal to the tolerance (1.0 against 1.0) already counts as a different point, and one
        // axis out of range is enough, as in (0.9, 0.9, 1.5).
        PointTree t;
        long isNew = -1;
        GPointDouble* first = t.Add(3.0, 4.0, 5.0, &isNew, c.tol);
        EXPECT_EQ(isNew, 1);
        GPointDouble* second = t.Add(3.0 + c.dx, 4.0 + c.dy, 5.0 + c.dz, &isNew, c.tol);
        EXPECT_EQ(second == first, c.same) << c.dx << " " << c.dy << " " << c.dz;
        EXPECT_EQ(isNew, c.same ? 0 : 1);
    }
}

TEST(VertexOctree, FirstPointMakesARootOfEdgeToleranceAndFarPointsGrowIt)
{
    PointTree t;
    long isNew = 0;
    t.Add(1.0, 2.0, 3.0, &isNew, 0.5);
    EXPECT_EQ(t.tree.GetEdge(), 0.5);
    EXPECT_EQ(t.tree.GetCentre().x, 1.0);
    EXPECT_EQ(t.tree.GetRoot()->kind, VertexOctree::KindLeaf);

    unsigned child = 0;
    double q = 0.0;
    GPointDouble c;
    // Outside the root there is no leaf, and child then tells which octant the present root would
    // take in a larger one. The target has a lower x, so the old root goes high in x (4); its z of
    // 3000 is above, so the old root goes low in z (0).
    EXPECT_EQ(t.tree.FindLeaf(GPointDouble(-1000.0, 2.0, 3000.0), child, q, c, nullptr, nullptr), nullptr);
    EXPECT_EQ(child, 4u + 2u + 0u);  // the old root sits high in x, high in y (equal), low in z

    GPointDouble* far = t.Add(-1000.0, 2.0, 3000.0, &isNew, 0.5);
    EXPECT_EQ(isNew, 1);
    EXPECT_GE(t.tree.GetEdge(), 3000.0);
    // Growth doubles the edge, so edge / 0.5 must be a whole power of two. The first such edge to
    // reach 3000 is 4096, which is 0.5 doubled 13 times.
    EXPECT_EQ(std::log2(t.tree.GetEdge() / 0.5), std::floor(std::log2(t.tree.GetEdge() / 0.5)));
    EXPECT_EQ(t.tree.Find(GPointDouble(1.2, 2.2, 3.2), 0.5)->x, 1.0);
    EXPECT_EQ(t.tree.Find(GPointDouble(-1000.1, 2.0, 3000.1), 0.5), far);
}

// Points on a lattice of spacing 3t (so that each query has one answer and
// no leaf is narrower than the tolerance box), queried with offsets just
// under t along one axis: the probes across cell faces and mid-planes must
// find every point. (Offsets along several axes at once may reach a finer
// neighbouring cell that no probe point falls into; such misses are
// accepted.)
TEST(VertexOctree, FindsEveryStoredPointAcrossCellFaces)
{
    const double tol = 0.01;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cell(-40, 40);
    std::uniform_real_distribution<double> jitter(0.0, 0.999 * tol);
    VertexOctree tree(1);
    std::vector<GVertex*> stored;
    for (int i = 0; i < 3000; ++i) {
        // Two draws may give the same lattice point. Its coordinates are then identical, so the
        // point returned must equal v exactly and is not recorded a second time.
        GVertex v(cell(rng) * 3 * tol, cell(rng) * 3 * tol, cell(rng) * 3 * tol);
        long isNew = 0;
        GVertex* r = tree.FindOrInsert(v, tol, 1, &isNew);
        if (isNew)
            stored.push_back(r);
        else
            EXPECT_TRUE(r->x == v.x && r->y == v.y && r->z == v.z);
    }
    for (GVertex* s : stored) {
        for (int axis = 0; axis < 3; ++axis) {
            for (double sign : {-1.0, 1.0}) {
                GVertex q(*s);
                const double d = sign * jitter(rng);
                (axis == 0 ? q.x : axis == 1 ? q.y : q.z) += d;
                EXPECT_EQ(tree.Find(q, tol), s);
                long isNew = -1;
                EXPECT_EQ(tree.FindOrInsert(q, tol, 1, &isNew), s);
                EXPECT_EQ(isNew, 0);
            }
        }
        // Lattice points are 3 * tol apart, so a query 1.5 * tol along x lies 1.5 * tol from this
        // point and at least as far from the next one: neither may match.
        GVertex miss(s->x + 1.5 * tol, s->y, s->z);
        EXPECT_EQ(tree.Find(miss, tol), nullptr);
    }
}

TEST(VertexOctree, RejectsNonFiniteInputAndRunawayGrowthWithoutChangingTheTree)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    PointTree t;
    long isNew = 0;
    GPointDouble* origin = t.Add(0.0, 0.0, 0.0, &isNew);
    const double edge = t.tree.GetEdge();
    for (const GPointDouble& bad : {GPointDouble(nan, 0, 0), GPointDouble(0, inf, 0), GPointDouble(0, 0, -inf)}) {
        // A modifiable copy is needed because FindOrInsert takes a pointer to a non-const point.
        GPointDouble p = bad;
        EXPECT_THROW(t.tree.FindOrInsert(&p, 0.0, 0, &isNew), E_InconsistentValue);
    }
    GPointDouble p(1.0, 1.0, 1.0);
    for (double tol : {-1.0, nan, inf})
        EXPECT_THROW(t.tree.FindOrInsert(&p, tol, 0, &isNew), E_InconsistentValue);
    EXPECT_EQ(t.tree.GetEdge(), edge);

    // Too far apart for the cells to stay finite.
    GPointDouble huge(1.7e308, -1.7e308, 0.0);
    EXPECT_THROW(t.tree.FindOrInsert(&huge, 0.0, 0, &isNew), E_InconsistentValue);
    EXPECT_EQ(t.tree.Find(GPointDouble(0, 0, 0), 0.0), origin);

    // On an empty tree the check must come before the root is made, or a rejected point would
    // leave a root behind.
    VertexOctree empty;
    GVertex1 v(nan, 0, 0);
    int fresh = 0;
    EXPECT_THROW(empty.FindOrInsert(&v, 0.0, nullptr, &fresh), E_InconsistentValue);
    EXPECT_EQ(empty.GetRoot(), nullptr);
}

TEST(VertexOctree, RemoveTakesOutTheExactLeafAndEmptiedAncestors)
{
    // The vertices live on the stack, so Remove is called with 0 as its last argument and leaves
    // them to the test. It returns 0 when a point was taken out and 1 when there was nothing to
    // remove.
    VertexOctree tree(0);
    GVertex1 a(0, 0, 0), b(1, 0, 0), c(1, 1, 1);
    int isNew = 0;
    for (GVertex1* v : {&a, &b, &c})
        EXPECT_EQ(tree.FindOrInsert(v, 0.1, nullptr, &isNew), v);

    // Removal ignores the tolerance: 0.01 off in z would still match in a search with 0.1, yet
    // nothing is removed.
    EXPECT_EQ(tree.Remove(GVertex1(1, 0, 0.01), 0), 1);  // near but not exact
    EXPECT_EQ(tree.Remove(GVertex1(50, 0, 0), 0), 1);    // outside the root
    EXPECT_EQ(tree.Remove(b, 0), 0);
    EXPECT_EQ(tree.Find(b, 0.1), nullptr);
    EXPECT_EQ(tree.Find(a, 0.1), &a);
    EXPECT_EQ(tree.Find(c, 0.1), &c);
    EXPECT_EQ(tree.Remove(b, 0), 1);

    // Freed inner nodes leave no empty chain behind: a point can be stored
    // again at the removed place.
    EXPECT_EQ(tree.FindOrInsert(&b, 0.1, nullptr, &isNew), &b);
    EXPECT_EQ(isNew, 1);

    EXPECT_EQ(tree.Remove(a, 0), 0);
    EXPECT_EQ(tree.Remove(b, 0), 0);
    EXPECT_EQ(tree.Remove(c, 0), 0);
    EXPECT_EQ(tree.GetRoot(), nullptr);
    EXPECT_EQ(tree.Remove(c, 0), 1);

    VertexOctree owning(0);
    auto* held = new GVertex1(2, 2, 2);
    owning.FindOrInsert(held, 0.0, nullptr, &isNew);
    EXPECT_EQ(owning.Remove(GVertex1(2, 2, 2), 1), 0);  // frees held (checked by the leak sanitizer)
}

TEST(VertexOctree, CopiesBelongToTheTreeAndPathsListTheDescent)
{
    VertexOctree tree(1);
    GVertex1 a(0, 0, 0), b(0.25, 0, 0);
    int isNew = 0;
    GVertex1* ca = tree.FindOrInsert(&a, 0.1, &a, &isNew);
    // With a vertex as third argument the tree stores a copy of its own. The coordinates come from
    // the first argument: cb has the x of b, 0.25, although a is passed as the third.
    GVertex1* cb = tree.FindOrInsert(&b, 0.1, &a, &isNew);
    EXPECT_NE(ca, &a);
    EXPECT_NE(cb, &b);
    EXPECT_EQ(cb->x, 0.25);
    EXPECT_EQ(ca->m_WorkPtr, nullptr);

    TableSimple path;
    unsigned child = 0;
    double q = 0.0;
    GPointDouble centre;
    VertexOctree::Node* leaf = tree.FindLeaf(b, child, q, centre, nullptr, &path);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->kind, VertexOctree::KindLeaf);
    EXPECT_EQ(leaf->slots[0], cb);
    EXPECT_GE(path.m_Count, 2ul);
    // The entries of a TableSimple begin at m_Start, not necessarily at slot 0. The path runs from
    // the root to the leaf, both included.
    EXPECT_EQ(path.m_Slots[path.m_Start], tree.GetRoot());
    EXPECT_EQ(path.m_Slots[path.m_Start + path.m_Count - 1], leaf);

    tree.DeletePoints();
    EXPECT_EQ(tree.Find(a, 0.1), nullptr);
    tree.Clear();
    EXPECT_EQ(tree.GetRoot(), nullptr);
    EXPECT_EQ(tree.GetEdge(), 0.0);
}
