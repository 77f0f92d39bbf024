// The junction curve between two points on border edges of meshes: it
// leaves each mesh across the picked edge.
#include "core/mesh/GTriangle1.h"
#include "core/polyline/UJoinLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"

namespace {

GVector3 UnitNormal(const GTriangle1& t)
{
    GVector3 n = (*t.m_Vertex[1] - *t.m_Vertex[0]) ^ (*t.m_Vertex[2] - *t.m_Vertex[1]);
    return n.SetNormed();
}

// The component of chord orthogonal to n, pointing out across the edge
// (along out); false when it is shorter than the accuracy.
bool InPlaneDirection(const GVector3& chord, const GVector3& n, const GVector3& out, GVector3& d)
{
    d = chord - n * (chord * n);
    if (d.Norm() < Util1::AbsoluteAccuracyGet())
        return false;
    d.SetNormed();
    if (d * out < 0.0)
        d = d * -1.0;
    return true;
}

GPointDouble OntoPlane(const GPointDouble& p, const GPointDouble& origin, const GVector3& n)
{
    return p + n * (-((p - origin) * n));
}

}  // namespace

UJoinLine::UJoinLine(GPointDouble& start, GPointDouble& end, GTriangle1& startTriangle, GTriangle1& endTriangle,
                     long startEdge, long endEdge, long planar, GVector3* normal, float shape)
    : m_Points(nullptr), m_Count(0)
{
    const GVector3 n1 = UnitNormal(startTriangle), n2 = UnitNormal(endTriangle);
    const long s = ((startEdge % 3) + 3) % 3, e = ((endEdge % 3) + 3) % 3;
    const GVector3 e1 = *startTriangle.m_Vertex[(s + 1) % 3] - *startTriangle.m_Vertex[s];
    const GVector3 e2 = *endTriangle.m_Vertex[(e + 1) % 3] - *endTriangle.m_Vertex[e];
    GVector3 w1 = e1 ^ n1, w2 = e2 ^ n2;
    GVector3 d1, d2;
    const GVector3 chord = end - start;
    if (!planar || !InPlaneDirection(chord, n1, w1, d1) || !InPlaneDirection(chord, n2, w2, d2)) {
        d1 = w1.SetNormed();
        d2 = w2.SetNormed();
    }
    MakePolygon(start, end, d1, d2, shape);
    GVector3 n = (m_Points[4] - m_Points[2]) ^ (m_Points[2] - m_Points[0]);
    n.SetNormed();
    if (normal)
        *normal = n;
    if (planar) {
        m_Points[1] = OntoPlane(m_Points[1], m_Points[0], n);
        m_Points[3] = OntoPlane(m_Points[3], m_Points[0], n);
    }
}
