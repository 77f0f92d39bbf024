#pragma once
// A planar B-spline curve in floats on [0, 1], evaluated by the geometry
// kit.
#include <cstddef>

#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnCoreApi.h"

class GPointSimple;
namespace geomkit {
template <typename Real, int Dim>
class BSplineCurve;
}

class VTNCORE_API VtnSrfBSpline2DCurveFloat {
public:
    // n control points given as n (x, y) pairs (copied); loop and open as
    // for VtnSrfBSpline3DCurve. Counts or degrees the kit refuses raise
    // E_InconsistentValue.
    VtnSrfBSpline2DCurveFloat(short n, const float* ctrl, short degree, bool loop, bool open);
    ~VtnSrfBSpline2DCurveFloat();
    VtnSrfBSpline2DCurveFloat(const VtnSrfBSpline2DCurveFloat&) = delete;
    VtnSrfBSpline2DCurveFloat& operator=(const VtnSrfBSpline2DCurveFloat&) = delete;

    // out.x, out.y = the curve at t (clamped to [0, 1]); out.z = 0.
    void Point(float t, GPointSimple& out) const;

    // From the size-class pools of the library.
    VTN_SIZECLASS_CLASS(VtnSrfBSpline2DCurveFloat)

private:
    geomkit::BSplineCurve<float, 2>* m_Kit;
};
