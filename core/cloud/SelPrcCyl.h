#pragma once
// SelPrcCyl: the cloud points within a tolerance of a cylinder's surface
// (finite between the axis ends, or infinite). With a region cloud it grows
// a region like SelPrcPlane: a point near the surface is taken only when it
// lies within a of a region point, and is then added to the region.
#include <cstdint>

#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class CloudOctree;
class GCloud;

class VTNCORE_API SelPrcCyl : public SelectProc3D {
public:
    struct Params {
        GPointDouble start;
        GPointDouble end;
        double radius = 0.0;
        float tolerance = 0.0f;
        bool infinite = false;
        float a = 0.0f;
        GCloud* region = nullptr;   // enabled on construction
        GPointDouble reference;     // see SelPrcPlane
    };
    explicit SelPrcCyl(const Params& params);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GPointDouble m_Start;
    GPointDouble m_End;
    double m_Radius;
    float m_Length;
    GVector3 m_Axis;
    float m_Tolerance;
    GCloud* m_Region;
    float m_A2;
    float m_A;
    GVector3 m_Shift;
    uint8_t m_Infinite;

private:
    // Distance to the surface and abscissa along the axis.
    double SurfaceDistance(const GPointDouble& p, double& along) const;
    CloudOctree* m_RegionOctree;
};
