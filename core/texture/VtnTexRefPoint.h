#pragma once
// VtnTexRefPoint: a reference point of a photo projection, a scene position
// paired with its normalised position in the photograph.
#include "core/runtime/BlockPool.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnString.h"

class VTNCORE_API VtnTexRefPoint {
    VTN_BLOCKPOOL_CLASS(VtnTexRefPoint)
public:
    VtnTexRefPoint();
    VtnTexRefPoint(const VtnString& name, double x, double y, double z, double u, double v);
    VtnTexRefPoint(const VtnTexRefPoint& other) = default;
    VtnTexRefPoint& operator=(const VtnTexRefPoint& other) = default;

    GPointDouble Scene() const { return GPointDouble(x, y, z); }

    double x = 0.0, y = 0.0, z = 0.0;  // scene position
    double u = 0.0, v = 0.0;           // normalised image position
    double w = 0.0;                    // third image value: stored in streams, not in point files
    // Viewing direction, used to set up the first camera from one or two points.
    GVector3 m_Direction;
    VtnString m_Name;
};
