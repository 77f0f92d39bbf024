/*
 * Builds clouds whose shape is known in advance, runs the least-squares style fits on them and
 * compares the returned axis, radius, deviations and point counts with the values used to build
 * them. Random clouds come from generators with fixed seeds, so a failure can be repeated. The
 * plain form of BestCylinder takes flags and may read its start values from the output arguments;
 * the robust form also takes a number of points to leave out and can hand back the rejected and
 * the kept points. One table drives the sphere and circle fits through the same edge cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CgalDemoData.h"

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointSimpleCol.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

// base is the centre of one end, not the middle, and axis must not be zero. Noise acts on the
// distance from the axis only, as a standard deviation. Each call advances rng, so adding or
// moving a call changes the clouds generated after it.
GCloud CylinderPoints(std::mt19937& rng, const GPointDouble& base, GVector3 axis, double r, double length, int count,
                      double noise)
{
    axis.SetNormed();
    // The cross product with X would vanish for an axis along X, so Y takes over there: for (1, 0,
    // 0) it gives (0, 0, -1).
    GVector3 e1 = std::fabs(axis.x) < 0.9 ? GVector3(1, 0, 0) ^ axis : GVector3(0, 1, 0) ^ axis;
    e1.SetNormed();
    const GVector3 e2 = axis ^ e1;
    std::uniform_real_distribution<double> u(0, 1);
    // The distribution needs a positive deviation; the 1 is never drawn from, because the loop
    // skips g when noise is 0.
    std::normal_distribution<double> g(0, noise > 0 ? noise : 1);
    GCloud cloud;
    for (int k = 0; k < count; ++k) {
        const double a = 2 * 3.14159265358979323846 * u(rng), h = length * u(rng);
        const double rr = r + (noise > 0 ? g(rng) : 0.0);
        cloud.AddPointInMemory(base + axis * h + e1 * (rr * std::cos(a)) + e2 * (rr * std::sin(a)));
    }
    return cloud;
}

// Goes by the length of the cross product, so opposite directions give 0: a fitted axis may point
// either way. The arcsine stays precise at tiny angles, and the clamp to 1 stops rounding from
// turning it into a NaN.
double AngleDegrees(GVector3 a, GVector3 b)
{
    a.SetNormed();
    b.SetNormed();
    return std::asin(std::min(1.0, (a ^ b).Norm())) * 57.29577951308232;
}

}  // namespace

// An axis about 48 degrees from each of X, Y and Z: the three axis starts
// run away and the start along the points' spread finds it.
TEST(GCloudBestCylinder, ObliqueNoisyCylinder)
{
    std::mt19937 rng(5);
    const GVector3 axis(1, 2, 2);
    GCloud cloud = CylinderPoints(rng, GPointDouble(3, -1, 2), axis, 5, 40, 20000, 0.005);
    GPointDouble first, second;
    double radius = 0;
    float mx = 0, rms = 0;
    GMultiLine outline;
    ASSERT_EQ(cloud.BestCylinder(0, first, second, radius, &outline, mx, rms), 0);
    EXPECT_LT(AngleDegrees(second - first, axis), 0.05);
    EXPECT_NEAR(radius, 5, 0.005);
    // The heights are random, so the extremes fall slightly short of 40; with 20000 points the
    // mean gap is only 0.002.
    EXPECT_NEAR((second - first).Norm(), 40, 0.1);
    EXPECT_EQ(outline.GetNumber(), 364u);
    EXPECT_LT(rms, 0.01f);
}

TEST(GCloudBestCylinder, FlagsAndFailures)
{
    std::mt19937 rng(9);
    GCloud cloud = CylinderPoints(rng, GPointDouble(0, 0, 0), GVector3(1, 0, 0), 2, 10, 2000, 0);
    GPointDouble first, second;
    double radius = 0;
    float mx = 0, rms = 0;
    // Along X without flags: the axis segment spans the projections.
    ASSERT_EQ(cloud.BestCylinder(0, first, second, radius, nullptr, mx, rms), 0);
    EXPECT_LT(AngleDegrees(second - first, GVector3(1, 0, 0)), 1e-3);
    double lo = 1e9, hi = -1e9;
    for (unsigned long i = 0; i < cloud.GetNumber(); ++i) {
        lo = std::min(lo, cloud.GetPoint(i).x);
        hi = std::max(hi, cloud.GetPoint(i).x);
    }
    // The order of the two ends is left open, hence the smaller and the larger x.
    EXPECT_NEAR(std::min(first.x, second.x), lo, 1e-4);
    EXPECT_NEAR(std::max(first.x, second.x), hi, 1e-4);
    EXPECT_NEAR(radius, 2, 1e-4);
    // 0x10 keeps the axis direction.
    first = GPointDouble(0, 0.1, 0);
    // The start axis is tilted by 0.01, about 0.57 degrees, from the true one. A fit that turned
    // it towards X would miss the limit of 1e-9.
    second = GPointDouble(1, 0.1, 0.01);
    ASSERT_EQ(cloud.BestCylinder(0x10, first, second, radius, nullptr, mx, rms), 0);
    EXPECT_LT(AngleDegrees(second - first, GVector3(1, 0, 0.01)), 1e-9);
    // 0x1 + 0x4 + 0x10: only the outputs.
    first = GPointDouble(0, 0, 0);
    second = GPointDouble(1, 0, 0);
    // The points lie at 2 from the axis, so an imposed radius of 2.5 leaves a largest deviation of
    // 0.5.
    radius = 2.5;
    GMultiLine outline;
    ASSERT_EQ(cloud.BestCylinder(0x15, first, second, radius, &outline, mx, rms), 0);
    EXPECT_EQ(radius, 2.5);
    EXPECT_NEAR(mx, 0.5f, 1e-4);
    EXPECT_NEAR(first.y, 0, 1e-12);
    EXPECT_NEAR(first.x, lo, 1e-4);
    EXPECT_EQ(outline.GetNumber(), 364u);
    // A radius of 0 imposed or to start from.
    for (unsigned flags : {0x1u, 0x2u}) {
        // Reset in each round, so that both flags start from 0 whatever the call before left in
        // radius.
        radius = 0;
        EXPECT_EQ(cloud.BestCylinder(flags, first, second, radius, nullptr, mx, rms), 1) << flags;
    }
    // Fewer than 4 points; a NaN point.
    GCloud three;
    for (int k = 0; k < 3; ++k)
        three.AddPointInMemory(GPointDouble(k, 1, 0));
    EXPECT_EQ(three.BestCylinder(0, first, second, radius, nullptr, mx, rms), 1);
    // Comes last because the point stays in the cloud; one infinite coordinate among 2001 points
    // must be enough for a result of 1.
    cloud.AddPointInMemory(GPointDouble(INFINITY, 0, 0));
    EXPECT_EQ(cloud.BestCylinder(0, first, second, radius, nullptr, mx, rms), 1);
}

// The robust loop's edge cases on the three shapes.
TEST(GCloudBestCylinder, RobustEdgeCases)
{
    std::mt19937 rng(13);
    GCloud cloud = CylinderPoints(rng, GPointDouble(0, 0, 0), GVector3(0, 0, 1), 3, 12, 400, 0);
    // These ten lie 1.5 to 2.4 outside the surface, on one side, so they pull the first fit
    // sideways.
    for (int k = 0; k < 10; ++k)
        cloud.AddPointInMemory(GPointDouble(4.5 + 0.1 * k, 0, k));
    GPointDouble first, second;
    double radius = 0;
    float mx = 0, rms = 0;
    GCloud rejected, kept;
    ASSERT_EQ(cloud.BestCylinder(10, 0, first, second, radius, mx, rms, nullptr, &rejected, &kept), 0);
    EXPECT_NEAR(radius, 3, 1e-4);
    EXPECT_EQ(rejected.GetNumber(), 10u);
    // No cylinder point has an x above 3, so this proves that the points rejected are the ones
    // added.
    for (unsigned long i = 0; i < rejected.GetNumber(); ++i)
        EXPECT_GT(rejected.GetPoint(i).x, 4.4);
    EXPECT_EQ(kept.GetType(), 3);

    // count is the number asked to be left out, points the number generated; rejectedAfter is what
    // is really left out.
    struct Case {
        const char* shape;
        unsigned long count;
        int points;
        long result;
        unsigned long rejectedAfter;
    };
    // Asking for 100 out of 10 must stop at the fewest points the shape needs: sphere and cylinder
    // keep 4 and reject 6, the circle keeps 3 and rejects 7. For the same reason 3 points fail for
    // the first two but suffice for the circle.
    const Case cases[] = {
        {"sphere", 0, 50, 0, 0},   {"sphere", 100, 10, 0, 6},   {"sphere", 0, 3, 1, 0},
        {"cylinder", 0, 50, 0, 0}, {"cylinder", 100, 10, 0, 6}, {"cylinder", 0, 3, 1, 0},
        {"circle", 100, 10, 0, 7}, {"circle", 0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape << " count " << c.count << " on " << c.points);
        GCloud pts;
        for (int k = 0; k < c.points; ++k) {
            const double a = 0.7 * k, h = 0.37 * k;
            if (std::string(c.shape) == "sphere")
                pts.AddPointInMemory(GPointDouble(2 * std::cos(a) * std::sin(h + 0.3), 2 * std::sin(a) * std::sin(h + 0.3),
                                                  2 * std::cos(h + 0.3)));
            else if (std::string(c.shape) == "cylinder")
                pts.AddPointInMemory(GPointDouble(2 * std::cos(a), 2 * std::sin(a), h));
            else
                pts.AddPointInMemory(GPointDouble(2 * std::cos(a), 2 * std::sin(a), 0));
        }
        GPointDouble p1, p2;
        GVector3 axis;
        double r = 0;
        // Emptied so that the count checked below comes from this call alone. kept is not, so its
        // check also demands that a fit replaces the old contents.
        rejected.Empty();
        long result;
        if (std::string(c.shape) == "sphere")
            result = pts.BestSphere(c.count, p1, r, 0, mx, rms, nullptr, &rejected, &kept);
        else if (std::string(c.shape) == "cylinder")
            result = pts.BestCylinder(c.count, 0, p1, p2, r, mx, rms, nullptr, &rejected, &kept);
        else
            result = pts.BestCircle(c.count, p1, axis, r, 0, false, mx, rms, nullptr, &rejected, &kept);
        ASSERT_EQ(result, c.result);
        if (result != 0) {
            // The successful fits here are exact and leave mx near 0, so the 1 has to come from
            // the failing call.
            EXPECT_EQ(mx, 1.0f);
            continue;
        }
        EXPECT_EQ(rejected.GetNumber(), c.rejectedAfter);
        EXPECT_EQ(kept.GetNumber(), static_cast<unsigned long>(c.points) - c.rejectedAfter);
        EXPECT_NEAR(r, 2, 1e-3);
        // The type of the kept cloud depends on the count asked for: 1 when it is zero, 3
        // otherwise.
        EXPECT_EQ(kept.GetType(), c.count == 0 ? 1 : 3);
    }
}

// The demo data's half cylinder of radius 1 along X, from its mesh
// vertices.
TEST(GCloudBestCylinder, DemoHalfCylinderHasRadiusOne)
{
    const std::string path = cgaldemo::File("data/meshes/cylinder.off");
    if (path.empty())
        GTEST_SKIP() << "libcgal-demo's data not installed";
    GCloud cloud;
    for (const auto& p : cgaldemo::OffVertices(path))
        cloud.AddPointInMemory(GPointDouble(p[0], p[1], p[2]));
    // Confirms that the whole mesh was read before the fit is judged.
    ASSERT_EQ(cloud.GetNumber(), 1200u);
    GPointDouble first, second;
    double radius = 0;
    float mx = 0, rms = 0;
    GMultiLine outline;
    ASSERT_EQ(cloud.BestCylinder(0, first, second, radius, &outline, mx, rms), 0);
    EXPECT_NEAR(radius, 1.0, 1e-5);
    EXPECT_LT(AngleDegrees(second - first, GVector3(1, 0, 0)), 1e-3);
    EXPECT_EQ(outline.GetNumber(), 364u);
}

// A cylinder of radius 10 and length 100 along an oblique axis, with a share
// of its points replaced by outliers uniform in the cube around it. The plain
// fit on all the points must still give a cylinder (the robust loop starts
// from it), and the robust fit leaving the outliers out gives the true one.
TEST(GCloudBestCylinder, OutliersInTheSurroundingBox)
{
    struct Case {
        int points;
        double share;
    };
    const Case cases[] = {{1000, 0.2}, {100000, 0.2}};
    GVector3 axis(1, 2, 2);
    axis.SetNormed();
    const GPointDouble middle(5, 7, -3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, " << c.share << " outliers");
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0, 1);
        const int outliers = static_cast<int>(std::lround(c.share * c.points));
        std::vector<GPointDouble> pts;
        // Starting 50 before middle centres the length of 100 on it; this relies on axis being a
        // unit vector.
        GCloud shape = CylinderPoints(rng, middle - axis * 50, axis, 10, 100, c.points - outliers, 0.02);
        for (unsigned long k = 0; k < shape.GetNumber(); ++k)
            pts.push_back(shape.GetPoint(k));
        for (int k = 0; k < outliers; ++k)
            pts.push_back(middle + GVector3((2 * u(rng) - 1) * 60, (2 * u(rng) - 1) * 60, (2 * u(rng) - 1) * 60));
        // Mixes the outliers in, so that the result cannot depend on their sitting together at the
        // end.
        std::shuffle(pts.begin(), pts.end(), rng);
        GCloud cloud;
        for (const GPointDouble& p : pts)
            cloud.AddPointInMemory(p);
        GPointDouble first, second;
        double radius = 0;
        float mx = 0, rms = 0;
        // Only success is asked of the plain fit, as the outliers distort its values; the robust
        // call then overwrites them.
        EXPECT_EQ(cloud.BestCylinder(0, first, second, radius, nullptr, mx, rms), 0);
        ASSERT_EQ(cloud.BestCylinder(outliers, 0, first, second, radius, mx, rms, nullptr, nullptr, nullptr), 0);
        EXPECT_LT(AngleDegrees(second - first, axis), 0.1);
        EXPECT_NEAR(radius, 10, 0.02);
        // first may lie anywhere along the axis, so the part of the offset along it is removed;
        // what remains is the distance from middle to the fitted line.
        GVector3 unit = second - first;
        unit.SetNormed();
        GVector3 off = middle - first;
        off = off - unit * (off * unit);
        EXPECT_LT(off.Norm(), 0.02);
    }
}

// The pairs of the circle and axis steps and the deviations are worked out
// on the workers: the robust fit, its kept and its rejected points come out
// bit for bit the same on one worker and on eight.
TEST(GCloudBestCylinder, RobustFitIsTheSameOnOneWorkerAndOnMany)
{
    VtnThreadPool::CreateGlobal(8);
    const unsigned before = VtnThreadFunc::GetNbParallel();
    std::mt19937 rng(9);
    GCloud cloud = CylinderPoints(rng, GPointDouble(30, -10, 5), GVector3(1, 0.5, 2), 10, 60, 40000, 0.01);
    std::uniform_real_distribution<double> off(-3, 3);
    // Shifts every 50th point in place, 800 in all. The fit leaves out 2000, so ordinary points
    // are rejected too and the choice among close deviations is compared as well.
    for (unsigned long i = 49; i < 40000; i += 50) {
        GPointSimple* p = cloud.GetPointPtr(i);
        p->z += static_cast<float>(off(rng));
    }
    struct Result {
        GPointDouble first, second;
        double radius = 0;
        float mx = 0, rms = 0;
        GCloud rejected, kept;
    } runs[2];
    for (int k = 0; k < 2; ++k) {
        VtnThreadFunc::SetNbParallel(k == 0 ? 1 : 8);
        Result& r = runs[k];
        ASSERT_EQ(cloud.BestCylinder(2000, 0, r.first, r.second, r.radius, r.mx, r.rms, nullptr, &r.rejected, &r.kept),
                  0);
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
    const Result &a = runs[0], &b = runs[1];
    // Exact equality is intended: floating-point sums depend on the order of addition, so a result
    // that varied with the split among workers would show here.
    EXPECT_EQ(a.radius, b.radius);
    EXPECT_EQ(a.first.x, b.first.x);
    EXPECT_EQ(a.first.y, b.first.y);
    EXPECT_EQ(a.first.z, b.first.z);
    EXPECT_EQ(a.second.x, b.second.x);
    EXPECT_EQ(a.second.y, b.second.y);
    EXPECT_EQ(a.second.z, b.second.z);
    EXPECT_EQ(a.mx, b.mx);
    EXPECT_EQ(a.rms, b.rms);
    // Guards against two runs that agree on a wrong cylinder.
    EXPECT_NEAR(a.radius, 10, 0.01);
    for (auto pair : {std::pair{&runs[0].kept, &runs[1].kept}, std::pair{&runs[0].rejected, &runs[1].rejected}}) {
        // Must stop the test on a mismatch, since the loop below uses one index for both clouds.
        ASSERT_EQ(pair.first->GetNumber(), pair.second->GetNumber());
        unsigned long differ = 0;
        // Compares position by position, so the order of the points must match too; counting gives
        // one failure instead of thousands.
        for (unsigned long i = 0; i < pair.first->GetNumber(); ++i)
            differ += std::memcmp(pair.first->GetPointPtr(i), pair.second->GetPointPtr(i), sizeof(GPointSimpleCol)) != 0;
        EXPECT_EQ(differ, 0ul);
    }
}
