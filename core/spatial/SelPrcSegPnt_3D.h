#pragma once
// SelPrcSegPnt_3D: the nearest segment of a VoxBaseSegment3D to a point,
// best-first; the best out of the exploration holds it and its squared
// distance. A point on a segment ends the search at once.
//
// Unstamped, it leaves the segments' visit stamps alone, so that several
// threads can query one index: a segment met a second time is refused all
// the same, its distance being no better than the best so far, which it was
// compared with the first time.
#include <cstdint>

#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API SelPrcSegPnt_3D : public SelectProc3D {
public:
    explicit SelPrcSegPnt_3D(const GPointDouble& point, bool stamped = true);
    // A new query point: best back to 1e38 and a new stamp.
    void SetPoint(const GPointDouble& point);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GPointDouble m_Point;
    double m_Best;
    uint32_t m_Stamp;
    bool m_Stamped;
};
