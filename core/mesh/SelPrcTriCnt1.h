#pragma once
// SelPrcTriCnt1: the triangles of a mesh seen near, away from or across a
// polyline drawn on the screen, the view looking along a direction. With a
// tolerance the polyline is a band of that half-width; without one only the
// triangles whose outline the polyline crosses are told apart. Results are
// SelectHit records (triangle, 0).
#include <cstdint>
#include <vector>

#include "core/mesh/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/VtnCoreApi.h"

class GMultiLine;
class GTriangle1;
class GVertex1;

class VTNCORE_API SelPrcTriCnt1 : public SelectProc3D {
public:
    SelPrcTriCnt1(const GMultiLine& polyline, const GVector3& direction, float tolerance, unsigned long flags);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;
    void CollectNode(VoxOcUtil3D::Node* node, int side, void* collector) override;

    Matrix3x3 m_Frame;
    GVector3 m_Direction;
    std::vector<GPointDouble> m_Points;  // the polyline in the frame (x, y)
    double m_Tolerance;
    double m_Tolerance2;
    uint32_t m_Orientation;
    uint32_t m_Class;
    unsigned long m_Stamp;
    unsigned long m_Accepted;

private:
    double SquareDistance(const GPointDouble& planar) const;
    GPointDouble Planar(const GPointDouble& p) const;
    void MarkFan(GTriangle1* t, GVertex1* v, bool accept);
    void Mark(GTriangle1* t, bool accept);
    bool PassesOrientation(GTriangle1* t);
    int CrossedEdge(GTriangle1* t);
};
