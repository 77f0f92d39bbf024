#pragma once
// Line2D: the line a x + b y + c = 0 of the XY plane, carrying a height z,
// for contour code that works in a plane.
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;

struct VTNCORE_API Line2D {
    // The line through p1 and p2 (directed from p1 to p2), at their mean
    // height.
    void Init(const GPointDouble& p1, const GPointDouble& p2);
    // The line through p perpendicular to line, at the height of p.
    void InitPerp(const GPointDouble& p, const Line2D& line);
    // The crossing of two lines, at their mean height: 1 with out.x and
    // out.y set; 0 with both zeroed when the lines are parallel or null.
    static int Intersect(GPointDouble& out, const Line2D& l1, const Line2D& l2);

    double a;
    double b;
    double c;
    double z;
};
