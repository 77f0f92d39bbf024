// Marking, picking and cleaning cloud points.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GPointSimpleCol.h"
#include "core/runtime/GVertex.h"

namespace {

// A polygon in the plane z = 0 through the given corners, closed.
std::unique_ptr<GMultiLine> Polygon(std::vector<std::pair<double, double>> corners, bool reversed = false)
{
    if (reversed)
        std::reverse(corners.begin(), corners.end());
    auto line = std::make_unique<GMultiLine>();
    // The extra pass wraps round to repeat the first corner, which closes the line: six corners
    // give seven vertices. At least one corner is required, because the index is taken modulo the
    // size.
    for (size_t i = 0; i <= corners.size(); ++i) {
        const auto& c = corners[i % corners.size()];
        line->InsertLast(GVertex(GPointDouble(c.first, c.second, 0.0)), 0.0f);
    }
    return line;
}

// Random points in [lo, hi]^2 x [-5, 5], far from the origin's frame.
void FillBox(GCloud& c, int n, double lo, double hi, unsigned seed = 1)
{
    // The fixed seed repeats the same points on each run. Compilers may evaluate the three draws
    // in a different order, so expectations should rest on ranges and counts, not on single
    // coordinates.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(lo, hi), w(-5.0, 5.0);
    for (int i = 0; i < n; ++i)
        c.AddPointInMemory(GPointDouble(u(rng), u(rng), w(rng)));
}

// Inside the L-shaped polygon used below, away from its edges (-1 unsure).
int InL(const GPointDouble& p)
{
    // Points near the lines x or y = 0, 5 or 10 are left undecided, because rounding may carry
    // them across an edge. Callers must handle -1 separately, as it means neither inside nor
    // outside.
    for (double v : {0.0, 5.0, 10.0})
        if (std::fabs(p.x - v) < 1e-3 || std::fabs(p.y - v) < 1e-3)
            return -1;
    // The L is the 10 x 10 square without its upper right quarter: (7, 2) is inside through y < 5,
    // (7, 7) is not.
    const bool in = p.x > 0 && p.y > 0 && p.x < 10 && p.y < 10 && (p.x < 5 || p.y < 5);
    return in ? 1 : 0;
}

const std::vector<std::pair<double, double>> LShape{{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};
const GVector3 AlongZ(0, 0, 1);

TEST(GCloudBoxSelect, MarksInsideAndOutsideWhateverThePolygonsOrientation)
{
    // Entry 0 applies inside the polygon, entry 1 outside. The expected values fit masks on the
    // starting grey 0x808080: inside, 0x80 | 0xFF makes red 255; outside, 0x80 & ~0xFF makes green
    // 0.
    const unsigned long colours[2] = {0x0000FFul, 0x00FF00ul};
    for (const bool reversed : {false, true}) {
        GCloud c;
        FillBox(c, 4000, -5, 15);
        const auto poly = Polygon(LShape, reversed);
        EXPECT_EQ(c.BoxSelect(*poly, AlongZ, nullptr, nullptr, colours, nullptr), 0);
        ASSERT_EQ(c.GetType(), 2);
        int inside = 0, outside = 0;
        for (unsigned long i = 0; i < c.GetNumber(); ++i) {
            const GPointDoubleCol p = c.GetPoint(i);
            unsigned char r, g, b;
            p.color.GetRGB(r, g, b);
            const int e = InL(p);
            if (e < 0)
                continue;
            if (e == 1) {
                ++inside;
                EXPECT_EQ(r, 255);
                EXPECT_EQ(g, 128);
            } else {
                ++outside;
                EXPECT_EQ(r, 128);
                EXPECT_EQ(g, 0);
            }
        }
        // Guards against a loop that checked next to nothing. The L covers 75 of the box's 400
        // square units, so about 750 of the 4000 points fall inside.
        EXPECT_GT(inside, 500);
        EXPECT_GT(outside, 500);
    }
}

TEST(GCloudBoxSelect, AnswersWherePointsLieAndHonoursBothDepthPointsOnly)
{
    GCloud c;
    FillBox(c, 2000, 1, 4);
    const auto poly = Polygon(LShape);
    // Wholly inside: 2, and without masks nothing marked but the type raised.
    EXPECT_EQ(c.BoxSelect(*poly, AlongZ, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(c.GetType(), 2);
    for (unsigned long i = 0; i < c.GetNumber(); ++i)
        ASSERT_EQ(c.GetPoint(i).color.GetColorRef(), 0x808080u);
    // With the calls around it this shows the return codes: 2 when all points are inside, 1 when
    // none is, 0 for a mixture.
    const auto far = Polygon({{20, 20}, {30, 20}, {30, 30}});
    EXPECT_EQ(c.BoxSelect(*far, AlongZ, nullptr, nullptr, nullptr, nullptr), 1);

    // Depth limits apply only with both points: z in [0, 2] of [-5, 5].
    const GPointDouble lo(0, 0, 0), hi(0, 0, 2);
    const unsigned long red[2] = {0x0000FFul, 0ul};
    EXPECT_EQ(c.BoxSelect(*poly, AlongZ, &lo, nullptr, nullptr, nullptr), 2);
    // The depth points are passed in reverse here, as their order must not matter. The slab takes
    // a fifth of the depth, so about 400 of the 2000 points are marked.
    EXPECT_EQ(c.BoxSelect(*poly, AlongZ, &hi, &lo, red, nullptr), 0);
    int marked = 0;
    for (unsigned long i = 0; i < c.GetNumber(); ++i) {
        const GPointDoubleCol p = c.GetPoint(i);
        const bool isRed = p.color.GetColorRef() == 0x8080FFu;
        marked += isRed;
        if (std::fabs(p.z) > 1e-4 && std::fabs(p.z - 2) > 1e-4) {
            EXPECT_EQ(isRed, p.z > 0 && p.z < 2) << p.z;
        }
    }
    EXPECT_GT(marked, 200);

    // An on-disk cloud answers 1, the same as when no point lies inside. The flag is reset before
    // the cloud is destroyed, and using EXPECT instead of ASSERT in between makes sure that the
    // reset is reached.
    c.m_OnDisk = 1;
    EXPECT_EQ(c.BoxSelect(*poly, AlongZ, nullptr, nullptr, nullptr, nullptr), 1);
    c.m_OnDisk = 0;
}

TEST(GCloudPick, RayPicksTheFirstPointAndRespectsAnEarlierHit)
{
    GCloud c;
    for (int k = 0; k < 10; ++k)
        c.AddPointInMemory(GPointDouble(100.0, 200.0, 300.0 + k));
    c.AddPointInMemory(GPointDouble(100.5, 200.0, 290.0));
    GVector3 down(0, 0, -1);
    // The ray starts above the column and runs down, so z = 309 comes first. The point at x =
    // 100.5 lies 0.5 off the ray, beyond the 0.1 given here.
    GCompSel pick(GPointDouble(100.0, 200.0, 400.0), &down, 0.1, 0);
    ASSERT_EQ(c.IsSelected(pick), 1);
    EXPECT_EQ(pick.m_SelComp, static_cast<GComp*>(&c));
    ASSERT_NE(pick.m_ProjPoint, nullptr);
    EXPECT_NEAR(pick.m_ProjPoint->z, 309.0, 1e-4);
    EXPECT_EQ(c.GetPoint(pick.m_SelIndex).z, pick.m_ProjPoint->z);

    // Another entity was hit first along the ray: only points before it
    // count, none when it lies in front of the whole cloud.
    GCompSel inFront(GPointDouble(100.0, 200.0, 400.0), &down, 0.1, 0);
    inFront.SetProjPoint(GPointDouble(100.0, 200.0, 315.0));
    EXPECT_EQ(c.IsSelected(inFront), 0);
    EXPECT_NEAR(inFront.m_ProjPoint->z, 315.0, 1e-9);
    GCompSel within(GPointDouble(100.0, 200.0, 400.0), &down, 0.1, 0);
    // Seen along the ray, the points at 309, 308, 307 and 306 come before this earlier hit, so
    // they still compete and the one nearest the start wins.
    within.SetProjPoint(GPointDouble(100.0, 200.0, 305.5));
    ASSERT_EQ(c.IsSelected(within), 1);
    EXPECT_NEAR(within.m_ProjPoint->z, 309.0, 1e-4);

    // No ray: the nearest point; a record without the cloud kind: nothing.
    GCompSel near(GPointDouble(100.4, 200.0, 291.0), nullptr, 0.1, 0);
    ASSERT_EQ(c.IsSelected(near), 1);
    EXPECT_NEAR(near.m_ProjPoint->x, 100.5, 1e-4);
    EXPECT_EQ(near.m_SelIndex, 10);
    GCompSel meshesOnly(GPointDouble(100.4, 200.0, 291.0), nullptr, 0.1, 0);
    meshesOnly.m_KindMask = GCompSel::KindMesh;
    EXPECT_EQ(c.IsSelected(meshesOnly), 0);
    GCloud empty;
    EXPECT_EQ(empty.IsSelected(near), 0);
}

TEST(GCloudPick, RectangleAsksForAnyOrAllPoints)
{
    GCloud c;
    FillBox(c, 500, 2, 4);
    const auto around = Polygon({{1, 1}, {5, 1}, {5, 5}, {1, 5}});
    const auto part = Polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    const auto away = Polygon({{10, 10}, {12, 10}, {12, 12}, {10, 12}});
    const unsigned long clouds = GCompSel::KindCloud;
    // The second argument chooses the rule: 0 asks for all points inside, 1 for at least one. The
    // polygon part covers a quarter of the cloud's square, so it fails the first and passes the
    // second.
    EXPECT_EQ(c.IsSelected(*around, 0, clouds), 1);
    EXPECT_EQ(c.IsSelected(*part, 0, clouds), 0);
    EXPECT_EQ(c.IsSelected(*part, 1, clouds), 1);
    EXPECT_EQ(c.IsSelected(*away, 1, clouds), 0);
    EXPECT_EQ(c.IsSelected(*around, 0, GCompSel::KindMesh), 0);
    GMultiLine two;
    two.InsertLast(GVertex(GPointDouble(0, 0, 0)), 0.0f);
    two.InsertLast(GVertex(GPointDouble(1, 0, 0)), 0.0f);
    EXPECT_EQ(c.IsSelected(two, 1, clouds), 0);
}

TEST(GCloudPointAvr, MeansThePointsWithinTheRadius)
{
    GCloud c(2);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    ColorValue red;
    red.SetValue(0.0f);
    red.SetRGB(static_cast<unsigned char>(255), static_cast<unsigned char>(0), static_cast<unsigned char>(0));
    for (int i = 0; i < 3000; ++i)
        c.AddPointInMemory(GPointDoubleCol(GPointDouble(40 + 5 * u(rng), 5 * u(rng), 5 * u(rng)), red));
    const GPointDouble at(41, 1, -1);
    // A brute-force reference read through GetPoint, so that it works on the coordinates as
    // stored. The limit is inclusive, and about 42 of the 3000 points should fall within 1.5.
    std::vector<GPointDouble> expected;
    for (unsigned long i = 0; i < c.GetNumber(); ++i)
        if (GPointDouble::Distance(c.GetPoint(i), at) <= 1.5)
            expected.push_back(c.GetPoint(i));
    GPointDouble mean;
    GCloud found;
    ASSERT_EQ(c.GetPointAvr(at, 1.5, mean, &found), static_cast<long>(expected.size()));
    GPointDouble sum(0, 0, 0);
    for (const auto& p : expected)
        sum = GPointDouble(sum.x + p.x, sum.y + p.y, sum.z + p.z);
    EXPECT_NEAR(mean.x, sum.x / expected.size(), 1e-4);
    EXPECT_NEAR(mean.z, sum.z / expected.size(), 1e-4);
    EXPECT_EQ(found.GetNumber(), expected.size());
    EXPECT_EQ(found.GetType(), 2);
    EXPECT_EQ(found.GetPoint(0).color.GetColorRef(), 0x0000FFu);
    // A radius holding the whole root cell takes every point.
    EXPECT_EQ(c.GetPointAvr(at, 1000.0, mean, nullptr), 3000);
    EXPECT_NEAR(mean.x, 40.0, 0.2);
}

TEST(GCloudBoxClean, CleaningFormAnswersAndMovesPoints)
{
    const auto poly = Polygon(LShape);
    // The answer is 0 when some points were removed and some left, 1 when nothing was removed and
    // 2 when everything was. removeInside picks which side of the polygon goes.
    struct Case {
        double lo, hi;
        bool removeInside;
        long answer;
        bool emptied;
    };
    // Wholly inside, wholly outside and across, each way round.
    const Case cases[] = {{1, 4, false, 1, false}, {1, 4, true, 2, true},   {20, 30, false, 2, true},
                          {20, 30, true, 1, false}, {-5, 15, false, 0, false}, {-5, 15, true, 0, false}};
    for (const Case& k : cases) {
        for (const bool withReceiver : {false, true}) {
            GCloud c;
            FillBox(c, 3000, k.lo, k.hi);
            GCloud removed;
            // A leftover point that must vanish: the sum of exactly 3000 below holds if the
            // receiver is cleared first, even in the cases where nothing is removed.
            removed.AddPointInMemory(GPointDouble(1e3, 1e3, 1e3));
            EXPECT_EQ(c.BoxClean(*poly, k.removeInside, AlongZ, nullptr, nullptr, withReceiver ? &removed : nullptr,
                                 nullptr),
                      k.answer);
            const unsigned long left = c.GetNumber();
            if (k.emptied) {
                EXPECT_EQ(left, 0u);
            }
            if (withReceiver) {
                EXPECT_EQ(left + removed.GetNumber(), 3000u);
            }
            for (unsigned long i = 0; i < left; ++i) {
                const int e = InL(c.GetPoint(i));
                if (e >= 0) {
                    ASSERT_EQ(e == 1, !k.removeInside);
                }
            }
            // These are the boxes from -5 to 15, which the polygon cuts. About 562 points lie
            // inside and 2438 outside, so either choice leaves between 500 and 2500.
            if (k.lo < 0) {
                EXPECT_GT(left, 500u);
                EXPECT_LT(left, 2500u);
                ASSERT_NE(c.OptimStructGet(), nullptr);
            }
        }
    }
    GCloud disk;
    FillBox(disk, 10, 1, 2);
    GCloud receiver;
    // All ten points lie inside and would otherwise be removed, but an on-disk receiver makes the
    // call answer 1 and leave the source whole.
    receiver.m_OnDisk = 1;
    EXPECT_EQ(disk.BoxClean(*poly, true, AlongZ, nullptr, nullptr, &receiver, nullptr), 1);
    receiver.m_OnDisk = 0;
    EXPECT_EQ(disk.GetNumber(), 10u);
}

TEST(GCloudBoxClean, SplittingFormLeavesTheSourceAlone)
{
    const auto poly = Polygon(LShape);
    GCloud c;
    FillBox(c, 2000, 1, 4);
    GCloud in, out;
    EXPECT_EQ(c.BoxClean(*poly, AlongZ, nullptr, nullptr, &in, &out), 2);
    EXPECT_EQ(in.GetNumber(), 2000u);
    EXPECT_EQ(out.GetNumber(), 0u);

    GCloud across;
    FillBox(across, 2000, -5, 15);
    const GPointDouble lo(0, 0, -1), hi(0, 0, 1);
    // The receiver in still holds 2000 points from the call before, so the sum below also shows
    // that receivers are refilled, not appended to. Points beyond the depth limits go to out.
    EXPECT_EQ(across.BoxClean(*poly, AlongZ, &lo, &hi, &in, &out), 0);
    EXPECT_EQ(across.GetNumber(), 2000u);
    EXPECT_EQ(in.GetNumber() + out.GetNumber(), 2000u);
    for (unsigned long i = 0; i < in.GetNumber(); ++i) {
        const GPointDouble p = in.GetPoint(i);
        EXPECT_NE(InL(p), 0);
        EXPECT_LE(std::fabs(p.z), 1.0 + 1e-5);
    }
    GCloud far;
    FillBox(far, 100, 20, 30);
    EXPECT_EQ(far.BoxClean(*poly, AlongZ, nullptr, nullptr, &in, &out), 1);
    EXPECT_EQ(out.GetNumber(), 100u);
    EXPECT_EQ(in.GetNumber(), 0u);
}

}  // namespace
