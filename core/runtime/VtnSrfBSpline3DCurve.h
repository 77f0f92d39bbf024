#pragma once
// A B-spline space curve on [0, 1], evaluated by the geometry kit.
#include <cstddef>

#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
namespace geomkit {
template <typename Real, int Dim>
class BSplineCurve;
}

class VTNCORE_API VtnSrfBSpline3DCurve {
public:
    // n control points (copied). loop closes the curve by reusing its first
    // control points; open chooses clamped uniform knots (the curve starts
    // and ends on its end control points), else periodic uniform knots.
    // Counts or degrees the kit refuses raise E_InconsistentValue.
    VtnSrfBSpline3DCurve(short n, const GPointDouble* ctrl, short degree, bool loop, bool open);
    ~VtnSrfBSpline3DCurve();
    VtnSrfBSpline3DCurve(const VtnSrfBSpline3DCurve&) = delete;
    VtnSrfBSpline3DCurve& operator=(const VtnSrfBSpline3DCurve&) = delete;

    // t is clamped to [0, 1].
    void Point(double t, GPointDouble& out) const;
    // An index outside [0, n) raises E_InconsistentValue.
    void SetControlPoint(short i, const GPointDouble& p);

    // From the size-class pools of the library.
    VTN_SIZECLASS_CLASS(VtnSrfBSpline3DCurve)

private:
    geomkit::BSplineCurve<double, 3>* m_Kit;
};
