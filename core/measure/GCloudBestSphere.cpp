// GCloud::BestSphere: the sphere that best follows the points, by the
// iterations of the circle fit without the plane: each sampled point is
// paired with its nearest point on the current sphere and the sphere moves
// by the least-squares similarity (or rigid) transform of those points onto
// the measured ones.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/cloud/RobustFit.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

bool Finite(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Three great circles of 2-degree steps: in the XZ, XY and YZ planes.
void SphereOutline(const GPointDouble& c, double r, GMultiLine& outline)
{
    Matrix3x4 turn;
    GPointDouble p = c + GVector3(r, 0, 0);
    outline.InsertLast(p, -1.0f);
    turn.InitRot(c, GVector3(0, 1, 0), 2.0, 1);
    for (int k = 0; k < 180; ++k)
        outline.InsertLast(p = turn * p, -1.0f);
    turn.InitRot(c, GVector3(0, 0, 1), 2.0, 1);
    for (int k = 0; k < 180; ++k)
        outline.InsertLast(p = turn * p, -1.0f);
    outline.InsertLast(c, -1.0f);
    p = c + GVector3(0, r, 0);
    outline.InsertLast(p, -1.0f);
    turn.InitRot(c, GVector3(1, 0, 0), 2.0, 1);
    for (int k = 0; k < 180; ++k)
        outline.InsertLast(p = turn * p, -1.0f);
}

}  // namespace

long GCloud::BestSphere(GPointDouble& centre, double& radius, unsigned flags, GMultiLine* outline,
                        float& maxDeviation, float& rmsDeviation) const
{
    try {
        auto& self = const_cast<GCloud&>(*this);
        if (outline)
            outline->Clear();
        const unsigned long n = self.GetNumber();
        if (n < 4)
            return 1;
        std::vector<GPointDouble> pts(n);
        for (unsigned long i = 0; i < n; ++i) {
            pts[i] = self.GetPoint(i);
            if (!Finite(pts[i]))
                return 1;
        }
        const bool radiusFree = !(flags & 1), centreFree = !(flags & 2);
        if (!centreFree) {
            if (!Finite(centre))
                return 1;
            if (radiusFree) {
                double sum = 0.0;
                for (const GPointDouble& p : pts)
                    sum += (p - centre).SquareNorm();
                radius = std::sqrt(sum / n);
                double worst = 0.0, sq = 0.0;
                for (const GPointDouble& p : pts) {
                    const double dev = std::fabs((p - centre).Norm() - radius);
                    worst = std::max(worst, dev);
                    sq += dev * dev;
                }
                maxDeviation = static_cast<float>(worst);
                rmsDeviation = static_cast<float>(std::sqrt(sq / n));
            }
        } else if (n == 4 && radiusFree) {
            GPointDouble c;
            double r2 = 0.0;
            if (Util1::Sphere4Points(pts[0], pts[1], pts[2], pts[3], c, r2) != 0 || !Finite(c) ||
                !std::isfinite(r2))
                return 1;
            centre = c;
            radius = std::sqrt(r2);
            maxDeviation = rmsDeviation = 0.0f;
        } else {
            const GPointDouble lo = self.m_Header.GetLowerPoint(), hi = self.m_Header.GetUpperPoint();
            centre = GPointDouble((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
            if (radiusFree)
                radius = self.m_Header.GetMaxDimension() / 2.0;
            if (!std::isfinite(radius) || !(radius > 0.0))
                return 1;
            float factor = 1.0f;
            int phase = 1;
            GVector3 previous(0, 0, 0);
            unsigned long divisor = 200;
            std::vector<GPointDouble> store;
            store.reserve(2 * n + 2);
            TableSimpleOf<GPointDouble> points, targets;
            Matrix3x4 t;
            for (int iteration = 0; iteration < 100; ++iteration) {
                const unsigned long q = std::max(1UL, n / divisor);
                store.clear();
                points.Empty();
                targets.Empty();
                double sum = 0.0;
                const double r2 = radius * radius;
                for (unsigned long i = 0; i < n; i += q) {
                    const GVector3 d = pts[i] - centre;
                    const double d2 = d.SquareNorm();
                    if (d2 / r2 < 0.001)
                        continue;
                    const GPointDouble target = centre + d * (radius / std::sqrt(d2));
                    store.push_back(pts[i]);
                    points.RecordNewElm_I(&store.back());
                    store.push_back(target);
                    targets.RecordNewElm_I(&store.back());
                    sum += (target - pts[i]).Norm();
                }
                if (points.m_Count == 0)
                    break;
                const double mean = sum / points.m_Count;
                t.InitBestAlign(points, targets, radiusFree ? 1 : 0);
                const GPointDouble tc = t * centre;
                GVector3 m = tc - centre;
                double step = m.Norm();
                if (phase == 0) {
                    // Equal moves would make the factor infinite: they mean no
                    // extrapolation, and the factor is capped like the circle's.
                    const double prev = previous.Norm();
                    double f = prev > 0.0 && step < prev ? 1.0 / (1.0 - step / prev) : 0.0;
                    f = std::min(f, 1e6);
                    if (f < 1.0 || m * previous < 0.0) {
                        factor = 1.0f;
                        phase = 2;
                    } else {
                        factor = static_cast<float>(f);
                        m *= factor;
                        step *= factor;
                    }
                }
                if (phase == 2)
                    previous = m;
                const GPointDouble u = store.back();
                step = std::max(step, (u - t * u).Norm() * factor);
                if (radiusFree) {
                    const double r = (tc - t * u).Norm();
                    if (phase == 0)
                        radius += (r - radius) * factor;
                    else
                        radius = r;
                }
                phase = phase == 2 ? 0 : phase + 1;
                centre += m;
                if (!Finite(centre) || !std::isfinite(radius) || !(radius > 0.0))
                    return 1;
                const double accuracy = Util1::AbsoluteAccuracyGet();
                if (divisor < n && (mean / 5.0 > step || accuracy > mean)) {
                    phase = 1;
                    divisor *= 2;
                } else if (divisor > n &&
                           ((iteration > 10 && mean / 1000.0 > step) ||
                            (phase == 0 && accuracy / (100 - iteration) > step) || accuracy > mean)) {
                    break;
                }
            }
            float worst = 0.0f, sq = 0.0f;
            unsigned long skipped = 0;
            const double r2 = radius * radius;
            for (const GPointDouble& p : pts) {
                const GVector3 d = p - centre;
                if (d.SquareNorm() / r2 < 0.001) {
                    ++skipped;
                    continue;
                }
                const float dev = static_cast<float>(std::fabs(d.Norm() - radius));
                worst = std::max(worst, dev);
                sq += dev * dev;
            }
            maxDeviation = worst;
            rmsDeviation = n > skipped ? std::sqrt(sq / static_cast<float>(n - skipped)) : 0.0f;
        }
        if (!std::isfinite(radius) || !(radius > 0.0))
            return 1;
        if (outline)
            SphereOutline(centre, radius, *outline);
        return 0;
    } catch (...) {
        return 1;
    }
}

long GCloud::BestSphere(unsigned long count, GPointDouble& centre, double& radius, unsigned flags,
                        float& maxDeviation, float& rmsDeviation, GMultiLine* outline, GCloud* rejected,
                        GCloud* kept) const
{
    RobustFit::Shape shape;
    shape.minimum = 4;
    shape.lastToFirst = false;
    shape.tooClose = 0.0316;
    shape.fit = [&](GCloud& cloud, bool withOutline) {
        return cloud.BestSphere(centre, radius, flags, withOutline ? outline : nullptr, maxDeviation, rmsDeviation);
    };
    shape.distance = [&](const GPointDouble& p) { return (p - centre).Norm(); };
    shape.radius = [&] { return radius; };
    return RobustFit::Run(const_cast<GCloud&>(*this), count, shape, maxDeviation, rmsDeviation, rejected, kept);
}
