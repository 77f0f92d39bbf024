#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/cloud/GCloud.h"
#include "core/runtime/GPointSimpleCol.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// A small generator of our own, so the fixtures are the same everywhere.
struct Lcg {
    uint64_t state;
    double Next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
    double Signed() { return 2.0 * Next() - 1.0; }
};

enum class Kind { Sphere, Circle, Cylinder };

// Points on the shape with noise of 0.2 % of the radius, every tenth (or
// fifth) one an outlier in the box around it.
GCloud Points(Kind kind, unsigned long n, unsigned long every, uint64_t seed)
{
    Lcg g{seed};
    GVector3 axis(1, 2, 2), e1(2, -1, 0);
    axis.SetNormed();
    e1.SetNormed();
    const GVector3 e2 = axis ^ e1;
    const GPointDouble c(10, -20, 30);
    const double r = kind == Kind::Sphere ? 50 : kind == Kind::Circle ? 20 : 10;
    GCloud cloud;
    for (unsigned long i = 0; i < n; ++i) {
        GPointDouble p;
        if (i % every == every - 1) {
            p = c + GVector3(g.Signed(), g.Signed(), g.Signed()) * (1.2 * (kind == Kind::Cylinder ? 30 : r));
        } else if (kind == Kind::Sphere) {
            const double z = g.Signed(), a = 2 * Pi * g.Next(), s = std::sqrt(1 - z * z);
            p = c + GVector3(s * std::cos(a), s * std::sin(a), z) * r;
        } else {
            const double a = 2 * Pi * g.Next();
            p = c + e1 * (r * std::cos(a)) + e2 * (r * std::sin(a));
            if (kind == Kind::Cylinder)
                p = p + axis * (30 * g.Signed());
        }
        cloud.AddPointInMemory(p + GVector3(g.Signed(), g.Signed(), g.Signed()) * (0.002 * r));
    }
    return cloud;
}

struct Result {
    long status = -1;
    GPointDouble a, b;  // centre and axis (sphere, circle), the axis points (cylinder)
    double radius = 0;
    float mx = 0, rms = 0;
    GCloud rejected, kept;
};

Result Fit(Kind kind, GCloud& cloud, unsigned long count, unsigned flags)
{
    Result r;
    if (kind == Kind::Sphere) {
        r.status = cloud.BestSphere(count, r.a, r.radius, flags, r.mx, r.rms, nullptr, &r.rejected, &r.kept);
    } else if (kind == Kind::Circle) {
        GVector3 axis;
        r.status = cloud.BestCircle(count, r.a, axis, r.radius, flags, false, r.mx, r.rms, nullptr, &r.rejected,
                                    &r.kept);
        r.b = GPointDouble(axis.x, axis.y, axis.z);
    } else {
        r.status = cloud.BestCylinder(count, flags, r.a, r.b, r.radius, r.mx, r.rms, nullptr, &r.rejected, &r.kept);
    }
    return r;
}

unsigned long DifferentPoints(GCloud& x, GCloud& y)
{
    if (x.GetNumber() != y.GetNumber())
        return std::max(x.GetNumber(), y.GetNumber());
    unsigned long differ = 0;
    for (unsigned long i = 0; i < x.GetNumber(); ++i)
        differ += std::memcmp(x.GetPointPtr(i), y.GetPointPtr(i), sizeof(GPointSimpleCol)) != 0;
    return differ;
}

struct Case {
    const char* name;
    Kind kind;
    unsigned long points, every, count;
    unsigned flags;
};

class RobustFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        VtnThreadPool::CreateGlobal(8);
        m_Before = VtnThreadFunc::GetNbParallel();
    }
    void TearDown() override { VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(m_Before)); }
    unsigned m_Before = 0;
};

}  // namespace

// The sweeps over all points run on the workers in chunks of 65,536 points:
// fits of clouds of several chunks, their kept and rejected points, come
// out bit for bit the same on one worker and on eight.
TEST_F(RobustFit, SameOnOneWorkerAndOnEight)
{
    const Case cases[] = {
        {"sphere, 10 % outliers", Kind::Sphere, 150000, 10, 15000, 0},
        {"circle, 20 % outliers", Kind::Circle, 150000, 5, 30000, 0},
        {"circle, outer side first", Kind::Circle, 140000, 10, 14000, 0x20},
        {"cylinder, 5 % outliers", Kind::Cylinder, 140000, 20, 7000, 0},
    };
    for (const Case& k : cases) {
        GCloud cloud = Points(k.kind, k.points, k.every, 7);
        Result r[2];
        for (int w = 0; w < 2; ++w) {
            VtnThreadFunc::SetNbParallel(w == 0 ? 1 : 8);
            r[w] = Fit(k.kind, cloud, k.count, k.flags);
            ASSERT_EQ(r[w].status, 0) << k.name;
        }
        EXPECT_EQ(r[0].radius, r[1].radius) << k.name;
        EXPECT_EQ(std::memcmp(&r[0].a, &r[1].a, sizeof r[0].a), 0) << k.name;
        EXPECT_EQ(std::memcmp(&r[0].b, &r[1].b, sizeof r[0].b), 0) << k.name;
        EXPECT_EQ(r[0].mx, r[1].mx) << k.name;
        EXPECT_EQ(r[0].rms, r[1].rms) << k.name;
        EXPECT_EQ(r[0].kept.GetNumber(), k.points - k.count) << k.name;
        EXPECT_EQ(r[0].rejected.GetNumber(), k.count) << k.name;
        EXPECT_EQ(DifferentPoints(r[0].kept, r[1].kept), 0ul) << k.name;
        EXPECT_EQ(DifferentPoints(r[0].rejected, r[1].rejected), 0ul) << k.name;
    }
}

// The fits as they were computed point by point on one thread, before their
// sweeps were split in chunks over the workers: on a cloud of one chunk the
// results are those bit for bit; on several chunks they differ by the
// rounding of the sums, which the rejection passes may carry into a point
// set aside or kept near the cut, so the shape is held to the fit's own
// tolerance there.
TEST_F(RobustFit, ResultsOfThePointByPointFit)
{
    struct Expected {
        Case fit;
        double a[3], b[3], radius;
        float mx, rms;
    };
    const Expected cases[] = {
#include "RobustFitExpected.inc"
    };
    VtnThreadFunc::SetNbParallel(8);
    for (const Expected& k : cases) {
        GCloud cloud = Points(k.fit.kind, k.fit.points, k.fit.every, 11);
        Result r = Fit(k.fit.kind, cloud, k.fit.count, k.fit.flags);
        ASSERT_EQ(r.status, 0) << k.fit.name;
        const double got[7] = {r.a.x, r.a.y, r.a.z, r.b.x, r.b.y, r.b.z, r.radius};
        const double want[7] = {k.a[0], k.a[1], k.a[2], k.b[0], k.b[1], k.b[2], k.radius};
        if (k.fit.points <= 65536) {
            for (int j = 0; j < 7; ++j)
                EXPECT_EQ(got[j], want[j]) << k.fit.name << ", value " << j;
            EXPECT_EQ(r.mx, k.mx) << k.fit.name;
            EXPECT_EQ(r.rms, k.rms) << k.fit.name;
        } else {
            // Measured: a few 1e-6 on the cylinder's axis ends, which are
            // the extreme projections; the former float sum of the squared
            // deviations rounded by up to 1e-4 of itself over 200,000 points.
            for (int j = 0; j < 7; ++j)
                EXPECT_NEAR(got[j], want[j], 1e-5 * std::max(1.0, std::fabs(want[j]))) << k.fit.name << ", value " << j;
            EXPECT_NEAR(r.mx, k.mx, 1e-4 * k.mx) << k.fit.name;
            EXPECT_NEAR(r.rms, k.rms, 1e-4 * k.rms) << k.fit.name;
        }
    }
}
