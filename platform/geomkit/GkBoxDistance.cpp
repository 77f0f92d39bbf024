#include "platform/geomkit/GkBoxDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace geomkit {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

double SquareDistAt(const double origin[3], const double direction[3], double t,
                    const AxisBox& box)
{
    const double p[3] = {origin[0] + t * direction[0], origin[1] + t * direction[1],
                         origin[2] + t * direction[2]};
    return SquareDistPointBox(p, box);
}

// The squared distance along the line is a sum of one convex piecewise
// quadratic per axis, whose pieces change where the line crosses the
// planes of the box faces. Between two such crossings it is one quadratic:
// its minimum on each piece, kept over all pieces, is the exact minimum.
double SquareDistParamBox(const double origin[3], const double direction[3], double tMin,
                          double tMax, const AxisBox& box, double* parameter)
{
    double cuts[8];
    int cutCount = 0;
    if (std::isfinite(tMin))
        cuts[cutCount++] = tMin;
    if (std::isfinite(tMax))
        cuts[cutCount++] = tMax;
    for (int i = 0; i < 3; ++i) {
        if (direction[i] == 0.0)
            continue;
        for (double side : {-1.0, 1.0}) {
            const double t = (box.center[i] + side * box.extent[i] - origin[i]) / direction[i];
            if (t > tMin && t < tMax)
                cuts[cutCount++] = t;
        }
    }
    // At most eight values: an insertion sort.
    for (int i = 1; i < cutCount; ++i)
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j)
            std::swap(cuts[j], cuts[j - 1]);

    // Pieces: (tMin or -inf, cut 0), (cut 0, cut 1), ..., (last cut, tMax or
    // +inf); an infinite end of the range adds the open piece beyond the
    // outermost cut.
    double bounds[10];
    int boundCount = 0;
    if (!std::isfinite(tMin))
        bounds[boundCount++] = -kInfinity;
    for (int i = 0; i < cutCount; ++i)
        bounds[boundCount++] = cuts[i];
    if (!std::isfinite(tMax))
        bounds[boundCount++] = kInfinity;

    double best = kInfinity;
    double bestT = 0.0;
    auto consider = [&](double t) {
        const double d = SquareDistAt(origin, direction, t, box);
        if (d < best) {
            best = d;
            bestT = t;
        }
    };
    if (boundCount == 1)
        consider(bounds[0]);
    for (int k = 0; k + 1 < boundCount; ++k) {
        const double a = bounds[k];
        const double b = bounds[k + 1];
        double probe;
        if (std::isfinite(a) && std::isfinite(b))
            probe = 0.5 * (a + b);
        else if (std::isfinite(b))
            probe = b - 1.0;
        else if (std::isfinite(a))
            probe = a + 1.0;
        else
            probe = 0.0;

        // f(t) = A t^2 + 2 B t + C on this piece.
        double quad = 0.0;
        double lin = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double x = origin[i] + probe * direction[i];
            const double low = box.center[i] - box.extent[i];
            const double high = box.center[i] + box.extent[i];
            double face;
            if (x < low)
                face = low;
            else if (x > high)
                face = high;
            else
                continue;
            quad += direction[i] * direction[i];
            lin += direction[i] * (origin[i] - face);
        }
        double t = quad > 0.0 ? -lin / quad : probe;
        t = std::clamp(t, a, b);
        if (!std::isfinite(t))
            t = probe;
        consider(t);
    }
    if (parameter)
        *parameter = bestT;
    return best;
}

}  // namespace

double SquareDistPointBox(const double point[3], const AxisBox& box)
{
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = std::abs(point[i] - box.center[i]) - box.extent[i];
        if (d > 0.0)
            sum += d * d;
    }
    return sum;
}

double SquareDistLineBox(const double origin[3], const double direction[3], const AxisBox& box,
                         double* parameter)
{
    return SquareDistParamBox(origin, direction, -kInfinity, kInfinity, box, parameter);
}

double SquareDistSegmentBox(const double start[3], const double end[3], const AxisBox& box,
                            double* parameter)
{
    const double direction[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    return SquareDistParamBox(start, direction, 0.0, 1.0, box, parameter);
}

}  // namespace geomkit
