// The selection procedures that search the octree of a point cloud, checked
// against brute force over random clouds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/spatial/SelPrcCube2.h"
#include "core/cloud/SelPrcCyl.h"
#include "core/spatial/SelPrcLnPnt.h"
#include "core/cloud/SelPrcPlane.h"
#include "core/cloud/SelPrcPlane2.h"
#include "core/spatial/SelPrcPnt.h"
#include "core/spatial/SelPrcPnt2.h"
#include "core/cloud/SelPrcPntBox.h"
#include "core/cloud/SelPrcPntBox2.h"
#include "core/spatial/SelPrcSph.h"
#include "core/spatial/SelPrcSph2.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxCube.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GPointSimpleCol.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/Util1.h"

namespace {

using Node = VoxOcUtil3D::Node;
using Cell = VoxOcUtil3D::Cell;

// A cloud of uniform points with a dense clump and a few duplicates, so that
// the octree has leaves of very different sizes.
class CloudSearch : public ::testing::Test {
protected:
    // Runs before each test, so each one gets its own cloud of 4000 + 1500 + 5 = 5505 points. The
    // order of the steps matters: all points go in first, then the octree is enabled, fetched and
    // asked for its root cell. The asserts end the set-up early, and googletest then skips the
    // test body, so no test runs on a null octree.
    void SetUp() override
    {
        // The fixed seed makes a run repeatable. C++ leaves the evaluation order of the three
        // u(rng) arguments open, so another compiler may swap coordinates; the tests therefore
        // take their expectations from the cloud itself and not from stored numbers.
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-10.0f, 10.0f);
        std::normal_distribution<float> clump(0.0f, 0.3f);
        for (int i = 0; i < 4000; ++i)
            m_Cloud.AddPointInMemory(GPointSimple(u(rng), u(rng), u(rng)));
        // The clump is centred on (3, -2, 1) with a deviation of 0.3 per axis. The plane section
        // test aims its odd queries at this centre, so the two places must change together.
        for (int i = 0; i < 1500; ++i)
            m_Cloud.AddPointInMemory(GPointSimple(3.0f + clump(rng), -2.0f + clump(rng), 1.0f + clump(rng)));
        // SphereEdgeCases expects exactly these five points at (1, 1, 1) for a sphere of radius 0;
        // changing the count or the place breaks it.
        for (int i = 0; i < 5; ++i)
            m_Cloud.AddPointInMemory(GPointSimple(1.0f, 1.0f, 1.0f));
        m_Cloud.OptimStructEnable(1);
        m_Octree = m_Cloud.OptimStructGet();
        ASSERT_NE(m_Octree, nullptr);
        ASSERT_EQ(m_Octree->CountPoints(), m_Cloud.GetNumber());
        m_Octree->RootCell(m_Root);
    }

    // Gives the addresses of the points inside m_Cloud, not copies. The searches report elements
    // by address, so hits can be compared directly with these, and the five equal points stay five
    // different entries.
    std::vector<GPointSimple*> Points()
    {
        std::vector<GPointSimple*> all;
        for (unsigned long i = 0; i < m_Cloud.GetNumber(); ++i)
            all.push_back(m_Cloud.GetPointPtr(i));
        return all;
    }

    // The range of 13 reaches past the uniform points, which stay within 10, so that some queries
    // start outside the cloud and others within it.
    GPointSimple RandomQuery(std::mt19937& rng)
    {
        std::uniform_real_distribution<float> u(-13.0f, 13.0f);
        return GPointSimple(u(rng), u(rng), u(rng));
    }

    // Every element of the hits and of the whole cells collected.
    static std::multiset<GPointSimple*> Collected(const TableCluster& hits)
    {
        // A multiset, because an element reported twice must make the comparison with the
        // brute-force result fail; a set would hide the repeat.
        std::multiset<GPointSimple*> s;
        for (unsigned long i = 0; i < hits.GetCount(); ++i)
            s.insert(static_cast<GPointSimple*>(static_cast<SelectHit*>(hits.GetElm(i))->element));
        return s;
    }

    GCloud m_Cloud;
    CloudOctree* m_Octree = nullptr;
    // The tests copy this cell before each search, since Explore takes a pointer to a cell it may
    // write to.
    Cell m_Root;
};

TEST_F(CloudSearch, NearestPointEqualsBruteForce)
{
    std::mt19937 rng(3);
    const auto all = Points();
    for (int q = 0; q < 300; ++q) {
        const GPointSimple p = RandomQuery(rng);
        float expected = 1e30f;
        for (GPointSimple* e : all)
            expected = std::min(expected, p.SquareDistPointsF(*e));
        // The bound is a squared distance, as is m_Best, which is compared with SquareDistPointsF
        // below. Starting from 1e30 lets any point of the cloud improve on it.
        SelPrcPnt proc(GPointDouble(p), 1e30f, 0.0f);
        SelectHit best{nullptr, 0.0f};
        Cell root = m_Root;
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best);
        // Must be fatal, since the element is dereferenced two lines further on.
        ASSERT_NE(best.element, nullptr);
        EXPECT_FLOAT_EQ(proc.m_Best, expected);
        // Checks the distance of the reported element and not its address: with equal points, or
        // two points at the same distance, either one is a correct answer.
        EXPECT_FLOAT_EQ(p.SquareDistPointsF(*static_cast<GPointSimple*>(best.element)), expected);
    }
}

TEST_F(CloudSearch, NearestPointHonoursTheBoundAndStopsOnAnExactHit)
{
    // Nothing within a bound below the nearest distance.
    const GPointSimple far(40.0f, 40.0f, 40.0f);
    // The nearest the uniform points can come is the corner (10, 10, 10), at a squared distance of
    // 3 * 30 * 30 = 2700. The bound of 100 is squared too, so it means 10 units and excludes the
    // whole cloud; the bound must then come back unchanged and the hit stay null.
    SelPrcPnt none(GPointDouble(far), 100.0f, 0.0f);
    SelectHit best{nullptr, 0.0f};
    Cell root = m_Root;
    VoxOcUtil3D::Explore(&root, &none, nullptr, nullptr, &best);
    EXPECT_EQ(best.element, nullptr);
    EXPECT_EQ(none.m_Best, 100.0f);

    // A point nearer than the absolute accuracy ends the search with 1.
    const GPointSimple* target = m_Cloud.GetPointPtr(17);
    const float a = Util1::AbsoluteAccuracyGet();
    // The offset of a quarter of the accuracy is added in double, so it puts the query close to
    // the target but not exactly on it. The search must return 1 with that very point, although
    // the bound of 1e30 would admit all the others.
    SelPrcPnt exact(GPointDouble(target->x + 0.25 * a, target->y, target->z), 1e30f, 0.0f);
    root = m_Root;
    EXPECT_EQ(VoxOcUtil3D::Explore(&root, &exact, nullptr, nullptr, &best), 1);
    EXPECT_EQ(best.element, target);
}

TEST_F(CloudSearch, AnyPointWithinARadiusMatchesBruteForce)
{
    std::mt19937 rng(5);
    const auto all = Points();
    int found = 0;
    for (int q = 0; q < 300; ++q) {
        const GPointSimple p = RandomQuery(rng);
        // The radius runs from 0.2 to 0.2 + 0.01 * 49 = 0.69 and then starts again, so each value
        // is tried with six different queries.
        const float r = 0.2f + 0.01f * static_cast<float>(q % 50);
        bool expected = false;
        for (GPointSimple* e : all)
            expected = expected || p.SquareDistPointsF(*e) <= r * r;
        SelPrcPnt2 proc(r, p);
        SelectHit best{nullptr, 0.0f};
        Cell root = m_Root;
        const int code = VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best);
        // The result is 1 exactly when some point lies within the radius, the limit included.
        // Which point is reported is left open, so the check below tests its distance alone and
        // does not look for the nearest.
        EXPECT_EQ(code == 1, expected);
        if (code == 1) {
            ++found;
            ASSERT_NE(best.element, nullptr);
            EXPECT_LE(p.SquareDistPointsF(*static_cast<GPointSimple*>(best.element)), r * r);
        }
    }
    // Guards against an empty test: if nearly all queries missed, the comparison above would pass
    // without showing much.
    EXPECT_GT(found, 20);
}

TEST_F(CloudSearch, SphereCollectsExactlyThePointsInside)
{
    std::mt19937 rng(9);
    const auto all = Points();
    for (int q = 0; q < 60; ++q) {
        const GPointSimple c = RandomQuery(rng);
        // Radii from 0.5 to 0.5 + 0.1 * 59 = 6.4, from a few points up to a large part of the
        // cloud.
        const float r = 0.5f + 0.1f * static_cast<float>(q);
        std::multiset<GPointSimple*> expected;
        for (GPointSimple* e : all)
            if (c.SquareDistPointsF(*e) <= r * r)
                expected.insert(e);
        SelPrcSph proc(r, c);
        TableCluster hits(sizeof(SelectHit), 1000);
        Cell root = m_Root;
        const int code = VoxOcUtil3D::Explore(&root, &proc, &hits, nullptr, nullptr);
        // A result of 3 means that the root cell as a whole is inside and that nothing was put in
        // the table. The hits cannot be compared then, so the brute-force count must equal the
        // whole cloud instead.
        if (code == 3)
            EXPECT_EQ(expected.size(), all.size());
        else
            EXPECT_EQ(Collected(hits), expected) << "query " << q;
    }
}

TEST_F(CloudSearch, SphereEdgeCases)
{
    // Covering the whole octree: 3 at the root, nothing collected.
    SelPrcSph all(100.0f, GPointSimple(0.0f, 0.0f, 0.0f));
    TableCluster hits(sizeof(SelectHit), 100);
    Cell root = m_Root;
    // The farthest corner of the uniform points is about 17.3 from the centre, so a radius of 100
    // leaves ample room around them.
    EXPECT_EQ(VoxOcUtil3D::Explore(&root, &all, &hits, nullptr, nullptr), 3);
    EXPECT_EQ(hits.GetCount(), 0u);

    // Radius 0: only the points at the exact centre, the duplicates included.
    SelPrcSph zero(0.0f, GPointSimple(1.0f, 1.0f, 1.0f));
    root = m_Root;
    // The same table is used again without clearing; this works because the previous search was
    // just checked to leave it empty.
    VoxOcUtil3D::Explore(&root, &zero, &hits, nullptr, nullptr);
    EXPECT_EQ(hits.GetCount(), 5u);
}

TEST_F(CloudSearch, SphereRepresentativesTakeOnePointPerLeafWithin)
{
    std::mt19937 rng(21);
    for (int q = 0; q < 40; ++q) {
        const GPointSimple c = RandomQuery(rng);
        const float r = 0.5f + 0.2f * static_cast<float>(q);
        size_t leaves = 0;
        // Counts the leaves that hold at least one point inside the sphere. The break makes a leaf
        // count once however many of its points qualify, which matches one representative per
        // leaf.
        CloudOctree::ForEachLeaf(m_Octree->m_Root, [&](Node* leaf) {
            // The slots in use begin at m_Start, not at 0, so both loops of this test add it to
            // the index.
            TableSimple& t = leaf->TableB();
            for (unsigned long k = 0; k < t.m_Count; ++k)
                if (c.SquareDistPointsF(*static_cast<GPointSimple*>(t.m_Slots[t.m_Start + k])) < r * r) {
                    ++leaves;
                    break;
                }
        });
        SelPrcSph2 proc(r, c);
        Cell root = m_Root;
        // No table or hit is passed, because this procedure keeps its results in its own m_Found.
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
        EXPECT_EQ(proc.m_Found->m_Count, leaves) << "query " << q;
        std::set<void*> distinct;
        for (unsigned long k = 0; k < proc.m_Found->m_Count; ++k) {
            auto* p = static_cast<GPointSimple*>(proc.m_Found->m_Slots[proc.m_Found->m_Start + k]);
            EXPECT_LE(c.SquareDistPointsF(*p), r * r);
            distinct.insert(p);
        }
        // An equal count alone could hide one point taken twice and another leaf missed; distinct
        // addresses rule out the repeat.
        EXPECT_EQ(distinct.size(), proc.m_Found->m_Count);
    }
}

TEST_F(CloudSearch, PointNearACubeMatchesBruteForce)
{
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> size(0.05f, 2.0f);
    const auto all = Points();
    int hit = 0;
    for (int q = 0; q < 300; ++q) {
        const GPointSimple c = RandomQuery(rng);
        const float s = size(rng);
        // The tolerance cycles from 0 to 0.45 in steps of 0.05. Each tenth query has t = 0, so
        // that a point then counts only if its distance to the cube is zero.
        const float t = 0.05f * static_cast<float>(q % 10);
        bool expected = false;
        for (GPointSimple* e : all)
            expected = expected || VoxCubeSquareDist(GPointDouble(*e), s * 0.5f, GPointDouble(c)) <= t * t;
        // The procedure takes the full side s, while VoxCubeSquareDist above takes half of it: a
        // side of 2 is passed there as 1.
        SelPrcCube2 proc(s, GPointDouble(c), t);
        Cell root = m_Root;
        const int code = VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
        EXPECT_EQ(code == 1, expected) << "query " << q;
        hit += expected;
    }
    EXPECT_GT(hit, 20);
}

TEST_F(CloudSearch, FirstPointAlongARayMatchesBruteForce)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const auto all = Points();
    int hits = 0;
    for (int q = 0; q < 200; ++q) {
        const GPointSimple from = RandomQuery(rng);
        GVector3 dir(u(rng), u(rng), u(rng));
        // The direction must have length 1 before the brute force uses it, as the dot product with
        // it gives a distance along the ray only then.
        dir.SetNormed();
        const double tol = 0.05 + 0.002 * q;
        GCompSel pick(GPointDouble(from), &dir, tol, 0);
        // Every other query with a reference point 8 units along the ray.
        if (q % 2)
            pick.SetProjPoint(GPointDouble(from) + dir * 8.0);
        SelPrcLnPnt proc(pick);
        // Abscissas count from the reference point if there is one, else from the start of the
        // ray. A point 5 units along the ray thus has abscissa 5 in an even query and 5 - 8 = -3
        // in an odd one.
        const GPointDouble origin = pick.m_ProjPoint ? *pick.m_ProjPoint : pick.m_Point;
        // With a reference point the start value 0 admits only points before it: -3 is taken,
        // while a point 9 units along has abscissa 1 and is refused. Without one, 1e38 admits any
        // point in the tube, even one behind the start of the ray, with a negative abscissa.
        float expected = pick.m_ProjPoint ? 0.0f : 1e38f;
        GPointSimple* first = nullptr;
        for (GPointSimple* e : all) {
            const GVector3 pv(e->x, e->y, e->z);
            // The tube has a square section, not a round one: both offsets are limited separately,
            // so a point in a corner may lie up to 1.41 times m_Radius from the axis. The axes and
            // offsets come from the procedure itself, because another pair of axes across the ray
            // would turn the square.
            if (std::fabs(proc.m_U * pv - proc.m_ULine) > proc.m_Radius ||
                std::fabs(proc.m_V * pv - proc.m_VLine) > proc.m_Radius)
                continue;
            const auto x = static_cast<float>(GVector3(e->x - origin.x, e->y - origin.y, e->z - origin.z) * dir);
            if (x < expected) {
                expected = x;
                first = e;
            }
        }
        SelectHit best{nullptr, 0.0f};
        Cell root = m_Root;
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best);
        if (!first) {
            // A miss must leave the hit as it was initialised, with a null element.
            EXPECT_EQ(best.element, nullptr) << "query " << q;
            continue;
        }
        ++hits;
        ASSERT_NE(best.element, nullptr) << "query " << q;
        EXPECT_FLOAT_EQ(proc.m_BestAbscissa, expected) << "query " << q;
        if (pick.m_ProjPoint) {
            EXPECT_LT(proc.m_BestAbscissa, 0.0f);
        }
    }
    EXPECT_GT(hits, 30);
}

TEST(SelPrcLnPnt, FindsPointsInTheCornersOfTheTube)
{
    std::mt19937 rng(37);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_real_distribution<double> jitter(-1e-3, 1e-3);
    for (int q = 0; q < 40; ++q) {
        GVector3 dir(u(rng), u(rng), u(rng));
        GCompSel pick(GPointDouble(0, 0, 0), &dir, 0.5, 0);
        // Built just to read the axes of the tube, which are needed to place the points. The
        // search further down uses a second procedure made from the same pick, so it starts fresh.
        const SelPrcLnPnt frame(pick);
        // A dense clump in one corner of the tube, so that its leaves are
        // tiny cells about 0.69 from the ray, and one far point.
        const GVector3 corner = frame.m_U * ((q & 1) ? 0.49 : -0.49) + frame.m_V * ((q & 2) ? 0.49 : -0.49) +
                                frame.m_Direction * 3.0;
        GCloud cloud;
        // The jitter moves a point by at most 0.001 * 1.73 = 0.0017 in any direction, so offsets
        // of 0.49 stay below the tolerance of 0.5. The two low bits of q visit the four corners in
        // turn.
        for (int i = 0; i < 100; ++i)
            cloud.AddPointInMemory(GPointSimple(static_cast<float>(corner.x + jitter(rng)),
                                                static_cast<float>(corner.y + jitter(rng)),
                                                static_cast<float>(corner.z + jitter(rng))));
        // Stretches the root cell far beyond the clump, so that the octree has to divide deeply to
        // separate the 100 close points. A search that drops cells by their distance from the
        // axis, taking 0.5 as the limit, would lose them here.
        cloud.AddPointInMemory(GPointSimple(20.0f, -20.0f, 5.0f));
        cloud.OptimStructEnable(1);
        Cell root;
        cloud.OptimStructGet()->RootCell(root);
        SelPrcLnPnt proc(pick);
        SelectHit best{nullptr, 0.0f};
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best);
        ASSERT_NE(best.element, nullptr) << "query " << q;
        EXPECT_NEAR(proc.m_BestAbscissa, 3.0, 0.01);
    }
}

TEST_F(CloudSearch, SlabAndCylinderShellCollectThePointsNearTheirSurface)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const auto all = Points();
    for (int q = 0; q < 30; ++q) {
        const GPointDouble at(RandomQuery(rng));
        GVector3 n(u(rng), u(rng), u(rng));
        const float t = 0.05f + 0.02f * static_cast<float>(q);
        {
            // With no region given, the procedure selects the plain slab. n is not normalised, so
            // the brute force reads m_Normal and m_Offset back from the procedure and does not
            // work with n.
            SelPrcPlane proc(at, n, t, 0.0f, nullptr, GPointDouble());
            std::multiset<GPointSimple*> expected;
            for (GPointSimple* e : all) {
                const auto d = static_cast<float>(proc.m_Normal * GVector3(e->x, e->y, e->z) - proc.m_Offset);
                // Both limits are excluded here, while the cylinder below includes its own. The
                // distance is cast to float first, so that it is compared in the same precision as
                // t.
                if (-t < d && d < t)
                    expected.insert(e);
            }
            TableCluster hits(sizeof(SelectHit), 1000);
            Cell root = m_Root;
            VoxOcUtil3D::Explore(&root, &proc, &hits, nullptr, nullptr);
            EXPECT_EQ(Collected(hits), expected) << "plane " << q;
        }
        for (const bool infinite : {false, true}) {
            SelPrcCyl::Params c;
            c.start = at;
            // n has no fixed length, so the cylinder is 6 times that length long; the check uses
            // m_Length and not 6.
            c.end = at + n * 6.0;
            c.radius = 0.5 + 0.2 * q;
            c.tolerance = t;
            c.infinite = infinite;
            SelPrcCyl proc(c);
            std::multiset<GPointSimple*> expected;
            for (GPointSimple* e : all) {
                const GVector3 v(e->x - at.x, e->y - at.y, e->z - at.z);
                const double s = v * proc.m_Axis;
                // The distance from the axis is the root of |v|² - s². Rounding can make that
                // slightly negative for a point on the axis, and the root would then be NaN, hence
                // the max with 0. With a radius of 2, a point 2.3 from the axis gives w = 0.3.
                const double w = std::fabs(std::sqrt(std::max(0.0, v.SquareNorm() - s * s)) - c.radius);
                if (w <= t && (infinite || (s >= 0.0 && s <= proc.m_Length)))
                    expected.insert(e);
            }
            TableCluster hits(sizeof(SelectHit), 1000);
            Cell root = m_Root;
            VoxOcUtil3D::Explore(&root, &proc, &hits, nullptr, nullptr);
            EXPECT_EQ(Collected(hits), expected) << "cylinder " << q << " infinite " << infinite;
        }
    }
}

// Two planar patches of a grid 0.25 apart, 3 units from each other, with
// points off the plane.
void FillPatches(GCloud& c)
{
    // Gives 21 * 21 points per patch, 1323 in all: one patch with x from 0 to 5, one from 8 to 13,
    // and a copy of the first lifted to z = 2.
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            c.AddPointInMemory(GPointSimple(0.25f * i, 0.25f * j, 0.0f));
            c.AddPointInMemory(GPointSimple(8.0f + 0.25f * i, 0.25f * j, 0.0f));
            c.AddPointInMemory(GPointSimple(0.25f * i, 0.25f * j, 2.0f));
        }
}

// Explores the cloud with a region-growing procedure; every point taken is
// added to the region (which held one seed), and each region point passes
// the check.
template <class Check>
void ExpectRegionGrowth(GCloud& cloud, SelectProc3D& proc, GCloud& region, Check check)
{
    // The region must be the one that proc was built with, and must hold just its seed; otherwise
    // the count below does not hold.
    cloud.OptimStructEnable(1);
    Cell root;
    cloud.OptimStructGet()->RootCell(root);
    TableCluster hits(sizeof(SelectHit), 1000);
    VoxOcUtil3D::Explore(&root, &proc, &hits, nullptr, nullptr);
    // A fatal assert in a helper leaves only the helper, so the calling test would carry on; here
    // the call is the last statement of both callers.
    ASSERT_GT(hits.GetCount(), 1u);
    // The search adds one region point per hit, and the seed was there before: 440 hits would give
    // 441 points.
    EXPECT_EQ(region.GetNumber(), hits.GetCount() + 1);
    for (unsigned long i = 0; i < region.GetNumber(); ++i)
        check(region.GetPoint(i));
}

TEST(SelPrcPlane, RegionGrowsFromTheSeedAlongThePlaneOnly)
{
    GCloud cloud;
    FillPatches(cloud);
    GCloud region;
    region.AddPointInMemory(GPointSimple(2.5f, 2.5f, 0.0f));
    // The 0.3 step exceeds the grid spacing of 0.25 but is far below the gap of 3, so growth
    // passes from neighbour to neighbour and cannot jump to the second patch. The slab of 0.1
    // shuts out the layer at z = 2, which lies over the same x and y.
    SelPrcPlane proc(GPointDouble(0, 0, 0), GVector3(0, 0, 1), 0.1f, 0.3f, &region, cloud.m_Header.m_Origin);
    ExpectRegionGrowth(cloud, proc, region, [](const GPointDouble& p) {
        EXPECT_EQ(p.z, 0.0);
        EXPECT_LE(p.x, 5.0);
    });
}

TEST(SelPrcCyl, RegionStaysOnTheShellNearTheSeed)
{
    GCloud cloud;
    // Two coaxial cylinders, of radius 2 and 1. On the outer one, neighbours are about 0.196 apart
    // around the axis and 0.25 along it. The inner one is a full unit off the shell, far beyond
    // the tolerance of 0.05, and must not be taken.
    for (int i = 0; i < 64; ++i)
        for (int k = 0; k <= 20; ++k) {
            const double a = i * 6.283185307179586 / 64;
            cloud.AddPointInMemory(GPointSimple(static_cast<float>(2 * std::cos(a)), static_cast<float>(2 * std::sin(a)),
                                                0.25f * k));
            cloud.AddPointInMemory(GPointSimple(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)),
                                                0.25f * k));
        }
    GCloud region;
    // Coincides with the outer point for i = 0 and k = 10, halfway up the cylinder.
    region.AddPointInMemory(GPointSimple(2.0f, 0.0f, 2.5f));
    SelPrcCyl::Params c;
    c.start = GPointDouble(0, 0, 0);
    c.end = GPointDouble(0, 0, 10);
    c.radius = 2.0;
    c.tolerance = 0.05f;
    c.a = 0.3f;
    c.region = &region;
    c.reference = cloud.m_Header.m_Origin;
    SelPrcCyl proc(c);
    ExpectRegionGrowth(cloud, proc, region, [](const GPointDouble& p) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-5);
    });
}

TEST_F(CloudSearch, PlaneSectionProjectsSlabPointsAndKeepsOnePerDenseLeaf)
{
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const auto all = Points();
    for (int q = 0; q < 20; ++q) {
        // Through the clump every other time, so that dense leaves are cut.
        const GPointDouble at = (q % 2) ? GPointDouble(3, -2, 1) : GPointDouble(RandomQuery(rng));
        GVector3 n(u(rng), u(rng), u(rng));
        // Needed for the check below, where the dot product with n must be a true distance from
        // the plane.
        n.SetNormed();
        const float t = 0.02f + 0.02f * static_cast<float>(q);
        SelPrcPlane2 proc(at, n, t);
        size_t expected = 0;
        for (GPointSimple* e : all)
            expected += std::fabs(proc.m_Normal * GVector3(e->x, e->y, e->z) - proc.m_Offset) <= t;
        Cell root = m_Root;
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
        // One section point per point of the slab, with both limits included. m_CloudB has the
        // projected points, so they are checked against the plane through at and not against the
        // cloud.
        EXPECT_EQ(proc.m_CloudB->GetNumber(), expected);
        for (unsigned long i = 0; i < proc.m_CloudB->GetNumber(); ++i) {
            const GPointDouble p = proc.m_CloudB->GetPoint(i);
            EXPECT_NEAR(n * GVector3(p.x - at.x, p.y - at.y, p.z - at.z), 0.0, 1e-4);
        }
        // Each point in m_CloudA stands for a leaf with at least three slab points, and a point
        // belongs to one leaf. With 10 slab points there can thus be at most 3 of them.
        EXPECT_LE(proc.m_CloudA->GetNumber() * 3, expected);
        if (q % 2) {
            EXPECT_GT(proc.m_CloudA->GetNumber(), 0u);
        }
    }
    // A slab too thin to hold 3 points of one leaf: section points only.
    SelPrcPlane2 thin(GPointDouble(0, 0, 7.5), GVector3(0, 0, 1), 0.05f);
    // The slab covers z from 7.45 to 7.55, a two-hundredth of the uniform range: about 20 of the
    // 4000 points, spread over 20 by 20 units. The clump is far below, so no leaf should hold
    // three of them.
    Cell root = m_Root;
    VoxOcUtil3D::Explore(&root, &thin, nullptr, nullptr, nullptr);
    EXPECT_GT(thin.m_CloudB->GetNumber(), 0u);
    EXPECT_EQ(thin.m_CloudA->GetNumber(), 0u);
}

// An L-shaped polygon in the plane across the view, given in world points.
struct ScreenPolygon {
    explicit ScreenPolygon(const GVector3& view) { frame.InitLandmarkZ(view); }

    // Uses the rows of the frame as axes, while Expected takes dot products with the same rows.
    // The two undo each other only as long as the rows are perpendicular and of length 1.
    GPointDouble World(double a, double b, double depth) const
    {
        return GPointDouble(a * frame.m00 + b * frame.m10 + depth * frame.m20,
                            a * frame.m01 + b * frame.m11 + depth * frame.m21,
                            a * frame.m02 + b * frame.m12 + depth * frame.m22);
    }

    std::unique_ptr<GMultiLine> Line(bool reversed) const
    {
        auto line = std::make_unique<GMultiLine>();
        // Goes one step past the last corner, so that the six corners give seven vertices and the
        // line closes on its first one. Forward the indices are 0, 1 to 5, 0; reversed they are 0,
        // 5 down to 1, 0, since 6 % 6 is 0.
        for (size_t i = 0; i <= corners.size(); ++i) {
            const auto& c = corners[(reversed ? corners.size() - i : i) % corners.size()];
            line->InsertLast(GVertex(World(c[0], c[1], 1.0)), 0.0f);
        }
        return line;
    }

    // -1 too near an edge or a depth bound to tell, else 1 inside, 0 outside.
    int Expected(const GPointSimple& p, double zmin, double zmax) const
    {
        const double x = frame.m00 * p.x + frame.m01 * p.y + frame.m02 * p.z;
        const double y = frame.m10 * p.x + frame.m11 * p.y + frame.m12 * p.z;
        const double z = frame.m20 * p.x + frame.m21 * p.y + frame.m22 * p.z;
        // These are the coordinates of all edges of the polygon. The test covers the whole lines
        // through them and not just the edges, so it also gives up on some clear cases, such as
        // (0, -3) well inside; that costs a few points but cannot give a wrong answer.
        for (double level : {-6.0, 0.0, 6.0})
            if (std::fabs(x - level) < 1e-3 || std::fabs(y - level) < 1e-3)
                return -1;
        if (std::fabs(z - zmin) < 1e-3 || std::fabs(z - zmax) < 1e-3)
            return -1;
        bool in = false;
        // Counts the edges crossed to the right of the point; an odd number means inside. At (3,
        // -3) only the edge at x = 6 counts, so it is inside; at (3, 3) none does. Comparing both
        // ends with y in the same way skips horizontal edges, which would divide by zero.
        for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const auto& a = corners[i];
            const auto& b = corners[j];
            if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0])
                in = !in;
        }
        return in && z >= zmin && z <= zmax ? 1 : 0;
    }

    Matrix3x3 frame;
    // The quadrant with x and y both positive is cut out, which makes the shape concave. A test
    // against its bounding square would wrongly accept points there. The levels in Expected repeat
    // these values and must follow any change.
    std::vector<std::array<double, 2>> corners{{-6, -6}, {6, -6}, {6, 0}, {0, 0}, {0, 6}, {-6, 6}};
};

TEST_F(CloudSearch, ScreenPolygonSplitsTheCloudLikeAPointInPolygonTest)
{
    int checked = 0;
    for (const GVector3 view : {GVector3(0, 0, 1), GVector3(0.3, -0.5, 0.8)}) {
        const ScreenPolygon poly(view);
        for (const bool depth : {false, true}) {
            std::vector<std::set<GPointSimple*>> insides;
            for (const bool reversed : {false, true}) {
                const GPointDouble near = poly.World(0, 0, -3), far = poly.World(0, 0, 4);
                GCloud in, out;
                const auto line = poly.Line(reversed);
                // Null depth points leave the depth unbounded, which matches the limits of 1e30
                // passed to Expected below.
                SelPrcPntBox proc(*line, view, depth ? &near : nullptr, depth ? &far : nullptr, &m_Cloud, &in, &out);
                Cell root = m_Root;
                // Supplies a non-null address for both collection arguments. The results are read
                // from the two clouds instead.
                int dummy = 0;
                VoxOcUtil3D::Explore(&root, &proc, &dummy, &dummy, nullptr);
                ASSERT_EQ(in.GetNumber() + out.GetNumber(), m_Cloud.GetNumber());
                // The output cloud is matched by coordinates, not by address. Equal points merge
                // into one key, which does no harm because they lie on the same side of the
                // polygon.
                std::set<std::array<float, 3>> inPoints;
                for (unsigned long i = 0; i < in.GetNumber(); ++i) {
                    const GPointSimple* p = in.GetPointPtr(i);
                    inPoints.insert({p->x, p->y, p->z});
                }
                std::set<GPointSimple*> inside;
                for (GPointSimple* p : Points()) {
                    const int e = poly.Expected(*p, depth ? -3.0 : -1e30, depth ? 4.0 : 1e30);
                    const bool got = inPoints.count({p->x, p->y, p->z}) != 0;
                    // Recorded before the borderline points are skipped, so the comparison of the
                    // two directions covers those as well.
                    if (got)
                        inside.insert(p);
                    if (e < 0)
                        continue;
                    ++checked;
                    EXPECT_EQ(got, e == 1) << p->x << " " << p->y << " " << p->z;
                }
                insides.push_back(inside);
            }
            // Turning the polygon round must not change which points are inside.
            EXPECT_EQ(insides[0], insides[1]);
        }
    }
    EXPECT_GT(checked, 20000);
}

TEST(SelPrcPntBox2, MarksInsideAndClearsOutsideWithTheMasks)
{
    GCloud cloud;
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    for (int i = 0; i < 3000; ++i)
        cloud.AddPointInMemory(GPointSimple(u(rng), u(rng), u(rng)));
    const GVector3 view(0, 0, 1);
    const ScreenPolygon poly(view);
    const auto line = poly.Line(false);
    // Reads each colour word as raw bits. The cast needs points that carry such a word, so this
    // may be called only after a SelPrcPntBox2 has been built on the cloud, as the type check of 2
    // below confirms.
    auto words = [&]() {
        std::vector<uint32_t> w;
        for (unsigned long i = 0; i < cloud.GetNumber(); ++i)
            w.push_back(std::bit_cast<uint32_t>(static_cast<GPointSimpleCol*>(cloud.GetPointPtr(i))->color));
        return w;
    };
    // Called after the procedure is built, since its constructor can change the type of the cloud;
    // the octree and its root are fetched afresh here.
    auto run = [&](SelPrcPntBox2& proc) {
        cloud.OptimStructEnable(1);
        Cell root;
        cloud.OptimStructGet()->RootCell(root);
        int dummy = 0;
        VoxOcUtil3D::Explore(&root, &proc, &dummy, &dummy, nullptr);
    };
    {
        // The default masks change nothing, once the cloud has colour words.
        SelPrcPntBox2 proc(*line, view, nullptr, nullptr, &cloud, nullptr, nullptr);
        EXPECT_EQ(cloud.GetType(), 2);
        const auto before = words();
        run(proc);
        EXPECT_EQ(words(), before);
    }
    const unsigned long colours[2] = {0x0000FFul, 0x00FF00ul};
    const unsigned char values[2] = {5, 9};
    SelPrcPntBox2 proc(*line, view, nullptr, nullptr, &cloud, colours, values);
    EXPECT_EQ(cloud.GetType(), 3);
    const uint32_t orMask = std::bit_cast<uint32_t>(proc.m_OrMask);
    const uint32_t andMask = std::bit_cast<uint32_t>(proc.m_AndMask);
    // The first colour fills bits 8 to 15, and 5 shifted by one gives 10; with the low bit set the
    // mask is 0xFF0B.
    EXPECT_EQ(orMask, (0xFFu << 8) | (5u << 1) | 1u);
    // The second colour clears bits 16 to 23, and 9 clears bits 1 and 4: 9 ^ 127 is 118, and
    // shifted with the low bit set it is 0xED. The mask is 0xFF00FFED, so the low bit survives
    // outside the polygon.
    EXPECT_EQ(andMask, 0xFF00FF00u | ((9u ^ 127u) << 1) | 1u);
    // Taken after the constructor has moved the cloud from type 2 to 3, so that the comparison
    // shows the effect of the search alone.
    const auto typed = words();
    run(proc);
    const auto after = words();
    int inside = 0, outside = 0;
    for (unsigned long i = 0; i < cloud.GetNumber(); ++i) {
        const int e = poly.Expected(*cloud.GetPointPtr(i), -1e30, 1e30);
        if (e < 0)
            continue;
        if (e == 1) {
            ++inside;
            // The masks combine with the old word and do not replace it, so bits that were set
            // before remain set inside, and bits that were clear remain clear outside.
            EXPECT_EQ(after[i], typed[i] | orMask);
        } else {
            ++outside;
            EXPECT_EQ(after[i], typed[i] & andMask);
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
}

}  // namespace

// A region point within a of q is found even when the search meets farther
// region points besides it (its code then reports both kinds).
TEST(SelPrcPlane, RegionGrowFindsANearPointAmongFartherOnes)
{
    // A nearly straight row with x from 0 to 19.5 in steps of 0.5 and y of 0, 0.1 or 0.2.
    GCloud region;
    for (int k = 0; k < 40; ++k)
        region.AddPointInMemory(GPointSimple(0.5f * k, 0.1f * (k % 3), 0.0f));
    CloudOctree* octree = SelPrcPlane::RegionOctree(&region);
    ASSERT_NE(octree, nullptr);
    const unsigned long before = region.GetNumber();
    // The point for k = 6, at (3, 0), is about 0.11 away and within 0.25, while the next one, at
    // (3.5, 0.1), is about 0.40 away. The near one must decide, and the query point then joins the
    // region.
    EXPECT_TRUE(SelPrcPlane::RegionGrow(&region, octree, GPointDouble(3.1, 0.05, 0.0), 0.25f));
    EXPECT_EQ(region.GetNumber(), before + 1);
    // All region points have y of at most 0.2, so this query is at least 4.8 away from them: it is
    // refused and the region keeps its size.
    EXPECT_FALSE(SelPrcPlane::RegionGrow(&region, octree, GPointDouble(3.1, 5.0, 0.0), 0.25f));
    EXPECT_EQ(region.GetNumber(), before + 1);
}
