#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <random>
#include <tuple>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointSimple.h"
#include "core/spatial/PointOctree.h"

namespace {

bool Near(const GPointSimple& a, const GPointSimple& b, double t)
{
    return std::fabs(float(a.x - b.x)) < t && std::fabs(float(a.y - b.y)) < t && std::fabs(float(a.z - b.z)) < t;
}

}  // namespace

TEST(PointOctree, InsertionCases)
{
    PointOctree tree;
    GPointSimple a(0, 0, 0), b(0.5f, 0.5f, 0.5f), c(0.5f, 1.6f, 0.5f), far(1000, -2000, 3000);
    long inserted = -1;
    EXPECT_EQ(tree.InsertUnique(&a, 1.0, 0, &inserted), &a);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(tree.m_Root->kind, VoxOcUtil3D::SingleLeaf);
    // Within 1 on every axis: the held point.
    EXPECT_EQ(tree.InsertUnique(&b, 1.0, 0, &inserted), &a);
    EXPECT_EQ(inserted, 0);
    // 1.6 on y: stored, splitting the leaf as deep as needed.
    EXPECT_EQ(tree.InsertUnique(&c, 1.0, 0, &inserted), &c);
    EXPECT_EQ(inserted, 1);
    // Far outside: the root doubles until it holds it; the others stay found.
    const double edge = tree.m_Edge;
    EXPECT_EQ(tree.InsertUnique(&far, 1.0), &far);
    EXPECT_GT(tree.m_Edge, 1000 * edge);
    GPointSimple a2(0.1f, -0.2f, 0.3f), c2(0.4f, 1.9f, 0.6f), far2(1000.5f, -2000, 3000);
    EXPECT_EQ(tree.InsertUnique(&a2, 1.0), &a);
    EXPECT_EQ(tree.InsertUnique(&c2, 1.0), &c);
    EXPECT_EQ(tree.InsertUnique(&far2, 1.0), &far);
    // Copies are new points; with m_OwnsCopies the octree deletes them.
    GPointSimple d(7, 7, 7);
    GPointSimple* copy = tree.InsertUnique(&d, 1.0, 1, &inserted);
    EXPECT_NE(copy, &d);
    EXPECT_EQ(copy->x, 7.0f);
    delete copy;
    tree.Destroy();
    EXPECT_EQ(tree.m_Root, nullptr);
    // Tolerance 0 is the absolute accuracy (1e-5).
    GPointSimple e(0, 0, 0), f(0.000005f, 0, 0), g(0.00002f, 0, 0);
    EXPECT_EQ(tree.InsertUnique(&e, 0.0), &e);
    EXPECT_EQ(tree.InsertUnique(&f, 0.0), &e);
    EXPECT_EQ(tree.InsertUnique(&g, 0.0), &g);
    // Coordinates that are not finite are refused.
    GPointSimple bad(NAN, 0, 0), inf(0, INFINITY, 0);
    EXPECT_THROW(tree.InsertUnique(&bad, 0.0), E_InconsistentValue);
    EXPECT_THROW(tree.InsertUnique(&inf, 0.0), E_InconsistentValue);
    tree.Destroy();

    PointOctree owner;
    owner.m_OwnsCopies = 1;
    GPointSimple h(1, 2, 3);
    owner.InsertUnique(&h, 0.5, 1);
}

TEST(PointOctree, RandomPointsKeepTheInvariant)
{
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(-10, 10);
    std::deque<GPointSimple> pts;
    for (int k = 0; k < 100000; ++k)
        pts.emplace_back(u(rng), u(rng), u(rng) * 0.05f);
    const double t = 0.3;
    PointOctree tree;
    std::vector<const GPointSimple*> kept;
    std::vector<const GPointSimple*> answer;
    for (GPointSimple& p : pts) {
        long inserted = 0;
        const GPointSimple* r = tree.InsertUnique(&p, t, 0, &inserted);
        answer.push_back(r);
        if (inserted)
            kept.push_back(&p);
        else
            EXPECT_TRUE(Near(*r, p, t));
    }
    // Brute force on a grid of cells of the tolerance: no two kept points
    // within t, and every refused point had a kept one within t.
    std::map<std::tuple<int, int, int>, std::vector<const GPointSimple*>> grid;
    auto cell = [&](const GPointSimple& p) {
        return std::make_tuple(int(std::floor(p.x / t)), int(std::floor(p.y / t)), int(std::floor(p.z / t)));
    };
    for (const GPointSimple* p : kept)
        grid[cell(*p)].push_back(p);
    long pairs = 0;
    for (const GPointSimple* p : kept) {
        auto [cx, cy, cz] = cell(*p);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto it = grid.find({cx + dx, cy + dy, cz + dz});
                    if (it == grid.end())
                        continue;
                    for (const GPointSimple* q : it->second)
                        pairs += q != p && Near(*p, *q, t);
                }
    }
    EXPECT_EQ(pairs, 0);
    EXPECT_GT(kept.size(), 1000u);
}
