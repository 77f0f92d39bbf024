/*
 * Checks the geometry routines against values worked out by hand, against dense sampling and
 * against Eigen solutions of the same equations. Random input comes from generators with fixed
 * seeds, so a failing iteration can be run again. Besides the results, the tests fix the
 * conventions callers depend on: status codes, bit masks that tell where a point lies, outputs
 * left untouched, and marker values such as 1e100 and 1e38 for degenerate input. The sphere tests
 * ask for equality bit for bit, so a mere reordering of the arithmetic can make them fail.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <array>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Util1.h"

namespace {

using P = GPointDouble;
using V = GVector3;

constexpr double Pi = 3.14159265358979323846;

Eigen::Vector3d E(const GPointDouble& p) { return {p.x, p.y, p.z}; }
Eigen::Vector3d E(const GVector3& v) { return {v.x, v.y, v.z}; }

// A given seed repeats its points from run to run with one build. Another standard library may
// draw others, since the standard fixes the output of mt19937 but not how the distribution maps it
// to doubles.
class Random {
public:
    explicit Random(unsigned seed) : m_Gen(seed) {}
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_Gen); }
    // C++ leaves the order in which these three arguments are evaluated open, so which draw
    // becomes x can differ between compilers. Tests should not rely on the coordinates of a
    // particular seed.
    P Point(double r = 10.0) { return P(Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)); }
    V Vector(double r = 1.0) { return V(Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)); }

private:
    std::mt19937 m_Gen;
};

// t is not clamped: 0 gives a, 1 gives b up to rounding, and values outside 0 to 1 lie on the line
// beyond the ends.
P Lerp(const P& a, const P& b, double t) { return P(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)); }

}  // namespace

// ---------------------------------------------------------------------------
// Distances

TEST(Util1Geometry, PointLineAndPlaneDistancesOnKnownCases)
{
    // The line is the x axis, so the squared distance is 4 x 4 + 12 x 12 = 160, and 16 once the 2D
    // form drops z. The point and the direction form must agree.
    const P o(0, 0, 0), x1(1, 0, 0), p(3, 4, 12);
    EXPECT_DOUBLE_EQ(Util1::SquareDistPtInfLine(p, o, x1), 160.0);
    EXPECT_DOUBLE_EQ(Util1::SquareDistPtInfLine(p, o, V(1, 0, 0)), 160.0);
    EXPECT_DOUBLE_EQ(Util1::SquareDistPtInfLine2D(p, o, x1), 16.0);
    EXPECT_DOUBLE_EQ(Util1::SquareDistPtInfLine2D(p, o, V(1, 0, 0)), 16.0);
    // A line of no length measures to its point.
    EXPECT_DOUBLE_EQ(Util1::SquareDistPtInfLine(p, o, o), 169.0);
    // The normal has length 2 and must not scale the result: the plane is z = 2, the point is 10
    // above it, and the square is 100.
    EXPECT_DOUBLE_EQ(Util1::SquareDistPtPlane(p, V(0, 0, 2), P(5, 5, 2)), 100.0);
}

TEST(Util1Geometry, PointSegmentDistanceClampsToTheEndsAndReportsTheParameter)
{
    struct Case {
        P p;
        double dist2;
        double t;
    };
    const P a(0, 0, 0), b(2, 0, 0);
    // The parameter is reported unclamped while the distance is clamped. For x = 4 on a segment
    // from 0 to 2, t is 2, but the distance runs to the end b: 2 x 2 + 1 x 1 = 5.
    const Case cases[] = {
        {P(-1, 1, 0), 2.0, -0.5},
        {P(1, 3, 4), 25.0, 0.5},
        {P(4, 0, 1), 5.0, 2.0},
    };
    for (const Case& c : cases) {
        double t = 0.0;
        EXPECT_DOUBLE_EQ(Util1::SquareDistPtLine3D(c.p, a, b, &t), c.dist2);
        EXPECT_DOUBLE_EQ(t, c.t);
    }
    double t = 0.0;
    // With both ends equal, the distance is that to the single point and the parameter becomes the
    // marker 1e100 in place of a division by zero.
    EXPECT_DOUBLE_EQ(Util1::SquareDistPtLine3D(P(1, 1, 1), a, a, &t), 3.0);
    EXPECT_EQ(t, 1e100);
    // The 2D form ignores z.
    EXPECT_DOUBLE_EQ(Util1::SquareDistPtLine2D(P(1, 3, 4), a, b, &t), 9.0);
    EXPECT_DOUBLE_EQ(Util1::SquareDistPtLine2D(P(1, 0, 7), a, b, &t), 0.0);
}

TEST(Util1Geometry, PointSegmentDistanceAgreesWithDenseSampling)
{
    Random rnd(11);
    for (int i = 0; i < 200; ++i) {
        const P a = rnd.Point(), b = rnd.Point(), p = rnd.Point();
        double best = 1e300;
        for (int k = 0; k <= 4000; ++k)
            best = std::min(best, GPointDouble::DistSquare(p, Lerp(a, b, k / 4000.0)));
        const double d = Util1::SquareDistPtLine3D(p, a, b);
        // A sampled minimum cannot lie below the true one, so this side needs only a rounding
        // allowance. The other side must allow for the spacing: a segment is at most about 34.6
        // long, so the nearest sample is within 0.0044 of the best point, an error of about 2e-5
        // in the square.
        EXPECT_LE(d, best + 1e-9);
        EXPECT_NEAR(d, best, 1e-3 * (1.0 + best));
    }
}

TEST(Util1Geometry, SegmentSegmentDistanceAgreesWithBruteForce)
{
    Random rnd(12);
    for (int i = 0; i < 100; ++i) {
        const P p1 = rnd.Point(), p2 = rnd.Point(), q1 = rnd.Point(), q2 = rnd.Point();
        unsigned code = 0;
        P onP, onQ;
        const double d = Util1::SquareDistLine3D(p1, p2, q1, q2, &code, &onP, &onQ);
        // Fine sampling of P against the exact distance to Q.
        double best = 1e300;
        for (int k = 0; k <= 20000; ++k)
            best = std::min(best, Util1::SquareDistPtLine3D(Lerp(p1, p2, k / 20000.0), q1, q2));
        EXPECT_LE(d, best + 1e-9);
        EXPECT_NEAR(d, best, 1e-4 * (1.0 + best));
        // The distance, the two points and the code come from one call and must agree with each
        // other: the points are the returned distance apart, and each lies on its own segment.
        EXPECT_NEAR(d, GPointDouble::DistSquare(onP, onQ), 1e-9);
        EXPECT_LT(Util1::SquareDistPtLine3D(onP, p1, p2), 1e-12);
        EXPECT_LT(Util1::SquareDistPtLine3D(onQ, q1, q2), 1e-12);
        EXPECT_TRUE(code & 1);
        // The inside bits agree with the points found.
        if (code & 8) {
            // Bit 8 says that the nearest point is inside P, so it may not coincide with either
            // end. The check runs one way only: a clear bit demands nothing here.
            EXPECT_GT(GPointDouble::DistSquare(onP, p1), 0.0);
            EXPECT_GT(GPointDouble::DistSquare(onP, p2), 0.0);
        }
        if (code & 64) {
            EXPECT_GT(GPointDouble::DistSquare(onQ, q1), 0.0);
            EXPECT_GT(GPointDouble::DistSquare(onQ, q2), 0.0);
        }
    }
}

TEST(Util1Geometry, SegmentSegmentDistanceDegenerateAndParallelCases)
{
    struct Case {
        P p1, p2, q1, q2;
        double dist2;
        unsigned code;
    };
    // Read across the cases, 4 and 16 mark the ends p1 and p2, 32 and 128 the ends q1 and q2, and
    // 8 and 64 the inside of P and Q. A segment of no length sets both its end bits. The code 39
    // is 1 + 2 + 4 + 32: p1 on q1, with 2 added as the segments touch. Overlapping parallels have
    // many nearest pairs, so the code also fixes which one is chosen.
    const Case cases[] = {
        // Crossing inside both.
        {P(0, 0, 0), P(2, 0, 0), P(1, -1, 1), P(1, 1, 1), 1.0, 1 + 8 + 64},
        // Q of no length, nearest to the inside of P.
        {P(0, 0, 0), P(2, 0, 0), P(1, 3, 0), P(1, 3, 0), 9.0, 1 + 32 + 128 + 8},
        // P of no length, nearest to q2.
        {P(5, 0, 0), P(5, 0, 0), P(0, 0, 0), P(2, 0, 0), 9.0, 1 + 4 + 16 + 128},
        // Parallel segments sharing their start.
        {P(0, 0, 0), P(2, 0, 0), P(0, 0, 0), P(3, 0, 0), 0.0, 39},
        // Parallel, p1 projecting inside Q.
        {P(1, 1, 0), P(5, 1, 0), P(0, 0, 0), P(3, 0, 0), 1.0, 1 + 4 + 64},
        // Parallel and apart along the line: q2 to p1.
        {P(4, 1, 0), P(6, 1, 0), P(0, 0, 0), P(3, 0, 0), 2.0, 1 + 128 + 4},
        // Beyond the end of P, inside Q.
        {P(0, 0, 0), P(1, 0, 0), P(3, -1, 0), P(3, 1, 1), 4.2, 1 + 16 + 64},
    };
    // The last case traced: from (1, 0, 0) the nearest point of Q is at parameter 2 / 5 = 0.4,
    // that is (3, -0.2, 0.4), and 4 + 0.04 + 0.16 = 4.2.
    for (const Case& c : cases) {
        unsigned code = 0;
        EXPECT_NEAR(Util1::SquareDistLine3D(c.p1, c.p2, c.q1, c.q2, &code), c.dist2, 1e-12);
        EXPECT_EQ(code, c.code);
    }
}

// ---------------------------------------------------------------------------
// Projections

TEST(Util1Geometry, PlaneProjectionsAndTheirDegenerateStatus)
{
    P out(7, 7, 7);
    // The plane is z = 1 and the point is 4 above it, so it moves by -4 times the direction (1, 0,
    // 1), from (3, 4, 5) to (-1, 4, 1). Moving against the direction is allowed.
    EXPECT_EQ(Util1::ProjPtPlane(out, P(0, 0, 1), V(0, 0, 2), P(3, 4, 5), V(1, 0, 1)), 0);
    EXPECT_DOUBLE_EQ(out.x, -1.0);
    EXPECT_DOUBLE_EQ(out.z, 1.0);
    // A direction within the plane cannot reach it: out untouched.
    out = P(7, 7, 7);
    EXPECT_EQ(Util1::ProjPtPlane(out, P(0, 0, 1), V(0, 0, 1), P(3, 4, 5), V(1, 0, 0)), 1);
    EXPECT_DOUBLE_EQ(out.x, 7.0);

    EXPECT_EQ(Util1::ProjPtPlane(out, P(0, 0, 1), V(0, 0, 3), P(3, 4, 5)), 0);
    EXPECT_DOUBLE_EQ(out.z, 1.0);
    EXPECT_DOUBLE_EQ(out.x, 3.0);
    // Failure differs between the overloads: this one zeroes the output for a null normal, while
    // the one with a direction leaves it as it was. A caller has to look at the status in both
    // cases.
    EXPECT_EQ(Util1::ProjPtPlane(out, P(0, 0, 1), V(), P(3, 4, 5)), 1);
    EXPECT_EQ(out.x, 0.0);

    // Without a point, the plane passes through the origin. Here the point's product with the
    // normal is 2 and the normal's squared length is 2, so one whole normal is taken off: (2, 0,
    // 5) becomes (1, -1, 5).
    EXPECT_EQ(Util1::ProjPtPlane(out, V(1, 1, 0), P(2, 0, 5)), 0);
    EXPECT_DOUBLE_EQ(out.x, 1.0);
    EXPECT_DOUBLE_EQ(out.y, -1.0);
    EXPECT_DOUBLE_EQ(out.z, 5.0);

    V w(9, 9, 9);
    EXPECT_EQ(Util1::ProjPtPlane(w, V(0, 0, 5), V(1, 2, 3)), 0);
    EXPECT_DOUBLE_EQ(w.z, 0.0);
    EXPECT_DOUBLE_EQ(w.y, 2.0);
    EXPECT_EQ(Util1::ProjPtPlane(w, V(), V(1, 2, 3)), 1);
    EXPECT_EQ(w.x, 0.0);
}

TEST(Util1Geometry, LineProjectionModes)
{
    const P a(0, 0, 0), b(4, 0, 0);
    P out(9, 9, 9);
    // The last argument decides about the output, not about the parameter: 0 writes the projection
    // anywhere on the line, 1 only when it falls on the segment, 2 not at all. The parameter here
    // is 6 / 4 = 1.5.
    EXPECT_DOUBLE_EQ(Util1::ProjPtLine(out, P(6, 2, 0), a, b, 0), 1.5);
    EXPECT_DOUBLE_EQ(out.x, 6.0);
    out = P(9, 9, 9);
    EXPECT_DOUBLE_EQ(Util1::ProjPtLine(out, P(6, 2, 0), a, b, 1), 1.5);
    EXPECT_DOUBLE_EQ(out.x, 9.0);  // off the segment: not written
    EXPECT_DOUBLE_EQ(Util1::ProjPtLine(out, P(1, 2, 0), a, b, 1), 0.25);
    EXPECT_DOUBLE_EQ(out.x, 1.0);
    out = P(9, 9, 9);
    EXPECT_DOUBLE_EQ(Util1::ProjPtLine(out, P(1, 2, 0), a, b, 2), 0.25);
    EXPECT_DOUBLE_EQ(out.x, 9.0);
    // A line of no length returns the marker 1e100 and still writes a point, here with the x of a.
    EXPECT_EQ(Util1::ProjPtLine(out, P(1, 2, 0), a, a, 0), 1e100);
    EXPECT_DOUBLE_EQ(out.x, 0.0);
}

// ---------------------------------------------------------------------------
// Intersections

TEST(Util1Geometry, PlaneLineWithTheLineStartingOnThePlane)
{
    const P o(0, 0, 1);
    const V n(0, 0, 1);
    const P p1(3, 2, 1), p2(4, 4, 5);
    // The start lies on the plane, so the crossing is p1 itself, at parameter 0. That counts as on
    // the segment, and the coordinates must come back without rounding.
    for (long mode : {0L, 1L}) {
        P out;
        EXPECT_EQ(Util1::IntPlaneLine(out, o, n, p1, p2, mode), 1);
        EXPECT_EQ(out.x, 3.0);
        EXPECT_EQ(out.y, 2.0);
    }
    P out(9, 9, 9);
    // Mode 2 returns the code alone and leaves the output as it was.
    EXPECT_EQ(Util1::IntPlaneLine(out, o, n, p1, p2, 2), 1);
    EXPECT_EQ(out.x, 9.0);
    // Parallel to the plane.
    EXPECT_EQ(Util1::IntPlaneLine(out, o, n, P(0, 0, 3), P(1, 0, 3), 0), 0);
    // Ending on the plane.
    EXPECT_EQ(Util1::IntPlaneLine(out, o, n, P(1, 1, 3), P(2, 2, 1), 0), 1);
    // The other boundary: a crossing at parameter 1 still counts as on the segment, and p2 comes
    // back exactly.
    EXPECT_EQ(out.x, 2.0);
}

TEST(Util1Geometry, PlaneLineAgreesWithSolvingTheEquations)
{
    Random rnd(21);
    for (int i = 0; i < 200; ++i) {
        const P o = rnd.Point(), p1 = rnd.Point(), p2 = rnd.Point();
        const V n = rnd.Vector();
        // o + s u + r v = p1 + a (p2 - p1), with u, v spanning the plane.
        Eigen::Vector3d ne = E(n).normalized();
        Eigen::Vector3d u = ne.unitOrthogonal(), v = ne.cross(u);
        Eigen::Matrix3d m;
        // The unknowns are s, r and a in that order. The line's direction has moved to the left
        // side of the equation, hence its minus sign and the right side p1 - o.
        m << u, v, -(E(p2) - E(p1));
        const Eigen::Vector3d sol = m.colPivHouseholderQr().solve(E(p1) - E(o));
        const double a = sol(2);
        P out;
        const long r = Util1::IntPlaneLine(out, o, n, p1, p2, 0);
        // Code 1 is a crossing on the segment, 2 one before p1 and 3 one beyond p2.
        EXPECT_EQ(r, a < 0.0 ? 2 : (a > 1.0 ? 3 : 1));
        // The allowance grows with the parameter, because a line nearly parallel to the plane
        // crosses it far away, where the same relative rounding is a larger distance.
        EXPECT_LT((E(out) - (E(p1) + a * (E(p2) - E(p1)))).norm(), 1e-8 * (1.0 + std::fabs(a)));
        // Mode 1 leaves out alone off the segment.
        P out1(1e9, 0, 0);
        // The code must be the same as in mode 0, so a caller can tell from it whether the point
        // was written.
        EXPECT_EQ(Util1::IntPlaneLine(out1, o, n, p1, p2, 1), r);
        if (r != 1) {
            EXPECT_EQ(out1.x, 1e9);
        }
    }
}

TEST(Util1Geometry, PlanePlaneGivesAPointOfBothAndTheirDirection)
{
    Random rnd(22);
    for (int i = 0; i < 100; ++i) {
        const P oa = rnd.Point(), ob = rnd.Point();
        const V na = rnd.Vector(), nb = rnd.Vector();
        P point;
        V dir;
        ASSERT_EQ(Util1::IntPlanePlane(oa, na, ob, nb, point, dir), 1);
        EXPECT_NEAR(E(dir).norm(), 1.0, 1e-12);
        EXPECT_NEAR(E(dir).dot(E(na)), 0.0, 1e-12);
        EXPECT_NEAR(E(dir).dot(E(nb)), 0.0, 1e-12);
        // The random normals are not of unit length; normalizing them here turns the residual into
        // a distance, which the fixed tolerance needs.
        EXPECT_NEAR((E(point) - E(oa)).dot(E(na).normalized()), 0.0, 1e-8);
        EXPECT_NEAR((E(point) - E(ob)).dot(E(nb).normalized()), 0.0, 1e-8);
    }
    P point;
    V dir;
    // Parallel planes are recognised even when their normals point opposite ways and differ in
    // length.
    EXPECT_EQ(Util1::IntPlanePlane(P(0, 0, 0), V(0, 0, 1), P(0, 0, 5), V(0, 0, -2), point, dir), 0);
}

TEST(Util1Geometry, LineLineSharedEndpointsHaveFixedCodes)
{
    const P a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    P out;
    // 267 is 1 + 2 + 8 + 256. Compared with the next three codes, 8 marks the shared point as p1
    // and 32 as p2, 256 as q1 and 1024 as q2. So p1 = q2 gives 1 + 2 + 8 + 1024 = 1035.
    EXPECT_EQ(Util1::IntLine3D(out, a, b, a, c, 0.0), 267u);
    EXPECT_EQ(out.x, 0.0);
    EXPECT_EQ(Util1::IntLine3D(out, a, b, c, a, 0.0), 1035u);
    EXPECT_EQ(Util1::IntLine3D(out, b, a, a, c, 0.0), 291u);
    EXPECT_EQ(Util1::IntLine3D(out, c, a, b, a, 0.0), 1059u);
    EXPECT_EQ(out.y, 0.0);
    // Parallel and degenerate lines.
    EXPECT_EQ(Util1::IntLine3D(out, a, b, c, P(2, 1, 0), 0.0), 0u);
    EXPECT_EQ(Util1::IntLine3D(out, a, a, a, c, 0.0), 0u);
}

TEST(Util1Geometry, SkewLinesGiveTheMidpointOfTheCommonPerpendicular)
{
    P out;
    // x axis and the line x = 2, z = 1 along y: closest points (2,0,0), (2,0,1).
    const unsigned code = Util1::IntLine3D(out, P(0, 0, 0), P(1, 0, 0), P(2, -3, 1), P(2, 1, 1), 0.0);
    // The lines pass one unit apart, so the bit for meeting stays clear although a point is
    // returned.
    EXPECT_EQ(code & 2u, 0u);
    // On the first line the point has parameter 2, beyond its second point, which is 64. On the
    // second it has (0 + 3) / 4 = 0.75, between the two points, which is 512.
    EXPECT_EQ(code, 1u + 64u + 512u);
    EXPECT_NEAR(out.x, 2.0, 1e-12);
    EXPECT_NEAR(out.y, 0.0, 1e-12);
    EXPECT_NEAR(out.z, 0.5, 1e-12);

    Random rnd(23);
    for (int i = 0; i < 200; ++i) {
        const P p1 = rnd.Point(), p2 = rnd.Point(), q1 = rnd.Point(), q2 = rnd.Point();
        // Least squares of p1 + t u = q1 + s v.
        Eigen::Matrix<double, 3, 2> m;
        // The second column is negated, so the solution holds t and s directly, and the least
        // squares residual is the gap between the lines.
        m << E(p2) - E(p1), -(E(q2) - E(q1));
        const Eigen::Vector2d ts = m.colPivHouseholderQr().solve(E(q1) - E(p1));
        const Eigen::Vector3d pp = E(p1) + ts(0) * (E(p2) - E(p1)), qq = E(q1) + ts(1) * (E(q2) - E(q1));
        const unsigned c = Util1::IntLine3D(out, p1, p2, q1, q2, 0.0);
        ASSERT_NE(c, 0u);
        EXPECT_LT((E(out) - (pp + qq) / 2.0).norm(), 1e-8);
        // The bit for meeting is set when the squared gap is below 1e-10. Random lines hardly ever
        // come that close, so the last check of this test supplies two that cross at (1, 1, 1).
        EXPECT_EQ((c & 2u) != 0, (pp - qq).squaredNorm() < 1e-10);
        // Comparing the masked bits with a single value also proves that exactly one of the three
        // position bits is set for the line: before, between or beyond its points.
        EXPECT_EQ(c & (4 | 16 | 64), ts(0) < 0 ? 4u : (ts(0) <= 1 ? 16u : 64u));
        EXPECT_EQ(c & (128 | 512 | 2048), ts(1) < 0 ? 128u : (ts(1) <= 1 ? 512u : 2048u));
    }
    // Lines that meet.
    EXPECT_EQ(Util1::IntLine3D(out, P(0, 0, 0), P(2, 2, 2), P(2, 0, 0), P(0, 2, 2), 0.0) & 2u, 2u);
}

TEST(Util1Geometry, SphereAndLine)
{
    const P c(1, 2, 3);
    P o1, o2;
    // A vertical line through the centre: the top and the bottom, out1 the
    // one met first from p1.
    EXPECT_EQ(Util1::IntSphereLine(P(1, 2, 10), P(1, 2, -10), 0, c, 2.0, &o1, &o2), 2);
    EXPECT_NEAR(o1.z, 5.0, 1e-12);
    EXPECT_NEAR(o2.z, 1.0, 1e-12);
    // Tangent.
    EXPECT_EQ(Util1::IntSphereLine(P(-5, 2, 5), P(5, 2, 5), 0, c, 2.0, &o1, &o2), 1);
    // A tangent line has one crossing, and the point goes to both outputs, so reading the second
    // one is still valid when the count is 1.
    EXPECT_NEAR(o1.x, 1.0, 1e-12);
    EXPECT_NEAR(o2.z, 5.0, 1e-12);
    // Missing, zero radius, no length.
    EXPECT_EQ(Util1::IntSphereLine(P(-5, 2, 6), P(5, 2, 6), 0, c, 2.0, &o1, &o2), 0);
    // The line runs through the centre, yet a radius of zero counts as no crossing and not as a
    // tangency.
    EXPECT_EQ(Util1::IntSphereLine(P(1, 2, 10), P(1, 2, -10), 0, c, 0.0, &o1, &o2), 0);
    EXPECT_EQ(Util1::IntSphereLine(P(1, 2, 10), P(1, 2, 10), 0, c, 2.0, &o1, &o2), 0);
    // A segment reaching only the top point, and one inside the sphere.
    EXPECT_EQ(Util1::IntSphereLine(P(1, 2, 10), P(1, 2, 4), 1, c, 2.0, &o1, &o2), 1);
    // The third argument is 1, so only crossings on the segment count. From z = 10 to 4 it meets
    // the top at 5 but not the bottom at 1, and the one found goes to the first output.
    EXPECT_NEAR(o1.z, 5.0, 1e-12);
    EXPECT_EQ(Util1::IntSphereLine(P(1, 2, 4), P(1, 2, 2), 1, c, 2.0, &o1, &o2), 0);
    // Without out1 the count alone.
    EXPECT_EQ(Util1::IntSphereLine(P(1, 2, 10), P(1, 2, -10), 0, c, 2.0, nullptr, &o2), 2);
}

TEST(Util1Geometry, CircleAndLineInThePlaneInterpolateZ)
{
    P o1, o2;
    // The centre's z of 100 plays no part. The z of a crossing is taken along the line: x = -1 is
    // a quarter of the way, giving 1, and x = 1 is three quarters, giving 3.
    EXPECT_EQ(Util1::IntCircleLine2D(P(-2, 0, 0), P(2, 0, 4), 0, P(0, 0, 100), 1.0, &o1, &o2), 2);
    EXPECT_NEAR(o1.x, -1.0, 1e-12);
    EXPECT_NEAR(o1.z, 1.0, 1e-12);
    EXPECT_NEAR(o2.x, 1.0, 1e-12);
    EXPECT_NEAR(o2.z, 3.0, 1e-12);
    EXPECT_EQ(Util1::IntCircleLine2D(P(-2, 2, 0), P(2, 2, 4), 0, P(0, 0, 0), 1.0, &o1, &o2), 0);
}

TEST(Util1Geometry, TwoCirclesInThePlane)
{
    P o1, o2;
    // 3 is the answer for two identical circles, where there is no finite set of points. It is not
    // a count of crossings.
    EXPECT_EQ(Util1::IntCircleCircle2D(P(1, 1, 0), 2.0, P(1, 1, 0), 2.0, &o1, &o2), 3);
    EXPECT_EQ(Util1::IntCircleCircle2D(P(1, 1, 0), 2.0, P(1, 1, 0), 3.0, &o1, &o2), 0);
    EXPECT_EQ(Util1::IntCircleCircle2D(P(0, 0, 0), 1.0, P(5, 0, 0), 1.0, &o1, &o2), 0);
    // Outer and inner tangency.
    EXPECT_EQ(Util1::IntCircleCircle2D(P(0, 0, 0), 1.0, P(3, 0, 0), 2.0, &o1, &o2), 1);
    EXPECT_NEAR(o1.x, 1.0, 1e-12);
    // Inner tangency: the centres are 1 apart, which is 2 - 1, and the circles touch at (2, 0).
    EXPECT_EQ(Util1::IntCircleCircle2D(P(1, 0, 0), 1.0, P(0, 0, 0), 2.0, &o1, &o2), 1);
    EXPECT_NEAR(o1.x, 2.0, 1e-12);
    EXPECT_NEAR(o2.y, 0.0, 1e-12);

    Random rnd(31);
    for (int i = 0; i < 200; ++i) {
        const P c1(rnd.Uniform(-5, 5), rnd.Uniform(-5, 5), 0), c2(rnd.Uniform(-5, 5), rnd.Uniform(-5, 5), 0);
        const double r1 = rnd.Uniform(0.5, 6), r2 = rnd.Uniform(0.5, 6);
        const double d = std::hypot(c1.x - c2.x, c1.y - c2.y);
        const short r = Util1::IntCircleCircle2D(c1, r1, c2, r2, &o1, &o2);
        // Two crossings need a centre distance strictly between the difference and the sum of the
        // radii. The bounds themselves are the tangencies, tested above with exact numbers because
        // random draws would hardly ever hit them.
        const bool meet = d < r1 + r2 && d > std::fabs(r1 - r2);
        EXPECT_EQ(r == 2, meet);
        if (r == 2) {
            for (const P& q : {o1, o2}) {
                EXPECT_NEAR(std::hypot(q.x - c1.x, q.y - c1.y), r1, 1e-9);
                EXPECT_NEAR(std::hypot(q.x - c2.x, q.y - c2.y), r2, 1e-9);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Circles, spheres, volumes

TEST(Util1Geometry, CircleThroughThreePoints)
{
    Random rnd(41);
    for (int i = 0; i < 100; ++i) {
        const P p1 = rnd.Point(), p2 = rnd.Point(), p3 = rnd.Point();
        P c;
        double r2 = 0.0;
        ASSERT_EQ(Util1::Circle3Points3D(c, r2, p1, p2, p3), 0);
        for (const P& p : {p1, p2, p3})
            EXPECT_NEAR(GPointDouble::DistSquare(c, p), r2, 1e-8 * r2);
        // Equal distances alone would admit any point on the axis through the circle, so the
        // centre must also lie in the plane of the three points.
        const Eigen::Vector3d n = (E(p2) - E(p1)).cross(E(p3) - E(p1)).normalized();
        EXPECT_NEAR(n.dot(E(c) - E(p1)), 0.0, 1e-8);
        // The short overload returns the squared radius alone and has to match the full one. The
        // tolerance is relative, since three nearly collinear points give a very large circle.
        EXPECT_NEAR(Util1::Circle3Points3D(p1, p2, p3), r2, 1e-8 * r2);
    }
    P c;
    double r2 = 0.0;
    // Points on one line have no circle: the status is 1, the squared radius becomes the marker
    // 1e38, and the centre falls back to the mean, here (0 + 1 + 3) / 3.
    EXPECT_EQ(Util1::Circle3Points3D(c, r2, P(0, 0, 0), P(1, 1, 1), P(3, 3, 3)), 1);
    EXPECT_EQ(r2, 1e38);
    EXPECT_DOUBLE_EQ(c.x, 4.0 / 3.0);
    EXPECT_EQ(Util1::Circle3Points3D(P(0, 0, 0), P(1, 1, 1), P(3, 3, 3)), 1e38);
}

TEST(Util1Geometry, CircleTangentAtOnePointThroughAnother)
{
    Random rnd(42);
    for (int i = 0; i < 100; ++i) {
        const P p1 = rnd.Point(), p2 = rnd.Point();
        const V t = rnd.Vector();
        P c;
        double r2 = 0.0;
        ASSERT_EQ(Util1::CircleTg2P3D(c, r2, p1, t, p2), 0);
        EXPECT_NEAR(GPointDouble::DistSquare(c, p1), r2, 1e-8 * r2);
        EXPECT_NEAR(GPointDouble::DistSquare(c, p2), r2, 1e-8 * r2);
        // The centre, seen from p1, must be at a right angle to the tangent. The given vector is
        // not of unit length, so it is normalized first.
        EXPECT_NEAR((E(c) - E(p1)).normalized().dot(E(t).normalized()), 0.0, 1e-8);
        EXPECT_NEAR(Util1::CircleTg2P3D(p1, t, p2), r2, 1e-8 * r2);
    }
    P c;
    double r2 = 0.0;
    // The second point lies on the tangent itself, so no finite circle exists. The markers are
    // those of the circle through three points, but the centre falls back to the midpoint of the
    // two points.
    EXPECT_EQ(Util1::CircleTg2P3D(c, r2, P(0, 0, 0), V(1, 0, 0), P(2, 0, 0)), 1);
    EXPECT_EQ(r2, 1e38);
    EXPECT_EQ(c.x, 1.0);
    EXPECT_EQ(Util1::CircleTg2P3D(P(0, 0, 0), V(1, 0, 0), P(2, 0, 0)), 1e38);
}

TEST(Util1Geometry, IncircleAndAspectRatio)
{
    P c;
    double r2 = 0.0;
    // The 3-4-5 triangle has inradius 1.
    ASSERT_EQ(Util1::CircleInscribed(c, r2, P(0, 0, 0), P(4, 0, 0), P(0, 3, 0)), 0);
    EXPECT_NEAR(c.x, 1.0, 1e-12);
    EXPECT_NEAR(c.y, 1.0, 1e-12);
    EXPECT_NEAR(r2, 1.0, 1e-12);
    EXPECT_NEAR(Util1::TriangleAspectRatio(P(0, 0, 0), P(1, 0, 0), P(0.5, std::sqrt(3.0) / 2.0, 0)), 4.0, 1e-9);
    // The value matches the squared circumradius over the squared inradius: 2.5 x 2.5 / 1 = 6.25
    // here, and 4 for the equilateral triangle, the smallest a proper triangle can have.
    EXPECT_NEAR(Util1::TriangleAspectRatio(P(0, 0, 0), P(4, 0, 0), P(0, 3, 0)), 6.25, 1e-9);
    // A flat triangle gives 0, below the best value of 4, so a caller that looks for low ratios
    // must treat 0 separately. The next check puts the points in another order.
    EXPECT_EQ(Util1::TriangleAspectRatio(P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)), 0.0);
    EXPECT_EQ(Util1::TriangleAspectRatio(P(1, 0, 0), P(0, 0, 0), P(2, 0, 0)), 0.0);
}

TEST(Util1Geometry, SphereThroughFourPoints)
{
    Random rnd(43);
    for (int i = 0; i < 100; ++i) {
        const P p[4] = {rnd.Point(), rnd.Point(), rnd.Point(), rnd.Point()};
        P c;
        double r2 = 0.0;
        ASSERT_EQ(Util1::Sphere4Points(p[0], p[1], p[2], p[3], c, r2), 0);
        for (const P& q : p)
            EXPECT_NEAR(GPointDouble::DistSquare(c, q), r2, 1e-6 * r2);
    }
    P c(9, 9, 9);
    double r2 = -1.0;
    // Four points in one plane fix no sphere: the status is 1 and the centre keeps what the caller
    // had put there.
    EXPECT_EQ(Util1::Sphere4Points(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 0), c, r2), 1);
    EXPECT_EQ(c.x, 9.0);
}

// The 3D mesher's cavity test compares against these spheres with a band
// of 1e-10, and on thin cells the centre is ill-conditioned: a change of
// rounding changes the meshes, so the sphere must stay the solution of the
// three bisector planes by Solve3Equations, bit for bit.
TEST(Util1Geometry, SphereThroughFourPointsIsTheBisectorPlanesSolvedBitForBit)
{
    Random rnd(44);
    auto sq = [](const P& p) { return p.x * p.x + p.y * p.y + p.z * p.z; };
    for (int i = 0; i < 3000; ++i) {
        P p[4] = {rnd.Point(), rnd.Point(), rnd.Point(), rnd.Point()};
        if (i % 3 == 1)  // a sliver: the fourth point close to the plane of the others
            p[3] = Lerp(Lerp(p[0], p[1], rnd.Uniform(0, 1)), p[2], rnd.Uniform(0, 1)) +
                   ((p[1] - p[0]) ^ (p[2] - p[0])) * rnd.Uniform(-1e-9, 1e-9);
        if (i % 3 == 2)  // far from the origin, as cloud coordinates can be
            for (P& q : p)
                q = q + V(1e5, -2e5, 3e5);
        // Each row is a bisector plane: a centre c as far from a as from b satisfies c . (b - a) =
        // (|b|^2 - |a|^2) / 2. The pairs are consecutive points, 0-1, 1-2 and 2-3. Other pairs
        // would describe the same sphere but round differently, and the comparisons below would
        // fail.
        const V r1 = p[1] - p[0], r2 = p[2] - p[1], r3 = p[3] - p[2];
        const Matrix3x3 m(r1.x, r1.y, r1.z, r2.x, r2.y, r2.z, r3.x, r3.y, r3.z);
        const V rhs((sq(p[1]) - sq(p[0])) / 2.0, (sq(p[2]) - sq(p[1])) / 2.0, (sq(p[3]) - sq(p[2])) / 2.0);
        V expected;
        const long singular = Matrix3x3::Solve3Equations(m, rhs, expected);
        P c(7, 7, 7);
        double r2s = -1.0;
        // The status must follow the solver's own verdict, even for slivers close to the limit
        // between solvable and singular.
        ASSERT_EQ(Util1::Sphere4Points(p[0], p[1], p[2], p[3], c, r2s), singular ? 1 : 0) << i;
        if (singular)
            continue;
        EXPECT_EQ(c.x, expected.x) << i;
        EXPECT_EQ(c.y, expected.y) << i;
        EXPECT_EQ(c.z, expected.z) << i;
        // The squared radius is measured from the rounded centre to the first point. Taking
        // another point could change the last bits.
        EXPECT_EQ(r2s, GPointDouble::DistSquare(P(expected.x, expected.y, expected.z), p[0])) << i;
    }
}

// The pair is the one-sphere routine in two lanes: each lane must give its
// sphere bit for bit, whatever the other lane holds (a sliver, far-off
// points, four coplanar points).
TEST(Util1Geometry, SpheresSolvedInPairsAreTheSpheresSolvedAlone)
{
    Random rnd(45);
    std::vector<std::array<P, 4>> cases;
    for (int i = 0; i < 600; ++i) {
        std::array<P, 4> p = {rnd.Point(), rnd.Point(), rnd.Point(), rnd.Point()};
        if (i % 4 == 1)
            p[3] = Lerp(Lerp(p[0], p[1], rnd.Uniform(0, 1)), p[2], rnd.Uniform(0, 1)) +
                   ((p[1] - p[0]) ^ (p[2] - p[0])) * rnd.Uniform(-1e-9, 1e-9);
        if (i % 4 == 2)
            for (P& q : p)
                q = q + V(1e5, -2e5, 3e5);
        // When i % 8 is 3 all z are made equal, when it is 7 all x, so flat sets occur along two
        // axes. p[0].x keeps its value throughout the loop, so the four points receive the same
        // number.
        if (i % 4 == 3)  // coplanar: one coordinate shared, so the determinant is exactly 0
            for (P& q : p)
                (i % 8 == 3 ? q.z : q.x) = p[0].x;
        cases.push_back(p);
    }
    int flatSeen = 0;
    // Pairs neighbouring cases, so a case serves first as lane b and then as lane a, next to
    // another kind of case each time.
    for (std::size_t i = 0; i + 1 < cases.size(); ++i) {
        const std::array<P, 4>& a = cases[i];
        const std::array<P, 4>& b = cases[i + 1];
        // The single and the paired calls start from the same fill values, so a flat lane whose
        // outputs are left alone still compares equal, and a stray write in one of them would
        // show.
        P ca(7, 7, 7), cb(7, 7, 7), ea(7, 7, 7), eb(7, 7, 7);
        double ra = -1, rb = -1, sa = -1, sb = -1;
        const int fa = Util1::Sphere4Points(a[0], a[1], a[2], a[3], ea, sa);
        const int fb = Util1::Sphere4Points(b[0], b[1], b[2], b[3], eb, sb);
        const GPointDouble* const pa[4] = {&a[0], &a[1], &a[2], &a[3]};
        const GPointDouble* const pb[4] = {&b[0], &b[1], &b[2], &b[3]};
        // Bit 0 is the status of the first sphere and bit 1 that of the second: 0 when both are
        // solved, 3 when both are flat.
        ASSERT_EQ(Util1::Sphere4PointsPair(pa, pb, ca, ra, cb, rb), fa | (fb << 1)) << i;
        flatSeen += fa;
        for (const auto& [got, want, r, s] : {std::tuple<P, P, double, double>{ca, ea, ra, sa},
                                              std::tuple<P, P, double, double>{cb, eb, rb, sb}}) {
            EXPECT_EQ(got.x, want.x) << i;
            EXPECT_EQ(got.y, want.y) << i;
            EXPECT_EQ(got.z, want.z) << i;
            EXPECT_EQ(r, s) << i;
        }
    }
    // Guards the test itself: flat cases lead 149 of the 599 pairs, so a low count would mean that
    // they are no longer recognised as singular.
    EXPECT_GT(flatSeen, 50);
}

TEST(Util1Geometry, SignedTetrahedronVolume)
{
    // The sign depends on the order of the points: it is negative when the fourth lies on the side
    // that (p2 - p1) x (p3 - p1) points to. Swapping two points turns it, as the next check shows.
    EXPECT_DOUBLE_EQ(Util1::VolumeTetra(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)), -1.0 / 6.0);
    EXPECT_DOUBLE_EQ(Util1::VolumeTetra(P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), P(0, 0, 1)), 1.0 / 6.0);
    // Far from the origin the digits survive.
    const double f = 1e9;
    // Products of three such coordinates are near 1e27, far beyond the 16 or so digits of a
    // double, so the volume survives only if the points are subtracted before they are multiplied.
    EXPECT_NEAR(Util1::VolumeTetra(P(f, f, f), P(f + 1, f, f), P(f, f + 1, f), P(f, f, f + 1)), -1.0 / 6.0, 1e-6);
}

// ---------------------------------------------------------------------------
// Fitting and criteria

namespace {

V BestPlane(std::vector<P>& pts, P& centroid)
{
    std::vector<void*> ptrs;
    for (P& p : pts)
        ptrs.push_back(&p);
    // Starts from values no unit normal can have, so the zeros expected for too few points prove
    // that the routine wrote them.
    V n(9, 9, 9);
    // The points pass as untyped pointers, and the second argument goes with their type: 0 here
    // for GPointDouble, 2 in the float check for GPointSimple. The two must be changed together.
    Util1::BestPlanePoints(ptrs.data(), 0, static_cast<unsigned>(ptrs.size()), n, centroid);
    return n;
}

}  // namespace

TEST(Util1Geometry, BestPlaneOfAFlatSetIsTheAxisAtOnce)
{
    std::vector<P> pts = {P(0, 0, 5), P(3, 0, 5), P(0, 2, 5), P(4, 7, 5)};
    P c;
    const V n = BestPlane(pts, c);
    // Exact comparison: for points that share one coordinate the normal has to be the axis itself,
    // with no rounding left from a fit.
    EXPECT_EQ(n.x, 0.0);
    EXPECT_EQ(n.y, 0.0);
    EXPECT_EQ(n.z, 1.0);
    EXPECT_DOUBLE_EQ(c.x, 7.0 / 4.0);
    EXPECT_DOUBLE_EQ(c.z, 5.0);
}

TEST(Util1Geometry, BestPlaneFindsSteepPlanesBySwitchingRegression)
{
    Random rnd(51);
    for (double tiltDeg : {0.0, 30.0, 60.0, 80.0, 89.0}) {
        // A plane tilted about x, with points spread mostly in x so that z is
        // not always the smallest extent.
        const double a = tiltDeg * Pi / 180.0;
        // Tilting about x leaves u in the plane, and v completes it. At 89 degrees z changes by
        // about 57 per unit of y, so a fit of z over x and y would be poorly conditioned.
        const Eigen::Vector3d normal(0.0, -std::sin(a), std::cos(a));
        const Eigen::Vector3d u(1, 0, 0), v = normal.cross(u);
        std::vector<P> pts;
        for (int i = 0; i < 40; ++i) {
            const Eigen::Vector3d p = Eigen::Vector3d(1, 2, 3) + rnd.Uniform(-10, 10) * u + rnd.Uniform(-3, 3) * v +
                                      rnd.Uniform(-1e-3, 1e-3) * normal;
            pts.emplace_back(p.x(), p.y(), p.z());
        }
        P c;
        const V n = BestPlane(pts, c);
        // The sign of the normal is left open, so only the absolute cosine is compared. Noise of
        // at most 1e-3 against spreads of 3 and 10 barely turns the plane.
        EXPECT_NEAR(std::fabs(E(n).dot(normal)), 1.0, 1e-5) << tiltDeg;
        EXPECT_NEAR(E(n).norm(), 1.0, 1e-12);
    }
}

TEST(Util1Geometry, BestPlaneOfFewPoints)
{
    P c(9, 9, 9);
    std::vector<P> none;
    V n = BestPlane(none, c);
    EXPECT_EQ(n.x, 0.0);
    EXPECT_EQ(n.z, 0.0);
    EXPECT_EQ(c.x, 0.0);  // no point: no division by zero
    std::vector<P> two = {P(0, 0, 0), P(2, 4, 6)};
    n = BestPlane(two, c);
    // Two points fix no plane, so the normal is zero, but the centroid is still delivered: (0 + 4)
    // / 2 = 2 in y.
    EXPECT_EQ(n.z, 0.0);
    EXPECT_EQ(c.y, 2.0);
    std::vector<P> three = {P(0, 0, 0), P(2, 0, 0), P(0, 3, 0)};
    n = BestPlane(three, c);
    EXPECT_EQ(n.z, 1.0);

    // Float points.
    GPointSimple s[4] = {GPointSimple(0, 0, 1), GPointSimple(1, 0, 1), GPointSimple(0, 1, 1), GPointSimple(1, 1, 1.5f)};
    void* ptrs[4] = {&s[0], &s[1], &s[2], &s[3]};
    Util1::BestPlanePoints(ptrs, 2, 4, n, c);
    // The mean of 1, 1, 1 and 1.5. These values are exact as floats, so the tight tolerance holds
    // for float input too.
    EXPECT_NEAR(c.z, 1.125, 1e-12);
    EXPECT_GT(std::fabs(n.z), 0.9);
}

TEST(Util1Geometry, LinearRegression)
{
    float x[] = {0, 1, 2, 3, 4};
    float y[] = {1, 3, 5, 7, 9};
    float slope = 0, intercept = 0;
    EXPECT_FLOAT_EQ(Util1::LinearRegres(x, y, 5, slope, intercept), 1.0f);
    EXPECT_FLOAT_EQ(slope, 2.0f);
    EXPECT_FLOAT_EQ(intercept, 1.0f);
    float yn[] = {9, 7, 5, 3, 1};
    // A falling line also gives 1, so the return value tells how well the line fits and not which
    // way it slopes.
    EXPECT_FLOAT_EQ(Util1::LinearRegres(x, yn, 5, slope, intercept), 1.0f);
    EXPECT_FLOAT_EQ(slope, -2.0f);

    // No spread in x: 0 and the line untouched.
    float xs[] = {2, 2, 2};
    // Fill values that no fit below would produce, so an untouched output can be told from a
    // computed zero.
    slope = intercept = 42.0f;
    EXPECT_EQ(Util1::LinearRegres(xs, y, 3, slope, intercept), 0.0f);
    EXPECT_EQ(slope, 42.0f);
    EXPECT_EQ(intercept, 42.0f);
    // No spread in y: a horizontal line and 0, never a division by zero.
    float yc[] = {4, 4, 4, 4, 4};
    // The return is 0 here as it is for no spread in x, but this time the line is written: slope 0
    // and the mean of y as intercept. The return value alone does not separate the two cases.
    EXPECT_EQ(Util1::LinearRegres(x, yc, 5, slope, intercept), 0.0f);
    EXPECT_EQ(slope, 0.0f);
    EXPECT_EQ(intercept, 4.0f);
    // No point.
    EXPECT_EQ(Util1::LinearRegres(x, y, 0, slope, intercept), 0.0f);
}

TEST(Util1Geometry, AngleSumCriterion)
{
    // A right angle at p3 in a plane whose neighbours share its normal.
    double value = 0.0;
    EXPECT_EQ(Util1::AngleSumCriterion(P(1, 0, 0), P(0, 1, 0), P(0, 0, 0), V(0, 0, 1), V(0, 0, 1), value), 1);
    // With equal normals S is just the angle at p3, pi / 2, and the value is 1 / S.
    EXPECT_NEAR(value, 2.0 / Pi, 1e-12);
    // A flat angle (175 degrees) reaches the limit: penalty abs(pi - A) / S.
    const double a = 175.0 * Pi / 180.0;
    EXPECT_EQ(Util1::AngleSumCriterion(P(1, 0, 0), P(std::cos(a), std::sin(a), 0), P(0, 0, 0), V(0, 0, 1),
                                       V(0, 0, 1), value),
              0);
    // S is the angle itself here, so the value is 5 / 175, about 0.029, and the status 0 reports
    // that the limit was reached.
    EXPECT_NEAR(value, (Pi - a) / a, 1e-9);
    // A neighbour normal turned over multiplies 1 / S by its own penalty,
    // here the relative tolerance (the angle is exactly pi).
    double flipped = 0.0;
    EXPECT_EQ(Util1::AngleSumCriterion(P(1, 0, 0), P(0, 1, 0), P(0, 0, 0), V(0, 0, -1), V(0, 0, 1), flipped), 0);
    // S is the corner's pi / 2 plus pi between the normals, 1.5 pi in all. Multiplying by it
    // leaves the penalty of 1e-12. The tolerance has to be far smaller than that, or a plain zero
    // would pass.
    EXPECT_NEAR(flipped * 1.5 * Pi, 1e-12, 1e-18);
}

TEST(Util1Geometry, SegmentBoxInTheFrameOfAnAxis)
{
    P lo, hi;
    // The Z axis gives the identity frame.
    Util1::SegmentBoxInFrame(lo, hi, V(0, 0, 3), P(0, 0, 0), P(2, 0, 0));
    // The box is a cube around the midpoint (1, 0, 0) with half the segment's length, 1, to each
    // side: x from 0 to 2, y and z from -1 to 1.
    EXPECT_NEAR(lo.x, 0.0, 1e-12);
    EXPECT_NEAR(hi.x, 2.0, 1e-12);
    EXPECT_NEAR(lo.y, -1.0, 1e-12);
    EXPECT_NEAR(hi.z, 1.0, 1e-12);
    // Along the X axis the midpoint's x becomes the frame's z.
    Util1::SegmentBoxInFrame(lo, hi, V(1, 0, 0), P(4, 0, 0), P(6, 0, 0));
    EXPECT_NEAR((lo.z + hi.z) / 2.0, 5.0, 1e-12);
    // The side is again the segment's length, 6 - 4 = 2, so turning the frame moves the cube
    // without resizing it.
    EXPECT_NEAR(hi.z - lo.z, 2.0, 1e-12);
}
