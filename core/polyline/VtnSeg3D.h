#pragma once
// VtnSeg3D: a segment of a source polyline as the contour assembly from
// lines keeps it: the 3D segment record of the index, linked to the segments
// before and after it along its polyline, with the segments that meet it at
// each end. Comes from a pool.
#include "core/mesh/VoxBaseSegment3D.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API VtnSeg3D : public VoxBaseSegment3D::_Seg {
    VTN_BLOCKPOOL_CLASS(VtnSeg3D)

public:
    VtnSeg3D(const GPointDouble& start, const GPointDouble& end, int32_t position)
        : _Seg(start, end, position), prev(nullptr), next(nullptr)
    {
    }
    ~VtnSeg3D() override = default;
    VtnSeg3D(const VtnSeg3D&) = delete;
    VtnSeg3D& operator=(const VtnSeg3D&) = delete;

    VtnSeg3D* prev;  // at start
    VtnSeg3D* next;  // at end
    TableSimple neighbours[2];
};
