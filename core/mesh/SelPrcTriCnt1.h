#pragma once
// SelPrcTriCnt1: the triangles of a mesh seen near, away from or across a
// polyline drawn on the screen, the view looking along a direction. With a
// tolerance the polyline is a band of that half-width; without one only the
// triangles whose outline the polyline crosses are told apart. Results are
// SelectHit records (triangle, 0).
#include <cstdint>
#include <vector>

#include "core/mesh/SelPrcTriScreen.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class GMultiLine;
class GTriangle1;
class GVertex1;

class VTNCORE_API SelPrcTriCnt1 : public SelPrcTriScreen {
public:
    SelPrcTriCnt1(const GMultiLine& polyline, const GVector3& direction, float tolerance, unsigned long flags);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    std::vector<GPointDouble> m_Points;  // the polyline in the frame (x, y)
    double m_Tolerance;
    double m_Tolerance2;

private:
    double SquareDistance(const GPointDouble& planar) const;
    GPointDouble Planar(const GPointDouble& p) const;
    int CrossedEdge(GTriangle1* t);
};
