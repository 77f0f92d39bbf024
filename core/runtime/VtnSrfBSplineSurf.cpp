/*
 * Wraps a kit surface built from an array of row pointers and owned by the object. The constructor
 * turns the point rows into coordinate rows before calling the kit; later calls pass straight to
 * it, with edits guarded by VtnSrfBSplineKit::Run.
 */
#include "core/runtime/VtnSrfBSplineSurf.h"

#include <vector>

#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnSrfBSplineKit.h"
#include "platform/geomkit/GkBSplineSurface.h"

VtnSrfBSplineSurf::VtnSrfBSplineSurf(short nU, short nV, const GPointDouble* const* ctrl,
                                     short degreeU, short degreeV, bool loopU, bool loopV,
                                     bool openU, bool openV)
    : m_Kit(nullptr)
{
    // Checked before the vector is sized: a negative nU cast to size_t would become a huge count,
    // and that failure would arise outside Run. The other counts and degrees are left to the kit.
    if (!ctrl || nU < 0)
        throw E_InconsistentValue();
    std::vector<const double*> rows(static_cast<std::size_t>(nU));
    // Only the row pointers are gathered, not the points: with nU = 4, rows holds four pointers,
    // each to the x of ctrl[i][0].
    for (short i = 0; i < nU; ++i)
        rows[static_cast<std::size_t>(i)] = VtnSrfBSplineKit::Coordinates(ctrl[i]);
    m_Kit = VtnSrfBSplineKit::Run([&] {
        return new geomkit::BSplineSurface<double>(nU, nV, rows.data(), degreeU, degreeV, loopU,
                                                   loopV, openU, openV);
    });
}

VtnSrfBSplineSurf::~VtnSrfBSplineSurf() { delete m_Kit; }

void VtnSrfBSplineSurf::Point(double u, double v, GPointDouble& out) const
{
    double p[3];
    m_Kit->Position(u, v, p);
    out.x = p[0];
    out.y = p[1];
    out.z = p[2];
}

void VtnSrfBSplineSurf::SetControlPoint(short i, short j, const GPointDouble& p)
{
    const double coords[3] = {p.x, p.y, p.z};
    VtnSrfBSplineKit::Run([&] { m_Kit->SetControlPoint(i, j, coords); });
}

VTN_SIZECLASS_DEFINE(VtnSrfBSplineSurf)
