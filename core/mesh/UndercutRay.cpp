#include "core/mesh/UndercutRay.h"

#include <cmath>
#include <cstdlib>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

long UndercutRayClosest(const GMultiLine* polyline, const GPointDouble& o, const GVector3& v, double* squared,
                        GPointDouble* nearest)
{
    if (squared)
        *squared = 1e200;
    const unsigned long n = polyline ? polyline->GetNumber() : 0;
    if (n == 0)
        return -1;
    GPointDouble oProj;
    Util1::ProjPtPlane(oProj, v, o);
    double best = -1.0;
    long index = -1;
    GPointDouble q(0.0, 0.0, 0.0);
    for (unsigned long i = 0; i + 1 < n; ++i) {
        GPointDouble a = *polyline->GetVertex(i);
        GPointDouble b = *polyline->GetVertex(i + 1);
        const double g = (a - o) * v;
        const double h = (b - o) * v;
        if (g > 0.0 && h > 0.0) {
        } else if (g > 0.0 && h <= 0.0) {
            GPointDouble cut;
            if (Util1::IntPlaneLine(cut, o, v, a, b, 1) != 1)
                continue;
            b = cut;
        } else if (g <= 0.0 && h > 0.0) {
            GPointDouble cut;
            if (Util1::IntPlaneLine(cut, o, v, a, b, 1) != 1)
                continue;
            a = cut;
        } else {
            continue;
        }
        GPointDouble ap, bp;
        Util1::ProjPtPlane(ap, v, a);
        Util1::ProjPtPlane(bp, v, b);
        GPointDouble foot;
        const float tr = static_cast<float>(Util1::ProjPtLine(foot, oProj, ap, bp, 0));
        GPointDouble x;
        if (tr < 0.0f)
            x = ap;
        else if (tr > 1.0f)
            x = bp;
        else
            x = foot;
        const double s = GPointDouble::DistSquare(x, oProj);
        if (s <= best || best == -1.0) {
            best = s;
            index = static_cast<long>(i);
            if (tr < 0.0f)
                q = a;
            else if (tr > 1.0f)
                q = b;
            else
                q = GPointDouble((1.0 - tr) * a.x + tr * b.x, (1.0 - tr) * a.y + tr * b.y, (1.0 - tr) * a.z + tr * b.z);
        }
    }
    if (squared)
        *squared = best;
    if (nearest) {
        nearest->x = q.x;
        nearest->y = q.y;
        nearest->z = q.z;
    }
    return index;
}

int UndercutHitCompare(const void* a, const void* b)
{
    const float va = (*static_cast<GPointDoubleCol* const*>(a))->color.GetValueF();
    const float vb = (*static_cast<GPointDoubleCol* const*>(b))->color.GetValueF();
    if (vb > va)
        return -1;
    if (va > vb)
        return 1;
    return 0;
}

long UndercutRayHits(const TableSimpleOf<GMultiLine>& polylines, const GPointDouble& o, const GVector3& v,
                     TableSimpleOf<GPointDoubleCol>& hits)
{
    for (unsigned long i = 0; i < polylines.m_Count; ++i) {
        auto* hit = new GPointDoubleCol(0.0, 0.0, 0.0);
        double d = 0.0;
        if (UndercutRayClosest(polylines.GetAt(i), o, v, &d, hit) == -1) {
            delete hit;
            continue;
        }
        hit->color.SetValue(static_cast<float>(d));
        hits.RecordNewElm_I(hit);
    }
    if (hits.m_Count > 1)
        std::qsort(hits.m_Slots + hits.m_Start, hits.m_Count, sizeof(void*), &UndercutHitCompare);
    return 0;
}

iS3_Undercut::iS3_Undercut(GPolyhedron* mesh, GPointDouble* point, TableSimpleOf<GMultiLine>* segments,
                           GVector3 direction, float rayLength, float share, Thermometer* parent)
    : VtnThreadFunc(share, parent), m_Mesh(mesh), m_Point(point), m_Segments(segments), m_Direction(direction),
      m_RayLength(rayLength)
{
}

void iS3_Undercut::Run()
{
    // The moving of the point is the undercut removal's own step.
    throw E_ImpossibleOperation();
}
