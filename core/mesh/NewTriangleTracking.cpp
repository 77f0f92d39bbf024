/*
 * Swaps a mesh's new-triangle pointer for an object's lifetime; nested scopes must end in reverse
 * order, since each puts back the pointer it found when it was constructed.
 */
#include "core/mesh/NewTriangleTracking.h"

NewTriangleTracking::NewTriangleTracking(GPolyhedron& mesh) : m_Mesh(mesh), m_Saved(mesh.m_NewTriangles)
{
    m_Mesh.m_NewTriangles = &m_Table;
}

NewTriangleTracking::~NewTriangleTracking() { m_Mesh.m_NewTriangles = m_Saved; }

unsigned long NewTriangleTracking::TakeLowest(unsigned long none)
{
    unsigned long lowest = none;
    for (unsigned long k = 0; k < m_Table.m_Count; ++k) {
        // A triangle unregistered meanwhile has left the table.
        const unsigned long pos = m_Table.GetAt(k)->m_Index;
        if (pos < lowest)
            lowest = pos;
    }
    m_Table.Clear();
    return lowest;
}
