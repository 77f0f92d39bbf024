#pragma once
// SelPrcPnt3: the nearest mesh vertex to a point, or any vertex within a
// radius, read from the vertex points (table A) of the triangle octree's
// leaves during the cell tests. The caller reads m_Found.
#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class GVertex1;

class VTNCORE_API SelPrcPnt3 : public SelectProc3D {
public:
    // radius > 0: the first vertex within it; <= 0: the nearest, within
    // |radius| unless it is 0.
    SelPrcPnt3(float radius, const GPointDouble& point);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GPointDouble m_Point;
    float m_Best;
    float m_Radius;
    GVertex1* m_Found;
};
