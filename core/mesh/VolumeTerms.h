#pragma once
// A mesh's signed volume as a sum of tetrahedra from one point near the
// mesh (the middle of its box), so that a mesh far from the origin loses no
// precision to cancellation. GetVolume and the solid check add the same
// terms, in different orders: they take them from here.
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"

// The point the tetrahedra share: the middle of the mesh's box, or the
// origin when the mesh has no box.
inline GPointDouble VolumeOrigin(const GPolyhedron& mesh)
{
    GPointDouble lo, hi;
    if (mesh.GetBoundingBox(lo, hi, 0) == 0)
        return GPointDouble((lo.x + hi.x) * 0.5, (lo.y + hi.y) * 0.5, (lo.z + hi.z) * 0.5);
    return GPointDouble(0.0, 0.0, 0.0);
}

// The signed volume of the tetrahedron (o, t's corners).
inline double VolumeTerm(const GTriangle1& t, const GPointDouble& o)
{
    const GVector3 a = *t.m_Vertex[0] - o;
    const GVector3 b = *t.m_Vertex[1] - o;
    const GVector3 c = *t.m_Vertex[2] - o;
    return ((a ^ b) * c) / 6.0;
}
