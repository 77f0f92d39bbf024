/*
 * Refuses octree cells and points too far from a cylinder's surface with 4, lets a cell be opened
 * with 0 and takes a point with 3. A given region grows during the search, so the result can
 * depend on the order of the points.
 */
#include "core/cloud/SelPrcCyl.h"

#include <algorithm>
#include <cmath>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/cloud/SelPrcPlane.h"
#include "core/spatial/SelectHit.h"
#include "core/runtime/GPointSimple.h"

SelPrcCyl::SelPrcCyl(const Params& params)
    : m_Start(params.start), m_End(params.end), m_Radius(params.radius),
      m_Length(static_cast<float>(std::sqrt(GPointDouble::DistSquare(params.start, params.end)))),
      m_Axis(params.start, params.end), m_Tolerance(params.tolerance), m_Region(params.region),
      m_A2(params.a * params.a), m_A(params.a), m_Shift(SelPrcPlane::RegionShift(params.region, params.reference)),
      m_Infinite(params.infinite ? 1 : 0), m_RegionOctree(SelPrcPlane::RegionOctree(params.region))
{
    m_Axis.SetNormed();
}

double SelPrcCyl::SurfaceDistance(const GPointDouble& p, double& along) const
{
    const GVector3 v(p.x - m_Start.x, p.y - m_Start.y, p.z - m_Start.z);
    along = v * m_Axis;
    // Pythagoras gives the distance to the axis: with radius 2 and the z axis from the origin,
    // (3,0,5) has along 5, sqrt(34 - 25) = 3, result 1. The clamp stops rounding from handing sqrt
    // a negative number.
    return std::fabs(std::sqrt(std::max(0.0, v.SquareNorm() - along * along)) - m_Radius);
}

int SelPrcCyl::TestCell(VoxOcUtil3D::Cell* cell)
{
    double along = 0.0;
    const double w = SurfaceDistance(cell->centre, along);
    if (cell->edge * 0.8660254 + m_Tolerance < w)
        return 4;
    if (!m_Region)
        return 0;
    if (m_Region->GetNumber() == 0)
        return 4;
    if (!m_RegionOctree)
        return 0;
    // The huge radius hardly excludes anything; the search mainly sets the cell's priority.
    return SelPrcPlane::RegionNear(m_RegionOctree, cell->centre + m_Shift, 1e15f, cell->priority) ? 0 : 4;
}

int SelPrcCyl::TestElement(void* element, SelectHit* best)
{
    auto* p = static_cast<GPointSimple*>(element);
    double along = 0.0;
    const double w = SurfaceDistance(GPointDouble(*p), along);
    if (w > m_Tolerance)
        return 4;
    if (!m_Infinite && (along < 0.0 || along > m_Length))
        return 4;
    // Comes last because success adds the point to the region.
    if (m_RegionOctree && !SelPrcPlane::RegionGrow(m_Region, m_RegionOctree, GPointDouble(*p) + m_Shift, m_A2))
        return 4;
    if (best)
        *best = SelectHit{p, static_cast<float>(w)};
    return 3;
}
