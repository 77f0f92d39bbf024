#pragma once
// SelPrcPntBox: the cloud points seen inside a closed polygon drawn on the
// screen, optionally between two depths along the view. The polygon is
// brought into the cloud's stored coordinates and the view frame; cells
// well inside or outside it are taken or skipped whole. Explored with both
// collectors (any non-null pointers: the results go to the clouds), the
// points inside are added to the inside cloud and the others to the outside
// cloud, each when given, with their colour words when the source cloud has
// them. The clouds belong to the caller.
#include <cstdint>
#include <vector>

#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/VtnCoreApi.h"

class GCloud;
class GMultiLine;
class VoxSeg2D;

class VTNCORE_API SelPrcPntBox : public SelectProc3D {
public:
    // contour: world points; view: the viewing direction; near and far:
    // two optional world points bounding the depth (both or none).
    SelPrcPntBox(const GMultiLine& contour, const GVector3& view, const GPointDouble* near, const GPointDouble* far,
                 GCloud* source, GCloud* inside, GCloud* outside);
    ~SelPrcPntBox() override;

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;
    int AddResult(void* element, const SelectHit* hit, int side, void* collector) override;

    // 1 on the contour, 2 inside, 3 outside, 0 undetermined, for a point in
    // the cloud's stored coordinates; z receives its depth.
    int Classify(const GPointDouble& p, double& z, double* squared) const;

    Matrix3x3 m_Rotation;
    std::vector<VoxSeg2D*> m_Contour;
    float m_ZMin;
    float m_ZMax;
    int32_t m_ZRange;
    GCloud* m_Source;
    GCloud* m_Inside;
    GCloud* m_Outside;
    float m_K;
    int32_t m_PointType;
};
