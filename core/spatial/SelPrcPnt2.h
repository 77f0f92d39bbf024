#pragma once
// SelPrcPnt2: whether any cloud point lies within a radius of a point. The
// search stops at the first point found, which need not be the nearest.
#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API SelPrcPnt2 : public SelectProc3D {
public:
    SelPrcPnt2(float radius, const GPointSimple& point);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GPointSimple m_Point;
    float m_Radius2;
    float m_Radius;
};
