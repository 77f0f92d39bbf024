// The elementary geometric computations of Util1: distances, projections,
// intersections, circles and spheres, the least-squares plane, the linear
// regression and two meshing criteria. None of them keeps state, allocates or
// throws; degenerate input is answered by a status or a sentinel value.
#include <algorithm>
#include <cmath>

#include "core/runtime/Cmp.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/SphereLanes.h"
#include "core/runtime/Util1.h"
#include "core/runtime/PlaneMoments.h"
#include "core/runtime/VectorAngle.h"

namespace {

constexpr double UndefinedRadius = 1e38;
constexpr double UndefinedParameter = 1e100;

double NullD() { return Util1::NullThresholdGet(); }
double AccA() { return static_cast<double>(Util1::AbsoluteAccuracyGet()); }
double AccA2() { return static_cast<double>(Util1::AbsoluteAccuracyGetSquare()); }
double RelR() { return static_cast<double>(Util1::RelativeAccuracyGet()); }

GPointDouble Mid(const GPointDouble& a, const GPointDouble& b)
{
    return GPointDouble((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0);
}

// The part of v perpendicular to u (u not null).
GVector3 Perp(const GVector3& v, const GVector3& u) { return v - u * ((v * u) / (u * u)); }

// The dot product of the x and y components.
double Dot2D(const GVector3& a, const GVector3& b) { return a.x * b.x + a.y * b.y; }

}  // namespace

// ---------------------------------------------------------------------------
// Squared distances

double Util1::SquareDistPtPlane(const GPointDouble& p, const GVector3& n, const GPointDouble& o)
{
    // n may have any length but zero, since its square is divided out. With p - o = (0, 0, 3) and
    // n = (0, 0, 2), d is 6 and the result 36 / 4 = 9.
    const double d = (p - o) * n;
    return d * d / (n * n);
}

// Pythagoras: the squared length of u less that of its projection on the line. For p = (3, 4, 0),
// a at the origin and b = (2, 0, 0) this is 25 - 36 / 4 = 16. Rounding can push the difference
// just below zero for a point on the line, hence the clamp.
double Util1::SquareDistPtInfLine(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b)
{
    const GVector3 u = p - a, w = b - a;
    const double ww = w * w;
    if (ww < NullD())
        return u * u;
    const double uw = u * w;
    return std::max(0.0, u * u - uw * uw / ww);
}

// d must be a unit vector, since nothing here divides by its length; a direction twice as long
// would subtract four times too much.
double Util1::SquareDistPtInfLine(const GPointDouble& p, const GPointDouble& a, const GVector3& d)
{
    const GVector3 u = p - a;
    const double ud = u * d;
    return std::max(0.0, u * u - ud * ud);
}

double Util1::SquareDistPtInfLine2D(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b)
{
    const GVector3 u = p - a, w = b - a;
    const double ww = Dot2D(w, w);
    if (ww < NullD())
        return Dot2D(u, u);
    const double uw = Dot2D(u, w);
    return std::max(0.0, Dot2D(u, u) - uw * uw / ww);
}

double Util1::SquareDistPtInfLine2D(const GPointDouble& p, const GPointDouble& a, const GVector3& d)
{
    const GVector3 u = p - a;
    const double ud = Dot2D(u, d);
    return std::max(0.0, Dot2D(u, u) - ud * ud);
}

// Beyond an end, the distance to that end is returned. The parameter handed back in t is not
// clamped, so it also tells on which side p lies: with a, b and p at 0, 2 and 5 on the x axis, t
// is 2.5 and the result 9.
double Util1::SquareDistPtLine3D(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b, double* t)
{
    const GVector3 u = p - a, w = b - a;
    const double ww = w * w;
    const double uu = u * u;
    if (ww < AccA2()) {
        if (t)
            *t = UndefinedParameter;
        return uu;
    }
    const double uw = u * w;
    const double s = uw / ww;
    if (t)
        *t = s;
    if (s <= 0.0)
        return uu;
    if (s >= 1.0)
        return GPointDouble::DistSquare(p, b);
    return std::max(0.0, uu - uw * s);
}

double Util1::SquareDistPtLine2D(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b, double* t)
{
    const GVector3 u = p - a, w = b - a;
    const double ww = Dot2D(w, w);
    const double uu = Dot2D(u, u);
    if (ww < AccA2()) {
        if (t)
            *t = UndefinedParameter;
        return uu;
    }
    const double uw = Dot2D(u, w);
    const double s = uw / ww;
    if (t)
        *t = s;
    // Unlike the 3D form, a parameter up to NullD already counts as the start, and a squared
    // distance under NullD is returned as exactly zero.
    if (s <= NullD())
        return uu;
    if (s >= 1.0) {
        const GVector3 e = p - b;
        return Dot2D(e, e);
    }
    const double d = uu - uw * s;
    return d < NullD() ? 0.0 : d;
}

namespace {

// Projection of x onto the segment from s along v (vv = v.v), clamped to it;
// the bits say which of the start, the inside or the end was taken.
GPointDouble ProjectOnSegment(const GPointDouble& x, const GPointDouble& s, const GVector3& v, double vv,
                              unsigned bitStart, unsigned bitInside, unsigned bitEnd, unsigned& bits)
{
    // vv must not be zero; SquareDistLine3D deals with segments without length before it gets
    // here. A parameter of exactly 0 or 1 counts as an end.
    const double t = ((x - s) * v) / vv;
    if (t <= 0.0) {
        bits = bitStart;
        return s;
    }
    if (t >= 1.0) {
        bits = bitEnd;
        return s + v;
    }
    bits = bitInside;
    return s + v * t;
}

}  // namespace

// Finds the closest points of two segments. code starts at 1 and adds 4, 8 or 16 for the start,
// inside or end of P, and 32, 64 or 128 for the same on Q, so 1 + 8 + 64 = 73 means both points
// are inside. A segment without length carries both its end bits. The infinite lines are solved
// first; a point that falls outside its segment is moved to an end and its partner is projected
// anew.
double Util1::SquareDistLine3D(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& q1,
                               const GPointDouble& q2, unsigned* code, GPointDouble* onP, GPointDouble* onQ)
{
    const GVector3 u = p2 - p1, v = q2 - q1, w = q1 - p1;
    const double uu = u * u, vv = v * v;

    // A degenerate P answers every projection with p1 and both end bits.
    auto projP = [&](const GPointDouble& x, unsigned& bits) {
        if (uu < AccA2()) {
            bits = 4 + 16;
            return p1;
        }
        return ProjectOnSegment(x, p1, u, uu, 4, 8, 16, bits);
    };
    auto projQ = [&](const GPointDouble& x, unsigned& bits) {
        return ProjectOnSegment(x, q1, v, vv, 32, 64, 128, bits);
    };

    GPointDouble cp, cq;
    unsigned c = 1;
    unsigned bits = 0;
    // A point taken at an end of Q, projected back onto P.
    auto endOfQ = [&](const GPointDouble& end, unsigned endBit) {
        cq = end;
        cp = projP(end, bits);
        // endBit has to be a copy: some callers pass bits itself, and projP has just overwritten
        // that with the bits for P.
        c = 1 + endBit + bits;
    };

    if (vv < NullD()) {
        endOfQ(q1, 32 + 128);
    } else if (uu < AccA2()) {
        cp = p1;
        cq = projQ(p1, bits);
        c = 1 + 4 + 16 + bits;
    } else {
        // up is u without its part along v, so a product with up cancels v and leaves one equation
        // for t. Its product with u is the squared length of up, which vanishes when the segments
        // are parallel.
        const GVector3 up = Perp(u, v);
        const double upu = up * u;
        if (upu * upu < NullD()) {
            // Parallel segments with a common start are the one case that sets bit 2, giving 1 + 2
            // + 4 + 32 = 39. Segments that cross do not set it.
            if (w * w < AccA2()) {
                cp = cq = p1;
                c = 1 + 2 + 4 + 32;
            } else {
                // p1 is projected on Q first; if it misses the inside, the end of Q it was clamped
                // to is projected back on P. With P from x = 0 to 10 and Q from x = 4 to 6 at y =
                // 1, p1 yields q1, which lands inside P at x = 4, and the code is 1 + 32 + 8 = 41.
                cq = projQ(p1, bits);
                if (bits == 64) {
                    cp = p1;
                    c = 1 + 4 + 64;
                } else {
                    endOfQ(cq, bits);
                }
            }
        } else {
            const double t = (up * w) / upu;
            if (t <= 0.0 || t >= 1.0) {
                const GPointDouble& x = t <= 0.0 ? p1 : p2;
                cq = projQ(x, bits);
                if (bits == 64) {
                    cp = x;
                    c = 1 + (t <= 0.0 ? 4 : 16) + 64;
                } else {
                    endOfQ(cq, bits);
                }
            } else {
                cp = p1 + u * t;
                const GVector3 vp = Perp(v, u);
                const double s = -((vp * w) / (vp * v));
                if (s > 0.0 && s < 1.0) {
                    cq = q1 + v * s;
                    c = 1 + 8 + 64;
                } else {
                    endOfQ(s <= 0.0 ? q1 : q2, s <= 0.0 ? 32 : 128);
                }
            }
        }
    }
    if (code)
        *code = c;
    if (onP)
        *onP = cp;
    if (onQ)
        *onQ = cq;
    return GPointDouble::DistSquare(cp, cq);
}

// ---------------------------------------------------------------------------
// Projections

long Util1::ProjPtPlane(GPointDouble& out, const GPointDouble& o, const GVector3& n, const GPointDouble& p,
                        const GVector3& d)
{
    // Moves p along d until its offset from o has no part along n. When d runs parallel to the
    // plane, 1 is returned and out keeps its old value, whereas the perpendicular forms below
    // reset out when they fail.
    double dn = 0.0;
    if (GVector3::ProdScalPerp(dn, d, n))
        return 1;
    out = p + d * (((o - p) * n) / dn);
    return 0;
}

long Util1::ProjPtPlane(GPointDouble& out, const GPointDouble& o, const GVector3& n, const GPointDouble& p)
{
    const double nn = n * n;
    if (nn < NullD()) {
        out = GPointDouble();
        return 1;
    }
    out = p + n * (((o - p) * n) / nn);
    return 0;
}

long Util1::ProjPtPlane(GPointDouble& out, const GVector3& n, const GPointDouble& p)
{
    const double nn = n * n;
    if (nn < NullD()) {
        out = GPointDouble();
        return 1;
    }
    const GVector3 pv = p;
    out = p + n * (-(pv * n) / nn);
    return 0;
}

long Util1::ProjPtPlane(GVector3& out, const GVector3& n, const GVector3& v)
{
    const double nn = n * n;
    if (nn < NullD()) {
        out = GVector3();
        return 1;
    }
    out = v - n * ((v * n) / nn);
    return 0;
}

// Returns the unclamped parameter along a to b. Mode 0 writes the foot to out, mode 1 does so only
// when it falls on the segment, and any other mode leaves out as it was. If a and b coincide, out
// becomes a whatever the mode.
double Util1::ProjPtLine(GPointDouble& out, const GPointDouble& p, const GPointDouble& a, const GPointDouble& b,
                         long mode)
{
    const GVector3 w = b - a;
    const double ww = w * w;
    if (ww < AccA2()) {
        out = a;
        return UndefinedParameter;
    }
    const double t = ((p - a) * w) / ww;
    if (mode == 0 || (mode == 1 && t >= 0.0 && t <= 1.0))
        out = a + w * t;
    return t;
}

// ---------------------------------------------------------------------------
// Intersections

long Util1::IntPlaneLine(GPointDouble& out, const GPointDouble& o, const GVector3& n, const GPointDouble& p1,
                         const GPointDouble& p2, long mode)
{
    // Returns 0 for a line parallel to the plane, 1 for a hit between the points, 2 for one before
    // p1 and 3 for one beyond p2. Mode 1 writes out only for a hit on the segment, mode 2 never
    // writes it, and other modes also write hits beyond the ends.
    const GVector3 d = p2 - p1;
    double dn = 0.0;
    if (GVector3::ProdScalPerp(dn, d, n))
        return 0;
    const GVector3 op = o - p1;
    double on = 0.0;
    if (mode != 2) {
        // An end that lies on the plane within tolerance is returned as the exact input point, so
        // rounding cannot push the hit off the segment. Mode 2 skips these tests and classifies by
        // the bare ratio.
        if (GVector3::ProdScalPerp(on, op, n)) {
            out = p1;
            return 1;
        }
        if (Cmp::EqualR(on, dn)) {
            out = p2;
            return 1;
        }
    } else {
        on = op * n;
    }
    const double a = on / dn;
    if (mode == 1 && (a < 0.0 || a > 1.0))
        return a < 0.0 ? 2 : 3;
    if (mode != 2)
        out = p1 + d * a;
    if (a < 0.0)
        return 2;
    if (a > 1.0)
        return 3;
    return 1;
}

long Util1::IntPlanePlane(const GPointDouble& oa, const GVector3& na, const GPointDouble& ob, const GVector3& nb,
                          GPointDouble& point, GVector3& dir)
{
    // The cross product goes into a local, so parallel planes leave point and dir untouched. The
    // point found is the one on the common line nearest to oa, because the search direction is at
    // right angles to that line.
    GVector3 line;
    if (line.VectProdParal(na, nb))
        return 0;
    dir = line;
    dir.SetNormed();
    // Along na x dir, which lies in plane a and crosses plane b.
    ProjPtPlane(point, ob, nb, oa, na ^ dir);
    return 1;
}

// 0 means no usable crossing, with out unwritten. Otherwise the code is 1, plus 2 when the lines
// meet, plus one bit for each line: 4, 8, 16, 32 or 64 from before p1 to beyond p2, and 128 to
// 2048 likewise for Q. Skew lines still give a nonzero code with out halfway between them, so a
// caller who needs a true crossing must test the 2.
unsigned Util1::IntLine3D(GPointDouble& out, const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& q1,
                          const GPointDouble& q2, double tol)
{
    const double t2 = tol == 0.0 ? AccA2() : tol * tol;
    const GVector3 u = p2 - p1, v = q2 - q1;
    if ((u.x == 0.0 && u.y == 0.0 && u.z == 0.0) || (v.x == 0.0 && v.y == 0.0 && v.z == 0.0))
        return 0;
    const GVector3 uxv = u ^ v;
    // This is the squared sine of the angle between the lines, so the segment lengths have no
    // bearing on what counts as parallel.
    if ((uxv * uxv) / ((u * u) * (v * v)) < RelR())
        return 0;
    const GVector3 vp = Perp(v, u);
    const double vpv = vp * v;
    if (vpv == 0.0)
        return 0;

    const GVector3 w = q1 - p1;
    const float ftol = static_cast<float>(tol);
    // Shared ends are answered first, with the exact input point. The constants are sums of bits:
    // 267 = 1 + 2 + 8 + 256 for p1 on q1, and 1059 = 1 + 2 + 32 + 1024 for p2 on q2.
    if (w * w < t2) {
        out = p1;
        return 267;
    }
    if (Cmp::EqualA(p1, q2, ftol)) {
        out = p1;
        return 1035;
    }
    if (Cmp::EqualA(p2, q1, ftol)) {
        out = p2;
        return 291;
    }
    if (Cmp::EqualA(p2, q2, ftol)) {
        out = p2;
        return 1059;
    }

    const double s = -(vp * w) / vpv;
    const GVector3 up = Perp(u, v);
    const double t = (up * w) / (up * u);
    const GPointDouble P = p1 + u * t;
    const GPointDouble Q = q1 + v * s;
    out = Mid(P, Q);
    unsigned code = 1;
    code += s < 0.0 ? 128 : (s <= 1.0 ? 512 : 2048);
    code += t < 0.0 ? 4 : (t <= 1.0 ? 16 : 64);
    if (Cmp::EqualA(P, Q))
        code += 2;
    return code;
}

namespace {

// The roots of |p1 + t d - c|^2 = r^2, in 3D or in XY, with the final merge
// of two points closer than the absolute accuracy.
long IntRoundLine(const GPointDouble& p1, const GPointDouble& p2, long segment, const GPointDouble& c, double r,
                  GPointDouble* out1, GPointDouble* out2, bool planar)
{
    const GVector3 d = p2 - p1, pc = p1 - c;
    auto dot = [planar](const GVector3& x, const GVector3& y) { return planar ? Dot2D(x, y) : x * y; };
    const double a = dot(d, d);
    const double len = std::sqrt(a);
    if (len < AccA() || r == 0.0)
        return 0;
    // The absolute accuracy as a share of the line's length, so that a hit just past an end still
    // counts. For an accuracy of 0.01 and a length of 2, t may run from -0.005 to 1.005.
    const double e = AccA() / len;
    // Coefficients of a t^2 + b t + k = 0. For a line from x = -2 to 2 through a unit circle at
    // the origin, a = 16, b = -16, k = 3 and disc = 64, so t is 0.25 and 0.75, at x = -1 and 1.
    const double b = 2.0 * dot(pc, d);
    const double k = dot(pc, pc) - r * r;
    const double disc = b * b - 4.0 * a * k;
    if (disc < 0.0)
        return 0;
    // In the plane form z follows the line, so the same expression serves.
    auto at = [&](double t) { return p1 + d * t; };
    auto counts = [&](double t) { return t >= -e && t <= 1.0 + e; };
    if (disc == 0.0) {
        const double t = -b / (2.0 * a);
        if (segment && !counts(t))
            return 0;
        const GPointDouble q = at(t);
        if (out2)
            *out2 = q;
        if (out1)
            *out1 = q;
        return 1;
    }
    const double sq = std::sqrt(disc);
    const double tp = (sq - b) / (2.0 * a);
    const double tm = (-sq - b) / (2.0 * a);
    if (segment) {
        const bool cp = counts(tp), cm = counts(tm);
        if (!cp && !cm)
            return 0;
        if (cp != cm) {
            const GPointDouble q = at(cp ? tp : tm);
            if (out2)
                *out2 = q;
            if (out1)
                *out1 = q;
            return 1;
        }
    }
    if (out2)
        *out2 = at(tp);
    // out1 gets the smaller root, the hit met first when going from p1 to p2. Merging needs both
    // outputs; if either is null, the count stays 2 even for two nearly equal hits.
    if (!out1)
        return 2;
    *out1 = at(tm);
    if (out2 && Cmp::EqualA(*out1, *out2)) {
        const GPointDouble m = Mid(*out1, *out2);
        *out1 = m;
        *out2 = m;
        return 1;
    }
    return 2;
}

}  // namespace

long Util1::IntSphereLine(const GPointDouble& p1, const GPointDouble& p2, long segment, const GPointDouble& centre,
                          double radius, GPointDouble* out1, GPointDouble* out2)
{
    return IntRoundLine(p1, p2, segment, centre, radius, out1, out2, false);
}

short Util1::IntCircleLine2D(const GPointDouble& p1, const GPointDouble& p2, short segment,
                             const GPointDouble& centre, double radius, GPointDouble* out1, GPointDouble* out2)
{
    return static_cast<short>(IntRoundLine(p1, p2, segment, centre, radius, out1, out2, true));
}

// Returns the number of common points, or 3 when the circles coincide. Results 0 and 3 leave the
// outputs unwritten, and a single contact goes to both.
short Util1::IntCircleCircle2D(const GPointDouble& c1, double r1, const GPointDouble& c2, double r2,
                               GPointDouble* out1, GPointDouble* out2)
{
    auto both = [&](const GPointDouble& q) {
        if (out1)
            *out1 = q;
        if (out2)
            *out2 = q;
    };
    const double A = AccA();
    const GVector3 dc = c1 - c2;
    const double d2 = Dot2D(dc, dc);
    const double s = r1 + r2;
    if ((s + A) * (s + A) < d2)
        return 0;
    if (d2 >= s * s && Cmp::EqualR(d2, s * s)) {
        both(GPointDouble(c1.x * (r2 / s) + c2.x * (r1 / s), c1.y * (r2 / s) + c2.y * (r1 / s),
                          c1.z * (r2 / s) + c2.z * (r1 / s)));
        return 1;
    }
    const double d = std::sqrt(d2);
    const double bdiff = std::fabs(r1 - r2);
    if (d + bdiff < A)
        return 3;
    if (bdiff > d + A)
        return 0;
    const GVector3 u = dc / d;
    if (d <= bdiff) {
        both(r1 < r2 ? c2 + u * r2 : c2 + u * (-r2));
        return 1;
    }
    // Law of cosines at c2: k is the cosine of the angle between the directions to c1 and to a
    // crossing. With c2 at the origin, r2 = 3, c1 = (5, 0) and r1 = 4, k is 18 / 30 = 0.6, f is
    // (1.8, 0) and h is 2.4, so out1 is (1.8, 2.4), on the left going from c2 to c1.
    const double k = (r2 * r2 + d2 - r1 * r1) / (2.0 * d * r2);
    if (k < -1.0 || k > 1.0)
        return 0;
    const GPointDouble f = c2 + u * (r2 * k);
    const double h = std::sqrt((1.0 - k * k) * r2 * r2);
    if (h < A) {
        both(f);
        return 1;
    }
    if (out1)
        *out1 = GPointDouble(f.x - h * u.y, f.y + h * u.x, f.z);
    if (out2)
        *out2 = GPointDouble(f.x + h * u.y, f.y - h * u.x, f.z);
    return 2;
}

// ---------------------------------------------------------------------------
// Circles, spheres, volumes

long Util1::Circle3Points3D(GPointDouble& centre, double& sqRadius, const GPointDouble& p1, const GPointDouble& p2,
                            const GPointDouble& p3)
{
    const GVector3 u = p2 - p1, w = p3 - p1;
    GVector3 n;
    if (n.VectProdParal(u, w)) {
        centre = GPointDouble((p1.x + p2.x + p3.x) / 3.0, (p1.y + p2.y + p3.y) / 3.0, (p1.z + p2.z + p3.z) / 3.0);
        sqRadius = UndefinedRadius;
        return 1;
    }
    const GVector3 e = p3 - p2;
    const GVector3 g = n ^ e;
    // g lies in the plane at right angles to the side p2 p3, so the centre is sought along it from
    // the middle of that side. u * w carries the sign of the cosine at p1: a right angle puts the
    // centre on the middle itself, and an obtuse one sends it to the side away from p1.
    centre = Mid(p2, p3) + g * ((u * w) * (e * e) / (2.0 * (g * g)));
    sqRadius = GPointDouble::DistSquare(centre, p2);
    return 0;
}

double Util1::Circle3Points3D(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3)
{
    static_assert(UndefinedRadius == 1e38, "CircumradiusSquare returns the same for points in a line");
    return CircumradiusSquare(p1, p2, p3, NullD());
}

long Util1::CircleTg2P3D(GPointDouble& centre, double& sqRadius, const GPointDouble& p1, const GVector3& t,
                         const GPointDouble& p2)
{
    const GVector3 c = p2 - p1;
    GVector3 n;
    if (n.VectProdParal(c, t)) {
        centre = Mid(p1, p2);
        sqRadius = UndefinedRadius;
        return 1;
    }
    GVector3 r = t ^ n;
    r.SetNormed();
    const GVector3 g = c ^ n;
    const GVector3 h = g ^ r;
    const GVector3 half = c / 2.0;
    // The divisor is the squared sine of the angle between the chord's bisector g and the unit
    // vector r, and half the chord over that sine is the radius. For p1 at the origin, t along x
    // and p2 = (1, 1, 0) this is 0.5 / 0.5 = 1, with the centre at (0, 1, 0).
    sqRadius = (half * half) / ((h * h) / (g * g));
    centre = p1 + r * std::sqrt(sqRadius);
    return 0;
}

double Util1::CircleTg2P3D(const GPointDouble& p1, const GVector3& t, const GPointDouble& p2)
{
    const GVector3 c = p2 - p1;
    GVector3 n;
    if (n.VectProdParal(c, t))
        return UndefinedRadius;
    // r is left unnormed here and its squared length is divided out below, which gives the same
    // radius without a square root.
    const GVector3 r = t ^ n;
    const GVector3 g = c ^ n;
    const GVector3 h = g ^ r;
    const GVector3 half = c / 2.0;
    return (half * half) / ((h * h) / ((g * g) * (r * r)));
}

long Util1::CircleInscribed(GPointDouble& centre, double& sqRadius, const GPointDouble& a, const GPointDouble& b,
                            const GPointDouble& c)
{
    GVector3 ab = b - a, ac = c - a, bc = c - b;
    ab.SetNormed();
    ac.SetNormed();
    bc.SetNormed();
    // The sum of two unit vectors bisects their angle; without norming, the longer side would pull
    // it over. At b the sides run along bc and -ab, hence the difference there.
    const GVector3 bisA = ab + ac;
    const GVector3 bisB = bc - ab;
    if (IntLine3D(centre, a, a + bisA, b, b + bisB, 0.0) == 0)
        return 1;
    sqRadius = SquareDistPtInfLine(centre, a, b);
    return 0;
}

// The quotient of the squared circumscribed and inscribed radii, so 4 for an equilateral triangle
// and more the flatter it gets. 0 marks a triangle without a usable inscribed circle and must not
// be ranked as a good shape.
double Util1::TriangleAspectRatio(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c)
{
    GPointDouble centre;
    double inner = 0.0;
    if (CircleInscribed(centre, inner, a, b, c) || !(inner > 0.0))
        return 0.0;
    return Circle3Points3D(a, b, c) / inner;
}

// Equal distance from two points is linear in the centre: r1 * centre is half the difference of
// the squared norms of p2 and p1. With p1 at the origin and p2 = (2, 0, 0) that reads 2 x = 2;
// three such equations fix the centre. Flat input returns 1 and leaves both outputs as they were.
int Util1::Sphere4Points(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3,
                         const GPointDouble& p4, GPointDouble& centre, double& sqRadius)
{
    // Cramer's rule on the rows r1 = p2 - p1, r2 = p3 - p2, r3 = p4 - p3
    // (the bisector planes), written out: the 3D mesher computes one sphere
    // per cell it makes. Each determinant keeps the operand order of
    // Matrix3x3::Determinant (cofactors of the first column), so the result
    // is bit for bit that of Solve3Equations. The sums and differences go
    // two at a time through pairs of lanes; every lane rounds as the scalar
    // expression would (a product's operands may swap, nothing else moves).
    typedef double Pair __attribute__((vector_size(16)));
    const Pair x12 = {p1.x, p2.x}, y12 = {p1.y, p2.y}, z12 = {p1.z, p2.z};
    const Pair x34 = {p3.x, p4.x}, y34 = {p3.y, p4.y}, z34 = {p3.z, p4.z};
    // Squared norms of p1, p2 and p3, p4.
    const Pair s12 = x12 * x12 + y12 * y12 + z12 * z12;
    const Pair s34 = x34 * x34 + y34 * y34 + z34 * z34;
    // (bx, by) and bz: half the differences of consecutive squared norms.
    const Pair sNext = {s12[1], s34[0]};
    const Pair bxy = (sNext - s12) / 2.0;
    const double bx = bxy[0], by = bxy[1], bz = (s34[1] - s34[0]) / 2.0;
    // Rows (m00 m01 m02) = r1, (m10 m11 m12) = r2, (m20 m21 m22) = r3.
    const Pair x23 = {p2.x, p3.x}, y23 = {p2.y, p3.y}, z23 = {p2.z, p3.z};
    const Pair rx = x23 - x12, ry = y23 - y12, rz = z23 - z12;  // (r1, r2) by axis
    const double m00 = rx[0], m01 = ry[0], m02 = rz[0];
    const double m10 = rx[1], m11 = ry[1], m12 = rz[1];
    const double m20 = p4.x - p3.x, m21 = p4.y - p3.y, m22 = p4.z - p3.z;
    // c0 = m11 m22 - m21 m12, c1 = m22 m01 - m21 m02; c2 = m12 m01 - m11 m02.
    const Pair c01 = Pair{m11, m01} * Pair{m22, m22} - Pair{m21, m21} * Pair{m12, m02};
    const double c0 = c01[0], c1 = c01[1], c2 = m12 * m01 - m11 * m02;
    // det = c0 m00 - c1 m10 + c2 m20 and dx = c0 bx - c1 by + c2 bz side by
    // side, then dy and dz.
    const Pair detDx = (Pair{c0, c0} * Pair{m00, bx} - Pair{c1, c1} * Pair{m10, by}) + Pair{c2, c2} * Pair{m20, bz};
    // Up to sign this is six times the volume, so the flatness test depends on the scale of the
    // model.
    const double det = detDx[0];
    if (std::fabs(det) < NullD())
        return 1;
    // dy = (by m22 - bz m12) m00 - (m22 bx - bz m02) m10 + (m12 bx - by m02) m20
    // dz = (m11 bz - m21 by) m00 - (bz m01 - m21 bx) m10 + (by m01 - m11 bx) m20
    const Pair a = Pair{by, m11} * Pair{m22, bz} - Pair{bz, m21} * Pair{m12, by};
    const Pair b = Pair{m22, bz} * Pair{bx, m01} - Pair{bz, m21} * Pair{m02, bx};
    const Pair c = Pair{m12, by} * Pair{bx, m01} - Pair{by, m11} * Pair{m02, bx};
    const Pair dyz = (a * m00 - b * m10) + c * m20;
    const Pair cxy = Pair{detDx[1], dyz[0]} / det;
    centre = GPointDouble(cxy[0], cxy[1], dyz[1] / det);
    sqRadius = GPointDouble::DistSquare(centre, p1);
    return 0;
}

int Util1::Sphere4PointsPair(const GPointDouble* const a[4], const GPointDouble* const b[4],
                             GPointDouble& centreA, double& sqRadiusA, GPointDouble& centreB, double& sqRadiusB)
{
    // Sphere4Points's scalar expressions, one sphere a lane: each lane
    // rounds exactly as the one-sphere code does (the 3D mesher makes its
    // cells' spheres two at a time).
    typedef double Pair __attribute__((vector_size(16)));
    Pair x[4], y[4], z[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        x[i] = Pair{a[i]->x, b[i]->x};
        y[i] = Pair{a[i]->y, b[i]->y};
        z[i] = Pair{a[i]->z, b[i]->z};
    }
    const SphereLanes<Pair> r = SolveSphereLanes(x, y, z);
    const double nullD = NullD();
    // Bit 1 marks the first sphere as flat and bit 2 the second, and a flat one's outputs stay
    // unwritten. Callers must test the bits separately: a result of 1 still comes with the second
    // sphere filled in.
    const int flat = (std::fabs(r.det[0]) < nullD ? 1 : 0) | (std::fabs(r.det[1]) < nullD ? 2 : 0);
    if (!(flat & 1)) {
        centreA = GPointDouble(r.cx[0], r.cy[0], r.cz[0]);
        sqRadiusA = GPointDouble::DistSquare(centreA, *a[0]);
    }
    if (!(flat & 2)) {
        centreB = GPointDouble(r.cx[1], r.cy[1], r.cz[1]);
        sqRadiusB = GPointDouble::DistSquare(centreB, *b[0]);
    }
    return flat;
}

double Util1::VolumeTetra(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3,
                          const GPointDouble& p4)
{
    // Relative to the centroid, so that far-off tetrahedra keep their digits.
    const GPointDouble g((p1.x + p2.x + p3.x + p4.x) / 4.0, (p1.y + p2.y + p3.y + p4.y) / 4.0,
                         (p1.z + p2.z + p3.z + p4.z) / 4.0);
    const GVector3 q1 = p1 - g, q2 = p2 - g, q3 = p3 - g, q4 = p4 - g;
    // The sign follows the order of the points: the origin and then the unit points on x, y and z
    // give -1/6, and swapping two points flips it.
    return ((q4 - q1) * ((q3 - q1) ^ (q2 - q1))) / 6.0;
}

// ---------------------------------------------------------------------------
// Fitting and criteria

namespace {

GPointDouble PointAt(void* const* points, int kind, unsigned i)
{
    // The array carries no type, so kind must match what it points to: 2 reads GPointSimple, any
    // other value GPointDouble.
    if (kind == 2)
        return GPointDouble(*static_cast<const GPointSimple*>(points[i]));
    return *static_cast<const GPointDouble*>(points[i]);
}

}  // namespace

void Util1::BestPlanePoints(void* const* points, int kind, unsigned n, GVector3& normal, GPointDouble& centroid)
{
    normal = GVector3();
    centroid = GPointDouble();
    if (n == 0)
        return;
    for (unsigned i = 0; i < n; ++i)
        centroid += PointAt(points, kind, i);
    centroid /= static_cast<double>(n);
    if (n < 3)
        return;
    if (n == 3) {
        const GPointDouble p0 = PointAt(points, kind, 0);
        normal = (PointAt(points, kind, 1) - p0) ^ (PointAt(points, kind, 2) - p0);
        normal.SetNormed();
        return;
    }

    GPointDouble lo, hi;
    GPointDouble::BoundingBox_Init(lo, hi);
    for (unsigned i = 0; i < n; ++i)
        PointAt(points, kind, i).BoundingBox_Update(lo, hi);
    const double extent[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    double m[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    double sums[3] = {0.0, 0.0, 0.0};
    // Points that share a coordinate exactly lie in an axis-aligned plane; the moments then stay
    // zero and Solve has the extents to go by.
    if (std::min({extent[0], extent[1], extent[2]}) != 0.0)
        for (unsigned i = 0; i < n; ++i) {
            const GPointDouble p = PointAt(points, kind, i);
            const double c[3] = {p.x - centroid.x, p.y - centroid.y, p.z - centroid.z};
            for (int r = 0; r < 3; ++r) {
                sums[r] += c[r];
                for (int s = r; s < 3; ++s)
                    m[r][s] += c[r] * c[s];
            }
        }
    m[1][0] = m[0][1];
    m[2][0] = m[0][2];
    m[2][1] = m[1][2];
    normal = PlaneMoments::Solve(m, sums, n, extent);
}

// Returns the unsigned correlation. For (0, 1), (1, 3) and (2, 5), sxy - my * sx is 13 - 9 = 4 and
// vx is 2, so the slope is 2, the intercept 1 and the result 1. slope and intercept are written
// only once both are known to be finite, and a result of 0 can come with or without them.
float Util1::LinearRegres(float* x, float* y, long n, float& slope, float& intercept)
{
    if (n <= 0)
        return 0.0f;
    long double sx = 0.0L, sy = 0.0L, sxy = 0.0L;
    for (long i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxy += static_cast<long double>(x[i]) * y[i];
    }
    const long double mx = sx / n, my = sy / n;
    long double vx = 0.0L, vy = 0.0L;
    for (long i = 0; i < n; ++i) {
        vx += (x[i] - mx) * (x[i] - mx);
        vy += (y[i] - my) * (y[i] - my);
    }
    if (!(vx >= 1e-35L))
        return 0.0f;
    const float s = static_cast<float>((sxy - my * sx) / vx);
    const float b = static_cast<float>(my - s * mx);
    if (!std::isfinite(s) || !std::isfinite(b))
        return 0.0f;
    slope = s;
    intercept = b;
    // A horizontal line has no correlation to speak of.
    if (!(vy > 0.0L))
        return 0.0f;
    const float r = static_cast<float>(std::fabs(s) * std::sqrt(vx / vy));
    return std::isfinite(r) ? r : 0.0f;
}

int Util1::AngleSumCriterion(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3,
                             const GVector3& n1, const GVector3& n2, double& value)
{
    double cosines[3];
    AngleSumCosines(p1, p2, p3, n1, n2, cosines);
    return AngleSumFromCosines(cosines, value);
}

namespace {

// The angle-sum criterion's constants, shared by the exact score and its
// bounds, which must agree on every test.
constexpr double AngleSumLimit = 2.9670597283903604;  // 170 degrees
constexpr double AngleSumTenDegrees = 0.17453292519943275;
constexpr double AngleSumPi = 3.14159265358979323846;

}  // namespace

// Returns 1 with value = 1 / s while the angles sum to less than the limit, otherwise 0 with a
// value that shrinks as an angle nears 180 degrees. With a at 175 degrees and the others zero,
// value is 0.0873 / 3.054 = 0.0286. An excess in a replaces the value; b1 and b2 scale it.
int AngleSumFromCosines(const double cosines[3], double& value)
{
    constexpr double Limit = AngleSumLimit;
    constexpr double TenDegrees = AngleSumTenDegrees;
    constexpr double Pi = AngleSumPi;
    const double a = std::acos(cosines[0]);
    const double b1 = std::acos(cosines[1]);
    const double b2 = std::acos(cosines[2]);
    const double s = a + b1 + b2;
    value = 1.0 / s;
    if (s < Limit)
        return 1;
    if (a > Limit)
        value = std::fabs(Pi - a) / s;
    if (b1 > Limit)
        value *= std::max(RelR(), std::fabs(Pi - b1) / TenDegrees);
    if (b2 > Limit)
        value *= std::max(RelR(), std::fabs(Pi - b2) / TenDegrees);
    return 0;
}

// True means the exact score fails too and its value lies between low and high, provided the
// approximate angles are within Margin. False means undecided, not passed, and calls for
// AngleSumFromCosines.
bool AngleSumFailBounds(const double cosines[3], double& low, double& high)
{
    double angles[3];
    AngleSumApproximateAngles(cosines, angles);
    return AngleSumFailBoundsOfAngles(angles, low, high);
}

bool AngleSumFailBoundsOfAngles(const double angles[3], double& low, double& high)
{
    // As AngleSumFromCosines, over angles known to within Margin: every
    // quantity below is bounded from both sides, and each test on an angle
    // must come out the same at both ends of its interval.
    constexpr double Limit = AngleSumLimit;
    constexpr double TenDegrees = AngleSumTenDegrees;
    constexpr double Pi = AngleSumPi;
    constexpr double Margin = 1e-7;
    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = angles[k] - Margin;
        hi[k] = angles[k] + Margin;
    }
    const double sumLow = lo[0] + lo[1] + lo[2];
    const double sumHigh = hi[0] + hi[1] + hi[2];
    if (!(sumLow > Limit))
        return false;  // may pass, or not a number
    double valueLow = 1.0 / sumHigh, valueHigh = 1.0 / sumLow;
    // An interval that straddles the limit is undecided, because the exact score could take either
    // branch. hi may pass Pi by the margin, hence the clamp at zero.
    if (lo[0] > Limit) {
        valueLow = std::max(0.0, Pi - hi[0]) / sumHigh;
        valueHigh = (Pi - lo[0]) / sumLow;
    } else if (hi[0] > Limit) {
        return false;
    }
    for (int k = 1; k < 3; ++k) {
        if (lo[k] > Limit) {
            valueLow *= std::max(RelR(), std::max(0.0, Pi - hi[k]) / TenDegrees);
            valueHigh *= std::max(RelR(), (Pi - lo[k]) / TenDegrees);
        } else if (hi[k] > Limit) {
            return false;
        }
    }
    // The margins are absolute and far above the roundings of either
    // computation; this covers their relative part.
    low = valueLow * (1.0 - 1e-12);
    high = valueHigh * (1.0 + 1e-12);
    return low > 0.0;
}

void Util1::SegmentBoxInFrame(GPointDouble& min, GPointDouble& max, const GVector3& axis, const GPointDouble& p1,
                              const GPointDouble& p2)
{
    Matrix3x3 frame;
    frame.InitLandmarkZ(axis);
    const GPointDouble m = frame * Mid(p1, p2);
    // Half the segment's length serves on all three axes, so the box is a cube that holds the
    // segment however the frame turns it: (0, 0, 0) to (3, 4, 0) gives 2.5.
    const double h = std::sqrt(GPointDouble::DistSquare(p1, p2)) / 2.0;
    min = GPointDouble(m.x - h, m.y - h, m.z - h);
    max = GPointDouble(m.x + h, m.y + h, m.z + h);
}
