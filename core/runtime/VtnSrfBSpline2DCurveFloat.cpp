/*
 * Wraps a two-dimensional float curve of the kit, which the object owns from constructor to
 * destructor. Construction goes through VtnSrfBSplineKit::Run, so the kit's refusals leave as
 * library exceptions.
 */
#include "core/runtime/VtnSrfBSpline2DCurveFloat.h"

#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnSrfBSplineKit.h"
#include "platform/geomkit/GkBSplineCurve.h"

VtnSrfBSpline2DCurveFloat::VtnSrfBSpline2DCurveFloat(short n, const float* ctrl, short degree,
                                                     bool loop, bool open)
    : m_Kit(VtnSrfBSplineKit::Run(
          [&] { return new geomkit::BSplineCurve<float, 2>(n, ctrl, degree, loop, open); }))
{
}

VtnSrfBSpline2DCurveFloat::~VtnSrfBSpline2DCurveFloat() { delete m_Kit; }

void VtnSrfBSpline2DCurveFloat::Point(float t, GPointSimple& out) const
{
    // The kit's curve has two coordinates, so it fills a local pair and z is set here.
    float p[2];
    m_Kit->Position(t, p);
    out.x = p[0];
    out.y = p[1];
    out.z = 0.0f;
}

VTN_SIZECLASS_DEFINE(VtnSrfBSpline2DCurveFloat)
