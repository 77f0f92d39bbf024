/*
 * Creates, fills and frees the record hung on a triangle's m_Link. Compute chains Attach and
 * ComputeGeometry; a caller that uses the two apart must attach first, because ComputeGeometry
 * writes into a record it expects to find.
 */
#include "core/meshops/RemeshDevTriData.h"

#include <cmath>
#include <new>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"

RemeshDevTriData* RemeshDevTriData::Attach(GTriangle1* t)
{
    RemeshDevTriData* r = Of(t);
    if (!r) {
        r = new (std::nothrow) RemeshDevTriData();
        if (!r)
            throw E_NotEnoughMemory();
        t->m_Link = r;
    }
    // A record found in place keeps its m_Points; only the edge states start again.
    r->m_Flags = 0;
    return r;
}

void RemeshDevTriData::ComputeGeometry(GTriangle1* t)
{
    RemeshDevTriData* r = Of(t);
    const GPointDouble& a = *t->m_Vertex[0];
    const GPointDouble& b = *t->m_Vertex[1];
    const GPointDouble& c = *t->m_Vertex[2];
    GVector3 e0 = b - a, e1 = c - b, e2 = a - c;
    GVector3 n = e0 ^ e1;
    const double nn = n.Norm();
    if (nn > 0.0)
        n /= nn;
    r->m_Normal[0] = static_cast<float>(n.x);
    r->m_Normal[1] = static_cast<float>(n.y);
    r->m_Normal[2] = static_cast<float>(n.z);
    auto unit = [](GVector3 v) {
        const double l = v.Norm();
        return l > 0.0 ? v / l : v;
    };
    e0 = unit(e0);
    e1 = unit(e1);
    e2 = unit(e2);
    auto angle = [](const GVector3& u, const GVector3& v) {
        // Consecutive edges meet at the exterior angle, so the dot product is negated to get the
        // interior one: in an equilateral triangle it is -0.5, and acos(0.5) gives 60 degrees. The
        // clamp keeps rounding from pushing acos out of its domain.
        const double d = -(u * v);
        return static_cast<float>(std::acos(d < -1.0 ? -1.0 : (d > 1.0 ? 1.0 : d)));
    };
    r->m_Angle[1] = angle(e0, e1);
    r->m_Angle[2] = angle(e1, e2);
    r->m_Angle[0] = 3.1415925f - r->m_Angle[1] - r->m_Angle[2];
}

RemeshDevTriData* RemeshDevTriData::Compute(GTriangle1* t)
{
    RemeshDevTriData* r = Attach(t);
    ComputeGeometry(t);
    return r;
}

void RemeshDevTriData::Free(GTriangle1* t)
{
    delete Of(t);
    t->m_Link = nullptr;
}
