/*
 * Derives a vertex's starting displacement from the triangles around it, on top of the base
 * record.
 */
#include "core/meshproc/VrtxDataDist.h"

#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

void VrtxDataDist::Init(GVertex1& vertex)
{
    VrtxData::Init(vertex);
    // The fan's normals are added onto this, so a reused record must restart from zero.
    m_Displacement = GVector3(0.0, 0.0, 0.0);
    if (!vertex.m_Triangle)
        return;
    TableSimpleOf<GTriangle1> fan;
    fan.RecordNewElm_I(vertex.m_Triangle);
    vertex.m_Triangle->TriangleAroundVertex(&vertex, fan, true, 0);
    // Unnormalised normals weigh each triangle by its area.
    for (unsigned long i = 0; i < fan.m_Count; ++i)
        m_Displacement += fan.GetAt(i)->GetNormal(0);
    if (m_Displacement.SquareNorm() > 0.0)
        m_Displacement.SetNormed();
}
