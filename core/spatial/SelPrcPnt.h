#pragma once
// SelPrcPnt: the nearest cloud point to a query point, within a maximum
// squared distance. Run without collectors it explores best-first and
// prunes; m_Best then holds the squared distance of the nearest point and
// the best hit of the exploration the point itself. A point nearer than the
// exact bound ends the search at once.
#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API SelPrcPnt : public SelectProc3D {
public:
    // exactBound 0: the square of the absolute accuracy.
    SelPrcPnt(const GPointDouble& point, float maxSquareDist, float exactBound);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GPointSimple m_Point;
    float m_Best;
    float m_ExactBound;
};
