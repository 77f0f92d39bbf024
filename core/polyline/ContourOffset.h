#pragma once
// The steps of the planar contour offset (GMultiLine::ContourOffset), in the
// plane z = 0 of the offset's working frame. Each offset vertex carries an
// attached vector to the source point it was derived from, which the
// trimming reads back. tol is relative to the radius of the arcs.
#include "core/runtime/VtnCoreApi.h"

class GMultiLine;
class GPointDouble;
class GVector3;

// Appends to out the inner points of the arc of the circle (centre, radius)
// from p to q, halving it until each chord's middle lies within tol of the
// circle, at most depth levels; returns the number of points added.
VTNCORE_API long ContourOffsetArc(const GPointDouble& centre, const GPointDouble& p, const GPointDouble& q, float tol,
                                  double radius, long depth, GMultiLine& out);
// Cuts back the end of the offset h where it enters the band of points
// nearer than distance to the source segment a -> b: 1 when h was trimmed
// or restarted, else 0.
VTNCORE_API long ContourOffsetTrim(const GPointDouble& a, const GPointDouble& b, double distance, GMultiLine& h,
                                   float tol);
// Fills join with the offset points at the source vertex v, between the
// segment from previous to v (offset by in) and the one from v to next
// (offset by out): a rounded convex corner, a cut concave one. last is the
// last offset point so far, or null.
VTNCORE_API void ContourOffsetJoin(const GPointDouble& previous, const GPointDouble& v, const GPointDouble& next,
                                   const GVector3& in, const GVector3& out, double distance, const GPointDouble* last,
                                   float tol, GMultiLine& join);
