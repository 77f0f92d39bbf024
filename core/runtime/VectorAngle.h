#pragma once
// Angles between vectors: the cosine, the angle in radians, and the oriented
// pseudo-angle in [0, 4) (0 at 0 degrees, 1 at 90, 2 at 180, 3 at 270),
// which grows with the angle and sorts directions around a point without
// trigonometry. None of them throws.
#include <cmath>

#include "core/runtime/GVector3.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnCoreApi.h"

// u.v / sqrt(|u|^2 |v|^2) clamped to [-1, 1]; 1 when either squared length
// is below the null threshold for doubles. Inline: the swap searches weigh
// millions of normal angles.
inline double VectorCosAngle(const GVector3& u, const GVector3& v)
{
    const double uu = u.x * u.x + u.y * u.y + u.z * u.z;
    const double vv = v.x * v.x + v.y * v.y + v.z * v.z;
    const double threshold = Util1::NullThresholdGet();
    if (uu < threshold || vv < threshold)
        return 1.0;
    const double c = (u.x * v.x + u.y * v.y + u.z * v.z) / std::sqrt(uu * vv);
    return c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
}
// Arc cosine of VectorCosAngle, in radians.
inline double VectorAngle(const GVector3& u, const GVector3& v)
{
    return std::acos(VectorCosAngle(u, v));
}
// A lower bound of VectorAngle without its arc cosine: the chord
// 2 sin(a / 2) = sqrt(2 (1 - cos a)) never exceeds the angle a, and the
// factor keeps it below the rounded arc cosine where both nearly agree.
inline double VectorAngleLowerBound(const GVector3& u, const GVector3& v)
{
    return std::sqrt(2.0 * (1.0 - VectorCosAngle(u, v))) * (1.0 - 1e-12);
}
// A lower bound of std::acos(c), within 2e-4 of it, for orderings that
// need the arc cosine only when the bound cannot settle them. The cubic in
// |c| times sqrt(1 - |c|) follows the arc cosine of [0, 1] to 7e-5 (the
// negative half by acos(c) = pi - acos(-c)); the margin of 1e-4 covers that
// and the rounding. Unlike the chord bound above, which never exceeds 2, it
// stays tight for wide angles. Never negative; not a number for one.
inline double ArcCosLowerBound(double c)
{
    constexpr double Pi = 3.14159265358979323846;
    const double x = std::fabs(c);
    const double r = std::sqrt(1.0 - x) * (1.5707288 + x * (-0.2121144 + x * (0.0742610 + x * -0.0187293)));
    const double bound = (c < 0.0 ? Pi - r : r) - 1e-4;
    return bound < 0.0 ? 0.0 : bound;
}
// Counter-clockwise pseudo-angle from (ux, uy) to (vx, vy).
VTNCORE_API double PseudoAngle2D(double ux, double uy, double vx, double vy);
// Pseudo-angle from u to v projected onto the plane normal to axis,
// counter-clockwise about the axis.
VTNCORE_API double PseudoAngle3D(const GVector3& axis, const GVector3& u, const GVector3& v);
