#pragma once
// SelPrcSegLin_2D: the planar segments (VoxSeg2D) of a VoxBaseSegment2D met
// first along a query segment, nearest first. Found keeps every segment met
// within the absolute accuracy of the nearest abscissa, best that abscissa.
// Mode 0 ignores what touches the query at its start (a walk going on from
// a corner); mode 1 counts it.
#include <cstdint>

#include "core/spatial/SelectProc2D.h"
#include "core/spatial/VoxSeg2D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API SelPrcSegLin_2D : public SelectProc2D {
public:
    // Along a query segment of its own from start to end.
    SelPrcSegLin_2D(const GPointDouble& start, const GPointDouble& end, int32_t mode);
    // Along an existing segment, which stays the caller's.
    SelPrcSegLin_2D(VoxSeg2D* query, int32_t mode);
    ~SelPrcSegLin_2D() override;

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    double m_Best;
    SegContact m_Contact;  // of the last segment classified
    int32_t m_OwnsQuery;
    uint32_t m_Stamp;
    double m_Limit;
    int32_t m_Mode;
    VoxSeg2D* m_Query;
    TableSimpleOf<VoxSeg2D> m_Found;
};
