#pragma once
// The in-circle determinant of the plane Delaunay tests.
#include "core/runtime/GPointDouble.h"

// Positive when d lies inside the circle through a, b and c (taken
// counter-clockwise), zero on it; worked out in coordinates relative to d.
// scale receives the sum of the squared distances it is made of, for callers
// that want the determinant clear of rounding.
inline double InCircleDeterminant(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c,
                                  const GPointDouble& d, double& scale)
{
    const double adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y, cdx = c.x - d.x,
                 cdy = c.y - d.y;
    scale = (adx * adx + ady * ady + bdx * bdx + bdy * bdy + cdx * cdx + cdy * cdy);
    return (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) - (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
           (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
}
