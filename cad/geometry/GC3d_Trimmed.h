#pragma once
// GC3d_Trimmed: a curve trimmed to part of its basis curve (type 204; also
// the base of segments, 205, and circle arcs, 206). Least form.
#include "cad/geometry/GC3d_Curve.h"
#include "core/runtime/GPointDouble.h"

class GC3d_Trimmed : public GC3d_Curve {
public:
    ~GC3d_Trimmed() override;
    // The curve trimmed (owned by this one), or null.
    virtual GC3d_Curve* BasisCurveGet() = 0;
    virtual GPointDouble FirstPointGet() = 0;
    virtual GPointDouble LastPointGet() = 0;
};
