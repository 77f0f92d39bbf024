// The exact-coordinate shortcut of VertexOctree: it must answer what the
// descent answers and never name a point the tree no longer holds.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/spatial/VertexOctree.h"
#include "core/runtime/GPointDouble.h"

namespace {

GPointDouble* Add(VertexOctree& tree, double x, double y, double z, long* isNew)
{
    GPointDouble p(x, y, z);
    return tree.FindOrInsert(&p, 1e-6, 1, isNew);
}

}  // namespace

TEST(VertexOctreeHash, ExactRepeatsFindTheStoredPointThroughRemovalsAndReinsertions)
{
    VertexOctree tree(1);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
    std::vector<GPointDouble> points;
    std::vector<GPointDouble*> stored;
    long isNew = -1;
    // Enough points to make the shortcut grow several times.
    for (int i = 0; i < 3000; ++i) {
        points.emplace_back(coord(rng), coord(rng), coord(rng));
        stored.push_back(Add(tree, points.back().x, points.back().y, points.back().z, &isNew));
        ASSERT_EQ(isNew, 1);
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        ASSERT_EQ(Add(tree, points[i].x, points[i].y, points[i].z, &isNew), stored[i]);
        ASSERT_EQ(isNew, 0);
    }

    // Every other point leaves; the others must still be found, the removed
    // ones not, and a point stored again at a removed place is a new one.
    for (std::size_t i = 0; i < points.size(); i += 2)
        ASSERT_EQ(tree.Remove(points[i], 1), 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        GPointDouble* found = tree.Find(points[i], 1e-6);
        ASSERT_EQ(found, i % 2 == 0 ? nullptr : stored[i]) << i;
    }
    for (std::size_t i = 0; i < points.size(); i += 2) {
        GPointDouble* again = Add(tree, points[i].x, points[i].y, points[i].z, &isNew);
        ASSERT_EQ(isNew, 1);
        ASSERT_EQ(tree.Find(points[i], 1e-6), again);
    }
}

TEST(VertexOctreeHash, SignedZerosAreOneCoordinate)
{
    VertexOctree tree(1);
    long isNew = -1;
    GPointDouble* a = Add(tree, 0.0, -0.0, 5.0, &isNew);
    GPointDouble* b = Add(tree, -0.0, 0.0, 5.0, &isNew);
    EXPECT_EQ(b, a);
    EXPECT_EQ(isNew, 0);
}

TEST(VertexOctreeHash, EmptiedAndClearedTreesForgetTheirPoints)
{
    VertexOctree tree(1);
    long isNew = -1;
    Add(tree, 1.0, 2.0, 3.0, &isNew);
    Add(tree, 4.0, 5.0, 6.0, &isNew);
    // DeleteVertices frees the points but keeps the nodes.
    tree.DeleteVertices();
    EXPECT_EQ(tree.Find(GPointDouble(1.0, 2.0, 3.0), 1e-6), nullptr);
    GPointDouble* fresh = Add(tree, 1.0, 2.0, 3.0, &isNew);
    EXPECT_EQ(isNew, 1);
    EXPECT_EQ(tree.Find(GPointDouble(1.0, 2.0, 3.0), 1e-6), fresh);

    tree.Clear();
    EXPECT_EQ(tree.Find(GPointDouble(1.0, 2.0, 3.0), 1e-6), nullptr);
    Add(tree, 1.0, 2.0, 3.0, &isNew);
    EXPECT_EQ(isNew, 1);

    // Removing the last point empties the tree; it starts again cleanly.
    EXPECT_EQ(tree.Remove(GPointDouble(1.0, 2.0, 3.0), 1), 0);
    EXPECT_EQ(tree.GetRoot(), nullptr);
    Add(tree, 1.0, 2.0, 3.0, &isNew);
    EXPECT_EQ(isNew, 1);
}

namespace {

// Same shape, same kinds, same held coordinates.
bool SameShape(const VertexOctree::Node* a, const VertexOctree::Node* b)
{
    if (!a || !b)
        return a == b;
    if (a->kind != b->kind)
        return false;
    if (a->kind == VertexOctree::KindLeaf) {
        const auto* pa = static_cast<const GPointDouble*>(a->slots[0]);
        const auto* pb = static_cast<const GPointDouble*>(b->slots[0]);
        if (!pa || !pb)
            return pa == pb;
        return pa->x == pb->x && pa->y == pb->y && pa->z == pb->z;
    }
    for (int i = 0; i < 8; ++i)
        if (!SameShape(static_cast<const VertexOctree::Node*>(a->slots[i]),
                       static_cast<const VertexOctree::Node*>(b->slots[i])))
            return false;
    return true;
}

}  // namespace

TEST(VertexOctreeHash, RemovingSeveralAtOnceLeavesTheTreeOfOneByOne)
{
    VertexOctree one(1), several(1);
    std::mt19937 rng(9);
    // Clustered points make deep shared paths, where pruning meets.
    std::uniform_real_distribution<float> coord(0.0f, 1.0f);
    std::vector<GPointDouble> points;
    long isNew = -1;
    for (int i = 0; i < 600; ++i) {
        const float s = i % 3 == 0 ? 1e-3f : 1.0f;
        points.emplace_back(s * coord(rng), s * coord(rng), s * coord(rng));
        Add(one, points.back().x, points.back().y, points.back().z, &isNew);
        Add(several, points.back().x, points.back().y, points.back().z, &isNew);
    }
    const GPointDouble absent(5.0, 5.0, 5.0), outside(1e6, 0.0, 0.0);
    for (std::size_t i = 0; i + 3 <= points.size(); i += 3) {
        // Each group also names a point the tree lacks, and some name one
        // point twice: those act as Remove would, that is not at all.
        std::vector<const GPointDouble*> group = {&points[i], &points[i + 1], &points[i + 2],
                                                  i % 2 ? &absent : &outside};
        if (i % 9 == 0)
            group[3] = &points[i];
        for (const GPointDouble* p : group)
            one.Remove(*p, 1);
        several.RemoveSeveral(group.data(), static_cast<int>(group.size()), 1);
        ASSERT_TRUE(SameShape(one.GetRoot(), several.GetRoot())) << i;
        if (i + 3 < points.size()) {
            ASSERT_NE(several.Find(points[i + 3], 1e-9), nullptr);
        }
        ASSERT_EQ(several.Find(points[i], 1e-9), nullptr);
    }
    EXPECT_EQ(several.GetRoot(), nullptr);
}
