#pragma once
// Angles between vectors: the cosine, the angle in radians, and the oriented
// pseudo-angle in [0, 4) (0 at 0 degrees, 1 at 90, 2 at 180, 3 at 270),
// which grows with the angle and sorts directions around a point without
// trigonometry. None of them throws.
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

// u.v / sqrt(|u|^2 |v|^2) clamped to [-1, 1]; 1 when either squared length
// is below the null threshold for doubles.
VTNCORE_API double VectorCosAngle(const GVector3& u, const GVector3& v);
// Arc cosine of VectorCosAngle, in radians.
VTNCORE_API double VectorAngle(const GVector3& u, const GVector3& v);
// Counter-clockwise pseudo-angle from (ux, uy) to (vx, vy).
VTNCORE_API double PseudoAngle2D(double ux, double uy, double vx, double vy);
// Pseudo-angle from u to v projected onto the plane normal to axis,
// counter-clockwise about the axis.
VTNCORE_API double PseudoAngle3D(const GVector3& axis, const GVector3& u, const GVector3& v);
