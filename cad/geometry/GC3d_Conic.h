#pragma once
// GC3d_Conic: a plane conic of the CAD library: its centre and the normal of
// its plane. Least form.
#include "cad/geometry/GC3d_Curve.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"

class GC3d_Conic : public GC3d_Curve {
public:
    ~GC3d_Conic() override;
    virtual GPointDouble CenterGet() = 0;
    virtual GVector3 NormalGet() = 0;
};
