#include <gtest/gtest.h>

#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnGeom.h"

namespace {
GVertex1 Vx(double x, double y) { return GVertex1(x, y, 0.0); }
}  // namespace

TEST(VtnGeom, SidesOfALineSeenFromItsStart)
{
    const GVertex1 a = Vx(0, 0), b = Vx(2, 1);
    struct Case {
        GVertex1 p;
        long right, left;
    };
    const Case cases[] = {
        {Vx(1, -1), 1, 0},
        {Vx(1, 2), 0, 1},
        {Vx(4, 2), 1, 1},  // on the line counts for both sides
        {Vx(-2, -1), 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VtnGeom::testDroite(c.p, a, b), c.right);
        EXPECT_EQ(VtnGeom::testGauche(c.p, a, b), c.left);
        // Swapping the ends mirrors the answers.
        EXPECT_EQ(VtnGeom::testDroite(c.p, b, a), c.left);
        EXPECT_EQ(VtnGeom::testGauche(c.p, b, a), c.right);
    }
}

TEST(VtnGeom, SwappedEndsGiveExactlyMirroredAnswersUnderRounding)
{
    // Nearly collinear points where evaluating from either end could round
    // differently.
    const GVertex1 a = Vx(0.1, 0.7), b = Vx(1e8 + 0.3, 3e8 + 0.1);
    for (int i = 0; i < 100; ++i) {
        const double t = i * 1234567.891;
        const GVertex1 p = Vx(0.1 + t, 0.7 + 3.0 * t - 0.2);
        EXPECT_EQ(VtnGeom::testDroite(p, a, b), VtnGeom::testGauche(p, b, a));
        EXPECT_EQ(VtnGeom::testGauche(p, a, b), VtnGeom::testDroite(p, b, a));
    }
}

TEST(VtnGeom, SegmentsCrossOnlyProperly)
{
    EXPECT_EQ(VtnGeom::testIntersect(Vx(0, 0), Vx(2, 2), Vx(0, 2), Vx(2, 0)), 1);
    EXPECT_EQ(VtnGeom::testIntersect(Vx(0, 0), Vx(1, 1), Vx(0, 2), Vx(2, 0)), 0);   // an end on the other
    EXPECT_EQ(VtnGeom::testIntersect(Vx(0, 0), Vx(3, 0), Vx(1, 0), Vx(5, 0)), 0);   // collinear overlap
    EXPECT_EQ(VtnGeom::testIntersect(Vx(0, 0), Vx(1, 0), Vx(2, 1), Vx(2, -1)), 0);  // apart
}
