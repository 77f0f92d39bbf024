#pragma once
// SelPrcTriPnt2: the first triangle hit by a ray. Among the triangles the
// line (origin, direction) crosses it keeps the one of smallest abscissa
// (direction . hit), below the best abscissa it starts with (a limit); with
// front only a hit must also lie beyond the origin. A later hit at the same
// abscissa does not replace the one kept. A ray grazing a triangle's plane
// still hits it through its edges. Unstamped, the query writes nothing into
// the triangles (a triangle met in several cells is tested again), so that
// tasks may query one shared mesh at once.
#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;

class VTNCORE_API SelPrcTriPnt2 : public SelectProc3D {
public:
    SelPrcTriPnt2(const GPointDouble& origin, const GVector3& direction, int32_t frontOnly, bool stamped = true);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GPointDouble m_Origin;
    GVector3 m_Direction;
    double m_BestAbscissa;
    double m_OriginAbscissa;
    int32_t m_FrontOnly;
    unsigned long m_Stamp;  // 0: unstamped
    // Not part of the query: the triangle kept and its hit point.
    GTriangle1* m_Found;
    GPointDouble m_Hit;
};
