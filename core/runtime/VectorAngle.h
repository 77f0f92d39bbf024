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
// is below threshold (the null threshold for doubles). Inline: the swap
// searches weigh millions of normal angles.
inline double VectorCosAngle(const GVector3& u, const GVector3& v, double threshold)
{
    const double uu = u.x * u.x + u.y * u.y + u.z * u.z;
    const double vv = v.x * v.x + v.y * v.y + v.z * v.z;
    if (uu < threshold || vv < threshold)
        return 1.0;
    const double c = (u.x * v.x + u.y * v.y + u.z * v.z) / std::sqrt(uu * vv);
    return c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
}
// The same with the null threshold of the moment: loops over many vectors
// read the threshold once and pass it.
inline double VectorCosAngle(const GVector3& u, const GVector3& v)
{
    return VectorCosAngle(u, v, Util1::NullThresholdGet());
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
// Counter-clockwise pseudo-angle from (ux, uy) to (vx, vy).
VTNCORE_API double PseudoAngle2D(double ux, double uy, double vx, double vy);
// Pseudo-angle from u to v projected onto the plane normal to axis,
// counter-clockwise about the axis.
VTNCORE_API double PseudoAngle3D(const GVector3& axis, const GVector3& u, const GVector3& v);
