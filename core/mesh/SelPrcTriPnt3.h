#pragma once
// SelPrcTriPnt3: the nearest triangle to a point. Explored without
// collectors it runs best-first by cell distance and prunes every cell that
// is not nearer than the best triangle so far; the caller then reads best,
// found and region. A triangle nearer than the near bound stops the search
// without a result (code 2). Unstamped, the query writes nothing into the
// triangles (a triangle met in several cells is measured again).
#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;

class VTNCORE_API SelPrcTriPnt3 : public SelectProc3D {
public:
    // maximum: the largest squared distance searched; nearBound: squared.
    SelPrcTriPnt3(const GPointDouble& point, float maximum, float nearBound, bool stamped = true);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GPointDouble m_Point;
    float m_Maximum;
    float m_Best;
    GTriangle1* m_Found;
    int32_t m_Region;
    float m_NearBound;
    unsigned long m_Stamp;  // 0: unstamped
};
