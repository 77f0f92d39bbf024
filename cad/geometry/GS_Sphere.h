#pragma once
// GS_Sphere: a sphere (type 300). Least form.
#include "cad/geometry/GS_Surface.h"
#include "core/runtime/GPointDouble.h"

class GS_Sphere : public GS_Surface {
public:
    ~GS_Sphere() override;
    virtual GPointDouble CenterGet() = 0;
    virtual double RadiusGet() = 0;
};
