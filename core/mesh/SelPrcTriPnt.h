#pragma once
// SelPrcTriPnt: the nearest free-border edge of a mesh to a point, seen
// through the triangles of its search octree; only feet strictly inside an
// edge count, and the point must lie on the triangle's side of the edge.
#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API SelPrcTriPnt : public SelectProc3D {
public:
    // maximum: squared distance searched; nearBound: squared distance below
    // which an edge counts only when the point is apart from both its ends.
    SelPrcTriPnt(const GPointDouble& point, float maximum, float nearBound);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GPointDouble m_Point;
    float m_Maximum;
    float m_NearBound;
    float m_Best;
    GVector3 m_Normal;
    GPointDouble m_Projected;
    unsigned long m_Stamp;
};
