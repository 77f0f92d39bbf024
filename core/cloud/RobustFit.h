#pragma once
// RobustFit: the outer loop shared by the robust circle, sphere and cylinder
// fits. The plain fit runs on the whole cloud, then up to ten times on the
// points left after the worst-scoring ones are set aside; the kept and the
// rejected points come back with their signed deviation from the shape as
// their value.
#include <cmath>
#include <functional>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GCloud;

class VTNCORE_API RobustFit {
public:
    // Where the current shape lies: its centre (a sphere) or a point and
    // the unit direction of its axis line (a circle, a cylinder), and its
    // radius.
    struct Geometry {
        GPointDouble at;
        GVector3 unit;
        bool line = false;
        double radius = 0.0;

        // The distance of a point to the centre or to the axis line.
        double Distance(const GPointDouble& p) const
        {
            GVector3 d = p - at;
            if (line)
                d = d - unit * (d * unit);
            return std::sqrt(d.SquareNorm());
        }
    };

    struct Shape {
        // Fewest points the plain fit accepts.
        unsigned long minimum = 3;
        // Points are scored from the last index to the first.
        bool lastToFirst = true;
        // Distance over radius under which a point lies "on the axis" and
        // is left out first.
        double tooClose = 0.01;
        // Points outside (or inside) the shape score twice their deviation.
        bool doubleOutside = false, doubleInside = false;
        // Runs the plain fit on the cloud, the outline only when asked;
        // 0 on success.
        std::function<long(GCloud& cloud, bool withOutline)> fit;
        // The current shape.
        std::function<Geometry()> geometry;
        // Called before every refit (the cylinder puts its axis back).
        std::function<void()> beforeRefit;
    };

    // 0 on success, 1 on failure; every exception is caught. The two
    // deviations are those of the last plain fit (1 when none succeeded).
    static long Run(GCloud& cloud, unsigned long count, const Shape& shape, float& maxDeviation,
                    float& rmsDeviation, GCloud* rejected, GCloud* kept);

    // Gives each point of the cloud its signed deviation as value: as a
    // float for point type 1, else as a 7-bit component (point type 3); a
    // point nearer than a hundredth of the radius to the centre or the axis
    // gets none. The gradient range follows the values.
    static void Colour(GCloud& cloud, const Geometry& shape);
};
