#pragma once
// SelPrcTriCnt2: the triangles of a mesh seen inside, outside or across a
// closed polygon drawn on the screen, the view looking along a direction.
// The polygon is mapped into the frame of the direction and made a
// counter-clockwise ring; cells far from the ring are taken or skipped whole,
// vertices are classified once each, and a decisive vertex accepts or rejects
// its whole fan at once. Results are SelectHit records (triangle, 0).
#include <cstdint>
#include <vector>

#include "core/mesh/SelectProc3D.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/VtnCoreApi.h"

class GMultiLine;
class GTriangle1;
class GVertex1;
class VoxSeg2D;

class VTNCORE_API SelPrcTriCnt2 : public SelectProc3D {
public:
    // flags: orientation bits (6) and class bits (0x38) of the selection.
    SelPrcTriCnt2(const GMultiLine& polyline, const GVector3& direction, unsigned long flags);
    ~SelPrcTriCnt2() override;

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;
    void CollectNode(VoxOcUtil3D::Node* node, int side, void* collector) override;

    // Turns the planar points (z ignored) into a closed counter-clockwise
    // ring of linked segments, dropping repeated points; shared with the
    // screen-polygon selection of cloud points. FreeRing deletes them.
    static void MakeRing(std::vector<GPointDouble>& pts, std::vector<VoxSeg2D*>& ring);
    static void FreeRing(std::vector<VoxSeg2D*>& ring);

    // 1 on the ring, 2 inside, 3 outside, 0 undecided, for a world point.
    int Classify(const GPointDouble& p, double* squared) const;

    Matrix3x3 m_Frame;
    GVector3 m_Direction;
    std::vector<VoxSeg2D*> m_Ring;
    uint32_t m_Orientation;
    uint32_t m_Class;
    unsigned long m_Stamp;     // triangles tested, and vertices on the ring
    unsigned long m_Accepted;  // triangles accepted in advance
    unsigned long m_Inside;
    unsigned long m_Outside;

private:
    int VertexClass(GVertex1* v);
    void MarkFan(GTriangle1* t, GVertex1* v, bool accept);
    bool PassesOrientation(GTriangle1* t);
};
