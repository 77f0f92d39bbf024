/*
 * Reduces two vectors to a dot product, a signed sine term and the product of their lengths, from
 * which one shared helper picks the quadrant and the value within it. The 3D form first removes
 * from both vectors their part along the axis, then takes the sign from the axis.
 */
#include "core/runtime/VectorAngle.h"

#include <cmath>

#include "core/runtime/Util1.h"

namespace {

double Dot(const GVector3& a, const GVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

GVector3 Cross(const GVector3& a, const GVector3& b)
{
    return GVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// c: the dot product, s: the oriented sine term, lengths: |u| |v|;
// sineNegligible says whether the sine is below the angle tolerance.
double PseudoAngle(double c, double s, double lengths, bool sineNegligible, double t)
{
    // r is the absolute cosine: 60 degrees gives 1 - 0.5 = 0.5, 120 gives 1.5, 300 gives 3.5.
    double r = std::fabs(c) / lengths;
    if (r > 1.0)
        r = 1.0;
    if (r < t)
        return s > 0.0 ? 1.0 : 3.0;
    if (s == 0.0 || sineNegligible)
        return c > 0.0 ? 0.0 : 2.0;
    if (c > 0.0) {
        if (s > 0.0)
            return 1.0 - r;
        // Just below a full turn 3 + r can round to 4, which becomes 0 so that the result stays
        // below 4.
        return 3.0 + r == 4.0 ? 0.0 : 3.0 + r;
    }
    return s > 0.0 ? 1.0 + r : 3.0 - r;
}

} // namespace

double PseudoAngle2D(double ux, double uy, double vx, double vy)
{
    const double t = Util1::RelativeAccuracyGet();
    const double c = ux * vx + uy * vy;
    const double s = ux * vy - uy * vx;
    const double lengths = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
    return PseudoAngle(c, s, lengths, std::fabs(s) / lengths < t, t);
}

double PseudoAngle3D(const GVector3& axis, const GVector3& u, const GVector3& v)
{
    const double t = Util1::RelativeAccuracyGet();
    const double aa = Dot(axis, axis);
    GVector3 pu = u;
    GVector3 pv = v;
    if (aa > 0.0) {
        const double ku = Dot(u, axis) / aa;
        const double kv = Dot(v, axis) / aa;
        pu = GVector3(u.x - ku * axis.x, u.y - ku * axis.y, u.z - ku * axis.z);
        pv = GVector3(v.x - kv * axis.x, v.y - kv * axis.y, v.z - kv * axis.z);
    }
    const double uu = Dot(pu, pu);
    const double vv = Dot(pv, pv);
    const double c = Dot(pu, pv);
    const double s = Dot(Cross(pu, pv), axis);
    const double lengths = std::sqrt(uu) * std::sqrt(vv);
    // s carries the length of axis as a factor, so aa joins the divisor to leave the squared sine,
    // compared with t squared.
    return PseudoAngle(c, s, lengths, s * s / (aa * uu * vv) < t * t, t);
}
