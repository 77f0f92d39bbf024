// The single point's answer to a selection rectangle: defined beside the
// polyline entity, which the point entity knows only by name.
#include "core/runtime/GPointComp.h"

#include <algorithm>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"

long GPointComp::IsSelected(GMultiLine& polyline, int, unsigned long kindMask)
{
    if (!(kindMask & GCompSel::KindPoint))
        return 0;
    GVector3 n;
    GPointDouble origin;
    if (polyline.GetNormal(n, origin) != 0)
        return 0;
    const GPointDouble& c0 = *polyline.GetVertex(0);
    const GPointDouble& c1 = *polyline.GetVertex(1);
    const GPointDouble& c2 = *polyline.GetVertex(2);
    const GPointDouble& p = *this;
    // Two slabs across the rectangle, each bounded by a pair of its
    // opposite edges.
    const GVector3 u = n ^ (c0 - c1);
    const GVector3 w = n ^ (c1 - c2);
    const auto within = [&p](const GVector3& axis, const GPointDouble& a, const GPointDouble& b) {
        const double ea = axis * a, eb = axis * b, ep = axis * p;
        return std::min(ea, eb) <= ep && ep <= std::max(ea, eb);
    };
    return within(u, c0, c2) && within(w, c0, c2) ? 1 : 0;
}
