/*
 * Derives line coefficients from points and crosses two lines by Cramer's rule.
 */
#include "core/runtime/Line2D.h"

#include <cmath>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/Util1.h"

void Line2D::Init(const GPointDouble& p1, const GPointDouble& p2)
{
    a = p1.y - p2.y;
    b = p2.x - p1.x;
    c = p1.x * p2.y - p2.x * p1.y;
    z = (p1.z + p2.z) / 2.0;
}

void Line2D::InitPerp(const GPointDouble& p, const Line2D& line)
{
    // For the line from (0, 0) to (2, 0), a = 0 and b = 2; through (1, 0) this gives 2x - 2 = 0.
    a = line.b;
    b = -line.a;
    c = p.y * line.a - p.x * line.b;
    z = p.z;
}

int Line2D::Intersect(GPointDouble& out, const Line2D& l1, const Line2D& l2)
{
    out.z = (l1.z + l2.z) / 2.0;
    const double s = std::fabs(l1.a) + std::fabs(l1.b) + std::fabs(l2.a) + std::fabs(l2.b);
    const double d = l1.a * l2.b - l1.b * l2.a;
    // The null test comes first because s divides next; dividing by s makes the parallel test less
    // dependent on coefficient size.
    if (s < Util1::NullThresholdGet() || std::fabs(d) / s < Util1::RelativeAccuracyGet()) {
        out.x = 0.0;
        out.y = 0.0;
        return 0;
    }
    out.x = (l1.b * l2.c - l2.b * l1.c) / d;
    out.y = (l1.c * l2.a - l2.c * l1.a) / d;
    return 1;
}
