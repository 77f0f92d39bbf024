#pragma once
// The squared distance from p to the triangle of corners a, b, c, as
// GTriangle1::SquareDistPtTri answers for a triangle with those corners, bit
// for bit (region, normal and the quick tests against maxSquared alike):
// for copies of a triangle's corners kept where a search reads them
// together.
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
class GVector3;

VTNCORE_API double TriangleSquareDist(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c,
                                      const GPointDouble& p, signed char& region, GVector3& normal,
                                      float maxSquared);
