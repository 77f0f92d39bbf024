#pragma once
// SelPrcLnPnt: the first cloud point along a pick ray, within a square tube
// of half-width r around the ray. Abscissae run along the direction from the
// reference point when there is one (only points before it count), else
// from the ray's point. Explored without collectors, best-first: the best
// hit holds the point with the smallest abscissa.
#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GCompSel;

class VTNCORE_API SelPrcLnPnt : public SelectProc3D {
public:
    // The pick's point, direction and tolerance, in the coordinates of the
    // octree searched; its projected point, when set, is the reference
    // (kept by pointer: the pick must outlive the procedure).
    explicit SelPrcLnPnt(const GCompSel& pick);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GPointDouble m_LinePoint;
    GVector3 m_Direction;
    const GPointDouble* m_Reference;
    float m_Radius;
    float m_BestAbscissa;
    GVector3 m_U;
    GVector3 m_V;
    double m_ULine;
    double m_VLine;

private:
    const GPointDouble& Origin() const { return m_Reference ? *m_Reference : m_LinePoint; }
    bool LineMeetsCube(const GPointDouble& centre, double half) const;
};
