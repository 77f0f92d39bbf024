#pragma once
// SelPrcTriScreen: what the selections of mesh triangles by a line or polygon
// drawn on the screen share: the frame of the view direction, the
// orientation and class bits of the selection, the visit stamps of
// triangles tested and accepted in advance, the fan marking and the
// collection of whole cells.
#include <cstdint>

#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;
class GVertex1;

class VTNCORE_API SelPrcTriScreen : public SelectProc3D {
public:
    // flags: orientation bits (6) and class bits (0x38) of the selection.
    SelPrcTriScreen(const GVector3& direction, unsigned long flags);

    void CollectNode(VoxOcUtil3D::Node* node, int side, void* collector) override;

    Matrix3x3 m_Frame;  // its z axis is the view direction
    GVector3 m_Direction;
    uint32_t m_Orientation;
    uint32_t m_Class;
    unsigned long m_Stamp;     // triangles tested
    unsigned long m_Accepted;  // triangles accepted in advance

protected:
    // Decides a triangle in advance: accepted unless already tested, or
    // tested and rejected.
    void Mark(GTriangle1* t, bool accept);
    // The same for the other triangles of t's fan around v.
    void MarkFan(GTriangle1* t, GVertex1* v, bool accept);
    // False when the triangle faces the way the orientation bits exclude.
    bool PassesOrientation(GTriangle1* t);
};
