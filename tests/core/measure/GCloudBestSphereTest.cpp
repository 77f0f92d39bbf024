/*
 * Fits spheres to clouds whose true sphere is known or can be worked out another way, then
 * compares centre, radius and deviations. BestSphere returns 0 on success and 1 on failure, and
 * its results come back through the caller's variables. The mode argument says what is imposed: 0
 * fits centre and radius, 2 keeps the caller's centre, 3 keeps both. Random input comes from fixed
 * seeds.
 */
#include <gtest/gtest.h>

#include <cminpack.h>

#include <cmath>
#include <random>
#include <vector>

#include "CgalDemoData.h"

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"

namespace {

GPointDouble OnSphere(std::mt19937& rng, const GPointDouble& c, double r)
{
    // Three independent normal draws give a direction that favours no part of the sphere, which
    // uniform draws from a cube would not.
    std::normal_distribution<double> g(0, 1);
    GVector3 d(g(rng), g(rng), g(rng));
    d.SetNormed();
    return c + d * r;
}

}  // namespace

TEST(GCloudBestSphere, FourPointsGiveTheirSphereExactly)
{
    GCloud cloud;
    const GPointDouble c(1, 2, 3);
    cloud.AddPointInMemory(c + GVector3(2, 0, 0));
    cloud.AddPointInMemory(c + GVector3(0, 2, 0));
    cloud.AddPointInMemory(c + GVector3(0, 0, 2));
    cloud.AddPointInMemory(c + GVector3(-2, 0, 0));
    GPointDouble centre;
    double radius = 0;
    // Both start at -1, so the exact zeros expected below also prove that the fit wrote them. Four
    // points that are not coplanar fix one sphere and leave no deviation.
    float mx = -1, rms = -1;
    GMultiLine outline;
    ASSERT_EQ(cloud.BestSphere(centre, radius, 0, &outline, mx, rms), 0);
    EXPECT_NEAR((centre - c).Norm(), 0, 1e-6);
    EXPECT_NEAR(radius, 2, 1e-6);
    EXPECT_EQ(mx, 0.0f);
    EXPECT_EQ(rms, 0.0f);
    EXPECT_EQ(outline.GetNumber(), 543u);
}

TEST(GCloudBestSphere, ImposedCentreAndFailures)
{
    std::mt19937 rng(3);
    GCloud cloud;
    // The radii cycle through 3, 3.01 and 3.02, so the deviations from one sphere about the origin
    // cannot vanish.
    for (int k = 0; k < 100; ++k)
        cloud.AddPointInMemory(OnSphere(rng, GPointDouble(0, 0, 0), 3 + 0.01 * (k % 3)));
    GPointDouble centre(0, 0, 0);
    double radius = 1;
    float mx = -1, rms = -1;
    ASSERT_EQ(cloud.BestSphere(centre, radius, 2, nullptr, mx, rms), 0);
    // With the centre imposed, the expected radius is the root mean square distance, not the mean:
    // 34 points at 3 and 33 each at 3.01 and 3.02 give about 3.009911 against a mean of 3.0099, a
    // gap the tolerance of 1e-9 tells apart.
    double sum = 0;
    for (unsigned long i = 0; i < 100; ++i)
        sum += GVector3(cloud.GetPoint(i) - centre).SquareNorm();
    EXPECT_NEAR(radius, std::sqrt(sum / 100), 1e-9);
    EXPECT_GT(mx, 0.0f);
    // Both imposed: only the outline; the deviations stay as they were.
    mx = rms = -1;
    GMultiLine outline;
    ASSERT_EQ(cloud.BestSphere(centre, radius, 3, &outline, mx, rms), 0);
    EXPECT_EQ(mx, -1.0f);
    EXPECT_EQ(outline.GetNumber(), 543u);
    // The caller's centre is no start: different starts, one answer.
    GPointDouble a(50, 0, 0), b(-3, 7, 1);
    double ra = 0, rb = 0;
    ASSERT_EQ(cloud.BestSphere(a, ra, 0, nullptr, mx, rms), 0);
    ASSERT_EQ(cloud.BestSphere(b, rb, 0, nullptr, mx, rms), 0);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(ra, rb);
    // Too few points, coplanar four, a NaN point.
    GCloud three;
    for (int k = 0; k < 3; ++k)
        three.AddPointInMemory(GPointDouble(k, k * k, 0));
    EXPECT_EQ(three.BestSphere(centre, radius, 0, nullptr, mx, rms), 1);
    EXPECT_EQ(three.BestSphere(3, centre, radius, 0, mx, rms, nullptr, nullptr, nullptr), 1);
    three.AddPointInMemory(GPointDouble(5, 1, 0));
    EXPECT_EQ(three.BestSphere(centre, radius, 0, nullptr, mx, rms), 1);
    // The cloud fitted before, so the added NaN alone makes the call fail. It stays in the cloud,
    // which is why this check comes last.
    cloud.AddPointInMemory(GPointDouble(NAN, 1, 1));
    EXPECT_EQ(cloud.BestSphere(centre, radius, 0, nullptr, mx, rms), 1);
}

TEST(GCloudBestSphere, RobustWithNoiseAndOutliers)
{
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 0.01);
    std::uniform_real_distribution<double> box(-40, 40);
    const GPointDouble c(10, -5, 3);
    GCloud cloud;
    std::vector<bool> outlier;
    for (int k = 0; k < 10000; ++k) {
        // One point in 20 is an outlier, 500 of 10000, the number the fit is told to reject.
        if (k % 20 == 7) {
            GPointDouble p;
            // Draws within 1 of the surface are repeated, so an outlier is at least 100 standard
            // deviations of the noise away.
            do
                p = GPointDouble(c.x + box(rng), c.y + box(rng), c.z + box(rng));
            while (std::fabs((p - c).Norm() - 25) < 1);
            cloud.AddPointInMemory(p);
            outlier.push_back(true);
        } else {
            cloud.AddPointInMemory(OnSphere(rng, c, 25 + noise(rng)));
            outlier.push_back(false);
        }
    }
    GPointDouble centre;
    double radius = 0;
    float mx = 0, rms = 0;
    GCloud rejected, kept;
    ASSERT_EQ(cloud.BestSphere(500, centre, radius, 0, mx, rms, nullptr, &rejected, &kept), 0);
    EXPECT_NEAR((centre - c).Norm(), 0, 0.005);
    EXPECT_NEAR(radius, 25, 0.005);
    ASSERT_EQ(rejected.GetNumber(), 500u);
    EXPECT_EQ(kept.GetNumber(), 9500u);
    EXPECT_EQ(kept.GetType(), 3);
    // No noisy point strays by 0.5, which is 50 standard deviations, so this counts true outliers
    // among the rejected; 475 is 95 percent of them.
    int far = 0;
    for (unsigned long i = 0; i < 500; ++i)
        far += std::fabs(GVector3(rejected.GetPoint(i) - c).Norm() - 25) > 0.5;
    EXPECT_GE(far, 475);
}

namespace {

// Geometric sphere fit by Levenberg-Marquardt: residual |p - c| - r.
struct LmSphere {
    std::vector<GPointDouble> p;
    // The callback for lmdif1: x holds the centre and then the radius, and self must hold at least
    // m points. A negative return would stop the solver.
    static int Residuals(void* self, int m, int, const double* x, double* f, int)
    {
        auto& d = *static_cast<LmSphere*>(self);
        for (int i = 0; i < m; ++i)
            f[i] = GPointDouble::Distance(d.p[static_cast<size_t>(i)], GPointDouble(x[0], x[1], x[2])) - x[3];
        return 0;
    }
};

}  // namespace

// A scanned unit sphere of the geometry library's demo data.
TEST(GCloudBestSphere, DemoSphereAsTheGeometricFit)
{
    const std::string path = cgaldemo::File("data/points_3/sphere_1k.xyz");
    if (path.empty())
        GTEST_SKIP() << "libcgal-demo's data not installed";
    GCloud cloud;
    LmSphere lm;
    for (const auto& p : cgaldemo::Points(path))
        cloud.AddPointInMemory(GPointDouble(p[0], p[1], p[2]));
    ASSERT_GT(cloud.GetNumber(), 1000u);
    for (unsigned long i = 0; i < cloud.GetNumber(); ++i)
        lm.p.push_back(cloud.GetPoint(i));
    GPointDouble centre;
    double radius = 0;
    float mx = 0, rms = 0;
    GMultiLine outline;
    ASSERT_EQ(cloud.BestSphere(centre, radius, 0, &outline, mx, rms), 0);
    EXPECT_EQ(outline.GetNumber(), 543u);
    const int m = static_cast<int>(lm.p.size());
    double x[4] = {0.1, -0.1, 0.05, 0.9};
    // lmdif1 needs m * n + 5 * n + m doubles of work space, here with n = 4, and n integers.
    std::vector<double> f(static_cast<size_t>(m)), wa(static_cast<size_t>(m * 4 + 5 * 4 + m));
    std::vector<int> iwa(4);
    const int info = lmdif1(&LmSphere::Residuals, &lm, m, 4, x, f.data(), 1e-14, iwa.data(), wa.data(),
                            static_cast<int>(wa.size()));
    // 1 to 3 are lmdif1's codes for convergence; 0 means improper input.
    ASSERT_GE(info, 1);
    ASSERT_LE(info, 3);
    EXPECT_NEAR(radius, x[3], 1e-5);
    EXPECT_NEAR(GPointDouble::Distance(centre, GPointDouble(x[0], x[1], x[2])), 0.0, 1e-5);
}
