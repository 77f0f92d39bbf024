#pragma once
// Least-squares fit of a B-spline curve (clamped uniform knots) to samples
// taken uniformly in its parameter on [0, 1], computed by the geometry kit.
#include <cstddef>

#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
namespace geomkit {
template <typename Real>
class BSplineFit;
}

class VTNCORE_API VtnSrfBSpline3DFit {
public:
    // count samples of `dimension` doubles each, stored one after the other
    // (sample k stands for the parameter k / (count - 1)); a curve of the
    // given degree with controlCount control points. Arguments the kit
    // refuses (fewer samples than control points, controlCount <= degree,
    // ...) raise E_InconsistentValue; samples whose equations cannot be
    // solved (not finite) raise E_ImpossibleOperation.
    VtnSrfBSpline3DFit(short dimension, long count, const double* samples, short degree,
                       short controlCount);
    ~VtnSrfBSpline3DFit();
    VtnSrfBSpline3DFit(const VtnSrfBSpline3DFit&) = delete;
    VtnSrfBSpline3DFit& operator=(const VtnSrfBSpline3DFit&) = delete;

    // The fitted control points, controlCount x dimension doubles, owned by
    // the fit; for dimension 3 read as controlCount points.
    GPointDouble* GetControlData();
    // The fitted curve at t (clamped to [0, 1]); dimension 3 only.
    void Point(double t, GPointDouble& out) const;

    // From the size-class pools of the library.
    VTN_SIZECLASS_CLASS(VtnSrfBSpline3DFit)

private:
    geomkit::BSplineFit<double>* m_Kit;
};
