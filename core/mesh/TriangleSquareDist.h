#pragma once
// The squared distance from p to the triangle of corners a, b, c, as
// GTriangle1::SquareDistPtTri answers for a triangle with those corners, bit
// for bit (region, normal and the quick tests against maxSquared alike):
// for copies of a triangle's corners kept where a search reads them
// together.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnCoreApi.h"

class GVector3;

// With the corners as x, y, z each and the null threshold
// (Util1::NullThresholdGet) read by the caller, as a search reads it once
// for many triangles: a triangle whose normal's square is below it counts as
// one without area.
VTNCORE_API double TriangleSquareDist(const double* a, const double* b, const double* c, const GPointDouble& p,
                                      signed char& region, GVector3& normal, float maxSquared,
                                      double nullThreshold);

inline double TriangleSquareDist(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c,
                                 const GPointDouble& p, signed char& region, GVector3& normal, float maxSquared)
{
    return TriangleSquareDist(&a.x, &b.x, &c.x, p, region, normal, maxSquared, Util1::NullThresholdGet());
}
