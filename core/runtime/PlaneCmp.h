#pragma once
// PlaneCmp: the tolerant comparisons of points in the XY plane, inline and
// with their tolerances passed in, for loops that run them millions of
// times: the caller reads the process-wide tolerances once instead of on
// every call. Cmp::EqualA2D and Cmp::Aligned2D are these with the library's
// values.
#include "core/runtime/GPointDouble.h"

class PlaneCmp {
public:
    PlaneCmp() = delete;

    // Squared distance in XY below limit2.
    static bool Equal(const GPointDouble& a, const GPointDouble& b, double limit2)
    {
        const double dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy < limit2;
    }

    // Whether a, b and c lie on one line in XY: a coincides with b or c
    // (squared distance below nullThreshold), or the squared sines of the
    // angles at a and at c are both below tol (the one at c only counts
    // while b and c are apart).
    static bool Aligned(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c, double nullThreshold,
                        float tol)
    {
        const double abx = b.x - a.x, aby = b.y - a.y;
        const double acx = c.x - a.x, acy = c.y - a.y;
        if (abx * abx + aby * aby < nullThreshold || acx * acx + acy * acy < nullThreshold)
            return true;
        if (SquareSine(abx, aby, acx, acy) >= tol)
            return false;
        const double cbx = b.x - c.x, cby = b.y - c.y;
        if (cbx * cbx + cby * cby < nullThreshold)
            return true;
        return SquareSine(-acx, -acy, cbx, cby) < tol;
    }

private:
    // Squared sine of the angle between u and v (both non-null).
    static double SquareSine(double ux, double uy, double vx, double vy)
    {
        const double c = ux * vy - uy * vx;
        return c * c / ((ux * ux + uy * uy) * (vx * vx + vy * vy));
    }
};
