#pragma once
// GC3d_Circle: a full circle (type 202). Least form.
#include "cad/geometry/GC3d_Conic.h"

class GC3d_Circle : public GC3d_Conic {
public:
    ~GC3d_Circle() override;
    virtual double RadiusGet() = 0;
};
