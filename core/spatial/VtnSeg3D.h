#pragma once
// VtnSeg3D: a segment of a source polyline as the contour assembly from
// lines keeps it: the 3D segment record of the index, linked to the segments
// before and after it along its polyline, with the segments that meet it at
// each end, the junctions at its ends and the output polyline of its
// branch. Comes from a pool.
#include <cstdint>

#include "core/spatial/VoxBaseSegment3D.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GMultiLine;
struct SegJunction;

class VTNCORE_API VtnSeg3D : public VoxBaseSegment3D::_Seg {
    VTN_BLOCKPOOL_CLASS(VtnSeg3D)

public:
    VtnSeg3D(const GPointDouble& start, const GPointDouble& end, int32_t position)
        : _Seg(start, end, position), prev(nullptr), next(nullptr), junction{nullptr, nullptr}, used{0, 0},
          branch(nullptr)
    {
    }
    ~VtnSeg3D() override = default;
    VtnSeg3D(const VtnSeg3D&) = delete;
    VtnSeg3D& operator=(const VtnSeg3D&) = delete;

    // Recomputes direction, length and abscissa after an end moved.
    void UpdateLine();
    // 0 or 1 for the end at p within the absolute accuracy (the nearer one),
    // 2 for neither.
    int EndAt(const GPointDouble& p) const;
    const GPointDouble& End(int e) const { return e ? end : start; }
    // The unit direction leaving the end e into the segment.
    GVector3 DirectionFrom(int e) const { return e ? -direction : direction; }
    // The segment along the source polyline beyond end e.
    VtnSeg3D* Along(int e) const { return e ? next : prev; }

    VtnSeg3D* prev;  // at start
    VtnSeg3D* next;  // at end
    TableSimple neighbours[2];
    SegJunction* junction[2];
    uint8_t used[2];
    GVector3 normal;
    GMultiLine* branch;
};
