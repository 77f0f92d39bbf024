#pragma once
// Four doubles; as a plane, a x + b y + c z = d.
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API GVector4 {
public:
    GVector4() : a(0.0), b(0.0), c(0.0), d(0.0) {}
    GVector4(double va, double vb, double vc, double vd) : a(va), b(vb), c(vc), d(vd) {}

    double a;
    double b;
    double c;
    double d;
};
