/*
 * Resets a camera key or fits it to a set of components. FitComponents joins their bounding boxes
 * into one, and SphereOfBox turns that into target and radius.
 */
#include "app/shell/ViewKey.h"

#include <algorithm>
#include <cmath>

#include "scene/document/DComp.h"

void ViewKey::Init() { *this = ViewKey(); }

void ViewKey::SphereOfBox(const GPointDouble& lo, const GPointDouble& hi, GPointDouble& centre, double& radius)
{
    centre = GPointDouble((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    // For a box from (0,0,0) to (6,8,0) the half diagonal is 5 and the radius about 4.55.
    const double r = std::sqrt(GPointDouble::DistSquare(hi, centre)) / 1.1;
    radius = r < 1e-100 ? 1000 : r;
}

void ViewKey::FitComponents(TableSimpleOf<DComp>& components, const OpenGLScene* view)
{
    // Mode 2: every component given, visible or not (0 and 1 filter).
    constexpr int kAnyVisibility = 2;
    bool any = false;
    GPointDouble lo, hi;
    for (unsigned long i = 0; i < components.m_Count; ++i) {
        DComp* comp = components.GetAt(i);
        // Starts inside out, so a box that GetBoundingBox leaves untouched still has a.x > b.x and
        // is skipped below.
        GPointDouble a(2e100, 2e100, 2e100), b(-2e100, -2e100, -2e100);
        if (!comp || comp->GetBoundingBox(a, b, kAnyVisibility, view) != 0 || a.x > b.x)
            continue;
        // The first usable box is taken whole; joining it with the default lo and hi would draw
        // the origin into the result.
        if (!any) {
            lo = a, hi = b, any = true;
            continue;
        }
        lo = GPointDouble(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
        hi = GPointDouble(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
    }
    if (any)
        SphereOfBox(lo, hi, m_Target, m_Radius);
    else
        m_Target = GPointDouble(0, 0, 0), m_Radius = 1000;
    m_Zoom = 1;
}
