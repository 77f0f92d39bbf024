#pragma once
// A B-spline surface over a rectangular grid of control points, evaluated
// on [0, 1] x [0, 1] by the geometry kit.
#include <cstddef>

#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
namespace geomkit {
template <typename Real>
class BSplineSurface;
}

class VTNCORE_API VtnSrfBSplineSurf {
public:
    // ctrl[i][j], i < nU, j < nV. loop closes a direction by reusing its
    // first control points; open chooses clamped uniform knots (the surface
    // reaches the border control points), else periodic uniform knots.
    // Counts or degrees the kit refuses raise E_InconsistentValue.
    VtnSrfBSplineSurf(short nU, short nV, const GPointDouble* const* ctrl, short degreeU,
                      short degreeV, bool loopU, bool loopV, bool openU, bool openV);
    ~VtnSrfBSplineSurf();
    VtnSrfBSplineSurf(const VtnSrfBSplineSurf&) = delete;
    VtnSrfBSplineSurf& operator=(const VtnSrfBSplineSurf&) = delete;

    // u and v are clamped to [0, 1].
    void Point(double u, double v, GPointDouble& out) const;
    // An index outside the grid raises E_InconsistentValue.
    void SetControlPoint(short i, short j, const GPointDouble& p);

    // From the size-class pools of the library.
    VTN_SIZECLASS_CLASS(VtnSrfBSplineSurf)

private:
    geomkit::BSplineSurface<double>* m_Kit;
};
