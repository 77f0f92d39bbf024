// GCloud::BestCylinder: the cylinder that best follows the points. Without
// a given axis direction, three candidates start along X, Y and Z and run
// side by side; those that fall behind or duplicate a better one are
// dropped. Each iteration of a candidate fits a circle across its axis (the
// sideways move and the radius), then moves the axis by the rigid
// least-squares alignment of the cylinder's nearest points onto the points.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <cmath>
#include <memory>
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

bool Finite(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// One start of the search and its progress. r and q are two points on the axis, so their
// difference gives its direction and they move separately. valid turns false when the candidate is
// dropped for good. active turns false when it can improve no further, and it then still competes
// for the final choice by its mean.
struct Candidate {
    GPointDouble r, q;
    double radius = 0.0;
    bool valid = true, active = true, completed = false;
    // The sampling stride is n / divisor: with 100,000 points and 200 the stride is 500 and the
    // sample holds 200 points. A stride of 0 or 1 means the whole cloud.
    unsigned long divisor = 200;
    std::unique_ptr<GCloud> sample;
    // The sample's world points, read once each time it is made.
    std::vector<GPointDouble> samplePoints;
    // best is the smallest deviation sum reached on the current sample, the bar the next step has
    // to beat. mean is the average deviation of the last accepted step and is what candidates are
    // compared by.
    double best = 1e100, mean = 0.0;
    // Runs 1, 2, 0 and round again: 1 is a plain step, 2 a plain step whose moves are remembered,
    // and 0 a step that is stretched by comparing it with the remembered one.
    int phase = 1;
    GVector3 previousR, previousQ;
    double previousRadius = 0.0;

    // Moves on to a sample about twice as dense. The best sum must be forgotten, because a sum
    // over more points is naturally larger and no step could beat the old one. The phase restarts
    // because moves measured on different samples do not form one series.
    void Refine()
    {
        phase = 1;
        divisor *= 2;
        best = 1e100;
    }
    GVector3 Axis() const
    {
        GVector3 a = q - r;
        a.SetNormed();
        return a;
    }
};

// The unit direction of largest spread of the points.
GVector3 PrincipalAxis(const std::vector<GPointDouble>& pts)
{
    // First sweep: the mean, which the second sweep subtracts so that the products describe the
    // spread about the centre and not the distance from the origin.
    double sum[3];
    VtnParallelChunkSums(pts.size(), 3, [&](std::size_t b, std::size_t e, double* out) {
        GPointDouble s(0, 0, 0);
        for (std::size_t i = b; i < e; ++i)
            s += pts[i];
        out[0] = s.x;
        out[1] = s.y;
        out[2] = s.z;
    }, sum);
    const double n = static_cast<double>(pts.size());
    const GPointDouble m(sum[0] / n, sum[1] / n, sum[2] / n);
    double flat[9];
    VtnParallelChunkSums(pts.size(), 9, [&](std::size_t b, std::size_t e, double* out) {
        for (std::size_t k = b; k < e; ++k) {
            const GPointDouble& p = pts[k];
            const double d[3] = {p.x - m.x, p.y - m.y, p.z - m.z};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    out[3 * i + j] += d[i] * d[j];
        }
    }, flat);
    double c[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] = flat[3 * i + j];
    // Power iteration: multiplying by the spread matrix again and again turns the vector towards
    // the direction of largest spread. The matrix is not divided by n, as the length is normalised
    // away at each turn. With a second spread 0.9 times the largest, its share shrinks by 0.9^100,
    // about 0.00003.
    double v[3] = {1, 1, 1};
    for (int it = 0; it < 100; ++it) {
        double w[3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                w[i] += c[i][j] * v[j];
        const double len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        // Coinciding points give a zero matrix, and NaN fails this test too. X is returned so that
        // the caller still gets an axis with a length.
        if (!(len > 0.0))
            return GVector3(1, 0, 0);
        for (int i = 0; i < 3; ++i)
            v[i] = w[i] / len;
    }
    return GVector3(v[0], v[1], v[2]);
}

// Removes the part of p - a that runs along the axis and measures the rest, so unit must have
// length one. For p - a = (3, 4, 10) and the Z axis, (3, 4, 0) remains and the distance is 5.
double DistanceToLine(const GPointDouble& p, const GPointDouble& a, const GVector3& unit)
{
    GVector3 d = p - a;
    d = d - unit * (d * unit);
    return std::sqrt(d.SquareNorm());
}

// The foot of a point on the unbounded line through a and b, as
// Util1::ProjPtLine gives it (the same operations), with the line's terms
// worked out once for a sweep.
class LineFoot {
public:
    LineFoot(const GPointDouble& a, const GPointDouble& b) : m_A(a), m_B(b), m_W(b - a), m_WW(m_W * m_W)
    {
        // A line too short for a direction: Util1::ProjPtLine's own answer.
        GPointDouble probe;
        // On a proper line b projects onto itself at parameter 1. Any other answer sends later
        // calls through Util1::ProjPtLine, which avoids the division by m_WW below.
        m_Degenerate = Util1::ProjPtLine(probe, b, a, b, 2) != 1.0;
    }
    // The foot, and its parameter (0 at a, 1 at b).
    double operator()(const GPointDouble& p, GPointDouble& foot) const
    {
        if (m_Degenerate)
            return Util1::ProjPtLine(foot, p, m_A, m_B, 0);
        // With a = (0, 0, 0), b = (0, 0, 2) and p = (3, 0, 1) this is 2 / 4 = 0.5 and the foot is
        // (0, 0, 1). The parameter counts in lengths of b - a, not in world units.
        const double t = ((p - m_A) * m_W) / m_WW;
        foot = m_A + m_W * t;
        return t;
    }

private:
    // The constructor computes m_WW from m_W, and members are initialised in the order declared
    // here, so m_W has to stay ahead of m_WW.
    GPointDouble m_A, m_B;
    GVector3 m_W;
    double m_WW;
    bool m_Degenerate = false;
};

// The value std::nth_element puts at k (k < v.size()) among non-negative
// values: their doubles' bits order as they do, so the values are counted by
// their top 16 bits on the workers and only the bucket that holds the k-th
// is ordered.
double KthSmallest(const std::vector<double>& v, std::size_t k)
{
    auto top = [&](std::size_t i) {
        uint64_t u;
        std::memcpy(&u, &v[i], sizeof u);
        // The sign, the exponent and the first four mantissa bits: a bucket spans a sixteenth of a
        // power of two, so few values usually share one.
        return static_cast<std::size_t>(u >> 48);
    };
    std::vector<std::size_t> histogram(65536, 0);
    std::mutex lock;
    VtnParallelSlices(v.size(), [&](std::size_t b, std::size_t e) {
        std::vector<std::size_t> mine(65536, 0);
        for (std::size_t i = b; i < e; ++i)
            ++mine[top(i)];
        // Slices count into their own tables and take the lock just to merge, so the workers do
        // not contend for it per value. Addition makes the order of merging irrelevant.
        const std::lock_guard<std::mutex> hold(lock);
        for (std::size_t j = 0; j < mine.size(); ++j)
            histogram[j] += mine[j];
    });
    std::size_t bucket = 0, before = 0;
    // Walks to the bucket where the running count passes k. With counts 3 and 5 and k = 4, it
    // stops at the second bucket with before = 3, and the answer is element 1 within it. k <
    // v.size() guarantees that the walk stops inside the table.
    while (before + histogram[bucket] <= k)
        before += histogram[bucket++];
    std::vector<double> in;
    in.reserve(histogram[bucket]);
    for (std::size_t i = 0; i < v.size(); ++i)
        if (top(i) == bucket)
            in.push_back(v[i]);
    auto at = in.begin() + static_cast<std::ptrdiff_t>(k - before);
    std::nth_element(in.begin(), at, in.end());
    return *at;
}

// For an even number of points this gives the upper of the two middle distances. pts must not be
// empty, or there is no k-th value to find.
double MedianDistance(const std::vector<GPointDouble>& pts, const GPointDouble& a, const GVector3& unit)
{
    std::vector<double> d(pts.size());
    VtnParallelSlices(pts.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            d[i] = DistanceToLine(pts[i], a, unit);
    });
    return KthSmallest(d, d.size() / 2);
}

}  // namespace

// Returns 0 on success and 1 on failure. Flags 0x1, 0x4 and 0x10 impose the radius, the point
// first and the direction second - first; 0x2, 0x8 and 0x20 give the same values merely as a
// start. On success first and second are the ends of the axis along the extent of the points, so
// an imposed point still lies on the axis line but first no longer equals it.
long GCloud::BestCylinder(unsigned flags, GPointDouble& first, GPointDouble& second, double& radius,
                          GMultiLine* outline, float& maxDeviation, float& rmsDeviation) const
{
    try {
        auto& self = const_cast<GCloud&>(*this);
        // A start radius and a start point given together are both ignored: the point then comes
        // from the box centre and the radius is estimated, unless the imposing flags supply them.
        if ((flags & 0x2) && (flags & 0x8))
            flags &= ~0xAu;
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
        const bool radiusImposed = flags & 0x1, radiusStart = flags & 0x2;
        const bool pointImposed = flags & 0x4, pointStart = flags & 0x8;
        const bool axisImposed = flags & 0x10, axisGiven = flags & 0x30;
        // With radius, point and direction all imposed nothing is left to fit, and the call just
        // measures the given cylinder.
        const bool nothing = radiusImposed && pointImposed && axisImposed;
        // A radius imposed or given to start from must be a radius.
        if ((radiusImposed || radiusStart) && !(std::isfinite(radius) && radius > 0.0))
            return 1;
        const GPointDouble lo = self.m_Header.GetLowerPoint(), hi = self.m_Header.GetUpperPoint();
        const GPointDouble start = (pointImposed || pointStart)
                                       ? first
                                       : GPointDouble((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
        if (!Finite(start) || ((axisGiven) && !Finite(second)))
            return 1;

        if (nothing) {
            // Only the outputs.
        } else if (axisImposed) {
            GPointDouble centre = start;
            // A fixed direction leaves a circle across it to fit, which one BestCircle call
            // settles without candidates or iterations.
            GVector3 axis = second - first;
            if (!(axis.SquareNorm() > 0.0))
                return 1;
            // In the circle's flags 0x1 holds the radius and 0x2 the centre, as in the iteration
            // further down.
            unsigned circle = 0x4 | (radiusImposed ? 0x1 : 0) | (pointImposed ? 0x2 : 0);
            float mx = 0.0f, rms = 0.0f;
            if (self.BestCircle(centre, axis, radius, circle, false, nullptr, &mx, &rms) != 0)
                return 1;
            first = centre;
            second = first + axis;
        } else {
            // The three starts along X, Y and Z, and beside them a fourth
            // along the points' direction of largest spread. An axis far from
            // X, Y and Z is reached from none of the three: they either run
            // away or, when outliers fill the space around the cylinder,
            // settle on a wide cylinder through the clutter whose mean
            // deviation is worse than the true one's. The spread's direction
            // stays on the axis under such clutter, and the final choice by
            // mean deviation (with the pruning of duplicates) keeps whichever
            // start did best.
            const double extent = self.m_Header.GetMaxDimension();
            std::vector<Candidate> cand;
            Candidate* chosen = nullptr;
            {
                // The vector keeps this size from here on: the pruning and the final choice hold
                // pointers to its elements.
                cand.resize(axisGiven ? 1 : 4);
                for (std::size_t k = 0; k < cand.size(); ++k) {
                    Candidate& c = cand[k];
                    const bool spread = !axisGiven && k == 3;
                    c.r = start;
                    if (axisGiven)
                        c.q = start + (second - first);
                    else if (spread)
                        c.q = start + PrincipalAxis(pts);
                    else
                        c.q = start + GVector3(k == 0, k == 1, k == 2);
                    // Two equal points give no direction, and everything that follows divides by
                    // or normalises this difference.
                    if (!((c.q - c.r).SquareNorm() > 0.0))
                        return 1;
                    if (radiusImposed || radiusStart) {
                        c.radius = radius;
                    } else if (spread) {
                        // The median distance from the axis: the outliers
                        // that widen the box do not move it.
                        c.radius = MedianDistance(pts, c.r, c.Axis());
                    } else if (!axisGiven) {
                        // Half the diagonal of the box as seen along the axis, the coordinate
                        // along it being zeroed. A box of 6 by 8 by 20 seen along Z gives sqrt(36
                        // + 64) / 2 = 5.
                        GPointDouble a = lo, b = hi;
                        (k == 0 ? a.x : k == 1 ? a.y : a.z) = 0.0;
                        (k == 0 ? b.x : k == 1 ? b.y : b.z) = 0.0;
                        c.radius = (b - a).Norm() / 2.0;
                    } else {
                        // The same half diagonal for a slanted axis: the points are turned until
                        // the axis lies along Z, and x and y then measure the spread across it.
                        Matrix3x3 frame;
                        frame.InitLandmarkZ(c.q - c.r);
                        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
                        for (const GPointDouble& p : pts) {
                            GPointDouble f;
                            frame.ProductMatrixPoint2D(p, f);
                            x0 = std::min(x0, f.x), y0 = std::min(y0, f.y);
                            x1 = std::max(x1, f.x), y1 = std::max(y1, f.y);
                        }
                        c.radius = std::hypot(x1 - x0, y1 - y0) / 2.0;
                    }
                    // The iteration divides by the radius and its square, so a flat or degenerate
                    // cloud must still start with a positive one.
                    if (!std::isfinite(c.radius) || !(c.radius > 0.0))
                        c.radius = std::max(self.m_Header.GetMaxDimension() / 2.0, 1e-3);
                }
                bool several = cand.size() > 1;
                AlignMoments pairs;
                Matrix3x4 t;
                bool end = false;
                // The candidates take turns, one step per iteration. end is shared: as soon as one
                // of them converges on the whole cloud, the others stop as well.
                for (int iteration = 0; iteration < 100 && !end; ++iteration) {
                    for (Candidate& c : cand) {
                        if (end)
                            break;
                        if (!c.valid || !c.active)
                            continue;
                        const unsigned long s = n / c.divisor;
                        GCloud* work = &self;
                        const std::vector<GPointDouble>* workPoints = &pts;
                        if (s > 1) {
                            if (!c.sample)
                                c.sample = std::make_unique<GCloud>(0L);
                            // Holds after Refine has shortened the stride. With 100,000 points the
                            // stride falls from 500 to 250, 400 points are wanted and 200 are
                            // there. A fresh sample has at least n / s points, so it is reused
                            // until the stride changes.
                            if (c.sample->GetNumber() < n / s) {
                                c.sample->Empty();
                                // Takes points from the last one backwards. The largest k is (n -
                                // 1) / s, so the index n - 1 - k * s never falls below 0.
                                CloudPointRuns::AppendWorld(*c.sample, (n - 1) / s + 1,
                                                            [&](unsigned long k) { return pts[n - 1 - k * s]; });
                                CloudPointRuns::WorldPoints(*c.sample, c.samplePoints);
                            }
                            work = c.sample.get();
                            workPoints = &c.samplePoints;
                        }
                        const unsigned long m = work->GetNumber();
                        const std::vector<GPointDouble>& wp = *workPoints;
                        // The two halves of the iteration follow the points
                        // within three median deviations of the current
                        // cylinder: clutter around it (outliers filling the
                        // space) would otherwise pull the least-squares steps
                        // onto a wide cylinder through the clutter. The sum of
                        // deviations below still judges every working point.
                        std::vector<GPointDouble> near;
                        // Has to outlive the BestCircle call below, since fitCloud may point to
                        // it.
                        GCloud trimmed(0L);
                        GCloud* fitCloud = work;
                        {
                            const GVector3 unit = c.Axis();
                            std::vector<double> dev(m);
                            VtnParallelSlices(m, [&](std::size_t b, std::size_t e) {
                                for (std::size_t i = b; i < e; ++i)
                                    dev[i] = std::fabs(DistanceToLine(wp[i], c.r, unit) - c.radius);
                            });
                            const double limit = 3.0 * KthSmallest(dev, m / 2);
                            // A limit of zero means that more than half of the points lie exactly
                            // on the cylinder. Keeping just those would hide the remaining points
                            // from the fit, so everything is kept. With a median deviation of 0.02
                            // the limit is 0.06.
                            const auto keep = [&](std::size_t i) { return !(limit > 0.0) || dev[i] <= limit; };
                            near.resize(m);
                            // The first function counts the kept points of a slice, the second
                            // writes them from the position where the earlier slices end. The
                            // points stay in order and no two workers write the same entry. Both
                            // passes must get the same answer from keep.
                            const uint32_t kept = VtnParallelRunningSums(
                                m,
                                [&](std::size_t b, std::size_t e) {
                                    uint32_t k = 0;
                                    for (std::size_t i = b; i < e; ++i)
                                        k += keep(i) ? 1u : 0u;
                                    return k;
                                },
                                [&](std::size_t b, std::size_t e, uint32_t at) {
                                    for (std::size_t i = b; i < e; ++i)
                                        if (keep(i))
                                            near[at++] = wp[i];
                                });
                            near.resize(kept);
                            // Fewer than four points are too few to fit, and when nothing was
                            // trimmed there is no need to build a second cloud. In both cases
                            // fitCloud stays on the working cloud.
                            if (near.size() < 4 || near.size() == m) {
                                near = wp;
                            } else {
                                CloudPointRuns::AppendWorld(trimmed, near.size(),
                                                            [&](unsigned long k) { return near[k]; });
                                fitCloud = &trimmed;
                            }
                        }
                        // The state before the step. The circle changes the candidate in place,
                        // but the complete move is measured from here, and a step that does not
                        // improve is undone to here.
                        const GPointDouble savedR = c.r, savedQ = c.q;
                        const double savedRadius = c.radius;
                        double change = 0.0;
                        if (!(radiusImposed && pointImposed)) {
                            unsigned circle = 0x1c;
                            // A start radius or start point is held during iterations 0 and 1, so
                            // that the axis can turn towards the points first, and is released
                            // from iteration 2 on.
                            if (radiusImposed || (radiusStart && iteration <= 1))
                                circle |= 0x1;
                            if (pointImposed || (pointStart && iteration <= 1))
                                circle |= 0x2;
                            GPointDouble centre = c.r;
                            GVector3 axis = c.q - c.r;
                            double r = c.radius;
                            // When the circle cannot be fitted, the candidate keeps its position
                            // and radius, change stays 0, and the alignment alone moves it.
                            if (fitCloud->BestCircle(centre, axis, r, circle, false, nullptr, nullptr, nullptr) == 0) {
                                c.r = centre;
                                c.q = centre + axis;
                                change = r - savedRadius;
                                c.radius = r;
                            }
                        }
                        // The last point first.
                        const double r2 = c.radius * c.radius;
                        const std::size_t count = near.size();
                        const LineFoot line(c.r, c.q);
                        pairs.Sweep(
                            count,
                            [&](unsigned long k, GPointDouble& point, GPointDouble& target) {
                                const GPointDouble& p = near[count - 1 - k];
                                GPointDouble foot;
                                line(p, foot);
                                const GVector3 v = p - foot;
                                const double v2 = v.SquareNorm();
                                // Closer to the axis than about 3.2 % of the radius (the square
                                // root of 0.001), the direction from the axis to the point is too
                                // uncertain to say which side of the cylinder it belongs to.
                                if (v2 / r2 < 0.001)
                                    return false;
                                point = p;
                                // The nearest point of the cylinder's surface: the offset from the
                                // axis stretched to the radius. At radius 5, a point 4 away from
                                // the axis gets a target 1 further out.
                                target = foot + v * (c.radius / std::sqrt(v2));
                                return true;
                            },
                            [](const GPointDouble&, const GPointDouble&) { return 0.0; });
                        // Without a pair there is nothing to align to, so the candidate is given
                        // up.
                        if (pairs.Count() == 0) {
                            c.valid = false;
                            continue;
                        }
                        pairs.Align(t, 0);
                        // The circle's sideways move and the alignment together, measured from the
                        // saved state. This has to come before the restore below, as t applies to
                        // the position after the circle step.
                        GVector3 moveR = (t * c.r) - savedR, moveQ = (t * c.q) - savedQ;
                        c.r = savedR;
                        c.q = savedQ;
                        c.radius = savedRadius;
                        // An imposed point stays where it is. Subtracting its move from that of q
                        // leaves the turn of the axis without the shift.
                        if (pointImposed) {
                            moveQ = moveQ - moveR;
                            moveR = GVector3(0, 0, 0);
                        }
                        // The largest of the moves, the measure of convergence further down. A
                        // radius that is still changing counts as much as an axis that is still
                        // moving.
                        double step = std::max({moveR.Norm(), moveQ.Norm(), std::fabs(change)});
                        // Speeds up slow convergence. When moves shrink by a constant ratio, the
                        // remaining ones form a geometric series that can be taken in one go.
                        if (c.phase == 0) {
                            // A move or radius change that points against the remembered one means
                            // the candidate is swinging around its goal, and stretching the step
                            // would throw it further off.
                            bool reset = moveR * c.previousR < 0.0 || change * c.previousRadius < 0.0;
                            double factor = 1e6;
                            auto limit = [&](double size, double prev) {
                                if (size == 0.0)
                                    return;
                                if (!(size < prev))
                                    reset = true;
                                else
                                    factor = std::min(factor, 1.0 / (1.0 - size / prev));
                            };
                            if (!reset) {
                                limit(moveR.Norm(), c.previousR.Norm());
                                limit(moveQ.Norm(), c.previousQ.Norm());
                                limit(std::fabs(change), std::fabs(c.previousRadius));
                            }
                            if (!reset) {
                                moveR *= factor;
                                moveQ *= factor;
                                change *= factor;
                                step *= factor;
                            } else {
                                // The step is taken unstretched and remembered by the block below,
                                // so the next iteration can try again without first passing
                                // through phase 1.
                                c.phase = 2;
                            }
                        }
                        if (c.phase == 2) {
                            c.previousR = moveR;
                            c.previousQ = moveQ;
                            c.previousRadius = change;
                        }
                        c.phase = c.phase == 2 ? 0 : c.phase + 1;
                        c.r += moveR;
                        c.q += moveQ;
                        c.radius += change;
                        // Written as a negation so that a NaN radius is caught too.
                        if (!(c.radius < 100.0 * extent)) {
                            // A radius far beyond the cloud: the candidate has run away.
                            c.valid = false;
                            bool any = false;
                            for (const Candidate& o : cand)
                                any = any || (o.valid && o.active);
                            if (!any)
                                end = true;
                            continue;
                        }
                        // Sum of deviations.
                        // From the last point to the first, in chunks; the
                        // sum grows point by point, so it reaches the best
                        // sum on the way exactly when its total does.
                        const GVector3 unit = c.Axis();
                        double sum = 0.0;
                        unsigned long skipped = 0;
                        bool worse = false;
                        // The first sweep leaves out points within 1 % of the radius from the
                        // axis. If its sum is zero, perhaps because it left out every point, a
                        // second sweep counts them all, so that a cylinder is not judged perfect
                        // for having ignored its points.
                        for (int sweep = 0; sweep < 2 && !worse; ++sweep) {
                            double part[2];
                            VtnParallelChunkSums(m, 2, [&](std::size_t b, std::size_t e, double* out) {
                                double w = 0.0, skip = 0.0;
                                for (std::size_t k = b; k < e; ++k) {
                                    const double d = DistanceToLine(wp[m - 1 - k], c.r, unit);
                                    if (sweep == 0 && d / c.radius < 0.01) {
                                        skip += 1.0;
                                        continue;
                                    }
                                    w += std::fabs(d - c.radius);
                                }
                                out[0] = w;
                                out[1] = skip;
                            }, part);
                            sum = part[0];
                            skipped = static_cast<unsigned long>(part[1]);
                            // An equal sum counts as worse, and so does NaN, so that an accepted
                            // step is a real gain and the search cannot idle on one value.
                            worse = !(sum < c.best);
                            if (sum != 0.0)
                                break;
                        }
                        // The step is undone. On a sample the candidate goes on with a denser one;
                        // once divisor has reached n it has settled, and turns inactive with its
                        // last accepted mean.
                        if (worse || !Finite(c.r) || !Finite(c.q) || !std::isfinite(c.radius)) {
                            c.r = savedR;
                            c.q = savedQ;
                            c.radius = savedRadius;
                            if (c.divisor < n)
                                c.Refine();
                            else
                                c.active = false;
                            bool any = false;
                            for (const Candidate& o : cand)
                                any = any || (o.valid && o.active);
                            if (!any)
                                end = true;
                            continue;
                        }
                        c.best = sum;
                        // The average runs over the points that were counted, which makes means
                        // from samples of different size comparable.
                        c.mean = m > skipped ? sum / static_cast<double>(m - skipped) : 0.0;
                        c.completed = true;
                        const double accuracy = Util1::AbsoluteAccuracyGet();
                        // A denser sample is due when the step is below a fifth of the mean
                        // deviation, when the mean is already below the accuracy, or at every
                        // thirtieth iteration, so that a slow candidate does not spend the whole
                        // budget on a coarse sample.
                        if (c.divisor < n && (c.mean / 5.0 > step || accuracy > c.mean || (iteration + 1) % 30 == 0))
                            c.Refine();
                        else if (c.divisor > n &&
                                 ((c.phase == 0 && accuracy / (100 - iteration) > step) || accuracy > c.mean))
                            end = true;
                    }
                    // The first three iterations pass without pruning, because early means say
                    // little about where a candidate will end.
                    if (several && iteration > 2) {
                        Candidate* k = nullptr;
                        for (Candidate& c : cand)
                            if (c.valid && c.completed && (!k || c.mean < k->mean))
                                k = &c;
                        if (k) {
                            int others = 0;
                            for (Candidate& c : cand) {
                                if (&c == k || !c.valid)
                                    continue;
                                const double ratio = c.mean / k->mean;
                                // Dropped when far worse, or when about as good and within some 18
                                // degrees of the best axis (cosine 0.95), which makes it the same
                                // solution. The absolute value treats opposite directions as one
                                // axis. Against a mean of 0.02, a mean of 0.11 goes at any angle,
                                // while 0.05 stays.
                                if (ratio > 5.0 || (ratio < 1.5 && std::fabs(c.Axis() * k->Axis()) > 0.95))
                                    c.valid = false;
                                else
                                    ++others;
                            }
                            several = others > 0;
                        }
                    }
                }
                // Only candidates that completed an iteration describe a fitted
                // state.
                for (Candidate& c : cand)
                    if (c.valid && c.completed && (!chosen || c.mean < chosen->mean))
                        chosen = &c;
            }
            if (!chosen)
                return 1;
            first = chosen->r;
            second = chosen->q;
            radius = chosen->radius;
        }
        GVector3 a = second - first;
        // Also covers the fully imposed case, whose direction has not been checked for a length
        // before. The parameters and deviations below divide by this length and by the radius.
        if (!Finite(first) || !Finite(second) || !(a.SquareNorm() > 0.0) || !std::isfinite(radius) ||
            !(radius > 0.0))
            return 1;

        // Outputs: the deviations, the extent of the axis, the outline.
        maxDeviation = rmsDeviation = 0.0f;
        // The squares add up in double: over a million points a float sum
        // stops taking in the small deviations once it has grown. Each
        // chunk keeps its extremes; the sums come in chunk order.
        struct Extremes {
            double tmin = 1e300, tmax = -1e300;
            float worst = 0.0f;
        };
        // One entry per chunk of 65,536 points, rounded up: 70,000 points need two, and the chunks
        // starting at 0 and 65,536 use entries 0 and 1. The chunks thus write without a lock, but
        // the shift must match the chunk size of VtnParallelChunkSums.
        std::vector<Extremes> extremes((n + 0xFFFF) >> 16);
        double part[2];
        const double r2 = radius * radius;
        const LineFoot line(first, second);
        VtnParallelChunkSums(n, 2, [&](std::size_t b, std::size_t e, double* out) {
            Extremes x;
            double sq = 0.0, skip = 0.0;
            for (std::size_t i = b; i < e; ++i) {
                const GPointDouble& p = pts[i];
                GPointDouble foot;
                const double tp = line(p, foot);
                // The extent is updated ahead of the test below, so points near the axis still
                // lengthen the cylinder although they do not count in the deviations.
                x.tmin = std::min(x.tmin, tp);
                x.tmax = std::max(x.tmax, tp);
                const GVector3 v = p - foot;
                if (v.SquareNorm() / r2 < 0.001) {
                    skip += 1.0;
                    continue;
                }
                const float dev = static_cast<float>(std::fabs(std::sqrt(v.SquareNorm()) - radius));
                x.worst = std::max(x.worst, dev);
                sq += static_cast<double>(dev) * dev;
            }
            extremes[b >> 16] = x;
            out[0] = sq;
            out[1] = skip;
        }, part);
        double tmin = 1e300, tmax = -1e300;
        float worst = 0.0f;
        for (const Extremes& x : extremes) {
            tmin = std::min(tmin, x.tmin);
            tmax = std::max(tmax, x.tmax);
            worst = std::max(worst, x.worst);
        }
        const double sq = part[0];
        const auto skipped = static_cast<unsigned long>(part[1]);
        maxDeviation = worst;
        rmsDeviation = n > skipped ? static_cast<float>(std::sqrt(sq / static_cast<double>(n - skipped))) : 0.0f;
        // The parameters are relative to the old first, which is about to be overwritten. With
        // first at the origin, a = (0, 0, 2), tmin = -1.5 and tmax = 3, the ends come to z = -3
        // and z = 6.
        const GPointDouble base = first;
        second = base + a * tmax;
        first = base + a * tmin;
        if (outline) {
            a = second - first;
            GVector3 unit = a;
            // If the points project to a single place, the two ends coincide and give no
            // direction, so it is taken from the old first point instead.
            if (!(unit.SquareNorm() > 0.0))
                unit = second - base;
            unit.SetNormed();
            Matrix3x3 frame, back;
            frame.InitLandmarkZ(unit);
            back.InitInverse(frame);
            Matrix3x4 turn;
            turn.InitRot(first, unit, 2.0, 1);
            // A point on the first end circle: the X direction of the frame whose Z is the axis,
            // brought back to world directions and scaled to the radius.
            GPointDouble p = first + back * GVector3(radius, 0.0, 0.0);
            outline->InsertLast(p, -1.0f);
            // 180 turns of 2 degrees close the circle. p ends where it began, apart from rounding,
            // which is why adding a below puts it on the circle at the other end. The outline gets
            // 181 + 2 + 181 = 364 points in one run: circle, axis, circle.
            for (int k = 0; k < 180; ++k)
                outline->InsertLast(p = turn * p, -1.0f);
            outline->InsertLast(first, -1.0f);
            outline->InsertLast(second, -1.0f);
            p = p + a;
            outline->InsertLast(p, -1.0f);
            for (int k = 0; k < 180; ++k)
                outline->InsertLast(p = turn * p, -1.0f);
        }
        return 0;
    } catch (...) {
        // Running out of memory, for instance, is reported like any other failed fit and does not
        // reach the caller as an exception.
        return 1;
    }
}

// Fits through RobustFit::Run, which gets the cylinder as a set of callbacks. These share first,
// second and radius by reference: fit writes them, geometry reads the result of the latest fit,
// and beforeRefit prepares them as the input of the next one.
long GCloud::BestCylinder(unsigned long count, unsigned flags, GPointDouble& first, GPointDouble& second,
                          double& radius, float& maxDeviation, float& rmsDeviation, GMultiLine* outline,
                          GCloud* rejected, GCloud* kept) const
{
    // A copy, because a fit moves first to the end of the axis and the caller's point would be
    // lost.
    const GPointDouble given = first;
    unsigned current = flags;
    RobustFit::Shape shape;
    shape.minimum = 4;
    shape.lastToFirst = true;
    shape.tooClose = 0.01;
    shape.fit = [&](GCloud& cloud, bool withOutline) {
        return cloud.BestCylinder(current, first, second, radius, withOutline ? outline : nullptr, maxDeviation,
                                  rmsDeviation);
    };
    shape.geometry = [&] {
        RobustFit::Geometry g;
        g.at = first;
        g.unit = second - first;
        g.unit.SetNormed();
        g.line = true;
        g.radius = radius;
        return g;
    };
    // Sets up the next fit. If the caller gave a point, the axis is slid back until first is that
    // point again, since a refit with an imposed point would otherwise hold the axis end. second
    // moves along, which keeps the direction: with the point at z = 0 and ends at -3 and 6, they
    // become 0 and 9.
    shape.beforeRefit = [&] {
        if (flags & 0xC) {
            const GVector3 move = given - first;
            first = given;
            second += move;
        }
        // Among these bits 0x20 lets the refit start from the direction just found, with one
        // candidate where a first fit without a given axis runs four.
        current |= 0x2a;
    };
    return RobustFit::Run(const_cast<GCloud&>(*this), count, shape, maxDeviation, rmsDeviation, rejected, kept);
}
