#pragma once
// SelPrcSegCnt_2D: the planar segments (VoxSeg2D) of a VoxBaseSegment2D
// lying inside or crossing a closed counter-clockwise contour of linked
// VoxSeg2D. Segments outside whose only contact is an end on the contour
// are left out in mode 0 and taken in mode 1. Large contours (400 segments
// and more) are searched through their own quadtree when one is given.
// Safe to explore with parallel leaves: the visit marks and results are
// taken under the procedure's lock.
#include <cstdint>

#include "core/spatial/SelectProc2D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class VoxBaseSegment2D;
class VoxSeg2D;

class VTNCORE_API SelPrcSegCnt_2D : public SelectProc2D {
public:
    SelPrcSegCnt_2D(const VoxBaseSegment2D* contourIndex, VoxSeg2D* const* contour, long count, int32_t mode);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;
    // Each segment is recorded once, also when several leaves accept it.
    int AddResult(void* element, const SelectHit* hit, int side, void* collector) override;

    const VoxBaseSegment2D* m_ContourIndex;
    VoxSeg2D* const* m_Contour;
    long m_Count;
    uint32_t m_Stamp;      // tested
    uint32_t m_StampNext;  // recorded
    int32_t m_Mode;

private:
    int Side(const GPointDouble& p, double* squared) const;
    bool UseIndex() const;
};
