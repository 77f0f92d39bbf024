#pragma once
// SelPrcSegPnt_3D: the nearest segment of a VoxBaseSegment3D to a point,
// best-first; the best out of the exploration holds it and its squared
// distance. A point on a segment ends the search at once.
#include <cstdint>

#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API SelPrcSegPnt_3D : public SelectProc3D {
public:
    explicit SelPrcSegPnt_3D(const GPointDouble& point);
    // A new query point: best back to 1e38 and a new stamp.
    void SetPoint(const GPointDouble& point);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GPointDouble m_Point;
    double m_Best;
    uint32_t m_Stamp;
};
