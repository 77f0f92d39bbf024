#pragma once
// SelPrcSegPnt_2D: the nearest planar segment (VoxSeg2D) of a
// VoxBaseSegment2D to a point, in x and y, best-first.
#include <cstdint>

#include "core/spatial/SelectProc2D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class VoxSeg2D;

class VTNCORE_API SelPrcSegPnt_2D : public SelectProc2D {
public:
    explicit SelPrcSegPnt_2D(const GPointDouble& point);
    // Best back to 1e38 and a new stamp, for a new search.
    void Reset();

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GPointDouble m_Point;
    double m_Best;
    uint32_t m_Stamp;
    VoxSeg2D* m_Found;
};
