/*
 * Wraps a curve object of the geometry kit: the constructor builds it inside
 * VtnSrfBSplineKit::Run, Point has it write a position straight into the caller's point, and the
 * destructor frees it.
 */
#include "core/runtime/VtnSrfBezier3DCurve.h"

#include "core/runtime/VtnSrfBSplineKit.h"
#include "platform/geomkit/GkBezierCurve.h"

VtnSrfBezier3DCurve::VtnSrfBezier3DCurve(short degree, const GPointDouble* ctrl)
    : m_Kit(VtnSrfBSplineKit::Run(
          [&] { return new geomkit::BezierCurve<double, 3>(degree, VtnSrfBSplineKit::Coordinates(ctrl)); }))
{
}

VtnSrfBezier3DCurve::~VtnSrfBezier3DCurve() { delete m_Kit; }

void VtnSrfBezier3DCurve::Point(double t, GPointDouble& out) const
{
    m_Kit->Position(t, reinterpret_cast<double*>(&out));
}

VTN_SIZECLASS_DEFINE(VtnSrfBezier3DCurve)
