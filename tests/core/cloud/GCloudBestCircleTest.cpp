/*
 * Checks the least-squares circle fit of GCloud on points whose circle is known beforehand, mostly
 * laid out by CirclePoints in the frame that Frame builds. The tests go through which of centre,
 * axis and radius are imposed, the fit that leaves out the worst points, and input that has no
 * circle. For a noisy oblique circle the expected answer comes from a separate minimisation by
 * cminpack, with LmCircle supplying the residuals. BestCircle reads the imposed values from the
 * same arguments it writes results to, so values left by one call can be the input of the next.
 */
#include <gtest/gtest.h>

#include <cminpack.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Util1.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// A unit frame (e1, e2) across the unit normal n.
void Frame(const GVector3& n, GVector3& e1, GVector3& e2)
{
    // The cross product vanishes when the two vectors are parallel, so Y replaces X once n leans
    // close to X. For n = (1, 0, 0) the first form would give a null vector, the second gives (0,
    // 0, -1).
    e1 = std::fabs(n.x) < 0.9 ? GVector3(1, 0, 0) ^ n : GVector3(0, 1, 0) ^ n;
    e1.SetNormed();
    // Already of unit length, as n and e1 are perpendicular units; e1 ^ e2 gives n back, so
    // growing angles turn about n by the right-hand rule.
    e2 = n ^ e1;
}

// Lays count points at equal angles over arc. The end angle itself is left out, so a full turn
// does not repeat the first point: 50 points stand 7.2 degrees apart.
GCloud CirclePoints(const GPointDouble& c, GVector3 n, double r, int count, double arc = 2 * Pi)
{
    // Frame needs a unit normal; n is taken by value, so the caller's vector stays as it was.
    n.SetNormed();
    GVector3 e1, e2;
    Frame(n, e1, e2);
    GCloud cloud;
    for (int k = 0; k < count; ++k) {
        const double a = arc * k / count;
        cloud.AddPointInMemory(c + e1 * (r * std::cos(a)) + e2 * (r * std::sin(a)));
    }
    return cloud;
}

// Geometric circle fit by Levenberg-Marquardt: centre (3), axis angles (2),
// radius; residuals: the in-plane radial and the out-of-plane distance.
struct LmCircle {
    std::vector<GPointDouble> p;
    // Callback in the form lmdif1 asks for, with self carrying the LmCircle. Each point fills two
    // residuals, so m must be twice the size of p.
    static int Residuals(void* self, int m, int, const double* x, double* f, int)
    {
        auto& d = *static_cast<LmCircle*>(self);
        // Two angles always give a unit normal, so the minimiser needs no constraint on its
        // length.
        const GVector3 n(std::sin(x[3]) * std::cos(x[4]), std::sin(x[3]) * std::sin(x[4]), std::cos(x[3]));
        for (int i = 0; i < m / 2; ++i) {
            const GVector3 v = d.p[i] - GPointDouble(x[0], x[1], x[2]);
            const double h = v * n;
            // In-plane distance from the axis by Pythagoras, less the radius. Rounding can bring
            // the difference just below zero for a point on the axis, and the max keeps the root
            // from giving NaN.
            f[2 * i] = std::sqrt(std::max(0.0, v.SquareNorm() - h * h)) - x[5];
            // The squares of the two residuals add up to the squared distance from the point to
            // the circle in space.
            f[2 * i + 1] = h;
        }
        // A negative value would tell lmdif1 to stop.
        return 0;
    }
};

}  // namespace

TEST(GCloudBestCircle, ThreePointsGiveTheirCircleExactly)
{
    GCloud cloud;
    cloud.AddPointInMemory(GPointDouble(3, 0, 1));
    cloud.AddPointInMemory(GPointDouble(1, 2, 1));
    cloud.AddPointInMemory(GPointDouble(-1, 0, 1));
    GPointDouble centre;
    GVector3 axis;
    double radius = 0;
    float mx = -1, rms = -1;
    ASSERT_EQ(cloud.BestCircle(centre, axis, radius, 0, false, nullptr, &mx, &rms), 0);
    EXPECT_NEAR(centre.x, 1, 1e-6);
    EXPECT_NEAR(centre.y, 0, 1e-6);
    EXPECT_NEAR(centre.z, 1, 1e-6);
    EXPECT_NEAR(radius, 2, 1e-6);
    // The fit may return the axis pointing either way, so only its size along Z is checked.
    EXPECT_NEAR(std::fabs(axis.z), 1, 1e-9);
    EXPECT_NEAR(mx, 0, 1e-6);
    // Radius imposed: only the centre comes from the points.
    radius = 5;
    ASSERT_EQ(cloud.BestCircle(centre, axis, radius, 1, false, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(radius, 5);
    // The points mirror each other about x = 1, which holds this coordinate whatever the radius; y
    // is free to move and is not checked.
    EXPECT_NEAR(centre.x, 1, 1e-6);
    // Aligned points have no circle.
    GCloud line;
    for (int k = 0; k < 3; ++k)
        line.AddPointInMemory(GPointDouble(k, k, 0));
    // Flag 4 keeps the axis left by the fit above, along Z, so the plane is known and the failure
    // comes from the alignment alone.
    EXPECT_EQ(line.BestCircle(centre, axis, radius, 4, false, nullptr, nullptr, nullptr), 1);
}

// Every mode on a circle of radius 10 about (0, 0, 0) in the XY plane.
TEST(GCloudBestCircle, FlagModes)
{
    struct Case {
        // Bit 1 imposes the radius, bit 2 the centre and bit 4 the axis; what is not imposed is
        // fitted.
        unsigned flags;
        int points;
        long result;
        double radiusAfter;  // < 0: unchanged (imposed)
    };
    // Two points do not fix a plane, so without the axis imposed (flags 0 to 3) they must fail
    // with 1. Fifty points must succeed with all eight combinations.
    const Case cases[] = {
        {0, 2, 1, 0},  {1, 2, 1, 0},  {2, 2, 1, 0},  {3, 2, 1, 0},  {4, 2, 0, 10},
        {0, 50, 0, 10}, {1, 50, 0, -1}, {2, 50, 0, 10}, {3, 50, 0, -1}, {4, 50, 0, 10},
        {5, 50, 0, -1}, {6, 50, 0, 10}, {7, 50, 0, -1}, {7, 2, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << ", " << c.points << " points");
        GCloud cloud = c.points == 2 ? GCloud() : CirclePoints(GPointDouble(0, 0, 0), GVector3(0, 0, 1), 10, c.points);
        if (c.points == 2) {
            // Opposite ends of a diameter of the same circle.
            cloud.AddPointInMemory(GPointDouble(10, 0, 0));
            cloud.AddPointInMemory(GPointDouble(-10, 0, 0));
        }
        // Starting values a little off; the imposed ones are exact where
        // they must be kept.
        GPointDouble centre = (c.flags & 2) ? GPointDouble(0, 0, 0) : GPointDouble(0.5, -0.3, 0);
        GVector3 axis(0, 0, 1);
        double radius = (c.flags & 1) ? 10.0 : 7.0;
        if (c.points == 2 && c.flags == 4) {
            // Two points fit in the imposed plane from a start that sees both.
            centre = GPointDouble(0, 0.5, 0);
            radius = 10;
        }
        GMultiLine outline;
        float mx = -1, rms = -1;
        const unsigned extra = c.points == 2 && c.flags == 4 ? 0x18u : 0u;
        ASSERT_EQ(cloud.BestCircle(centre, axis, radius, c.flags | extra, false, &outline, &mx, &rms), c.result);
        if (c.result != 0) {
            EXPECT_EQ(outline.GetNumber(), 0u);
            continue;
        }
        // One point for the centre and 181 on the circle, the last repeating the first: 180 steps.
        EXPECT_EQ(outline.GetNumber(), 182u);
        EXPECT_LT(mx, 1e-4);
        // Through two points pass many circles, with centre (0, t) and radius sqrt(100 + t * t),
        // so for them only the deviation is checked.
        if (c.points == 50) {
            EXPECT_NEAR(radius, 10, 1e-4);
            EXPECT_NEAR(centre.x, 0, 1e-4);
            EXPECT_NEAR(centre.y, 0, 1e-4);
            EXPECT_NEAR(std::fabs(axis.z), 1, 1e-9);
            EXPECT_LT(mx, 1e-4);
        }
    }
    // Mode 7 changes nothing but the outputs.
    GCloud cloud = CirclePoints(GPointDouble(0, 0, 0), GVector3(0, 0, 1), 10, 20);
    GPointDouble centre(1, 2, 3);
    GVector3 axis(0, 3, 4);
    double radius = 2.5;
    float mx = -1, rms = -1;
    GMultiLine outline;
    ASSERT_EQ(cloud.BestCircle(centre, axis, radius, 7, true, &outline, &mx, &rms), 0);
    EXPECT_EQ(centre.x, 1);
    EXPECT_EQ(radius, 2.5);
    // The axis comes back at unit length: (0, 3, 4) has length 5, and 3 / 5 = 0.6.
    EXPECT_NEAR(axis.y, 0.6, 1e-15);
    ASSERT_EQ(outline.GetNumber(), 182u);
    // The centre, a radius, then the circle back to its start.
    EXPECT_NEAR((*outline.GetElm(0) - centre).Norm(), 0, 1e-12);
    for (unsigned long i = 1; i < 182; ++i) {
        const GVector3 d = *outline.GetElm(i) - centre;
        EXPECT_NEAR(d.Norm(), 2.5, 1e-9);
        EXPECT_NEAR(d * axis, 0.0, 1e-9);
    }
    EXPECT_NEAR((*outline.GetElm(1) - *outline.GetElm(181)).Norm(), 0, 1e-9);
    EXPECT_GT(mx, 0.0f);
    // A null axis cannot carry a circle; a zero radius stands for the accuracy.
    GVector3 none(0, 0, 0);
    EXPECT_EQ(cloud.BestCircle(centre, none, radius, 7, true, &outline, nullptr, nullptr), 1);
    double zero = 0.0;
    // The radius is replaced in the caller's variable; the outline and both deviations may be
    // null.
    ASSERT_EQ(cloud.BestCircle(centre, axis, zero, 7, true, nullptr, nullptr, nullptr), 0);
    EXPECT_FLOAT_EQ(static_cast<float>(zero), Util1::AbsoluteAccuracyGet());
}

TEST(GCloudBestCircle, CentreImposedGivesTheRmsRadius)
{
    GCloud cloud;
    cloud.AddPointInMemory(GPointDouble(3, 0, 0));
    cloud.AddPointInMemory(GPointDouble(0, 4, 0));
    cloud.AddPointInMemory(GPointDouble(-5, 0, 0));
    cloud.AddPointInMemory(GPointDouble(0, -6, 0));
    GPointDouble centre(0, 0, 0);
    GVector3 axis(0, 0, 1);
    double radius = 1;
    ASSERT_EQ(cloud.BestCircle(centre, axis, radius, 6, false, nullptr, nullptr, nullptr), 0);
    // The squared distances 9, 16, 25 and 36 average 21.5, giving a radius of about 4.637. The
    // plain mean of the distances would be 4.5, far outside the tolerance.
    EXPECT_NEAR(radius, std::sqrt((9 + 16 + 25 + 36) / 4.0), 1e-5);
}

TEST(GCloudBestCircle, ObliqueNoisyCircleAsTheGeometricFit)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 0.01);
    GVector3 n(1, 2, 3);
    n.SetNormed();
    GVector3 e1, e2;
    Frame(n, e1, e2);
    const GPointDouble c0(5, -3, 2);
    GCloud cloud;
    LmCircle lm;
    for (int k = 0; k < 200; ++k) {
        const double a = 2 * Pi * k / 200;
        // The noise is radial only, so the points stay in the plane of the circle.
        const double r = 10 + noise(rng);
        const GPointDouble p = c0 + e1 * (r * std::cos(a)) + e2 * (r * std::sin(a));
        cloud.AddPointInMemory(p);
        // Read back from the cloud rather than taken from p, so that both fits work on the
        // coordinates as stored.
        lm.p.push_back(cloud.GetPoint(static_cast<unsigned long>(k)));
    }
    GPointDouble centre;
    GVector3 axis;
    double radius = 0;
    ASSERT_EQ(cloud.BestCircle(centre, axis, radius, 0, false, nullptr, nullptr, nullptr), 0);
    if (axis * n < 0)
        axis = axis * -1.0;
    // The centre and the radius start off the solution; the two angles are those of the true
    // normal.
    double x[6] = {c0.x + 0.3, c0.y - 0.2, c0.z, std::acos(n.z), std::atan2(n.y, n.x), 9.0};
    // lmdif1 needs a work array of at least m * n + 5 * n + m values, here 2830 for m = 400
    // residuals (two for each of 200 points) and n = 6 unknowns.
    std::vector<double> f(400), wa(400 * 6 + 5 * 6 + 400);
    std::vector<int> iwa(6);
    const int info = lmdif1(&LmCircle::Residuals, &lm, 400, 6, x, f.data(), 1e-14, iwa.data(), wa.data(),
                            static_cast<int>(wa.size()));
    // 1 to 3 are the codes for convergence in the sum of squares, in the unknowns or in both; 0
    // means bad arguments, and higher codes a stop for other reasons.
    ASSERT_GE(info, 1);
    ASSERT_LE(info, 3);
    const GVector3 ln(std::sin(x[3]) * std::cos(x[4]), std::sin(x[3]) * std::sin(x[4]), std::cos(x[3]));
    EXPECT_NEAR(radius, x[5], 1e-5);
    EXPECT_NEAR((centre - GPointDouble(x[0], x[1], x[2])).Norm(), 0, 1e-5);
    // The length of the cross product is the sine of the angle between the axes, the same
    // whichever way either points.
    EXPECT_NEAR((axis ^ ln).Norm(), 0, 1e-5);
}

TEST(GCloudBestCircle, RobustLeavesOutTheWorstPoints)
{
    GCloud cloud = CirclePoints(GPointDouble(0, 0, 0), GVector3(0, 0, 1), 10, 60);
    // A centre mark and two far points.
    cloud.AddPointInMemory(GPointDouble(0.01, 0.02, 0));
    cloud.AddPointInMemory(GPointDouble(13, 0, 0));
    cloud.AddPointInMemory(GPointDouble(0, -7.5, 0));
    GPointDouble centre;
    GVector3 axis;
    double radius = 0;
    float mx = 0, rms = 0;
    GCloud rejected, kept;
    GMultiLine outline;
    // The leading 3 is how many points to leave out. The added ones lie about 10, 3 and 2.5 off
    // the circle, the others practically on it.
    ASSERT_EQ(cloud.BestCircle(3, centre, axis, radius, 0, false, mx, rms, &outline, &rejected, &kept), 0);
    EXPECT_NEAR(radius, 10, 1e-4);
    EXPECT_LT(mx, 1e-3);
    ASSERT_EQ(rejected.GetNumber(), 3u);
    ASSERT_EQ(kept.GetNumber(), 60u);
    EXPECT_EQ(kept.GetType(), 3);
    EXPECT_EQ(outline.GetNumber(), 182u);
    bool mark = false;
    // Searches all the rejected points, so the test does not depend on their order.
    for (unsigned long i = 0; i < 3; ++i)
        mark = mark || GVector3(rejected.GetPoint(i) - GPointDouble(0, 0, 0)).Norm() < 0.1;
    EXPECT_TRUE(mark);

    // The count 0 gives the plain fit; the kept cloud holds every point
    // with float values.
    GPointDouble c2;
    GVector3 a2;
    double r2 = 0;
    ASSERT_EQ(cloud.BestCircle(c2, a2, r2, 0, false, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(cloud.BestCircle(0, centre, axis, radius, 0, false, mx, rms, nullptr, &rejected, &kept), 0);
    // Exact equality, although centre, axis and radius still held the robust fit on entry: with
    // flags 0 these starting values must not influence the result.
    EXPECT_EQ(radius, r2);
    EXPECT_EQ(rejected.GetNumber(), 0u);
    EXPECT_EQ(kept.GetNumber(), 63u);
    EXPECT_EQ(kept.GetType(), 1);
    // The kept cloud follows the order of the source: 0 to 59 are the circle, 60 the centre mark
    // and 61 the point at x = 13.
    GVector3 off = kept.GetPoint(61) - centre;
    off = off - axis * (off * axis);
    // The value is signed, positive outside the circle: about 13 less the fitted radius here.
    EXPECT_NEAR(kept.GetPoint(61).color.GetValueF(), off.Norm() - radius, 1e-4);

    // 10 points and the count 100: 7 left out, 3 fitted.
    GCloud ten = CirclePoints(GPointDouble(0, 0, 0), GVector3(0, 0, 1), 4, 10);
    // The count is held to 10 - 3 = 7, as a circle needs three points. All ten lie on the circle,
    // so whichever three remain give radius 4.
    ASSERT_EQ(ten.BestCircle(100, centre, axis, radius, 0, false, mx, rms, nullptr, &rejected, &kept), 0);
    EXPECT_EQ(rejected.GetNumber(), 7u);
    EXPECT_EQ(kept.GetNumber(), 3u);
    EXPECT_NEAR(radius, 4, 1e-5);

    // The outer side first (0x20): of two points equally off, the outer one goes.
    GCloud sided = CirclePoints(GPointDouble(0, 0, 0), GVector3(0, 0, 1), 10, 40);
    sided.AddPointInMemory(GPointDouble(10.5, 0.2, 0));
    sided.AddPointInMemory(GPointDouble(-9.5, 0.2, 0));
    // The added points lie about 0.502 outside and 0.498 inside the circle. With 0x20 the outer
    // one, at positive x, must go; with 0x40 the inner one.
    for (unsigned side : {0x20u, 0x40u}) {
        ASSERT_EQ(sided.BestCircle(1, centre, axis, radius, side, false, mx, rms, nullptr, &rejected, &kept), 0);
        ASSERT_EQ(rejected.GetNumber(), 1u);
        EXPECT_EQ(rejected.GetPoint(0).x > 0, side == 0x20u);
    }
    EXPECT_EQ(GCloud().BestCircle(0, centre, axis, radius, 0, false, mx, rms, nullptr, nullptr, nullptr), 1);
}

TEST(GCloudBestCircle, BadPointsFail)
{
    GCloud cloud = CirclePoints(GPointDouble(0, 0, 0), GVector3(0, 0, 1), 10, 20);
    cloud.AddPointInMemory(GPointDouble(NAN, 0, 0));
    GPointDouble centre;
    GVector3 axis;
    double radius = 0;
    // One NaN coordinate fails the whole fit, even beside twenty good points.
    EXPECT_EQ(cloud.BestCircle(centre, axis, radius, 0, false, nullptr, nullptr, nullptr), 1);
    GCloud one;
    one.AddPointInMemory(GPointDouble(1, 1, 1));
    // A single point is too few even with the axis imposed, where two can be enough.
    EXPECT_EQ(one.BestCircle(centre, axis, radius, 4, false, nullptr, nullptr, nullptr), 1);
}
