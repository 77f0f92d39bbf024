/*
 * Derives a segment's line data from its ends and matches points to those ends; UpdateLine has to
 * run again whenever start or end changes.
 */
#include "core/spatial/VtnSeg3D.h"

#include <cmath>

#include "core/runtime/Util1.h"

VTN_BLOCKPOOL_DEFINE(VtnSeg3D, 1024)

void VtnSeg3D::UpdateLine()
{
    const GVector3 d = end - start;
    length = std::sqrt(d * d);
    // Coinciding ends would otherwise divide by zero.
    direction = length > 0.0 ? d / length : GVector3();
    startProjection = direction * GVector3(start.x, start.y, start.z);
}

int VtnSeg3D::EndAt(const GPointDouble& p) const
{
    const double eps2 = Util1::AbsoluteAccuracyGetSquare();
    const double d0 = GPointDouble::DistSquare(start, p), d1 = GPointDouble::DistSquare(end, p);
    if (d0 < eps2 || d1 < eps2)
        return d1 < d0 ? 1 : 0;
    return 2;
}
