#pragma once
// SelPrcTriCnt2: the triangles of a mesh seen inside, outside or across a
// closed polygon drawn on the screen, the view looking along a direction.
// The polygon is mapped into the frame of the direction and made a
// counter-clockwise ring; cells far from the ring are taken or skipped whole,
// vertices are classified once each, and a decisive vertex accepts or rejects
// its whole fan at once. Results are SelectHit records (triangle, 0).
#include <cstdint>
#include <vector>

#include "core/mesh/SelPrcTriScreen.h"
#include "core/runtime/VtnCoreApi.h"

class GMultiLine;
class GTriangle1;
class GVertex1;
class VoxSeg2D;

class VTNCORE_API SelPrcTriCnt2 : public SelPrcTriScreen {
public:
    SelPrcTriCnt2(const GMultiLine& polyline, const GVector3& direction, unsigned long flags);
    ~SelPrcTriCnt2() override;

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    // Turns the planar points (z ignored) into a closed counter-clockwise
    // ring of linked segments, dropping repeated points; shared with the
    // screen-polygon selection of cloud points. FreeRing deletes them.
    static void MakeRing(std::vector<GPointDouble>& pts, std::vector<VoxSeg2D*>& ring);
    static void FreeRing(std::vector<VoxSeg2D*>& ring);

    // 1 on the ring, 2 inside, 3 outside, 0 undecided, for a world point.
    int Classify(const GPointDouble& p, double* squared) const;

    // m_Stamp also marks the vertices on the ring.
    std::vector<VoxSeg2D*> m_Ring;
    unsigned long m_Inside;
    unsigned long m_Outside;

private:
    int VertexClass(GVertex1* v);
};
