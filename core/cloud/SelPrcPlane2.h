#pragma once
// SelPrcPlane2: the planar section of a cloud, gathered leaf by leaf during
// the cell tests. Every point within the half thickness of the plane goes,
// projected onto the plane, to cloud B; a leaf with at least 3 such points
// also gives cloud A the projected point nearest their mean. Both clouds
// belong to the procedure and are in the searched octree's coordinates.
#include <vector>

#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GCloud;

class VTNCORE_API SelPrcPlane2 : public SelectProc3D {
public:
    SelPrcPlane2(const GPointDouble& planePoint, const GVector3& normal, float halfThickness);
    ~SelPrcPlane2() override;

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GPointDouble m_PlanePoint;
    GVector3 m_Normal;
    double m_Offset;
    float m_HalfThickness;
    GCloud* m_CloudA;
    GCloud* m_CloudB;

private:
    std::vector<GPointSimple> m_Section;  // the current leaf's section points
};
