// Repair of non-manifold vertices and the decimation record preparation.
#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/VertexTriangles.h"

bool GPolyhedron::RepairNonManifoldVertices()
{
    VertexTriangles lists;
    return lists.RepairNonManifold(*this);
}

void GPolyhedron::DecimationTriangleReset()
{
    VertexTriangles lists;
    lists.InitDecimationRecords(*this);
}
