#pragma once
// SelPrcCube2: whether any cloud point lies within a tolerance of an
// axis-aligned cube; the search ends with 1 at the first such point, or at
// a cell that lies wholly within the tolerance.
#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API SelPrcCube2 : public SelectProc3D {
public:
    SelPrcCube2(float edge, const GPointDouble& centre, float tolerance);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    float m_HalfEdge;
    float m_Edge;
    GPointDouble m_Centre;
    float m_Tolerance;
    float m_Tolerance2;
};
