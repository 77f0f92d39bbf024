/*
 * Turns a cloud's box and the caller's arguments into the fixed numbers of a meshing run. The box
 * is first moved so that the stored origin falls at zero, then checked, and the later bounds are
 * built from that moved box. The size rule and the deviation rule don't depend on the box, except
 * that a zero size is taken from the cloud's largest dimension.
 */
#include "core/meshing/Direct3DMeshSettings.h"

#include <algorithm>
#include <cmath>

#include "core/cloud/GCloudHeader.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Util1.h"

Direct3DMeshSettings Direct3DMeshSettings::Compute(const GCloudHeader& header, float deviation, float tolerance,
                                                   double size)
{
    Direct3DMeshSettings s;
    const GPointDouble origin = header.StoredToWorld(GPointDouble(0, 0, 0));
    s.shift = GVector3(-origin.x, -origin.y, -origin.z);
    const GPointDouble lo = header.GetLowerPoint() + s.shift;
    const GPointDouble hi = header.GetUpperPoint() + s.shift;
    // Finiteness comes first because a NaN would pass the comparisons below, which are false for
    // it.
    for (double v : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z})
        if (!std::isfinite(v))
            throw E_InconsistentValue();
    if (hi.x < lo.x || hi.y < lo.y || hi.z < lo.z)
        throw E_InconsistentValue();

    s.size = size != 0.0 ? std::fabs(size) : header.GetMaxDimension() / 100;
    // The sign of size still counts here: size -2 with tolerance 0 offers every point, while size
    // 2 gives spacing2 = 1, the square of half the size.
    if (size > 0.0 || tolerance != 0.0f) {
        s.allPoints = false;
        s.spacing2 = s.size * s.size / 4;
    } else {
        s.allPoints = true;
        s.spacing2 = 0.0;
    }
    s.minFace2 = static_cast<double>(deviation) * deviation / 4;

    // Twice the extent plus one unit of margin on each side: never flat.
    const GVector3 h((hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2);
    s.lower = GPointDouble(lo.x - 1 - h.x, lo.y - 1 - h.y, lo.z - 1 - h.z);
    s.upper = GPointDouble(hi.x + 1 + h.x, hi.y + 1 + h.y, hi.z + 1 + h.z);
    const GPointDouble& l = s.lower;
    const GPointDouble& u = s.upper;
    const GPointDouble c((l.x + u.x) / 2, (l.y + u.y) / 2, (l.z + u.z) / 2);
    s.radius2 = (u - l).SquareNorm();
    const GPointDouble spheres[3][4] = {
        {GPointDouble(l.x, l.y, u.z), GPointDouble(u.x, u.y, u.z), GPointDouble(u.x, l.y, u.z),
         GPointDouble(c.x, c.y, hi.z)},
        {GPointDouble(u.x, l.y, l.z), GPointDouble(u.x, u.y, u.z), GPointDouble(u.x, l.y, u.z),
         GPointDouble(hi.x, c.y, c.z)},
        {GPointDouble(u.x, l.y, l.z), GPointDouble(l.x, l.y, l.z), GPointDouble(u.x, l.y, u.z),
         GPointDouble(c.x, lo.y, c.z)}};
    // Each sphere passes through three corners of a grown face and the middle of the cloud's own
    // face behind it. For a flat cloud of 10 by 10 by 0 the top one has squared radius near 14762,
    // far above the squared diagonal of 972. A nonzero return leaves the bound as it was.
    for (const auto& q : spheres) {
        GPointDouble centre;
        double r2;
        if (Util1::Sphere4Points(q[0], q[1], q[2], q[3], centre, r2) == 0)
            s.radius2 = std::max(s.radius2, r2);
    }
    return s;
}
