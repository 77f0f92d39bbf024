/*
 * Owns a kit fit that is solved during construction, then gives access to its control points and
 * its curve by viewing doubles as GPointDouble, which relies on the layout asserted in
 * VtnSrfBSplineKit.h.
 */
#include "core/runtime/VtnSrfBSpline3DFit.h"

#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnSrfBSplineKit.h"
#include "platform/geomkit/GkBSplineFit.h"

VtnSrfBSpline3DFit::VtnSrfBSpline3DFit(short dimension, long count, const double* samples,
                                       short degree, short controlCount)
    : m_Kit(VtnSrfBSplineKit::Run([&] {
          return new geomkit::BSplineFit<double>(dimension, count, samples, degree, controlCount);
      }))
{
}

VtnSrfBSpline3DFit::~VtnSrfBSpline3DFit() { delete m_Kit; }

GPointDouble* VtnSrfBSpline3DFit::GetControlData()
{
    // This is the kit's own storage, so the pointer must not be freed or used after the fit is
    // destroyed.
    return reinterpret_cast<GPointDouble*>(m_Kit->ControlData());
}

void VtnSrfBSpline3DFit::Point(double t, GPointDouble& out) const
{
    m_Kit->Position(t, reinterpret_cast<double*>(&out));
}

VTN_SIZECLASS_DEFINE(VtnSrfBSpline3DFit)
