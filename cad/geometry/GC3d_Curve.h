#pragma once
// GC3d_Curve: the base of the CAD library's 3D curves (type codes in the
// 200s). Least form: what the property texts ask of every curve.
#include "cad/geometry/GShape.h"

class GC3d_Curve : public GShape {
public:
    ~GC3d_Curve() override;
    // The length over the curve's parameter range.
    virtual double LengthGet() = 0;
};
