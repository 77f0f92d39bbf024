/*
 * Wraps a three-dimensional curve of the kit in doubles, owned by the object. Creation and control
 * point changes go through VtnSrfBSplineKit::Run, which translates the kit's exceptions;
 * evaluation calls the kit directly.
 */
#include "core/runtime/VtnSrfBSpline3DCurve.h"

#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnSrfBSplineKit.h"
#include "platform/geomkit/GkBSplineCurve.h"

VtnSrfBSpline3DCurve::VtnSrfBSpline3DCurve(short n, const GPointDouble* ctrl, short degree,
                                           bool loop, bool open)
    : m_Kit(VtnSrfBSplineKit::Run([&] {
          // The points are read in place as a flat run of doubles: point 2 is doubles 6 to 8.
          return new geomkit::BSplineCurve<double, 3>(n, VtnSrfBSplineKit::Coordinates(ctrl), degree,
                                                      loop, open);
      }))
{
}

VtnSrfBSpline3DCurve::~VtnSrfBSpline3DCurve() { delete m_Kit; }

void VtnSrfBSpline3DCurve::Point(double t, GPointDouble& out) const
{
    double p[3];
    m_Kit->Position(t, p);
    out.x = p[0];
    out.y = p[1];
    out.z = p[2];
}

void VtnSrfBSpline3DCurve::SetControlPoint(short i, const GPointDouble& p)
{
    const double coords[3] = {p.x, p.y, p.z};
    // The index is not checked here: the kit refuses a bad one and Run turns that into
    // E_InconsistentValue.
    VtnSrfBSplineKit::Run([&] { m_Kit->SetControlPoint(i, coords); });
}

VTN_SIZECLASS_DEFINE(VtnSrfBSpline3DCurve)
