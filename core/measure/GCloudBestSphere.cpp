// GCloud::BestSphere: the sphere that best follows the points, by the
// iterations of the circle fit without the plane: each sampled point is
// paired with its nearest point on the current sphere and the sphere moves
// by the least-squares similarity (or rigid) transform of those points onto
// the measured ones.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/cloud/CloudPointRuns.h"
#include "core/cloud/GCloud.h"
#include "core/cloud/RobustFit.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/AlignMoments.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

// Fits a sphere to the points of a cloud, and returns 0 on success or 1 when there is no usable
// result. The first BestSphere reads the world points once, then takes one of three paths: a
// direct radius when the centre is held, an exact solution for four points, or an iteration over a
// sample that grows denser. Finite guards the centres going in and coming out, and SphereOutline
// draws the accepted sphere. The second BestSphere hands the first to RobustFit::Run as a
// callback; both callbacks share the caller's centre and radius by reference.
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
    // Turning about Y brings p back to its start after 180 steps, so the circle about Z carries on
    // from there without a new first point. The YZ circle does not pass through that point, so it
    // needs its own start.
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

// The centre and radius are inputs only where flags hold them. After a return of 1 they may
// contain values from an unfinished iteration.
long GCloud::BestSphere(GPointDouble& centre, double& radius, unsigned flags, GMultiLine* outline,
                        float& maxDeviation, float& rmsDeviation) const
{
    try {
        auto& self = const_cast<GCloud&>(*this);
        // Cleared ahead of the checks, so a fit that they reject leaves no earlier outline behind.
        if (outline)
            outline->Clear();
        const unsigned long n = self.GetNumber();
        if (n < 4)
            return 1;
        // The world points, read once; the sweeps below over all of them run
        // on the workers, their sums in chunks of 65,536 points added in
        // order, so that a fit is the same on any number of workers.
        std::vector<GPointDouble> pts;
        if (!CloudPointRuns::WorldPoints(self, pts))
            return 1;
        // Bit 1 holds the radius and bit 2 the centre: flags 0 frees both, 3 holds both.
        const bool radiusFree = !(flags & 1), centreFree = !(flags & 2);
        if (!centreFree) {
            if (!Finite(centre))
                return 1;
            if (radiusFree) {
                double sum = 0.0;
                VtnParallelChunkSums(n, 1, [&](std::size_t b, std::size_t e, double* out) {
                    double s = 0.0;
                    for (std::size_t i = b; i < e; ++i)
                        s += (pts[i] - centre).SquareNorm();
                    out[0] = s;
                }, &sum);
                // The root of the mean squared distance, not the mean distance: distances 3, 3, 4,
                // 4 give sqrt(12.5), about 3.54. The second sweep measures against this radius, so
                // it has to come after the first.
                radius = std::sqrt(sum / n);
                // One slot per chunk, rounded up: 65,537 points need two. A maximum cannot go
                // through the added sums, and separate slots keep the workers from writing to the
                // same element.
                std::vector<double> worstOf((n + 0xFFFF) >> 16, 0.0);
                double sq = 0.0;
                VtnParallelChunkSums(n, 1, [&](std::size_t b, std::size_t e, double* out) {
                    double worst = 0.0, s = 0.0;
                    for (std::size_t i = b; i < e; ++i) {
                        const double dev = std::fabs(std::sqrt((pts[i] - centre).SquareNorm()) - radius);
                        worst = std::max(worst, dev);
                        s += dev * dev;
                    }
                    worstOf[b >> 16] = worst;
                    out[0] = s;
                }, &sq);
                maxDeviation = static_cast<float>(*std::max_element(worstOf.begin(), worstOf.end()));
                rmsDeviation = static_cast<float>(std::sqrt(sq / n));
            }
        } else if (n == 4 && radiusFree) {
            GPointDouble c;
            double r2 = 0.0;
            if (Util1::Sphere4Points(pts[0], pts[1], pts[2], pts[3], c, r2) != 0 || !Finite(c) ||
                !std::isfinite(r2))
                return 1;
            // Written only once the solution is known to be finite. The sphere passes through all
            // four points, hence the zero deviations.
            centre = c;
            radius = std::sqrt(r2);
            maxDeviation = rmsDeviation = 0.0f;
        } else {
            const GPointDouble lo = self.m_Header.GetLowerPoint(), hi = self.m_Header.GetUpperPoint();
            // The iteration starts from the middle of the bounding box, whatever centre was passed
            // in.
            centre = GPointDouble((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
            if (radiusFree)
                radius = self.m_Header.GetMaxDimension() / 2.0;
            if (!std::isfinite(radius) || !(radius > 0.0))
                return 1;
            float factor = 1.0f;
            // Phase 1 is a plain move, phase 2 a plain move that is remembered, phase 0 a move
            // extrapolated from the remembered one; then the cycle restarts.
            int phase = 1;
            GVector3 previous(0, 0, 0);
            unsigned long divisor = 200;
            AlignMoments pairs;
            Matrix3x4 t;
            for (int iteration = 0; iteration < 100; ++iteration) {
                // Takes every q-th point: 1000 points with divisor 200 give q = 5 and 200 samples,
                // the last at index 995.
                const unsigned long q = std::max(1UL, n / divisor);
                const double r2 = radius * radius;
                pairs.Sweep(
                    (n + q - 1) / q,
                    [&](unsigned long k, GPointDouble& point, GPointDouble& target) {
                        point = pts[k * q];
                        const GVector3 d = point - centre;
                        const double d2 = d.SquareNorm();
                        // Leaves out points within about 3.2% of the radius from the centre, where
                        // the direction to the sphere is poorly defined; at the centre itself the
                        // division below would be by zero.
                        if (d2 / r2 < 0.001)
                            return false;
                        target = centre + d * (radius / std::sqrt(d2));
                        return true;
                    },
                    [](const GPointDouble& point, const GPointDouble& target) {
                        return std::sqrt((target - point).SquareNorm());
                    });
                if (pairs.Count() == 0)
                    break;
                const double mean = pairs.Extra() / pairs.Count();
                // Scale is allowed only when the radius is free; a held radius needs a rigid
                // transform.
                pairs.Align(t, radiusFree ? 1 : 0);
                const GPointDouble tc = t * centre;
                GVector3 m = tc - centre;
                double step = m.Norm();
                if (phase == 0) {
                    // Equal moves would make the factor infinite: they mean no
                    // extrapolation, and the factor is capped like the circle's.
                    const double prev = previous.Norm();
                    // Treats the moves as a geometric series: after moves of 1 and 0.5 the factor
                    // is 2, and 0.5 * 2 covers all the moves still to come.
                    double f = prev > 0.0 && step < prev ? 1.0 / (1.0 - step / prev) : 0.0;
                    f = std::min(f, 1e6);
                    if (f < 1.0 || m * previous < 0.0) {
                        factor = 1.0f;
                        // A shrinking factor or a reversed direction rejects the extrapolation.
                        // Phase 2 makes the code below remember this plain move, so the next
                        // iteration can try again.
                        phase = 2;
                    } else {
                        factor = static_cast<float>(f);
                        m *= factor;
                        step *= factor;
                    }
                }
                if (phase == 2)
                    previous = m;
                const GPointDouble u = pairs.LastTarget();
                // Also counts how far a point on the sphere moves; otherwise a change of radius
                // alone, with the centre at rest, would look like convergence.
                step = std::max(step, (u - t * u).Norm() * factor);
                if (radiusFree) {
                    // A similarity scales all distances alike, so the new radius is the distance
                    // between the transformed centre and a transformed point of the sphere. An
                    // extrapolated move stretches the change too: from 10 towards 10.5 with factor
                    // 2 gives 11.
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
                    // Moves from different samples are not comparable, so the cycle restarts with
                    // a plain move. With 1000 points the divisor goes 200, 400, 800, 1600, and
                    // only past the point count can the tests below end the loop.
                    phase = 1;
                    divisor *= 2;
                } else if (divisor > n &&
                           ((iteration > 10 && mean / 1000.0 > step) ||
                            (phase == 0 && accuracy / (100 - iteration) > step) || accuracy > mean)) {
                    break;
                }
            }
            // A float sum in each chunk of 65,536 points, the chunks added in
            // order in long double.
            const double r2 = radius * radius;
            std::vector<float> worstOf((n + 0xFFFF) >> 16, 0.0f);
            double part[2];
            VtnParallelChunkSums(n, 2, [&](std::size_t b, std::size_t e, double* out) {
                float worst = 0.0f, sq = 0.0f;
                double skipped = 0.0;
                for (std::size_t i = b; i < e; ++i) {
                    const GVector3 d = pts[i] - centre;
                    // The same cut as in the pairing, so points that had no part in the fit do not
                    // count in its deviations either.
                    if (d.SquareNorm() / r2 < 0.001) {
                        skipped += 1.0;
                        continue;
                    }
                    const float dev = static_cast<float>(std::fabs(std::sqrt(d.SquareNorm()) - radius));
                    worst = std::max(worst, dev);
                    sq += dev * dev;
                }
                worstOf[b >> 16] = worst;
                out[0] = sq;
                out[1] = skipped;
            }, part);
            const auto skipped = static_cast<unsigned long>(part[1]);
            maxDeviation = *std::max_element(worstOf.begin(), worstOf.end());
            // Averages over the measured points only: 100 points with 4 skipped divide by 96. If
            // all were skipped the result is 0 instead of a division by zero.
            rmsDeviation = n > skipped ? std::sqrt(static_cast<float>(part[0]) / static_cast<float>(n - skipped)) : 0.0f;
        }
        // Common to the three paths. It catches a zero radius when every point lies on a held
        // centre, and an unusable radius passed in with both values held.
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
    // Matches the smallest cloud the plain fit accepts.
    shape.minimum = 4;
    shape.lastToFirst = false;
    // About the square root of 0.001, the limit the plain fit applies to squared distances.
    shape.tooClose = 0.0316;
    shape.fit = [&](GCloud& cloud, bool withOutline) {
        return cloud.BestSphere(centre, radius, flags, withOutline ? outline : nullptr, maxDeviation, rmsDeviation);
    };
    // Reads the centre and radius that the latest call of the fit callback left in the caller's
    // variables, so it describes the current sphere only after a fit.
    shape.geometry = [&] {
        RobustFit::Geometry g;
        g.at = centre;
        g.radius = radius;
        return g;
    };
    return RobustFit::Run(const_cast<GCloud&>(*this), count, shape, maxDeviation, rmsDeviation, rejected, kept);
}
