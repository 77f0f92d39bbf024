// GCloud::BestCircle: the circle in space that best follows the points.
// Each iteration pairs the sampled points with their nearest points on the
// current circle and moves the circle by the least-squares similarity (or
// rigid) transform of those circle points onto the measured ones; moves are
// extrapolated while they shrink steadily and taken back when the sum of
// deviations grows; the sample doubles as the fit settles.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/cloud/FitPairs.h"
#include "core/cloud/GCloud.h"
#include "core/cloud/RobustFit.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

bool Finite(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool Finite(const GVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

GPointDouble ProjectOnPlane(const GPointDouble& p, const GPointDouble& o, const GVector3& unitNormal)
{
    const GVector3 d = p - o;
    return p + unitNormal * -(d * unitNormal);
}

}  // namespace

long GCloud::BestCircle(GPointDouble& centre, GVector3& axis, double& radius, unsigned flags, bool planar,
                        GMultiLine* outline, float* maxDeviation, float* rmsDeviation) const
{
    try {
        auto& self = const_cast<GCloud&>(*this);
        if (radius == 0.0)
            radius = Util1::AbsoluteAccuracyGet();
        if (outline)
            outline->Clear();
        const unsigned long n = self.GetNumber();
        if (n < 2)
            return 1;
        std::vector<GPointDouble> pts(n);
        for (unsigned long i = 0; i < n; ++i) {
            pts[i] = self.GetPoint(i);
            if (!Finite(pts[i]))
                return 1;
        }
        const unsigned mode = flags & 7;
        const bool radiusFree = !(mode & 1), centreFree = !(mode & 2);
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
            GPointDouble sum(0, 0, 0);
            for (const GPointDouble& p : pts)
                sum += p;
            centre = GPointDouble(sum.x / n, sum.y / n, sum.z / n);
        }
        if (radiusFree && !(flags & 0x8))
            radius = self.m_Header.GetMaxDimension() / 2.0;
        if (!Finite(centre) || !Finite(axis) || !(axis.SquareNorm() > 0.0) || !std::isfinite(radius) ||
            !(radius > 0.0))
            return 1;
        axis.SetNormed();
        const bool flat = planar || mode >= 4;
        if (flat)
            for (GPointDouble& p : pts)
                p = ProjectOnPlane(p, centre, axis);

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
                double sum = 0.0;
                for (const GPointDouble& p : pts) {
                    GVector3 d = p - centre;
                    d = d - axis * (d * axis);
                    sum += d.SquareNorm();
                }
                radius = std::sqrt(sum / n);
            }
        } else {
            const double extent = self.m_Header.GetMaxDimension();
            GVector3 ax = axis * radius;
            double best = 1e100, factor = 1.0, mean = 0.0;
            GVector3 previous(0, 0, 0);
            int phase = 1;
            unsigned long divisor = 200;
            FitPairs pairs;
            Matrix3x4 t;
            auto pointAt = [&](unsigned long i, const GPointDouble& c, const GVector3& a) {
                if (flat)
                    return pts[i];
                GVector3 u = a;
                u.SetNormed();
                return ProjectOnPlane(pts[i], c, u);
            };
            for (int iteration = 0; iteration < 300;) {
                const GPointDouble savedCentre = centre;
                const GVector3 savedAxis = ax;
                const double savedRadius = radius;
                const unsigned long q = std::max(1UL, n / divisor);
                const double r2 = radius * radius;
                pairs.Fill((n + q - 1) / q, [&](unsigned long k, GPointDouble& p, GPointDouble& target) {
                    p = pointAt(n - 1 - k * q, centre, ax);
                    const GVector3 d = p - centre;
                    const double d2 = d.SquareNorm();
                    if (d2 / r2 < 0.001)
                        return false;
                    target = centre + d * (radius / std::sqrt(d2));
                    return true;
                });
                if (pairs.Count() == 0)
                    return 1;
                pairs.Align(t, radiusFree ? 1 : 0);
                const GPointDouble tc = t * centre;
                GVector3 m = tc - centre;
                if (flat) {
                    GVector3 inPlane;
                    Util1::ProjPtPlane(inPlane, axis, m);
                    m = inPlane;
                }
                double step = m.Norm();
                if (phase == 0) {
                    const double prev = previous.Norm();
                    if (m * previous >= 0.0 && step < prev) {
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
                for (;;) {
                    // Update, then the sum of deviations.
                    step = std::max(step, (tu - u).Norm() * factor);
                    if (radiusFree) {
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
                    double w = 0.0;
                    unsigned long skipped = 0, used = 0;
                    bool worse = false;
                    for (unsigned long k = 0, i = n - 1; k * q < n; ++k, i = n - 1 - k * q) {
                        ++used;
                        const GVector3 d = pointAt(i, centre, ax) - centre;
                        const double d2 = d.SquareNorm();
                        if (d2 < 0.001 * r2) {
                            ++skipped;
                            continue;
                        }
                        w += std::fabs(std::sqrt(d2) - radius);
                        if (w >= best) {
                            worse = true;
                            break;
                        }
                    }
                    if (!worse && std::isfinite(w)) {
                        best = w;
                        mean = used > skipped ? w / static_cast<double>(used - skipped) : 0.0;
                        break;
                    }
                    centre = savedCentre;
                    ax = savedAxis;
                    radius = savedRadius;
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
                    if (divisor < n)
                        refine = true;
                    else
                        stop = true;
                    break;
                }
                if (stop)
                    break;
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
            frame.InitLandmarkZ(axis);
            GPointDouble fc;
            frame.ProductMatrixPoint2D(centre, fc);
            float worst = 0.0f, sum = 0.0f;
            unsigned long skipped = 0;
            for (unsigned long i = 0; i < n; ++i) {
                GPointDouble fp;
                frame.ProductMatrixPoint2D(self.GetPoint(i), fp);
                const double dist = std::hypot(fp.x - fc.x, fp.y - fc.y);
                if (dist / radius < 0.033) {
                    ++skipped;
                    continue;
                }
                const float dev = static_cast<float>(std::fabs(dist - radius));
                worst = std::max(worst, dev);
                sum += dev * dev;
            }
            if (maxDeviation)
                *maxDeviation = worst;
            if (rmsDeviation)
                *rmsDeviation = n > skipped ? std::sqrt(sum / static_cast<float>(n - skipped)) : 0.0f;
        }
        if (outline) {
            Matrix3x3 frame, back;
            frame.InitLandmarkZ(axis);
            back.InitInverse(frame);
            GPointDouble p = centre + back * GVector3(radius, 0.0, 0.0);
            Matrix3x4 turn;
            turn.InitRot(centre, axis, 2.0, 1);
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
    shape.distance = [&](const GPointDouble& p) {
        GVector3 u = axis;
        u.SetNormed();
        GVector3 d = p - centre;
        d = d - u * (d * u);
        return d.Norm();
    };
    shape.radius = [&] { return radius; };
    const bool outerFirst = (flags & 0x20) && !(flags & 0x40);
    const bool innerFirst = (flags & 0x40) && !(flags & 0x20);
    shape.score = [=](double d, double r) {
        const double dev = std::fabs(d - r);
        if ((outerFirst && d > r) || (innerFirst && d < r))
            return static_cast<float>(2.0 * dev);
        return static_cast<float>(dev);
    };
    return RobustFit::Run(const_cast<GCloud&>(*this), count, shape, maxDeviation, rmsDeviation, rejected, kept);
}
