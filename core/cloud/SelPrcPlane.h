#pragma once
// SelPrcPlane: the cloud points within a half thickness of a plane. With a
// region cloud it grows a region from seed points: a point in the slab is
// taken only when it lies within a of a point already in the region, and is
// then added to the region, which therefore grows while the search runs.
// The region cloud is in its own stored coordinates: the shift (reference
// point minus the region's local origin) maps a searched point into them.
#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class CloudOctree;
class GCloud;

class VTNCORE_API SelPrcPlane : public SelectProc3D {
public:
    // region: the region cloud or null; its search octree is enabled.
    SelPrcPlane(const GPointDouble& planePoint, const GVector3& normal, float halfThickness, float a,
                GCloud* region, const GPointDouble& reference);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    // Shared with the cylinder's region growing: the region cloud's search
    // octree (enabled on the way); the shift into its stored coordinates;
    // whether some region point lies within the radius of p (region
    // coordinates), its value going to priority; and the growth step, which
    // adds q to the region when a region point lies within a (a2 = a²).
    static CloudOctree* RegionOctree(GCloud* region);
    static GVector3 RegionShift(const GCloud* region, const GPointDouble& reference);
    static bool RegionNear(CloudOctree* octree, const GPointDouble& p, float radius, double& priority);
    static bool RegionGrow(GCloud* region, CloudOctree* octree, const GPointDouble& q, float a2);

    GPointDouble m_PlanePoint;
    GVector3 m_Normal;
    double m_Offset;
    float m_HalfThickness;
    GCloud* m_Region;
    float m_A2;
    float m_A;
    GVector3 m_Shift;
    CloudOctree* m_RegionOctree;
};
