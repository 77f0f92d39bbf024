// Calibration of a photo projection from its reference points: a perspective
// camera found by a geometric search (camera centre, image plane, depth, lens
// distortion) and, from six points on, a spherical camera fitted by least
// squares; the one that reprojects the points better stays.
//
// During the perspective search the camera is a frame F mapping normalised
// image coordinates (u, v, w) into the scene and a centre C: reference point
// i is explained when its scene position P_i lies on the ray through C and
// I_i = F(u_i, v_i, w_i).
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "core/runtime/FloatApprox.h"
#include "core/runtime/Util1.h"
#include "core/texture/CalibrationResiduals.h"
#include "core/texture/LensDistortion.h"
#include "core/texture/VtnTextureMap.h"

namespace {

constexpr double Pi = std::numbers::pi;
// Errors below this (a tenth of a pixel on the image plane) end the search.
constexpr double GoodEnough = 0.1;
// It is finite and far above real errors. CorrectRefPoints returns it for "no improvement", and as
// the starting error it lets the first pass count as progress.
constexpr float NothingBetter = 1e38f;

// F and C belong together: a transform applied to one must be applied to the other, or the rays
// through C and the image points change.
struct Camera {
    Matrix3x4 F;
    GPointDouble C;
};

// The unit vector along the image of the w axis. The scale of F is lost here, so steps along the
// axis are given as scene lengths.
GVector3 Axis(const Matrix3x4& F)
{
    GVector3 a = F.R.getColomn(3);
    a.SetNormed();
    return a;
}

GPointDouble ImagePoint(const Matrix3x4& F, const VtnTexRefPoint& r) { return F * GPointDouble(r.u, r.v, r.w); }

// The line through a and b is unbounded, so a point behind the camera centre can have distance
// zero too.
double DistToLine(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b)
{
    return std::sqrt(Util1::SquareDistPtInfLine(p, a, b));
}

// Needs at least one point, because the first one seeds both corners.
void Box(const TableSimpleOf<VtnTexRefPoint>& points, GPointDouble& lo, GPointDouble& hi)
{
    lo = hi = points.GetAt(0)->Scene();
    for (unsigned long i = 1; i < points.m_Count; ++i) {
        const GPointDouble p = points.GetAt(i)->Scene();
        lo = GPointDouble(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = GPointDouble(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
}

// The points nearest to the lower and the upper corner of the box, scanning
// from the last point to the first; ties keep the one found first.
void ExtremePoints(const TableSimpleOf<VtnTexRefPoint>& points, long& a, long& b)
{
    GPointDouble lo, hi;
    Box(points, lo, hi);
    double da = std::numeric_limits<double>::infinity(), db = da;
    // Both indices are valid from the start. They end up equal for a single point or when all
    // points coincide, and the callers branch on a != b for that case.
    a = b = long(points.m_Count) - 1;
    for (long i = long(points.m_Count) - 1; i >= 0; --i) {
        const GPointDouble p = points.GetAt(i)->Scene();
        const double toLo = (p - lo).SquareNorm(), toHi = (p - hi).SquareNorm();
        if (toLo < da) {
            da = toLo;
            a = i;
        }
        if (toHi < db) {
            db = toHi;
            b = i;
        }
    }
}

// Points and the pointer tables the best-fit transforms take.
struct PointSet {
    // The table holds the addresses of the vector's elements, so the vector must keep its size;
    // users overwrite the elements in place before each fit.
    explicit PointSet(std::size_t n) : points(n)
    {
        for (GPointDouble& p : points)
            table.RecordNewElm_I(&p);
    }
    std::vector<GPointDouble> points;
    TableSimpleOf<GPointDouble> table;
};

}  // namespace

// The reference points with a nonzero radius from the photograph's centre,
// sorted by radius, and the shape of the lens model fitted to them.
struct VtnTextureMap::LensSamples {
    std::vector<std::pair<double, unsigned long>> sorted;  // radius, point index
    double aspect = 1.0;
    int k = 0;
    // True when the fit also looks for the distortion centre, which adds two parameters in front
    // of the k coefficients.
    bool centred = false;
};

// Fills s and tells whether a lens fit is worthwhile. Fewer than six usable points give k of at
// most 2 and the answer false; six give k = 3.
bool VtnTextureMap::SortForLens(LensSamples& s) const
{
    double W, H;
    PhotoSize(W, H);
    // Squared, because it multiplies squared v offsets: radii are thus in picture widths. A 4000
    // by 3000 photo has aspect 0.5625, and the point (0.5, 1.0) gets the radius sqrt(0.5625 *
    // 0.25) = 0.375.
    s.aspect = (H / W) * (H / W);
    for (unsigned long i = 0; i < m_RefPoints.m_Count; ++i) {
        const VtnTexRefPoint& r = *m_RefPoints.GetAt(i);
        const double radius = std::sqrt((r.u - 0.5) * (r.u - 0.5) + s.aspect * (r.v - 0.5) * (r.v - 0.5));
        // A point exactly at the centre has no radial direction and tells nothing about the radial
        // model.
        if (radius != 0.0)
            s.sorted.emplace_back(radius, i);
    }
    std::stable_sort(s.sorted.begin(), s.sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const int m = int(s.sorted.size());
    s.k = m / 2;
    // Two parameters go to the centre, so the total stays at half the point count: 12 points give
    // k = 4 plus 2 for the centre, 19 give 7 plus 2.
    if (m > 11) {
        s.k = m / 2 - 2;
        s.centred = true;
    }
    if (m > 19)
        s.k = LensDistortion::MaxCoefficients;
    return s.k > 2;
}

// Without reference points the camera definition supplies the result and its status is passed on.
// With one to five points only the perspective search runs. From six on the spherical fit runs as
// well, overwriting the members, and the perspective state is put back unless the spherical error
// is strictly smaller.
long VtnTextureMap::ComputeTransformation(GPointDouble& position, GVector3& direction)
{
    const unsigned long n = m_RefPoints.m_Count;
    if (n == 0) {
        const long status = m_CamDef.ComputeCamera(*this, position, direction);
        if (status != 0) {
            position = GPointDouble(0.0, 0.0, 0.0);
            direction = GVector3(0.0, 0.0, 0.0);
            m_CameraMatrix.InitIdentity();
        }
        return status;
    }
    // FinishCamera builds m_Shift into the camera matrix, so a shift left by an earlier spherical
    // calibration has to go before the perspective search.
    m_Shift = GVector3(0.0, 0.0, 0.0);
    m_ProjectionType = ProjectionPerspective;
    GPointDouble perspectiveCentre;
    GVector3 perspectiveDirection;
    const double perspectiveError = CalibratePerspective(perspectiveCentre, perspectiveDirection);
    CamDefFromCamera();
    position = perspectiveCentre;
    direction = perspectiveDirection;
    if (n < 6)
        return 0;

    // The perspective error is measured on an image plane one pixel per
    // unit wide, the spherical one in pixels: they are compared as they are.
    const VtnTextureMap saved(*this);

    GPointDouble lo, hi;
    Box(m_RefPoints, lo, hi);
    const GPointDouble middle = (lo + hi) * 0.5;
    // The spherical fit starts with its centre at the origin. If all points lie on one side of it
    // in every coordinate, they are moved so that the start is the middle of their box: a box from
    // (100, 200, 0) to (110, 220, 10) gives the shift (-105, -210, -5). With mixed signs the
    // coordinates stay as they are.
    const bool originAtCorner = (lo.x >= 0.0 && lo.y >= 0.0 && lo.z >= 0.0) || (hi.x <= 0.0 && hi.y <= 0.0 && hi.z <= 0.0);
    const GVector3 shift = originAtCorner ? GVector3(-middle.x, -middle.y, -middle.z) : GVector3(0.0, 0.0, 0.0);
    m_Shift = shift;
    std::vector<double> rows(std::size_t(n) * SphericalRowSize);
    for (unsigned long i = 0; i < n; ++i) {
        const VtnTexRefPoint& r = *m_RefPoints.GetAt(i);
        double* row = &rows[i * SphericalRowSize];
        row[0] = r.x + shift.x;
        row[1] = r.y + shift.y;
        row[2] = r.z + shift.z;
        row[3] = r.u;
        row[4] = r.v;
    }
    GPointDouble sphericalCentre;
    const double sphericalError = CalibrateSpherical(rows.data(), int(n), sphericalCentre);
    // The fit worked in shifted coordinates; taking the shift off again gives the centre in the
    // scene.
    sphericalCentre = sphericalCentre + (-shift);
    m_ProjectionType = ProjectionSpherical;
    CamDefFromCamera();

    // On equal errors the perspective camera stays. The direction comes from the perspective
    // search in both cases.
    if (perspectiveError > sphericalError) {
        position = sphericalCentre;
    } else {
        *this = saved;
        m_ProjectionType = ProjectionPerspective;
    }
    return 0;
}

// Returns the root mean square distance of the image points from the lines joining scene points
// and centre, on a plane where a pixel is one unit wide. After an accepted lens correction this
// refers to the corrected points, not to those the user gave. The helpers read m_RefPoints
// directly, which is why the table itself is exchanged during the passes.
float VtnTextureMap::CalibratePerspective(GPointDouble& centre, GVector3& direction)
{
    // A model of an earlier calibration would bend the projections the
    // search compares.
    delete m_Lens;
    m_Lens = nullptr;
    const unsigned long n = m_RefPoints.m_Count;
    if (n == 0)
        return 0.0f;
    double W, H;
    PhotoSize(W, H);
    const VtnTexRefPoint& r0 = *m_RefPoints.GetAt(0);
    const GPointDouble P0 = r0.Scene();
    const GPointDouble B0(r0.u * W, r0.v * H, 0.0);
    const GVector3 up(0.0, 0.0, 1.0);

    // 1. A first frame laying the pixel positions onto the scene.
    Matrix3x4 F;
    if (n == 1) {
        // F carries the pixel position onto the scene point and turns the plane's normal against
        // the point's direction.
        F.InitAlign(P0, P0 + (-r0.m_Direction), B0, B0 + up);
    } else if (n == 2) {
        const VtnTexRefPoint& r1 = *m_RefPoints.GetAt(1);
        const GPointDouble P1 = r1.Scene(), B1(r1.u * W, r1.v * H, 0.0);
        const GPointDouble sceneMid = (P0 + P1) * 0.5, pixelMid = (B0 + B1) * 0.5;
        F.InitAlign(P0, P1, sceneMid + (-(r0.m_Direction + r1.m_Direction)), B0, B1, pixelMid + up);
        // The second pixel is brought to the right distance by scaling about P0, which leaves the
        // first one in place. If it lands 1000 away and the scene points are 2 apart, the factor
        // is 0.002. Coinciding pixels give no reach and no scaling.
        const double reach = (F * B1 - P0).Norm();
        if (reach > 0.0) {
            Matrix3x4 s;
            s.InitScale(P0, (P1 - P0).Norm() / reach);
            F = s * F;
        }
    } else {
        PointSet scene(n), pixels(n);
        for (unsigned long i = 0; i < n; ++i) {
            const VtnTexRefPoint& r = *m_RefPoints.GetAt(i);
            scene.points[i] = r.Scene();
            pixels.points[i] = GPointDouble(r.u * W, r.v * H, 0.0);
        }
        F.InitBestAlign(scene.table, pixels.table, 1);
    }
    // Up to here F took pixel positions; multiplying on the right makes it take normalised (u, v,
    // w), as all later steps expect.
    Matrix3x4 toPixels;
    toPixels.InitScaleXYZ(GPointDouble(0.0, 0.0, 0.0), W, H, 1.0);
    F = F * toPixels;

    // 2. The image plane is put in front of the scene, smaller, with the
    // centre behind it.
    GPointDouble lo, hi;
    Box(m_RefPoints, lo, hi);
    // The box diagonal sets the scale of the setup. A single point or coinciding points have none,
    // so the length of the first direction stands in.
    double t = (hi - lo).Norm();
    if (t < Util1::AbsoluteAccuracyGet())
        t = r0.m_Direction.Norm();
    GVector3 axis = Axis(F);
    // With t = 10 the plane moves back by 20 along the axis, and the centre is later placed 5
    // behind it. The middle must be taken after this move; the shrinking is centred on it and does
    // not displace it.
    F = Matrix3x4(axis * (-2.0 * t)) * F;
    const GPointDouble mid = F * GPointDouble(0.5, 0.5, 0.0);
    Matrix3x4 shrink;
    if (shrink.InitScalePlane(mid, axis, 0.25) == 0)
        F = shrink * F;
    GPointDouble C = mid + axis * (-0.5 * t);

    // 3. The centre on the optical axis, one pixel one scene unit wide.
    EstimateCentre(F, C);
    {
        // EstimateCentre may leave C beside the axis. Projecting it onto the line through the
        // picture's middle puts the principal point at (0.5, 0.5).
        const GPointDouble m = F * GPointDouble(0.5, 0.5, 0.0);
        GPointDouble onAxis;
        Util1::ProjPtLine(onAxis, C, m, m + Axis(F), 0);
        C = onAxis;
        // The scene length of one pixel step in u. Scaling about C keeps each image point on its
        // ray, so only the unit of the errors changes: a pixel of 0.002 gives the factor 500, and
        // GoodEnough then means a tenth of a pixel.
        const double pixel = (F.R * GVector3(1.0 / W, 0.0, 0.0)).Norm();
        if (pixel > 0.0 && std::isfinite(pixel)) {
            Matrix3x4 s;
            s.InitScale(C, 1.0 / pixel);
            F = s * F;
        }
    }

    // 4. Passes on working copies of the points, which the lens correction
    // may replace.
    TableSimpleOf<VtnTexRefPoint> saved;
    // The user's points wait in saved while the helpers work on copies; stage 5 deletes the copies
    // and swaps the originals back.
    TableSimpleOf<VtnTexRefPoint>::Swap(saved, m_RefPoints);
    for (unsigned long i = 0; i < saved.m_Count; ++i)
        m_RefPoints.RecordNewElm_I(new VtnTexRefPoint(*saved.GetAt(i)));
    float e = NothingBetter;
    bool corrected = false;
    for (int pass = 0; pass < 10; ++pass) {
        const float previous = e;
        try {
            e = SearchDepth(C, F);
            if (e < GoodEnough)
                break;
            // The new centre is tried on a copy, since it minimises distances to the lines and not
            // the error compared here, and so may be worse.
            GPointDouble c = C;
            float ec = EstimateCentre(F, c);
            if (ec < e) {
                C = c;
                e = ec;
            }
            // CorrectRefPoints reprojects with m_Cx and m_Cy, which must first be brought up to
            // date with the current F and C.
            FinishCamera(F, C);
            TableSimpleOf<VtnTexRefPoint> better;
            ec = CorrectRefPoints(better, F, C);
            if (ec < e) {
                // The old working copies are freed before the table takes over the corrected ones;
                // in the other branch the rejected ones are freed.
                m_RefPoints.DeleteAll();
                TableSimpleOf<VtnTexRefPoint>::Swap(better, m_RefPoints);
                corrected = true;
                e = ec;
            } else {
                better.DeleteAll();
            }
            c = C;
            ec = EstimateCentre(F, c);
            if (ec < e) {
                C = c;
                e = ec;
            }
        } catch (...) {
            // Leaving the loop instead of passing the exception on makes sure that stage 5
            // restores the user's points.
            break;
        }
        // Written as a negation so that an error that is not a number ends the passes too.
        if (!(e < previous))
            break;
    }

    // 5. The points as the user gave them, the camera and its lens.
    m_RefPoints.DeleteAll();
    TableSimpleOf<VtnTexRefPoint>::Swap(saved, m_RefPoints);
    // This has to precede FitLensDistortion, which uses the principal point set here. Both run on
    // the restored points, since the lens must explain the positions as measured.
    FinishCamera(F, C);
    if (corrected)
        FitLensDistortion();
    direction = Axis(F);
    centre = C;
    return e;
}

// Keeps F fixed and looks for the point nearest to all lines P_i I_i in the least-squares sense: C
// is projected onto each line and replaced by the mean of the feet, until it hardly moves. The
// value returned is a different measure, the root mean square distance of the image points from
// the lines P_i C.
float VtnTextureMap::EstimateCentre(const Matrix3x4& F, GPointDouble& C)
{
    const unsigned long n = m_RefPoints.m_Count;
    if (n == 0)
        return 0.0f;
    std::vector<GPointDouble> P(n), I(n);
    for (unsigned long i = 0; i < n; ++i) {
        P[i] = m_RefPoints.GetAt(i)->Scene();
        I[i] = ImagePoint(F, *m_RefPoints.GetAt(i));
    }
    long a, b;
    ExtremePoints(m_RefPoints, a, b);
    const double accuracy = Util1::AbsoluteAccuracyGet();
    // Compared with a squared movement: extreme points 10 apart give 100 / 1e8 = 1e-6, which stops
    // at steps below 0.001. The accuracy squared keeps it from vanishing when the points coincide.
    const double tolerance = std::max((P[b] - P[a]).SquareNorm() / 1e8, accuracy * accuracy);

    GPointDouble start;
    // The start is where the lines of the two extreme points meet, or for a single position where
    // its line meets the axis. If nothing is found, the C passed in is the start.
    const unsigned found = a != b ? Util1::IntLine3D(start, P[a], I[a], P[b], I[b], 0.0)
                                  : Util1::IntLine3D(start, P[a], I[a], C, C + Axis(F), 0.0);
    if (found != 0)
        C = start;
    // The limit matters for nearly parallel lines, along which the mean creeps only slowly.
    for (int iteration = 0; iteration < 10000; ++iteration) {
        GPointDouble sum(0.0, 0.0, 0.0), foot;
        for (unsigned long i = 0; i < n; ++i) {
            Util1::ProjPtLine(foot, C, P[i], I[i], 0);
            sum += foot;
        }
        const GPointDouble next = sum / double(n);
        const double moved = (next - C).SquareNorm();
        C = next;
        if (moved < tolerance)
            break;
    }
    double sum = 0.0;
    for (unsigned long i = 0; i < n; ++i) {
        const double d = DistToLine(I[i], P[i], C);
        sum += d * d;
    }
    return float(std::sqrt(sum / double(n)));
}

// Tries different depths of the camera, refining each with RefineImagePlane, and hands back the
// best in C and F. First it finds out whether stretching or compressing helps, then it goes on
// that way with steps that are halved at each failure.
float VtnTextureMap::SearchDepth(GPointDouble& C, Matrix3x4& F)
{
    const unsigned long n = m_RefPoints.m_Count;
    if (n == 0)
        return 0.0f;
    std::vector<GPointDouble> P(n);
    GPointDouble G(0.0, 0.0, 0.0);
    for (unsigned long i = 0; i < n; ++i) {
        P[i] = m_RefPoints.GetAt(i)->Scene();
        G += P[i];
    }
    G = G / double(n);
    long a, b;
    ExtremePoints(m_RefPoints, a, b);

    const Camera initial{F, C};
    Camera best = initial;
    const float e0 = RefineImagePlane(P.data(), best.C, a, b, best.F);
    float bestError = e0;
    // The initial camera stretched along its axis about the points' centroid,
    // then refined; the best camera of all tries is kept.
    const auto attempt = [&](double factor) {
        Camera c = initial;
        // The stretch changes the distance from C to the image plane but not the size of the
        // picture across the axis, so each factor stands for another focal length.
        Matrix3x4 s;
        if (s.InitScaleAxis(G, Axis(initial.F), factor) == 0) {
            c.F = s * c.F;
            c.C = s * c.C;
        }
        const float e = RefineImagePlane(P.data(), c.C, a, b, c.F);
        if (e < bestError) {
            bestError = e;
            best = c;
        }
        return e;
    };
    if (e0 >= GoodEnough) {
        double f = 1.1;
        int way = 0;
        for (int i = 0; i < 100 && way == 0; ++i) {
            const float up = attempt(f);
            const float down = attempt(1.0 / f);
            // If both ways are worse, the step was too long and its excess over 1 is halved: 1.1,
            // 1.05, 1.025 and so on. The seventh halving falls below 1.001 and ends the search
            // with the best camera so far.
            if (up <= e0 || down <= e0) {
                way = down <= up ? -1 : 1;
            } else {
                f = (f - 1.0) / 2.0 + 1.0;
                if (f < 1.001)
                    break;
            }
        }
        double s = 1.0;
        for (int i = 0; i < 100 && way != 0; ++i) {
            // Factors refer to the initial camera, not to the best one, so s collects the accepted
            // steps: two of 1.05 mean a stretch of 1.1025.
            const double step = way > 0 ? f : 1.0 / f;
            const float before = bestError;
            if (attempt(s * step) < before) {
                s *= step;
            } else {
                f = (f - 1.0) / 2.0 + 1.0;
                if (f < 1.001)
                    break;
            }
        }
    }
    F = best.F;
    C = best.C;
    return bestError;
}

// Moves F and C together by repeated best fits between points and rays. The first pass fits in the
// scene (mode 0), up to ten more fit on the image plane (mode 1) and stop at the first that brings
// no gain. The error returned is that of mode 1, so results of different calls can be compared.
float VtnTextureMap::RefineImagePlane(const GPointDouble* P, GPointDouble& C, long a, long b, Matrix3x4& F)
{
    const unsigned long n = m_RefPoints.m_Count;
    if (n == 0)
        return 0.0f;
    double W, H;
    PhotoSize(W, H);
    std::vector<GPointDouble> I(n);
    const auto images = [&](const Camera& c) {
        for (unsigned long i = 0; i < n; ++i)
            I[i] = ImagePoint(c.F, *m_RefPoints.GetAt(i));
    };
    // Mode 0 measures the scene points' distances to the rays, mode 1 the
    // image points' distances to the lines from the scene points to C.
    const auto error = [&](const Camera& c, int mode) {
        images(c);
        double sum = 0.0;
        for (unsigned long i = 0; i < n; ++i) {
            const double d = mode == 0 ? DistToLine(P[i], I[i], c.C) : DistToLine(I[i], P[i], c.C);
            sum += d * d;
        }
        return std::sqrt(sum / double(n));
    };
    // Three points that move with the camera.
    const VtnTexRefPoint& ra = *m_RefPoints.GetAt(a);
    const double spread = (P[b] - P[a]).Norm();
    const auto track = [&](const Camera& c, GPointDouble out[3]) {
        out[0] = ImagePoint(c.F, ra);
        out[1] = a != b ? ImagePoint(c.F, *m_RefPoints.GetAt(b)) : out[0] + GVector3(spread, 0.0, 0.0);
        out[2] = c.C;
    };

    Camera state{F, C};
    images(state);
    GPointDouble G(0.0, 0.0, 0.0);
    for (unsigned long i = 0; i < n; ++i)
        G += P[i];
    G = G / double(n);
    GPointDouble foot;
    Util1::ProjPtPlane(foot, C, Axis(F), I[0]);
    const double lateral = (foot - C).Norm();
    // A tenth of a pixel carried from the image plane to the depth of the points, as mode 0
    // measures in the scene. With the plane 2000 from C and the centroid 50 from it, the limit is
    // 0.1 * 50 / 2000 = 0.0025.
    const double threshold0 = 0.1 * (G - C).Norm() / lateral;
    if (!std::isfinite(lateral))
        return 0.0f;
    const double thresholds[2] = {threshold0, GoodEnough};

    PointSet source(n), target(n);
    PointSet trackedFrom(3), trackedTo(3);
    Camera best = state;
    int mode = 0;
    for (int pass = 0; pass < 11; ++pass) {
        Camera current = best;
        const double startError = error(current, mode);
        Camera passBest = current;
        double passBestError = std::numeric_limits<double>::infinity();
        int failures = 0;
        GVector3 previous[3], last[3];
        int moves = 0;
        for (int step = 0; step < 200; ++step) {
            const double e = error(current, mode);
            if (e < thresholds[mode] || e == 0.0) {
                passBest = current;
                passBestError = e;
                break;
            }
            if (e > passBestError) {
                // Getting worse for a while is allowed; only the thirty-first worse step without a
                // new best in between ends the pass, which then returns to its best camera.
                if (++failures > 30) {
                    current = passBest;
                    break;
                }
            } else if (e < passBestError) {
                passBest = current;
                passBestError = e;
                failures = 0;
            }

            GPointDouble before[3], after[3];
            track(current, before);
            // Three fits make one step. The feet are computed anew each time, because moving the
            // camera changes which point of a ray is nearest.
            for (int fit = 0; fit < 3; ++fit) {
                images(current);
                for (unsigned long i = 0; i < n; ++i) {
                    // Mode 0 draws the nearest point of each ray to its scene point; mode 1 draws
                    // each image point to its line from the scene point to the present centre.
                    if (mode == 0) {
                        Util1::ProjPtLine(source.points[i], P[i], current.C, I[i], 0);
                        target.points[i] = P[i];
                    } else {
                        source.points[i] = I[i];
                        Util1::ProjPtLine(target.points[i], I[i], P[i], current.C, 0);
                    }
                }
                Matrix3x4 T;
                if (T.InitBestAlign(target.table, source.table, 0) != 0)
                    break;
                current.F = T * current.F;
                current.C = T * current.C;
            }
            track(current, after);
            for (int k = 0; k < 3; ++k) {
                previous[k] = last[k];
                last[k] = after[k] - before[k];
            }
            // Ratio and direction need two successive displacements.
            if (++moves < 2)
                continue;

            // Steps in one direction that shrink steadily: jump ahead by the
            // rest of the geometric series.
            bool aligned = true, growing = true;
            double ratio = std::numeric_limits<double>::infinity(), cosines[3];
            for (int k = 0; k < 3; ++k) {
                const double lp = previous[k].Norm(), ll = last[k].Norm();
                // A tracked point that did not move gets -1, which counts as not aligned and
                // prevents a jump.
                cosines[k] = lp > 0.0 && ll > 0.0 ? (previous[k] * last[k]) / (lp * ll) : -1.0;
                aligned = aligned && cosines[k] >= 0.9;
                const double rk = lp > 0.0 ? ll / lp : std::numeric_limits<double>::infinity();
                growing = growing && rk >= 1.0;
                ratio = std::min(ratio, rk);
            }
            if (!aligned || growing || (last[0].Norm() < 0.001 && last[1].Norm() < 0.001))
                continue;
            // The rest of the series r + r² + ... is r / (1 - r): 0.8 gives 4 more steps, and the
            // cap limits the factor to 40. At least one ratio is below 1 here, since not all of
            // them grow.
            ratio = std::min(ratio, 0.975609756097561);
            double factor = ratio / (1.0 - ratio);
            for (double c : cosines) {
                // The more the direction turns between steps, the shorter the jump: an angle of
                // 0.1 allows a factor of about 4.5. Rounding can lift a cosine above 1, hence the
                // min.
                const double angle = ApproxAcosHorner(std::min(c, 1.0));
                if (angle > 0.0)
                    factor = std::min(factor, 0.4510268 / angle);
            }
            if (!(factor > 1.0))
                continue;
            const double baseError = error(current, mode);
            // A jump that raises the error is halved and tried again: 10, 5, 2.5, 1.25. A factor
            // of 2 or less is the last try and must meet the stricter limit, the best error of the
            // pass.
            for (;;) {
                for (int k = 0; k < 3; ++k) {
                    trackedFrom.points[k] = after[k];
                    trackedTo.points[k] = after[k] + last[k] * factor;
                }
                Matrix3x4 T;
                if (T.InitBestAlign(trackedTo.table, trackedFrom.table, 0) != 0)
                    break;
                const Camera trial{T * current.F, T * current.C};
                const double te = error(trial, mode);
                if (factor <= 2.0) {
                    if (te <= passBestError)
                        current = trial;
                    break;
                }
                if (te <= baseError) {
                    current = trial;
                    break;
                }
                factor /= 2.0;
            }
            // The displacements before the jump say nothing about the steps after it, so two new
            // ones are collected first.
            moves = 0;
        }
        // The step loop can end right after a move, before the new position was measured.
        if (error(current, mode) < passBestError) {
            passBest = current;
            passBestError = error(current, mode);
        }
        best = passBest;
        // Both errors were measured in the mode of this pass. The pass in mode 0 leads on to mode
        // 1 even without a gain.
        const bool improved = passBestError < startError;
        if (mode == 1 && !improved)
            break;
        mode = 1;
    }
    F = best.F;
    C = best.C;
    const double e = error(best, 1);
    return std::isfinite(e) ? float(e) : 0.0f;
}

// Fits an inverse lens model that moves the measured positions to where the camera F, C without
// distortion would see them. On success the table receives a new copy of every point in the same
// order, which the caller must delete or take over; the result is their root mean square distance
// from the rays.
float VtnTextureMap::CorrectRefPoints(TableSimpleOf<VtnTexRefPoint>& corrected, const Matrix3x4& F,
                                      const GPointDouble& C)
{
    if (m_RefPoints.m_Count <= 4)
        return NothingBetter;
    LensSamples s;
    if (!SortForLens(s))
        return NothingBetter;
    const int m = int(s.sorted.size());
    std::vector<double> radius(m), gap(m);
    std::vector<LensInverseRow> rows(m);
    for (int i = 0; i < m; ++i) {
        const VtnTexRefPoint& r = *m_RefPoints.GetAt(s.sorted[i].second);
        double u, v;
        PerspectiveImage(ToFrame(r.Scene()), u, v);
        const double t = std::sqrt((u - m_Cx) * (u - m_Cx) + s.aspect * (v - m_Cy) * (v - m_Cy));
        radius[i] = s.sorted[i].first;
        gap[i] = radius[i] - t;
        rows[i] = LensInverseRow{r.Scene(), r.u - 0.5, r.v - 0.5, s.aspect, F, C};
    }
    // With a centre, p[0] and p[1] hold it and the coefficients follow. The centre starts at zero,
    // while the coefficients get starting values from the radii and gaps.
    const int offset = s.centred ? 2 : 0;
    const int count = s.k + offset;
    std::vector<double> p(count, 0.0);
    RadialStartingCoefficients(radius.data(), gap.data(), m, s.k, p.data() + offset);
    const auto residual = [&](int i, const double* q) {
        return s.centred ? LensInverseResidualCentred(rows[i], q, count) : LensInverseResidual(rows[i], q, count);
    };
    const double before = ResidualSum(count, p.data(), m, residual);
    LeastSquaresFit(count, p.data(), m, residual);
    // Only a strictly smaller sum is accepted; the negation also turns down a sum that is not a
    // number.
    if (!(before > ResidualSum(count, p.data(), m, residual)))
        return NothingBetter;

    LensDistortion model;
    model.m_Kind = 1;
    model.m_Count = uint8_t(s.k);
    std::copy(p.begin() + offset, p.end(), model.m_K);
    model.m_Aspect = s.aspect;
    if (s.centred) {
        model.m_CentreX = p[0];
        model.m_CentreY = p[1];
    }
    double sum = 0.0;
    // All points are corrected, including one at the centre that the fit left out, so the table
    // can replace m_RefPoints.
    for (unsigned long i = 0; i < m_RefPoints.m_Count; ++i) {
        auto* copy = new VtnTexRefPoint(*m_RefPoints.GetAt(i));
        corrected.RecordNewElm_I(copy);
        double x = copy->u - 0.5, y = copy->v - 0.5;
        model.Apply(x, y, x, y);
        copy->u = x + 0.5;
        copy->v = y + 0.5;
        const double d = DistToLine(ImagePoint(F, *copy), copy->Scene(), C);
        sum += d * d;
    }
    const double e = std::sqrt(sum / double(m_RefPoints.m_Count));
    // An unusable error is reported as NothingBetter, which makes the caller discard the copies.
    return std::isfinite(e) ? float(e) : NothingBetter;
}

// Fits the forward model, from ideal to measured positions, and stores it in m_Lens, which this
// object owns. With too few points or no improvement m_Lens stays null. FinishCamera must have run
// for the same camera.
void VtnTextureMap::FitLensDistortion()
{
    delete m_Lens;
    m_Lens = nullptr;
    if (m_RefPoints.m_Count < 5)
        return;
    LensSamples s;
    if (!SortForLens(s))
        return;
    const int m = int(s.sorted.size());
    std::vector<double> radius(m), gap(m), rows(std::size_t(m) * LensForwardRowSize);
    for (int i = 0; i < m; ++i) {
        const VtnTexRefPoint& r = *m_RefPoints.GetAt(s.sorted[i].second);
        double u, v;
        PerspectiveImage(ToFrame(r.Scene()), u, v);
        const double x = u - m_Cx, y = v - m_Cy;
        radius[i] = s.sorted[i].first;
        gap[i] = std::sqrt(x * x + s.aspect * y * y) - radius[i];
        double* row = &rows[std::size_t(i) * LensForwardRowSize];
        row[0] = x;
        row[1] = y;
        // The search keeps the principal point at the picture's centre (it
        // moves the camera centre only along with the image plane), so
        // displacements are taken from there.
        row[2] = r.u - 0.5 - x;
        row[3] = r.v - 0.5 - y;
        row[4] = s.aspect;
    }
    const int offset = s.centred ? 2 : 0;
    const int count = s.k + offset;
    std::vector<double> p(count, 0.0);
    RadialStartingCoefficients(radius.data(), gap.data(), m, s.k, p.data() + offset);
    const auto residual = [&](int i, const double* q) {
        const double* row = &rows[std::size_t(i) * LensForwardRowSize];
        return s.centred ? LensForwardResidualCentred(row, q, count) : LensForwardResidual(row, q, count);
    };
    const double before = ResidualSum(count, p.data(), m, residual);
    LeastSquaresFit(count, p.data(), m, residual);
    if (!(ResidualSum(count, p.data(), m, residual) < before))
        return;
    auto* lens = new LensDistortion;
    lens->m_Kind = 1;
    lens->m_Count = uint8_t(s.k);
    std::copy(p.begin() + offset, p.end(), lens->m_K);
    lens->m_Aspect = s.aspect;
    if (s.centred) {
        lens->m_CentreX = p[0];
        lens->m_CentreY = p[1];
    }
    m_Lens = lens;
}

// Derives the stored camera from F and C: the inverse of F takes the scene to image coordinates,
// where C becomes c and its x and y the principal point. If F cannot be inverted or there are no
// points, the members keep their values.
void VtnTextureMap::FinishCamera(const Matrix3x4& F, const GPointDouble& C)
{
    Matrix3x4 G;
    if (!G.InitInverse(F) || m_RefPoints.m_Count == 0)
        return;
    const GPointDouble c = G * C;
    m_Cx = c.x;
    m_Cy = c.y;
    const VtnTexRefPoint& r0 = *m_RefPoints.GetAt(0);
    const double depth = r0.w - c.z;
    // Puts the centre at the origin and the image plane at depth 1. With c = (0.5, 0.5, -2000) and
    // w = 0, the image point (0.75, 0.5, 0) becomes (0.25, 0, 1); dividing by the depth and adding
    // c.x gives u = 0.75 again.
    Matrix3x4 M = Matrix3x4(GVector3(-c.x, -c.y, -c.z)) * G;
    if (depth != 0.0 && std::isfinite(depth)) {
        Matrix3x4 s;
        s.InitScaleXYZ(GPointDouble(0.0, 0.0, 0.0), 1.0, 1.0, 1.0 / depth);
        M = s * M;
    }
    m_CameraMatrix = M * Matrix3x4(-m_Shift);
}

// Fits three shifts and three rotation angles, starting from zero, and returns the root mean
// square error in pixels. The caller's rows stay unchanged, as the angles are written to a copy.
float VtnTextureMap::CalibrateSpherical(const double* rows, int rowCount, GPointDouble& centre)
{
    if (rowCount <= 0)
        return 0.0f;
    double W, H;
    PhotoSize(W, H);
    std::vector<double> data(rows, rows + std::size_t(rowCount) * SphericalRowSize);
    for (int i = 0; i < rowCount; ++i) {
        double* row = &data[std::size_t(i) * SphericalRowSize];
        const double u = row[3], v = row[4];
        // The width spans a full turn and the height half a turn, with the middle of the picture
        // at zero: u = 0.25 gives an azimuth of Pi / 2, v = 0.75 an elevation of Pi / 4.
        row[3] = (0.5 - u) * 2.0 * Pi;
        row[4] = (v - 0.5) * Pi;
    }
    double p[6] = {};
    const auto residual = [&data](int i, const double* q) {
        return SphericalResidualSquared(&data[std::size_t(i) * SphericalRowSize], q, 6);
    };
    LeastSquaresFit(6, p, rowCount, residual);
    m_CameraMatrix.InitRotZYX(p[3], p[4], p[5]);
    m_CameraMatrix.t = GVector3(p[0], p[1], p[2]);
    Matrix3x4 inverse;
    inverse.InitInverse(m_CameraMatrix);
    // The camera centre is the point the matrix maps to the origin, hence the shift of its
    // inverse.
    centre = GPointDouble(inverse.t.x, inverse.t.y, inverse.t.z);
    double sum = 0.0;
    for (int i = 0; i < rowCount; ++i) {
        double azimuth, elevation;
        SphericalResidual(&data[std::size_t(i) * SphericalRowSize], p, azimuth, elevation);
        // Angles are turned back into pixels to match the unit of the perspective error: at a
        // width of 4000 an azimuth error of 0.01 is about 6.4 pixels.
        const double ey = H * elevation / Pi, ex = W * azimuth / (2.0 * Pi);
        sum += ey * ey + ex * ex;
    }
    return float(std::sqrt(sum / rowCount));
}
