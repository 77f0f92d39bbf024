#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GSolidAngle.h"
#include "core/runtime/GVector3.h"

namespace {

void ExpectVector(const GVector3& got, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(got.x, x, tol);
    EXPECT_NEAR(got.y, y, tol);
    EXPECT_NEAR(got.z, z, tol);
}

GVector3 Unit(double x, double y, double z)
{
    const double l = std::sqrt(x * x + y * y + z * z);
    return GVector3(x / l, y / l, z / l);
}

// The ring of a cone must describe a convex cone: every side normal is the
// unit normal of its direction and the next one, and no boundary direction
// lies outside any side.
void ExpectConsistentRing(const GSolidAngle& cone)
{
    const int n = cone.GetCount();
    if (n < 3)
        return;
    for (int k = 0; k < n; ++k) {
        const GVector3 expected = cone.GetDirection(k) ^ cone.GetDirection((k + 1) % n);
        const GVector3& side = cone.GetSideNormal(k);
        ExpectVector(side, expected.x / expected.Norm(), expected.y / expected.Norm(),
                     expected.z / expected.Norm(), 1e-9);
        for (int j = 0; j < n; ++j)
            EXPECT_GE(side * cone.GetDirection(j), -1e-9) << "side " << k << ", direction " << j;
    }
}

}  // namespace

TEST(GSolidAngle, OppositeDirectionsAreRefused)
{
    GSolidAngle cone;
    EXPECT_EQ(cone.Insert(GVector3(0, 0, 1)), 2);
    EXPECT_EQ(cone.Check(GVector3(0, 0, -1)), 0);
    EXPECT_EQ(cone.Insert(GVector3(0, 0, -1)), 0);
    EXPECT_EQ(cone.GetCount(), 1);
}

TEST(GSolidAngle, NullVectorAddsNothingAndEmptyConeAcceptsAnyDirection)
{
    GSolidAngle cone;
    EXPECT_EQ(cone.Check(GVector3(0, 0, 0)), 1);
    EXPECT_EQ(cone.Insert(GVector3(0, 0, 0)), 1);
    EXPECT_EQ(cone.Check(GVector3(3, 0, 0)), 2);
    EXPECT_EQ(cone.GetCount(), 0);
    ExpectVector(cone.GetNormal(), 0, 0, 0);

    const GSolidAngle single(GVector3(0, 3, 4));
    ASSERT_EQ(single.GetCount(), 1);
    ExpectVector(single.GetDirection(0), 0, 0.6, 0.8);
    ExpectVector(single.GetNormal(), 0, 0.6, 0.8);
    EXPECT_EQ(GSolidAngle(GVector3(0, 0, 0)).GetCount(), 0);
}

TEST(GSolidAngle, ThreeAxesBuildARingWithInwardSides)
{
    GSolidAngle cone;
    EXPECT_EQ(cone.Insert(GVector3(1, 0, 0)), 2);
    EXPECT_EQ(cone.Insert(GVector3(0, 1, 0)), 2);
    EXPECT_EQ(cone.Insert(GVector3(0, 0, 1)), 2);
    ASSERT_EQ(cone.GetCount(), 3);
    ExpectVector(cone.GetDirection(0), 1, 0, 0);
    ExpectVector(cone.GetDirection(1), 0, 1, 0);
    ExpectVector(cone.GetDirection(2), 0, 0, 1);
    ExpectVector(cone.GetSideNormal(0), 0, 0, 1);
    ExpectVector(cone.GetSideNormal(1), 1, 0, 0);
    ExpectVector(cone.GetSideNormal(2), 0, 1, 0);

    EXPECT_EQ(cone.Insert(GVector3(1, 1, 1)), 1);
    const GVector3 normal = cone.GetNormal();
    EXPECT_GT(normal.x, 0.0);
    EXPECT_GT(normal.y, 0.0);
    EXPECT_GT(normal.z, 0.0);

    // Outside the cone but within the limit: Check foresees it without
    // changing the cone, Insert adds it, after which it is inside.
    const GVector3 outside(1, 1, -0.5);
    EXPECT_EQ(cone.Check(outside), 2);
    EXPECT_EQ(cone.GetCount(), 3);
    EXPECT_EQ(cone.Insert(outside), 2);
    EXPECT_EQ(cone.Check(outside), 1);
    ExpectConsistentRing(cone);
}

TEST(GSolidAngle, BoundaryDirectionsAddNothing)
{
    GSolidAngle cone;
    cone.Insert(GVector3(1, 0, 0));
    EXPECT_EQ(cone.Insert(GVector3(7, 0, 0)), 1);  // one direction: same direction, any length
    cone.Insert(GVector3(0, 1, 0));
    cone.Insert(GVector3(0, 0, 1));
    for (const GVector3& v : {GVector3(5, 0, 0), GVector3(0, 0.5, 0), GVector3(0, 0, 1)}) {
        EXPECT_EQ(cone.Check(v), 1);
        EXPECT_EQ(cone.Insert(v), 1);
    }
    EXPECT_EQ(cone.GetCount(), 3);
    ExpectVector(cone.GetDirection(0), 1, 0, 0);
    ExpectVector(cone.GetSideNormal(0), 0, 0, 1);
}

TEST(GSolidAngle, ArcGrowsAlongItsGreatCircle)
{
    GSolidAngle cone;
    cone.Insert(GVector3(1, 0, 0));
    cone.Insert(GVector3(0, 1, 0));
    EXPECT_EQ(cone.Insert(GVector3(0.6, 0.8, 0)), 1);  // between the ends
    EXPECT_EQ(cone.Check(GVector3(-0.6, 0.8, 0)), 2);
    EXPECT_EQ(cone.Insert(GVector3(-0.6, 0.8, 0)), 2);  // beyond d1: replaces it
    ASSERT_EQ(cone.GetCount(), 2);
    ExpectVector(cone.GetDirection(0), 1, 0, 0);
    ExpectVector(cone.GetDirection(1), -0.6, 0.8, 0);
    // Beyond d0 the arc could reach a half-turn: refused at 90 degrees
    // beyond (217 degrees in all), grown at 37 degrees beyond (164).
    EXPECT_EQ(cone.Insert(GVector3(0, -1, 0)), 0);
    EXPECT_EQ(cone.Insert(GVector3(0.8, -0.6, 0)), 2);
    ExpectVector(cone.GetDirection(0), 0.8, -0.6, 0);
    ExpectVector(cone.GetSideNormal(0), 0, 0, 1);
    ExpectVector(cone.GetSideNormal(1), 0, 0, -1);
    // Across from the arc: refused; inside it: nothing to add.
    EXPECT_EQ(cone.Insert(GVector3(-0.8, -0.6, 0)), 0);
    EXPECT_EQ(cone.Insert(GVector3(1, 0, 0)), 1);
    ASSERT_EQ(cone.GetCount(), 2);
    ExpectVector(cone.GetNormal(), 0.2, 0.2, 0);
}

TEST(GSolidAngle, ArcGrowthDoesNotDependOnTheVectorLength)
{
    // d0 and d1 100 degrees apart; a direction 60 degrees beyond d1 keeps
    // the arc at 160 degrees, within the limit, whatever its length.
    const double pi = std::acos(-1.0);
    const double a = 100.0 * pi / 180.0;
    const double b = 160.0 * pi / 180.0;
    for (double scale : {0.01, 0.1, 1.0, 10.0}) {
        SCOPED_TRACE(scale);
        GSolidAngle cone;
        cone.Insert(GVector3(1, 0, 0));
        cone.Insert(GVector3(std::cos(a), std::sin(a), 0));
        const GVector3 v(scale * std::cos(b), scale * std::sin(b), 0);
        EXPECT_EQ(cone.Check(v), 2);
        EXPECT_EQ(cone.Insert(v), 2);
        ExpectVector(cone.GetDirection(1), std::cos(b), std::sin(b), 0);
    }
}

TEST(GSolidAngle, LimitRefusesWideCones)
{
    GSolidAngle narrow(0.5f);  // at most 60 degrees between directions
    EXPECT_EQ(narrow.Insert(GVector3(1, 0, 0)), 2);
    EXPECT_EQ(narrow.Insert(GVector3(0, 1, 0)), 0);
    EXPECT_EQ(narrow.Insert(Unit(1, 1, 0)), 2);
    narrow.Insert(Unit(1, 0, 1));
    EXPECT_EQ(narrow.GetCount(), 3);
    EXPECT_EQ(narrow.Check(GVector3(0, 1, 0)), 0);
    EXPECT_EQ(narrow.Insert(Unit(1, -1, 0)), 0);
    EXPECT_EQ(narrow.GetCount(), 3);
}

TEST(GSolidAngle, RunOutsideThatWrapsPastTheFirstNodeIsReplaced)
{
    // A square cone around z, entered so that the first node is (1, 0, 1);
    // a direction far out beyond that corner is outside the sides of the
    // last node and of the first one, so the run begins before the first
    // node, which ends inside the cone.
    GSolidAngle cone;
    for (const GVector3& d : {Unit(1, 0, 1), Unit(0, 1, 1), Unit(-1, 0, 1), Unit(0, -1, 1)})
        ASSERT_EQ(cone.Insert(d), 2);
    ASSERT_EQ(cone.GetCount(), 4);
    ExpectConsistentRing(cone);

    const GVector3 far = Unit(3, 0, 1);
    EXPECT_EQ(cone.Check(far), 2);
    EXPECT_EQ(cone.Insert(far), 2);
    ExpectConsistentRing(cone);
    // The first node moved back to (0, -1, 1); the ring goes on through the
    // new direction, (0, 1, 1) and (-1, 0, 1).
    ASSERT_EQ(cone.GetCount(), 4);
    const GVector3 ring[] = {Unit(0, -1, 1), far, Unit(0, 1, 1), Unit(-1, 0, 1)};
    for (int k = 0; k < 4; ++k)
        ExpectVector(cone.GetDirection(k), ring[k].x, ring[k].y, ring[k].z);
    EXPECT_EQ(cone.Check(Unit(1, 0, 1)), 1);
}

TEST(GSolidAngle, RandomDirectionsAlwaysEndInsideAConvexRing)
{
    // Directions within 60 degrees of +z never reach the limit, so each is
    // accepted, and afterwards every one lies inside the cone.
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> angle(0.0, 2.0 * std::acos(-1.0));
    std::uniform_real_distribution<double> height(0.5, 1.0);
    std::uniform_real_distribution<double> scale(0.01, 100.0);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        GSolidAngle cone;
        std::vector<GVector3> inserted;
        for (int i = 0; i < 30; ++i) {
            const double z = height(rng);
            const double r = std::sqrt(1.0 - z * z);
            const double phi = angle(rng);
            const double s = scale(rng);
            const GVector3 v(s * r * std::cos(phi), s * r * std::sin(phi), s * z);
            const int expected = cone.Check(v);
            const int got = cone.Insert(v);
            EXPECT_EQ(got, expected);
            EXPECT_NE(got, 0);
            inserted.push_back(v);
        }
        ExpectConsistentRing(cone);
        for (const GVector3& v : inserted)
            EXPECT_EQ(cone.Check(v), 1);
        const GVector3 n = cone.GetNormal();
        for (int k = 0; k < cone.GetCount(); ++k)
            EXPECT_GT(n * cone.GetDirection(k), 0.0);
    }
}

TEST(GSolidAngle, CopiesAreDeepAndKeepTheLimit)
{
    GSolidAngle cone(-0.5f);
    cone.Insert(GVector3(1, 0, 0));
    cone.Insert(GVector3(0, 1, 1));
    cone.Insert(GVector3(0, -1, 1));

    GSolidAngle copy(cone, -0.9f);
    EXPECT_EQ(copy.GetLimit(), -0.5f);
    ASSERT_EQ(copy.GetCount(), 3);
    for (int k = 0; k < 3; ++k) {
        ExpectVector(copy.GetDirection(k), cone.GetDirection(k).x, cone.GetDirection(k).y,
                     cone.GetDirection(k).z, 0.0);
        ExpectVector(copy.GetSideNormal(k), cone.GetSideNormal(k).x, cone.GetSideNormal(k).y,
                     cone.GetSideNormal(k).z, 0.0);
    }
    copy.Insert(GVector3(1, 0.5, 0.5));
    copy.Clear();
    EXPECT_EQ(cone.GetCount(), 3);

    GSolidAngle other;
    other.Insert(GVector3(0, 0, 1));
    other = cone;
    other = other;
    EXPECT_EQ(other.GetCount(), 3);
    EXPECT_EQ(other.GetLimit(), -0.5f);
    EXPECT_THROW(other.GetDirection(3), E_InconsistentValue);
}

TEST(GSolidAngle, LargeRingsStayWholeThroughSplicesAndCopies)
{
    // Directions on two circles around +z: each one on the inner circle is
    // a new corner, so the ring grows to 16 nodes, more than a cone keeps
    // in place; each one on the outer circle then swallows the corners
    // beside it, freeing nodes of both kinds, and the later ones take their
    // places again. A node handed out twice or freed into the wrong place
    // breaks the ring or a copy of it.
    const double pi = std::acos(-1.0);
    auto onCircle = [&](double polar, double azimuth) {
        return GVector3(std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth),
                        std::cos(polar));
    };
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<int> order(16);
        for (int k = 0; k < 16; ++k)
            order[k] = k;
        std::shuffle(order.begin(), order.end(), rng);
        GSolidAngle cone;
        std::vector<GVector3> inserted;
        for (int k : order) {
            inserted.push_back(onCircle(pi / 6, 2 * pi * k / 16));
            ASSERT_EQ(cone.Insert(inserted.back()), 2);
        }
        ASSERT_EQ(cone.GetCount(), 16);
        ExpectConsistentRing(cone);
        std::uniform_real_distribution<double> azimuth(0.0, 2 * pi);
        for (int i = 0; i < 12; ++i) {
            inserted.push_back(onCircle(pi / 6 + (i % 3 == 2 ? 0.02 : 0.3), azimuth(rng)));
            cone.Insert(inserted.back());
            ExpectConsistentRing(cone);
            GSolidAngle copy(cone);
            GSolidAngle assigned;
            assigned.Insert(GVector3(0, 0, 1));
            assigned = copy;
            for (const GSolidAngle* c : {&copy, &assigned}) {
                ASSERT_EQ(c->GetCount(), cone.GetCount());
                for (int k = 0; k < cone.GetCount(); ++k) {
                    ExpectVector(c->GetDirection(k), cone.GetDirection(k).x, cone.GetDirection(k).y,
                                 cone.GetDirection(k).z, 0.0);
                    ExpectVector(c->GetSideNormal(k), cone.GetSideNormal(k).x, cone.GetSideNormal(k).y,
                                 cone.GetSideNormal(k).z, 0.0);
                }
            }
        }
        for (const GVector3& v : inserted)
            EXPECT_EQ(cone.Check(v), 1);
    }
}
