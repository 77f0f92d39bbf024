/*
 * Checks how two 2D segments are classified against each other and where their contact points are
 * placed. Each row of a table gives two segments, the exact flags that Intersect must return and
 * the contact point expected on each segment. Two further tests cover pulling a segment's end
 * towards a nearby point and the height of the contact points.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/spatial/VoxSeg2D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/Util1.h"

namespace {

struct IntersectCase {
    const char* name;
    double a[4];  // x0 y0 x1 y1
    double b[4];
    long flags;
    double p[2];  // expected contact on A (when flags has contact bits)
    double q[2];
};

class VoxSeg2DIntersect : public ::testing::TestWithParam<IntersectCase> {};

TEST_P(VoxSeg2DIntersect, ClassifiesContactAndPlacesPoints)
{
    const IntersectCase& c = GetParam();
    VoxSeg2D a(GPointDouble(c.a[0], c.a[1], 0.0), GPointDouble(c.a[2], c.a[3], 0.0), nullptr, -1, nullptr, -1);
    VoxSeg2D b(GPointDouble(c.b[0], c.b[1], 0.0), GPointDouble(c.b[2], c.b[3], 0.0), nullptr, -1, nullptr, -1);
    SegContact contact;
    const long flags = a.Intersect(b, &contact);
    EXPECT_EQ(flags, c.flags) << c.name << std::hex << " got 0x" << flags;
    // Rows with a single contact point carry 0x1 and rows with a shared stretch carry 0x2. The
    // others have no contact, and the zeros in their p and q are not compared.
    if (flags & 0x3) {
        EXPECT_NEAR(contact.p.x, c.p[0], 1e-9) << c.name;
        EXPECT_NEAR(contact.p.y, c.p[1], 1e-9) << c.name;
        EXPECT_NEAR(contact.q.x, c.q[0], 1e-9) << c.name;
        EXPECT_NEAR(contact.q.y, c.q[1], 1e-9) << c.name;
    }
}

// The bits 0x1000 and 0x2000 tell that B's start or end lies left of A. B from (1,-1) to (1,1)
// gives 0x2000, the reverse gives 0x1000, and both ends on the left give 0x3000. Where the
// segments share a stretch, the expected point is the end of it that is reached last along B:
// (1,0) for identical segments, but (0,0) when B is reversed.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoxSeg2DIntersect,
    ::testing::Values(
        // B from below right to above: B.P1 on the left of A.
        IntersectCase{"cross", {0, 0, 2, 0}, {1, -1, 1, 1}, 0x2000 | 0x211, {1, 0}, {1, 0}},
        IntersectCase{"cross downwards", {0, 0, 2, 0}, {1, 1, 1, -1}, 0x1000 | 0x211, {1, 0}, {1, 0}},
        IntersectCase{"apart, both left", {0, 0, 2, 0}, {0, 1, 2, 2}, 0x3000, {0, 0}, {0, 0}},
        IntersectCase{"lines cross beyond A", {0, 0, 2, 0}, {3, -1, 3, 1}, 0x2000, {0, 0}, {0, 0}},
        IntersectCase{"T on A's inside at B.P0", {0, 0, 2, 0}, {1, 0, 1, 1}, 0x2000 | 0x111, {1, 0}, {1, 0}},
        IntersectCase{"T on A's inside at B.P1", {0, 0, 2, 0}, {1, -1, 1, 0}, 0x411, {1, 0}, {1, 0}},
        IntersectCase{"A ends inside B", {1, 1, 1, 0}, {0, 0, 2, 0}, 0x2000 | 0x221, {1, 0}, {1, 0}},
        IntersectCase{"corner end to start", {0, 0, 1, 0}, {1, 0, 1, 1}, 0x2000 | 0x121, {1, 0}, {1, 0}},
        IntersectCase{"corner start to start", {0, 0, 1, 0}, {0, 0, 0, 1}, 0x2000 | 0x109, {0, 0}, {0, 0}},
        IntersectCase{"collinear apart", {0, 0, 1, 0}, {2, 0, 3, 0}, 0, {0, 0}, {0, 0}},
        IntersectCase{"collinear end to end", {0, 0, 1, 0}, {1, 0, 2, 0}, 0x121, {1, 0}, {1, 0}},
        IntersectCase{"collinear overlap", {0, 0, 2, 0}, {1, 0, 3, 0}, 0x2 | 0x80 | 0x40, {2, 0}, {2, 0}},
        IntersectCase{"B within A", {0, 0, 3, 0}, {1, 0, 2, 0}, 0x882, {2, 0}, {2, 0}},
        IntersectCase{"identical", {0, 0, 1, 0}, {0, 0, 1, 0}, 0x52A, {1, 0}, {1, 0}},
        IntersectCase{"identical reversed", {0, 0, 1, 0}, {1, 0, 0, 0}, 0x52A, {0, 0}, {0, 0}}));

TEST(VoxSeg2DSnapEnd, PullsAnEndBetweenOneAndTwoAccuraciesJustWithinOne)
{
    const double eps = Util1::AbsoluteAccuracyGet();
    VoxSeg2D s(GPointDouble(0, 0, 0), GPointDouble(2, 0, 0), nullptr, -1, nullptr, -1);
    const GPointDouble target(-1.5 * eps, 0, 0);
    // The start is 1.5 accuracies from the target and moves only until it is just under one away,
    // to about -0.5 eps. Length and abscissa must follow the moved start.
    ASSERT_EQ(s.SnapEnd(0, target), 1);
    const double d = std::fabs(s.m_Start.x - target.x);
    EXPECT_LT(d, eps);
    EXPECT_GT(d, 0.999 * eps);
    EXPECT_NEAR(s.m_Length, 2.0 - s.m_Start.x, 1e-12);
    EXPECT_NEAR(s.Abscissa(s.m_Start), 0.0, 1e-12);

    // Too far or already close: nothing moves.
    const GPointDouble start = s.m_Start;
    // Measured from the moved start, 3 eps is out of reach. At the other end 0.5 eps is already
    // close enough. Both calls return 0.
    EXPECT_EQ(s.SnapEnd(0, GPointDouble(start.x - 3 * eps, 0, 0)), 0);
    EXPECT_EQ(s.SnapEnd(1, GPointDouble(2 + 0.5 * eps, 0, 0)), 0);
    EXPECT_EQ(s.m_Start.x, start.x);
    EXPECT_EQ(s.m_End.x, 2.0);
}

TEST(VoxSeg2DIntersectSnap, ContactKeepsZInterpolated)
{
    VoxSeg2D a(GPointDouble(0, 0, 0), GPointDouble(2, 0, 4), nullptr, -1, nullptr, -1);
    VoxSeg2D b(GPointDouble(0.5, -1, 10), GPointDouble(0.5, 1, 30), nullptr, -1, nullptr, -1);
    SegContact contact;
    ASSERT_EQ(a.Intersect(b, &contact) & 0x211, 0x211);
    // The segments meet in x and y only, and each contact point takes its height from its own
    // segment. A quarter along A gives 4 / 4 = 1, and halfway along B gives (10 + 30) / 2 = 20.
    EXPECT_NEAR(contact.p.z, 1.0, 1e-12);
    EXPECT_NEAR(contact.q.z, 20.0, 1e-12);
}

}  // namespace
