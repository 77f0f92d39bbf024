#pragma once
// A Bezier space curve on [0, 1] through its control points' hull,
// evaluated by the geometry kit.
#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
namespace geomkit {
template <typename Real, int Dim>
class BezierCurve;
}

class VTNCORE_API VtnSrfBezier3DCurve {
public:
    // degree + 1 control points (copied); a degree the kit refuses raises
    // E_InconsistentValue.
    VtnSrfBezier3DCurve(short degree, const GPointDouble* ctrl);
    ~VtnSrfBezier3DCurve();
    VtnSrfBezier3DCurve(const VtnSrfBezier3DCurve&) = delete;
    VtnSrfBezier3DCurve& operator=(const VtnSrfBezier3DCurve&) = delete;

    // t is clamped to [0, 1].
    void Point(double t, GPointDouble& out) const;

    VTN_SIZECLASS_CLASS(VtnSrfBezier3DCurve)

private:
    geomkit::BezierCurve<double, 3>* m_Kit;
};
