#pragma once
// Line2D: the line a x + b y + c = 0 of the XY plane, carrying a height z,
// for contour code that works in a plane. Inline: the cavity search of the
// meshers builds two bisectors and crosses them for every triangle it meets.
#include <cmath>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnCoreApi.h"

struct VTNCORE_API Line2D {
    // The line through p1 and p2 (directed from p1 to p2), at their mean
    // height.
    void Init(const GPointDouble& p1, const GPointDouble& p2)
    {
        a = p1.y - p2.y;
        b = p2.x - p1.x;
        c = p1.x * p2.y - p2.x * p1.y;
        z = (p1.z + p2.z) / 2.0;
    }
    // The line through p perpendicular to line, at the height of p.
    void InitPerp(const GPointDouble& p, const Line2D& line)
    {
        a = line.b;
        b = -line.a;
        c = p.y * line.a - p.x * line.b;
        z = p.z;
    }
    // The crossing of two lines, at their mean height: 1 with out.x and
    // out.y set; 0 with both zeroed when the lines are parallel or null.
    static int Intersect(GPointDouble& out, const Line2D& l1, const Line2D& l2)
    {
        out.z = (l1.z + l2.z) / 2.0;
        const double s = std::fabs(l1.a) + std::fabs(l1.b) + std::fabs(l2.a) + std::fabs(l2.b);
        const double d = l1.a * l2.b - l1.b * l2.a;
        if (s < Util1::NullThresholdGet() || std::fabs(d) / s < Util1::RelativeAccuracyGet()) {
            out.x = 0.0;
            out.y = 0.0;
            return 0;
        }
        out.x = (l1.b * l2.c - l2.b * l1.c) / d;
        out.y = (l1.c * l2.a - l2.c * l1.a) / d;
        return 1;
    }

    double a;
    double b;
    double c;
    double z;
};
