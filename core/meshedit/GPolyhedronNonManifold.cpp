// Repair of non-manifold vertices and the decimation record preparation.
#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/VertexTriangles.h"

void GPolyhedron::RepairNonManifoldVertices()
{
    VertexTriangles lists;
    lists.RepairNonManifold(*this);
}

void GPolyhedron::DecimationTriangleReset()
{
    VertexTriangles lists;
    lists.InitDecimationRecords(*this);
}
