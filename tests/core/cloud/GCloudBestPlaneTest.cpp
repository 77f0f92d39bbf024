#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointSimpleCol.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

// The robust plane fit sweeps the stored points in place, splits the
// per-point work over the workers and keeps its buffers from round to
// round. Its results are checked against the fit done point by point on
// point arrays (the reference below: world points through GetPoint, the
// plane of Util1::BestPlanePoints, a full ordering of the distances, clouds
// grown one AddPointDensity at a time). The fit's sums are taken in chunks
// of 65,536 points added in chunk order, not in one sweep: bit for bit the
// same on one worker and on many, and within rounding of the reference.
namespace {

struct Fit {
    long status = 1;
    GPointDouble centre;
    GVector3 normal;
    float worst = 0.0f, rms = 0.0f;
};

double Distance(const GPointDouble& p, const GPointDouble& c, const GVector3& n)
{
    return n.x * (p.x - c.x) + n.y * (p.y - c.y) + n.z * (p.z - c.z);
}

long ReferencePlain(GCloud& cloud, unsigned flags, GPointDouble& centre, GVector3& normal, float& worst, float& rms)
{
    const unsigned long n = cloud.GetNumber();
    if (n < 3)
        return 1;
    if (flags & 2) {
        const double len = std::sqrt(normal.SquareNorm());
        normal = GVector3(normal.x / len, normal.y / len, normal.z / len);
        if (!(flags & 1)) {
            double x = 0, y = 0, z = 0;
            for (unsigned long i = n; i-- > 0;) {
                const GPointSimple* p = cloud.GetPointPtr(i);
                x += p->x;
                y += p->y;
                z += p->z;
            }
            centre = cloud.m_Header.StoredToWorld(GPointDouble(x / n, y / n, z / n));
        }
    } else {
        std::vector<GPointDouble> world(n);
        std::vector<void*> ptrs(n);
        for (unsigned long i = 0; i < n; ++i) {
            world[i] = cloud.GetPoint(i);
            ptrs[i] = &world[i];
        }
        GPointDouble c;
        Util1::BestPlanePoints(ptrs.data(), 0, static_cast<unsigned>(n), normal, c);
        if (!(flags & 1))
            centre = c;
        if (flags & 4)
            normal = -normal;
    }
    double far = 0.0, sum = 0.0;
    for (unsigned long i = n; i-- > 0;) {
        const double d = Distance(cloud.GetPoint(i), centre, normal);
        far = std::max(far, std::fabs(d));
        sum += d * d;
    }
    worst = static_cast<float>(far);
    rms = static_cast<float>(std::sqrt(sum / n));
    return 0;
}

void ReferenceColour(GCloud& cloud, const GPointDouble& centre, const GVector3& normal)
{
    const unsigned long n = cloud.GetNumber();
    float lo = 1e37f, hi = -1e37f;
    std::vector<float> d(n);
    for (unsigned long i = 0; i < n; ++i) {
        d[i] = static_cast<float>(Distance(cloud.GetPoint(i), centre, normal));
        lo = std::min(lo, d[i]);
        hi = std::max(hi, d[i]);
    }
    if (cloud.GetType() != 1)
        cloud.SetType(3, 0.0f, 0.0f, nullptr);
    for (unsigned long i = 0; i < n; ++i) {
        auto* p = static_cast<GPointSimpleCol*>(cloud.GetPointPtr(i));
        if (cloud.GetType() == 1)
            p->color.SetValue(d[i]);
        else
            p->color.SetValueComp(d[i], lo, hi);
    }
    cloud.SetGradientRange(lo, hi);
}

Fit ReferenceRobust(GCloud& cloud, unsigned long count, unsigned flags, Fit start, GCloud& rejected, GCloud& kept)
{
    Fit f = start;
    const unsigned long n = cloud.GetNumber();
    count = std::min(count, n - 3);
    if (ReferencePlain(cloud, flags, f.centre, f.normal, f.worst, f.rms) != 0)
        return f;
    std::unique_ptr<GCloud> work;
    float prevMax = -1.0f, prevRms = -1.0f;
    std::vector<std::pair<float, unsigned long>> score(n);
    for (int pass = 0; pass < 10; ++pass) {
        if (f.worst == prevMax || f.rms == prevRms)
            break;
        prevMax = f.worst;
        prevRms = f.rms;
        for (unsigned long i = 0; i < n; ++i) {
            const float d = static_cast<float>(std::fabs(Distance(cloud.GetPoint(i), f.centre, f.normal)));
            score[i] = {std::isnan(d) ? INFINITY : d, i};
        }
        std::stable_sort(score.begin(), score.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        rejected.Empty();
        work = std::make_unique<GCloud>(0);
        long near = -1;
        for (unsigned long k = count; k-- > 0;)
            rejected.AddPointDensity(static_cast<GPointDouble>(cloud.GetPoint(score[k].second)), near, 0);
        std::vector<bool> out(n, false);
        for (unsigned long k = 0; k < count; ++k)
            out[score[k].second] = true;
        for (unsigned long i = 0; i < n; ++i)
            if (!out[i])
                work->AddPointDensity(static_cast<GPointDouble>(cloud.GetPoint(i)), near, 0);
        if (ReferencePlain(*work, flags, f.centre, f.normal, f.worst, f.rms) != 0)
            return f;
    }
    ReferenceColour(*work, f.centre, f.normal);
    GCloud::Swap(kept, *work);
    if (rejected.GetNumber() > 0)
        ReferenceColour(rejected, f.centre, f.normal);
    f.status = 0;
    return f;
}

// Bit for bit (the points' own comparison allows for rounding).
void ExpectSamePoint(const GPointDouble& a, const GPointDouble& b, const char* what)
{
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.z, b.z) << what;
}

void ExpectSameCloud(GCloud& a, GCloud& b, const char* what)
{
    ASSERT_EQ(a.GetNumber(), b.GetNumber()) << what;
    EXPECT_EQ(a.GetType(), b.GetType()) << what;
    float alo, ahi, blo, bhi;
    a.GetGradientRange(alo, ahi);
    b.GetGradientRange(blo, bhi);
    EXPECT_EQ(alo, blo) << what;
    EXPECT_EQ(ahi, bhi) << what;
    ExpectSamePoint(a.m_Header.m_Origin, b.m_Header.m_Origin, what);
    ExpectSamePoint(a.m_Header.GetLowerPoint(), b.m_Header.GetLowerPoint(), what);
    ExpectSamePoint(a.m_Header.GetUpperPoint(), b.m_Header.GetUpperPoint(), what);
    const std::size_t size = a.GetType() == 0 ? sizeof(GPointSimple) : sizeof(GPointSimpleCol);
    unsigned long differ = 0;
    for (unsigned long i = 0; i < a.GetNumber(); ++i)
        differ += std::memcmp(a.GetPointPtr(i), b.GetPointPtr(i), size) != 0;
    EXPECT_EQ(differ, 0ul) << what;
}

// A gently wavy plate of n points (far from the origin, so that every
// cloud's own origin matters), one point in fifty thrown off it, or with
// flat set an exact plane on a grid, where every distance ties.
void Plate(GCloud& c, unsigned long n, bool flat)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.0, 100.0), off(-3.0, 3.0);
    std::normal_distribution<double> noise(0.0, 0.002);
    const unsigned long side = static_cast<unsigned long>(std::sqrt(double(n)));
    for (unsigned long i = 0; i < n; ++i) {
        if (flat) {
            c.AddPointInMemory(GPointDouble(1000.0 + double(i % side), 2000.0 + double(i / side), 500.0));
            continue;
        }
        const double x = u(rng), y = u(rng);
        double z = 0.01 * std::sin(x * 0.3) * std::cos(y * 0.3) + noise(rng);
        if (i % 50 == 49)
            z += off(rng);
        c.AddPointInMemory(GPointDouble(1000.0 + x, 2000.0 + 0.3 * x + y, 500.0 + 0.1 * y + z));
    }
}

}  // namespace

// Relative to the size of the expected value (at least 1).
void ExpectClose(double a, double b, double tol, const char* what)
{
    EXPECT_NEAR(a, b, tol * std::max(1.0, std::fabs(b))) << what;
}

TEST(GCloud, RobustPlaneFitIsThePointByPointFitOnOneWorkerAndOnMany)
{
    VtnThreadPool::CreateGlobal(8);
    const unsigned before = VtnThreadFunc::GetNbParallel();
    struct Case {
        const char* name;
        unsigned long points, count;
        bool flat;
        unsigned flags;
        Fit start;
    };
    Fit forced;
    forced.centre = GPointDouble(1050.0, 2050.0, 505.0);
    forced.normal = GVector3(0.0, -0.1, 1.0);
    const Case cases[] = {
        {"wavy plate, 5 %", 60000, 3000, false, 0, Fit()},
        {"many chunks", 300000, 15000, false, 0, Fit()},
        {"reversed normal", 60000, 3000, false, 4, Fit()},
        {"point forced", 60000, 1200, false, 1, forced},
        {"normal forced", 60000, 1200, false, 2, forced},
        {"exact plane, ties", 40000, 20000, true, 0, Fit()},
        {"more than n - 3", 20, 50, false, 0, Fit()},
    };
    for (const Case& k : cases) {
        GCloud source;
        Plate(source, k.points, k.flat);
        GCloud refRejected(3), refKept;
        const Fit ref = ReferenceRobust(source, k.count, k.flags, k.start, refRejected, refKept);
        ASSERT_EQ(ref.status, 0) << k.name;
        // The eliminated preview is emptied and refilled: it keeps the
        // type of its previous fit.
        GCloud rejected[2] = {GCloud(3), GCloud(3)}, kept[2];
        Fit f[2] = {k.start, k.start};
        const unsigned char workers[2] = {1, 8};
        for (int w = 0; w < 2; ++w) {
            VtnThreadFunc::SetNbParallel(workers[w]);
            ASSERT_EQ(source.BestPlane(k.count, f[w].centre, f[w].normal, f[w].worst, f[w].rms, nullptr, &rejected[w],
                                       &kept[w], k.flags),
                      0)
                << k.name;
        }
        {
            SCOPED_TRACE("eight workers against one");
            ExpectSamePoint(f[1].centre, f[0].centre, k.name);
            ExpectSamePoint(GPointDouble(f[1].normal.x, f[1].normal.y, f[1].normal.z),
                            GPointDouble(f[0].normal.x, f[0].normal.y, f[0].normal.z), k.name);
            EXPECT_EQ(f[1].worst, f[0].worst) << k.name;
            EXPECT_EQ(f[1].rms, f[0].rms) << k.name;
            ExpectSameCloud(kept[1], kept[0], k.name);
            ExpectSameCloud(rejected[1], rejected[0], k.name);
        }
        SCOPED_TRACE("one worker against the point by point fit");
        // The reference's one sweep adds the rounding of each point to a
        // sum far larger than it (n eps in the worst case, a few 1e-12 of
        // the centre on 300,000 points); the chunked sums round less.
        ExpectClose(f[0].centre.x, ref.centre.x, 1e-10, k.name);
        ExpectClose(f[0].centre.y, ref.centre.y, 1e-10, k.name);
        ExpectClose(f[0].centre.z, ref.centre.z, 1e-10, k.name);
        ExpectClose(f[0].normal.x, ref.normal.x, 1e-12, k.name);
        ExpectClose(f[0].normal.y, ref.normal.y, 1e-12, k.name);
        ExpectClose(f[0].normal.z, ref.normal.z, 1e-12, k.name);
        // The distances are floats: a rounding of the plane may move the
        // point at the cut, not the counts.
        EXPECT_NEAR(f[0].worst, ref.worst, 1e-5 * std::max(1.0f, ref.worst)) << k.name;
        EXPECT_NEAR(f[0].rms, ref.rms, 1e-5 * std::max(1.0f, ref.rms)) << k.name;
        EXPECT_EQ(kept[0].GetNumber(), refKept.GetNumber()) << k.name;
        EXPECT_EQ(kept[0].GetType(), refKept.GetType()) << k.name;
        EXPECT_EQ(rejected[0].GetNumber(), refRejected.GetNumber()) << k.name;
        EXPECT_EQ(rejected[0].GetType(), refRejected.GetType()) << k.name;
        if (k.points <= 65536) {
            // One chunk: its sums are those of one sweep in index order.
            ExpectSamePoint(f[0].centre, ref.centre, k.name);
            EXPECT_EQ(f[0].worst, ref.worst) << k.name;
            EXPECT_EQ(f[0].rms, ref.rms) << k.name;
            ExpectSameCloud(kept[0], refKept, k.name);
            ExpectSameCloud(rejected[0], refRejected, k.name);
        }
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}
