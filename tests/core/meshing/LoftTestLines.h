#pragma once
// Polylines for the loft and junction tests.
#include <cmath>
#include <initializer_list>

#include "core/polyline/GMultiLine.h"

namespace lofttest {

// n points on a circle of radius r at height z, closed (first point again).
inline GMultiLine Circle(int n, double r, double z, double phase = 0.0, bool clockwise = false)
{
    GMultiLine line;
    for (int i = 0; i < n; ++i) {
        const double a = phase + (clockwise ? -1 : 1) * 2.0 * M_PI * i / n;
        line.InsertLast(GPointDouble(r * std::cos(a), r * std::sin(a), z), -1.0f);
    }
    line.Close();
    return line;
}

inline GMultiLine Open(std::initializer_list<GPointDouble> points)
{
    GMultiLine line;
    for (const GPointDouble& p : points)
        line.InsertLast(p, -1.0f);
    return line;
}

}  // namespace lofttest
