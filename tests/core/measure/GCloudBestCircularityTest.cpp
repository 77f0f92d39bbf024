// Circularity (minimum zone) of circular sections: a three-lobed ring,
// random lobed rings against CGAL's exact smallest enclosing annulus, flags,
// the outline, the robust form and bad input.
#include <gtest/gtest.h>

#include <CGAL/Gmpzf.h>
#include <CGAL/Homogeneous.h>
#include <CGAL/Min_annulus_d.h>
#include <CGAL/Min_sphere_annulus_d_traits_2.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Util1.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

void Frame(GVector3 n, GVector3& e1, GVector3& e2)
{
    n.SetNormed();
    e1 = std::fabs(n.x) < 0.9 ? GVector3(1, 0, 0) ^ n : GVector3(0, 1, 0) ^ n;
    e1.SetNormed();
    e2 = n ^ e1;
}

// count points of r(theta) = radius(theta) about c in the plane across n.
template <class Radius>
GCloud Ring(const GPointDouble& c, const GVector3& n, int count, Radius radius)
{
    GVector3 e1, e2;
    Frame(n, e1, e2);
    GCloud cloud;
    for (int k = 0; k < count; ++k) {
        const double t = 2 * Pi * k / count, r = radius(t);
        cloud.AddPointInMemory(c + e1 * (r * std::cos(t)) + e2 * (r * std::sin(t)));
    }
    return cloud;
}

// The smallest enclosing annulus of the points' XY coordinates, exactly:
// its squared radii. It minimises the difference of the squared radii.
struct ExactAnnulus {
    double inner2 = 0, outer2 = 0, area = 0;
    explicit ExactAnnulus(GCloud& cloud)
    {
        using K = CGAL::Homogeneous<double>;
        using Traits = CGAL::Min_sphere_annulus_d_traits_2<K, CGAL::Gmpzf, double>;
        std::vector<K::Point_2> pts;
        for (unsigned long i = 0; i < cloud.GetNumber(); ++i) {
            const GPointDouble p = cloud.GetPoint(i);
            pts.emplace_back(p.x, p.y);
        }
        CGAL::Min_annulus_d<Traits> annulus(pts.begin(), pts.end());
        const double d = CGAL::to_double(annulus.squared_radii_denominator());
        inner2 = CGAL::to_double(annulus.squared_inner_radius_numerator()) / d;
        outer2 = CGAL::to_double(annulus.squared_outer_radius_numerator()) / d;
        area = CGAL::to_double(annulus.squared_outer_radius_numerator() - annulus.squared_inner_radius_numerator()) /
               d;
    }
    double Width() const { return std::sqrt(outer2) - std::sqrt(inner2); }
};

// Largest and smallest distance of the points from the axis through c.
void Spread(GCloud& cloud, const GPointDouble& c, GVector3 axis, double& lo, double& hi)
{
    axis.SetNormed();
    lo = 1e300;
    hi = -1;
    for (unsigned long i = 0; i < cloud.GetNumber(); ++i) {
        const GVector3 v = cloud.GetPoint(i) - c;
        const double h = v * axis, d = std::sqrt(std::max(0.0, v.SquareNorm() - h * h));
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
}

}  // namespace

TEST(GCloudBestCircularity, ThreeLobedRingHasItsLobeDepth)
{
    GCloud cloud = Ring(GPointDouble(3, -2, 7), GVector3(1, 2, 3), 720,
                        [](double t) { return 10 + 0.05 * std::cos(3 * t); });
    GPointDouble centre;
    GVector3 axis;
    double v[4] = {0, 0, 0, 0};
    float rms = -1;
    GMultiLine outline;
    ASSERT_EQ(cloud.BestCircularity(centre, axis, v, 0, &outline, &rms), 0);
    EXPECT_NEAR(v[0], 0.100, 0.002);
    EXPECT_NEAR(v[1], 10.05, 0.002);
    EXPECT_NEAR(v[2], 9.95, 0.002);
    EXPECT_DOUBLE_EQ(v[3], (v[1] + v[2]) / 2);
    EXPECT_DOUBLE_EQ(v[0], v[1] - v[2]);
    EXPECT_NEAR(axis.Norm(), 1.0, 1e-12);
    EXPECT_NEAR(rms, 0.05 / std::sqrt(2.0), 0.002);
    // Centre, internal, medium and external circles; each starts on the
    // radius where the previous one started.
    ASSERT_EQ(outline.GetNumber(), 544u);
    EXPECT_NEAR(GPointDouble::Distance(*outline.GetVertex(0), centre), 0.0, 1e-9);
    for (int c = 0; c < 3; ++c) {
        const double r = v[c == 0 ? 2 : c == 1 ? 3 : 1];
        for (unsigned long k = 1 + 181u * c; k < 1 + 181u * (c + 1); ++k)
            EXPECT_NEAR(GPointDouble::Distance(*outline.GetVertex(k), centre), r, 1e-9);
    }
    // The zone encloses every point around the centre returned.
    double lo, hi;
    Spread(cloud, centre, axis, lo, hi);
    EXPECT_GE(v[1], hi - 1e-12);
    EXPECT_LE(v[2], lo + 1e-12);
}

TEST(GCloudBestCircularity, LobedRingsAgainstTheExactSmallestAnnulus)
{
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> u(0, 1);
    for (int ring = 0; ring < 20; ++ring) {
        const double R = 5 + 45 * u(rng);
        double amp[6], phase[6];
        for (int k = 0; k < 6; ++k) {
            amp[k] = 0.004 * R * u(rng);
            phase[k] = 2 * Pi * u(rng);
        }
        const int count = 100 + static_cast<int>(400 * u(rng));
        GCloud cloud;
        const GPointDouble c0(20 * u(rng) - 10, 20 * u(rng) - 10, 0);
        for (int i = 0; i < count; ++i) {
            const double t = 2 * Pi * u(rng);
            double r = R;
            for (int k = 0; k < 6; ++k)
                r += amp[k] * std::cos((k + 2) * t + phase[k]);
            cloud.AddPointInMemory(GPointDouble(c0.x + r * std::cos(t), c0.y + r * std::sin(t), 0));
        }
        GPointDouble centre;
        GVector3 axis;
        double v[4];
        ASSERT_EQ(cloud.BestCircularity(centre, axis, v, 0, nullptr, nullptr), 0) << ring;
        const ExactAnnulus exact(cloud);
        // The exact annulus has the least difference of squared radii of
        // any enclosing pair: ours, enclosing, can never go below it. Its
        // width may exceed the minimum zone's when its supports are not two
        // external and two internal points; on these rings they are.
        EXPECT_GE(v[1] * v[1] - v[2] * v[2], exact.area - 1e-9 * R * R) << ring;
        EXPECT_GE(v[0], exact.Width() - 1e-9) << ring;
        EXPECT_LE(v[0], 1.02 * exact.Width()) << ring << " R " << R;
        double lo, hi;
        Spread(cloud, centre, axis, lo, hi);
        EXPECT_GE(v[1], hi - 1e-9) << ring;
        EXPECT_LE(v[2], lo + 1e-9) << ring;
    }
}

TEST(GCloudBestCircularity, FlagsAndEdgeCases)
{
    const GPointDouble c0(1, 2, 3);
    const GVector3 n(0, 0, 1);
    // Points exactly on a circle: no zone, the internal circle alone.
    {
        GCloud cloud = Ring(c0, n, 90, [](double) { return 4.0; });
        // A centre mark near the axis takes no part in the zone or the
        // deviation.
        cloud.AddPointInMemory(GPointDouble(1.01, 2, 3));
        GPointDouble centre;
        GVector3 axis;
        double v[4];
        float rms = -1;
        GMultiLine outline;
        ASSERT_EQ(cloud.BestCircularity(centre, axis, v, 0, &outline, &rms), 0);
        EXPECT_LT(v[0], Util1::AbsoluteAccuracyGet());
        EXPECT_NEAR(v[1], 4, 1e-5);
        EXPECT_NEAR(v[2], 4, 1e-5);
        EXPECT_NEAR(v[3], 4, 1e-5);
        EXPECT_LT(rms, 1e-5f);
        EXPECT_EQ(outline.GetNumber(), 182u);
    }
    // Centre imposed: the spread of the distances around it; 0x1 ignored.
    GCloud lobed = Ring(c0, n, 360, [](double t) { return 8 + 0.1 * std::cos(2 * t) + 0.03 * std::sin(5 * t); });
    for (unsigned flags : {0x2u, 0x3u}) {
        GPointDouble centre(1.2, 2.1, 3);
        GVector3 axis(0, 0, 1);
        double v[4];
        ASSERT_EQ(lobed.BestCircularity(centre, axis, v, flags | 0x4, nullptr, nullptr), 0);
        EXPECT_NEAR(centre.x, 1.2, 1e-12);
        EXPECT_NEAR(centre.y, 2.1, 1e-12);
        double lo, hi;
        Spread(lobed, centre, axis, lo, hi);
        EXPECT_NEAR(v[1], hi, 1e-9);
        EXPECT_NEAR(v[2], lo, 1e-9);
    }
    {
        GPointDouble c1, c2;
        GVector3 a1, a2;
        double v1[4], v2[4];
        ASSERT_EQ(lobed.BestCircularity(c1, a1, v1, 0, nullptr, nullptr), 0);
        ASSERT_EQ(lobed.BestCircularity(c2, a2, v2, 0x1, nullptr, nullptr), 0);
        EXPECT_EQ(v1[0], v2[0]);
        EXPECT_LE(v1[0], 1.02 * ExactAnnulus(lobed).Width());
    }
    // Bad input: too few points, a point not a number, all points on the
    // axis; the outline stays as it was.
    GMultiLine untouched;
    untouched.InsertLast(GPointDouble(9, 9, 9), 0.0f);
    auto fails = [&](GCloud& cloud, unsigned flags) {
        GPointDouble centre(0, 0, 0);
        GVector3 axis(0, 0, 1);
        double v[4] = {0, 0, 0, 0};
        float rms = 7;
        EXPECT_EQ(cloud.BestCircularity(centre, axis, v, flags, &untouched, &rms), 1);
        EXPECT_EQ(rms, 7.0f);
        EXPECT_EQ(untouched.GetNumber(), 1u);
    };
    GCloud one;
    one.AddPointInMemory(GPointDouble(1, 0, 0));
    fails(one, 0);
    GCloud bad = Ring(c0, n, 20, [](double) { return 3.0; });
    bad.AddPointInMemory(GPointDouble(std::nan(""), 0, 0));
    fails(bad, 0);
    GCloud onAxis;
    for (int k = 0; k < 5; ++k)
        onAxis.AddPointInMemory(GPointDouble(0, 0, k));
    fails(onAxis, 0x2 | 0x4);
}

TEST(GCloudBestCircularity, RobustLeavesOutTheWorstAndValuesFollowTheMediumCircle)
{
    GCloud cloud = Ring(GPointDouble(0, 0, 0), GVector3(0, 0, 1), 360,
                        [](double t) { return 10 + 0.05 * std::cos(3 * t); });
    GCloud clean(cloud);
    cloud.AddPointInMemory(GPointDouble(11, 0.2, 0));
    cloud.AddPointInMemory(GPointDouble(0.3, -9, 0));
    cloud.AddPointInMemory(GPointDouble(-7, 7.6, 0));
    GPointDouble centre;
    GVector3 axis;
    double v[4];
    float rms = -1;
    GCloud rejected, kept;
    GMultiLine outline;
    ASSERT_EQ(cloud.BestCircularity(3, centre, axis, v, 0, rms, &outline, &rejected, &kept), 0);
    EXPECT_EQ(rejected.GetNumber(), 3u);
    EXPECT_EQ(kept.GetNumber(), 360u);
    EXPECT_NEAR(v[0], 0.1, 0.002);
    EXPECT_EQ(outline.GetNumber(), 544u);
    EXPECT_EQ(kept.GetType(), 3);
    // Each kept point's value is its deviation from the medium circle.
    float lo, hi;
    kept.GetGradientRange(lo, hi);
    EXPECT_NEAR(lo, -0.05f, 0.003f);
    EXPECT_NEAR(hi, 0.05f, 0.003f);
    // With nothing left out, float values on the kept copy.
    GCloud kept0;
    ASSERT_EQ(clean.BestCircularity(0, centre, axis, v, 0, rms, nullptr, nullptr, &kept0), 0);
    ASSERT_EQ(kept0.GetType(), 1);
    for (unsigned long i = 0; i < kept0.GetNumber(); i += 17) {
        const GPointDoubleCol p = kept0.GetPoint(i);
        EXPECT_NEAR(p.color.GetValueF(), std::hypot(p.x - centre.x, p.y - centre.y) - v[3], 1e-5);
    }
    GCloud two;
    two.AddPointInMemory(GPointDouble(0, 0, 0));
    two.AddPointInMemory(GPointDouble(1, 0, 0));
    EXPECT_EQ(two.BestCircularity(1, centre, axis, v, 0, rms, nullptr, nullptr, nullptr), 1);
}
