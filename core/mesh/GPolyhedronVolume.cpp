// Signed volume of a closed mesh as a sum of tetrahedra, and the area of a
// mesh with its centre.
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/VolumeTerms.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"

double GPolyhedron::GetVolume(GPointDouble* centre) const
{
    const unsigned long count = m_Triangles.GetCount();
    if (count == 0)
        return 0.0;
    // An open mesh encloses nothing: its sum would depend on the origin.
    if (centre)
        *centre = GPointDouble(0.0, 0.0, 0.0);
    for (unsigned long i = 0; i < count; ++i) {
        const GTriangle1* t = m_Triangles.GetAt(i);
        if (!t->m_Neighbour[0] || !t->m_Neighbour[1] || !t->m_Neighbour[2])
            return 0.0;
    }
    const GPointDouble o = VolumeOrigin(*this);
    long double volume = 0.0L;
    long double gx = 0.0L, gy = 0.0L, gz = 0.0L;
    for (unsigned long i = 0; i < count; ++i) {
        const GTriangle1* t = m_Triangles.GetAt(i);
        const double v = VolumeTerm(*t, o);
        volume += v;
        // The centroid's long-double sums only when asked for: the volume
        // alone is asked of every input of the Booleans.
        if (!centre)
            continue;
        // The centroid of the tetrahedron (o, a, b, c) is (a + b + c) / 4.
        const GVector3 a = *t->m_Vertex[0] - o;
        const GVector3 b = *t->m_Vertex[1] - o;
        const GVector3 c = *t->m_Vertex[2] - o;
        gx += v * (a.x + b.x + c.x) / 4.0;
        gy += v * (a.y + b.y + c.y) / 4.0;
        gz += v * (a.z + b.z + c.z) / 4.0;
    }
    if (centre) {
        if (volume != 0.0L)
            *centre = GPointDouble(o.x + static_cast<double>(gx / volume), o.y + static_cast<double>(gy / volume),
                                   o.z + static_cast<double>(gz / volume));
        else
            *centre = o;
    }
    return static_cast<double>(volume);
}

double GPolyhedron::GetSurface(GPointDouble* centre) const
{
    double total = 0.0, gx = 0.0, gy = 0.0, gz = 0.0;
    for (unsigned long i = 0; i < m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m_Triangles.GetAt(i);
        const double a = t->GetSurface();
        total += a;
        if (!centre)
            continue;
        gx += a * (t->m_Vertex[0]->x + t->m_Vertex[1]->x + t->m_Vertex[2]->x);
        gy += a * (t->m_Vertex[0]->y + t->m_Vertex[1]->y + t->m_Vertex[2]->y);
        gz += a * (t->m_Vertex[0]->z + t->m_Vertex[1]->z + t->m_Vertex[2]->z);
    }
    if (centre && total > 0.0)
        *centre = GPointDouble(gx / (3.0 * total), gy / (3.0 * total), gz / (3.0 * total));
    return total;
}
