#pragma once
// SelPrcSegSegInt_3D: the segments of a VoxBaseSegment3D that touch or cross
// a query segment, apart from the query itself and its neighbours along its
// polyline. The tolerance is a squared length; -1 makes it follow the
// segments' lengths (a fifth of the query's for cells, a tenth of the
// shorter segment for crossings). Hits carry the squared distance from the
// contact to the query.
#include <cstdint>

#include "core/spatial/SelectProc3D.h"
#include "core/runtime/VtnCoreApi.h"

class VtnSeg3D;

class VTNCORE_API SelPrcSegSegInt_3D : public SelectProc3D {
public:
    SelPrcSegSegInt_3D(const VtnSeg3D* query, double tolerance);
    // A new query and tolerance (0 or less: the squared absolute accuracy)
    // and a new stamp.
    void Reset(const VtnSeg3D* query, double tolerance);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    const VtnSeg3D* m_Query;
    double m_Tolerance;
    uint32_t m_Stamp;
};
