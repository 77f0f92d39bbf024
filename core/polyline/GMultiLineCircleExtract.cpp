// GMultiLine::CircleExtract: the circle a polyline's vertices follow near a
// picked point (a section or contour through a round hole or boss).
#include <algorithm>
#include <cmath>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Util1.h"

long GMultiLine::CircleExtract(GPointDouble picked, GPointDouble& centre, double& radius, GVector3& axis,
                               char* error)
{
    long stage = 2;
    try {
        const long n = static_cast<long>(GetNumber());
        double dist = 0;
        GPointDouble proj;
        const long b = GetClosestProjPoint(picked, nullptr, 0, &dist, &proj);
        if (b < 0 || b > n)
            return 2;
        // The groups nearest the pick first: b, b+1, b-1, ... b+3, b-3.
        const long offsets[7] = {0, 1, -1, 2, -2, 3, -3};
        stage = 3;
        bool anyGroup = false;
        for (long k : offsets) {
            const long i = b + k;
            if (i - 2 < 0 || i + 2 >= n)
                continue;
            if (!anyGroup) {
                anyGroup = true;
                stage = 4;
            }
            const GPointDouble pm2 = *GetElm(i - 2), pm1 = *GetElm(i - 1), p0 = *GetElm(i);
            const GPointDouble pp1 = *GetElm(i + 1), pp2 = *GetElm(i + 2);
            GPointDouble c;
            double sq = 0;
            if (Util1::Circle3Points3D(c, sq, p0, pm2, pp2) != 0)
                continue;  // aligned
            const double r = std::sqrt(sq);
            const double tolerance = std::max(r / 1000.0, static_cast<double>(Util1::AbsoluteAccuracyGet()));
            if (std::fabs(GPointDouble::Distance(c, pm1) - r) > tolerance ||
                std::fabs(GPointDouble::Distance(c, pp1) - r) > tolerance)
                continue;
            GVector3 n1 = GVector3::GetNormal(c, pm2, pp2, 0);
            // Ends on a diameter leave the centre on their chord: the plane
            // of the three vertices then gives the axis.
            if (n1.SquareNorm() <= sq * sq * 1e-24)
                n1 = GVector3::GetNormal(pm2, p0, pp2, 0);
            if (n1.SquareNorm() == 0.0)
                continue;
            n1.SetNormed();
            centre = c;
            radius = r;
            axis = n1;
            return 0;
        }
        return anyGroup ? 1 : 3;
    } catch (...) {
        if (error)
            E_Exception::CatchToBuffer(error);
        return stage;
    }
}
