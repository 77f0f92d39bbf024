// GCloud::BestCircle: the circle in space that best follows the points.
// Each iteration pairs the sampled points with their nearest points on the
// current circle and moves the circle by the least-squares similarity (or
// rigid) transform of those circle points onto the measured ones; moves are
// extrapolated while they shrink steadily and taken back when the sum of
// deviations grows; the sample doubles as the fit settles.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/cloud/CloudPointRuns.h"
#include "core/cloud/GCloud.h"
#include "core/cloud/RobustFit.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/AlignMoments.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

// One NaN or infinite coordinate fails the whole point. The fit tests its start values and its
// result with this, because a NaN would slip through an ordinary limit check.
bool Finite(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool Finite(const GVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The normal must have length 1, since it enters twice, in the dot product and in the shift. For p
// (1,2,5), o at the origin and normal (0,0,1) the result is (1,2,0); with (0,0,2) z would end at
// -15.
GPointDouble ProjectOnPlane(const GPointDouble& p, const GPointDouble& o, const GVector3& unitNormal)
{
    const GVector3 d = p - o;
    return p + unitNormal * -(d * unitNormal);
}

}  // namespace

// Centre, axis and radius are both start values and results. In flags, 1 holds the radius, 2 holds
// the centre and 4 takes the caller's axis instead of a plane fit; 0x8 and 0x10 start a free
// radius or centre from the caller's value. Returns 0, or 1 on failure, when the three may already
// have been changed.
long GCloud::BestCircle(GPointDouble& centre, GVector3& axis, double& radius, unsigned flags, bool planar,
                        GMultiLine* outline, float* maxDeviation, float* rmsDeviation) const
{
    try {
        auto& self = const_cast<GCloud&>(*this);
        // A radius of zero that is held, or used as the start, would fail the check for a positive
        // radius below, so it becomes the smallest accepted length.
        if (radius == 0.0)
            radius = Util1::AbsoluteAccuracyGet();
        if (outline)
            outline->Clear();
        const unsigned long n = self.GetNumber();
        if (n < 2)
            return 1;
        const unsigned mode = flags & 7;
        // With a given axis the fit is always planar: the axis is not turned, and the points are
        // moved onto the plane through the centre.
        const bool flat = planar || mode >= 4;
        // The world points: read in place when they are in memory and the
        // fit works on their projections, else read once. The sweeps below
        // over all of them run on the workers, their sums in chunks of
        // 65,536 points added in order, so that a fit is the same on any
        // number of workers.
        const bool inPlace = flat && CloudPointRuns::InMemory(self);
        std::vector<GPointDouble> world;
        if (inPlace ? !CloudPointRuns::AllFinite(self) : !CloudPointRuns::WorldPoints(self, world))
            return 1;
        // Calls fn with the index and world point of b to e - 1, whichever way the points are
        // held, so the sweeps below need no second form.
        auto eachWorld = [&](std::size_t b, std::size_t e, const auto& fn) {
            if (inPlace) {
                CloudPointRuns::EachWorld(self, static_cast<unsigned long>(b), static_cast<unsigned long>(e), fn);
            } else {
                for (std::size_t i = b; i < e; ++i)
                    fn(static_cast<unsigned long>(i), world[i]);
            }
        };
        const bool radiusFree = !(mode & 1), centreFree = !(mode & 2);
        // The axis comes from the plane fit, replacing the caller's. A free centre starts at the
        // plane's point, or with 0x10 at the caller's centre dropped onto that plane; a held
        // centre is left where it is, even off the plane.
        if (mode < 4) {
            GPointDouble planePoint;
            GVector3 normal;
            GMultiLine* none = nullptr;
            if (self.BestPlane(planePoint, normal, 0, none, 0) != 0)
                return 1;
            axis = normal;
            if (centreFree) {
                if (flags & 0x10) {
                    GVector3 u = normal;
                    u.SetNormed();
                    centre = ProjectOnPlane(centre, planePoint, u);
                } else {
                    centre = planePoint;
                }
            }
        } else if (centreFree && !(flags & 0x10)) {
            double sum[3];
            VtnParallelChunkSums(n, 3, [&](std::size_t b, std::size_t e, double* out) {
                GPointDouble s(0, 0, 0);
                eachWorld(b, e, [&](unsigned long, const GPointDouble& p) { s += p; });
                out[0] = s.x;
                out[1] = s.y;
                out[2] = s.z;
            }, sum);
            centre = GPointDouble(sum[0] / n, sum[1] / n, sum[2] / n);
        }
        if (radiusFree && !(flags & 0x8))
            radius = self.m_Header.GetMaxDimension() / 2.0;
        // The comparisons are written as "not greater than zero" so that a NaN fails them too. The
        // axis needs a length before it can be normed.
        if (!Finite(centre) || !Finite(axis) || !(axis.SquareNorm() > 0.0) || !std::isfinite(radius) ||
            !(radius > 0.0))
            return 1;
        // Must come before the projections, which rely on a unit axis.
        axis.SetNormed();
        // The points the fit works on: the projections onto the plane in a
        // planar fit, else the points themselves.
        std::vector<GPointDouble> projected;
        if (flat) {
            projected.resize(n);
            VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
                eachWorld(b, e, [&](unsigned long i, const GPointDouble& p) { projected[i] = ProjectOnPlane(p, centre, axis); });
            });
        }
        const std::vector<GPointDouble>& pts = flat ? projected : world;

        if (mode == 7) {
            // Nothing to fit.
        } else if (n == 3 || !centreFree) {
            if (centreFree) {
                GPointDouble c;
                double r2 = 0.0;
                if (Util1::Circle3Points3D(c, r2, pts[0], pts[1], pts[2]) != 0)
                    return 1;
                centre = c;
                if (radiusFree)
                    radius = std::sqrt(r2);
            } else if (radiusFree) {
                // The radius is the root of the mean squared distance from the axis line; the part
                // of d along the axis is taken off first. Distances 3 and 5 give sqrt((9 + 25) /
                // 2), about 4.12, not 4.
                double sum = 0.0;
                VtnParallelChunkSums(n, 1, [&](std::size_t b, std::size_t e, double* out) {
                    double s = 0.0;
                    for (std::size_t i = b; i < e; ++i) {
                        GVector3 d = pts[i] - centre;
                        d = d - axis * (d * axis);
                        s += d.SquareNorm();
                    }
                    out[0] = s;
                }, &sum);
                radius = std::sqrt(sum / n);
            }
        } else {
            const double extent = self.m_Header.GetMaxDimension();
            // In a fit that is not planar ax carries the radius as its length, so a turn of the
            // axis can be compared with the other moves as a distance. A planar fit uses just its
            // direction.
            GVector3 ax = axis * radius;
            double best = 1e100, factor = 1.0, mean = 0.0;
            GVector3 previous(0, 0, 0);
            // Phase 1 is a plain move, phase 2 also records its move, and phase 0 compares with
            // the recorded move and may extrapolate. The cycle is 1, 2, 0, 1.
            int phase = 1;
            unsigned long divisor = 200;
            AlignMoments pairs;
            Matrix3x4 t;
            // The point of index i as the current circle sees it: projected
            // onto the plane through c across the unit axis u, unless the
            // fit is planar.
            auto pointAt = [&](unsigned long i, const GPointDouble& c, const GVector3& u) {
                return flat ? pts[i] : ProjectOnPlane(pts[i], c, u);
            };
            auto unit = [](GVector3 a) {
                a.SetNormed();
                return a;
            };
            for (int iteration = 0; iteration < 300;) {
                const GPointDouble savedCentre = centre;
                const GVector3 savedAxis = ax;
                const double savedRadius = radius;
                // The index stride of the sample: 10,000 points with divisor 200 give a stride of
                // 50 and 200 points. Once the divisor reaches n the stride is 1 and every point
                // takes part.
                const unsigned long q = std::max(1UL, n / divisor);
                const double r2 = radius * radius;
                const GVector3 u0 = unit(ax);
                pairs.Sweep(
                    (n + q - 1) / q,
                    [&](unsigned long k, GPointDouble& p, GPointDouble& target) {
                        // Counts back from the last point: with n 10 and q 3 the indices are 9, 6,
                        // 3, 0. The count is rounded up, yet k * q stays below n, so the index
                        // cannot wrap.
                        p = pointAt(n - 1 - k * q, centre, u0);
                        const GVector3 d = p - centre;
                        const double d2 = d.SquareNorm();
                        // A point within about 3.2 % of the radius (the root of 0.001) has no
                        // dependable direction from the centre. Leaving it out also avoids a
                        // division by zero below.
                        if (d2 / r2 < 0.001)
                            return false;
                        target = centre + d * (radius / std::sqrt(d2));
                        return true;
                    },
                    [](const GPointDouble&, const GPointDouble&) { return 0.0; });
                if (pairs.Count() == 0)
                    return 1;
                pairs.Align(t, radiusFree ? 1 : 0);
                const GPointDouble tc = t * centre;
                GVector3 m = tc - centre;
                // Keeps the centre on the plane the points were projected onto.
                if (flat) {
                    GVector3 inPlane;
                    Util1::ProjPtPlane(inPlane, axis, m);
                    m = inPlane;
                }
                double step = m.Norm();
                if (phase == 0) {
                    const double prev = previous.Norm();
                    if (m * previous >= 0.0 && step < prev) {
                        // Moves that shrink by a steady ratio add up to a geometric series, so the
                        // whole remaining way is taken at once. A move of 3 after one of 4 gives 1
                        // / (1 - 0.75) = 4, thus a move of 12. The cap holds the factor when the
                        // ratio nears 1.
                        factor = std::min(1e6, 1.0 / (1.0 - step / prev));
                        m *= factor;
                        step *= factor;
                    } else {
                        factor = 1.0;
                        phase = 2;
                        previous = m;
                    }
                } else if (phase == 2) {
                    previous = m;
                }
                const GPointDouble u = pairs.LastTarget();
                const GPointDouble tu = t * u;
                bool refine = false, stop = false;
                // Tries the move, and repeats it with a smaller factor as long as an extrapolated
                // one does not lower the sum.
                for (;;) {
                    // Update, then the sum of deviations.
                    step = std::max(step, (tu - u).Norm() * factor);
                    if (radiusFree) {
                        // The moved circle's radius is the distance between its moved centre and a
                        // moved point of it: a scale of 1.02 turns 10 into 10.2. An extrapolated
                        // move stretches the change of radius by the same factor.
                        const double r = (tc - tu).Norm();
                        if (phase == 0 && factor > 1.0)
                            radius += (r - radius) * factor;
                        else
                            radius = r;
                    }
                    centre += m;
                    if (!flat) {
                        GVector3 na = t.R * ax;
                        na.SetNormed();
                        na *= radius;
                        step = std::max(step, (ax - na).Norm());
                        ax = na;
                    }
                    // The sum grows point by point, so it reaches the best
                    // sum somewhere on the way exactly when its total does.
                    const unsigned long used = (n + q - 1) / q;
                    const GVector3 u1 = unit(ax);
                    double sums[2];
                    VtnParallelChunkSums(used, 2, [&](std::size_t b, std::size_t e, double* out) {
                        double w = 0.0, skipped = 0.0;
                        for (std::size_t k = b; k < e; ++k) {
                            const GVector3 d = pointAt(n - 1 - k * q, centre, u1) - centre;
                            const double d2 = d.SquareNorm();
                            if (d2 < 0.001 * r2) {
                                skipped += 1.0;
                                continue;
                            }
                            w += std::fabs(std::sqrt(d2) - radius);
                        }
                        out[0] = w;
                        out[1] = skipped;
                    }, sums);
                    const double w = sums[0];
                    const auto skipped = static_cast<unsigned long>(sums[1]);
                    // An equal sum counts as worse, so a fit that stands still moves on to a
                    // larger sample or ends. A sum that is not finite is taken back as well.
                    const bool worse = w >= best;
                    if (!worse && std::isfinite(w)) {
                        best = w;
                        mean = used > skipped ? w / static_cast<double>(used - skipped) : 0.0;
                        break;
                    }
                    centre = savedCentre;
                    ax = savedAxis;
                    radius = savedRadius;
                    // Returns m to the plain move, then applies half the factor: 4 is retried as
                    // 2, then as 1. At 1 the move is an ordinary one and is recorded for the next
                    // comparison.
                    if (phase == 0 && factor > 1.0) {
                        m *= 1.0 / factor;
                        step /= factor;
                        factor /= 2.0;
                        if (factor > 1.0) {
                            m *= factor;
                            step *= factor;
                        } else {
                            factor = 1.0;
                            phase = 2;
                            previous = m;
                        }
                        continue;
                    }
                    // Even the plain move did not help. While points are still left out the sample
                    // grows; with all of them in use the restored circle is the result.
                    if (divisor < n)
                        refine = true;
                    else
                        stop = true;
                    break;
                }
                if (stop)
                    break;
                // Points lying almost on a straight line let the radius run away, so the search on
                // this sample is cut short.
                if (!refine && radius > 100.0 * extent) {
                    if (divisor < n)
                        refine = true;
                    else
                        break;
                }
                if (!refine) {
                    phase = phase == 2 ? 0 : phase + 1;
                    const double accuracy = Util1::AbsoluteAccuracyGet();
                    if (divisor < n && mean / 5.0 <= step && mean >= accuracy && (iteration + 1) % 30 == 0)
                        refine = true;
                    else if (divisor > n &&
                             ((phase == 0 && accuracy / (300 - iteration) > step) || accuracy > mean))
                        break;
                }
                // A sum over more points cannot be compared with the old one, so the best sum
                // starts afresh, and so does the phase cycle.
                if (refine) {
                    phase = 1;
                    divisor *= 2;
                    best = 1e100;
                }
                ++iteration;
            }
            axis = ax;
            if (!(axis.SquareNorm() > 0.0) || !Finite(axis))
                return 1;
            axis.SetNormed();
        }
        if (!Finite(centre) || !std::isfinite(radius) || !(radius > 0.0))
            return 1;

        if (maxDeviation || rmsDeviation) {
            Matrix3x3 frame;
            // With z along the axis, the distance in x and y is the distance from the axis line. A
            // point's height off the circle's plane therefore does not count as deviation.
            frame.InitLandmarkZ(axis);
            GPointDouble fc;
            frame.ProductMatrixPoint2D(centre, fc);
            // A float sum in each chunk of 65,536 points, the chunks added in
            // order in long double.
            double part[3];
            // A maximum cannot be added up like the sums, so each chunk writes its own slot, found
            // from its first index. 100,000 points need 2 slots, and the chunk starting at 65,536
            // uses slot 1.
            std::vector<float> worstOf((n + 0xFFFF) >> 16, 0.0f);
            VtnParallelChunkSums(n, 3, [&](std::size_t b, std::size_t e, double* out) {
                float worst = 0.0f, sum = 0.0f;
                double skipped = 0.0;
                eachWorld(b, e, [&](unsigned long, const GPointDouble& p) {
                    GPointDouble fp;
                    frame.ProductMatrixPoint2D(p, fp);
                    const double dist = std::hypot(fp.x - fc.x, fp.y - fc.y);
                    if (dist / radius < 0.033) {
                        skipped += 1.0;
                        return;
                    }
                    const float dev = static_cast<float>(std::fabs(dist - radius));
                    worst = std::max(worst, dev);
                    sum += dev * dev;
                });
                worstOf[b >> 16] = worst;
                out[1] = sum;
                out[2] = skipped;
            }, part);
            const auto skipped = static_cast<unsigned long>(part[2]);
            if (maxDeviation)
                *maxDeviation = *std::max_element(worstOf.begin(), worstOf.end());
            // The points near the centre are left out of the divisor as they are of the sum; if
            // none remain the result is 0 instead of a division by zero.
            if (rmsDeviation)
                *rmsDeviation =
                    n > skipped ? std::sqrt(static_cast<float>(part[1]) / static_cast<float>(n - skipped)) : 0.0f;
        }
        if (outline) {
            Matrix3x3 frame, back;
            frame.InitLandmarkZ(axis);
            back.InitInverse(frame);
            GPointDouble p = centre + back * GVector3(radius, 0.0, 0.0);
            Matrix3x4 turn;
            turn.InitRot(centre, axis, 2.0, 1);
            // The outline holds the centre first, then the start point and 180 turns of 2 degrees,
            // so its last point meets the start point within rounding.
            outline->InsertLast(centre, -1.0f);
            outline->InsertLast(p, -1.0f);
            for (int k = 0; k < 180; ++k) {
                p = turn * p;
                outline->InsertLast(p, -1.0f);
            }
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

// The robust form supplies the circle fit and its geometry to RobustFit::Run. Both callbacks refer
// to the caller's centre, axis and radius, so a fit starts from what the one before left there,
// and the geometry describes the latest circle.
long GCloud::BestCircle(unsigned long count, GPointDouble& centre, GVector3& axis, double& radius, unsigned flags,
                        bool planar, float& maxDeviation, float& rmsDeviation, GMultiLine* outline,
                        GCloud* rejected, GCloud* kept) const
{
    RobustFit::Shape shape;
    shape.minimum = 3;
    shape.lastToFirst = true;
    shape.tooClose = 0.01;
    shape.fit = [&](GCloud& cloud, bool withOutline) {
        return cloud.BestCircle(centre, axis, radius, flags, planar, withOutline ? outline : nullptr,
                                &maxDeviation, &rmsDeviation);
    };
    shape.geometry = [&] {
        RobustFit::Geometry g;
        g.at = centre;
        g.unit = axis;
        g.unit.SetNormed();
        g.line = true;
        g.radius = radius;
        return g;
    };
    // Setting both 0x20 and 0x40 has the same effect as setting neither: each side is doubled just
    // when its flag stands alone.
    shape.doubleOutside = (flags & 0x20) && !(flags & 0x40);
    shape.doubleInside = (flags & 0x40) && !(flags & 0x20);
    return RobustFit::Run(const_cast<GCloud&>(*this), count, shape, maxDeviation, rmsDeviation, rejected, kept);
}
