/*
 * Searches for the point of smallest abscissa in a square tube around a line. The constructor
 * builds a frame on the direction, whose two cross axes give the tube test for points. TestCell
 * drops cells that miss the tube or start too far along it, and each point TestElement accepts
 * lowers m_BestAbscissa, which tightens both tests.
 */
#include "core/spatial/SelPrcLnPnt.h"

#include <cmath>

#include "core/spatial/SelectHit.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/Matrix3x3.h"
#include "platform/geomkit/GkBoxDistance.h"

SelPrcLnPnt::SelPrcLnPnt(const GCompSel& pick)
    : m_LinePoint(pick.m_Point), m_Direction(pick.m_Direction ? *pick.m_Direction : GVector3(0, 0, 1)),
      m_Reference(pick.m_ProjPoint), m_Radius(static_cast<float>(pick.m_Tolerance)),
      m_BestAbscissa(pick.m_ProjPoint ? 0.0f : 1e38f)
{
    // The frame's first two rows are unit vectors across the ray.
    Matrix3x3 frame;
    frame.InitLandmarkZ(m_Direction);
    m_Direction = GVector3(frame.m20, frame.m21, frame.m22);
    m_U = GVector3(frame.m00, frame.m01, frame.m02);
    m_V = GVector3(frame.m10, frame.m11, frame.m12);
    const GVector3 lp(m_LinePoint.x, m_LinePoint.y, m_LinePoint.z);
    // The line's own coordinates across the tube are constant, so they are computed once and each
    // point needs only two products.
    m_ULine = m_U * lp;
    m_VLine = m_V * lp;
}

bool SelPrcLnPnt::LineMeetsCube(const GPointDouble& centre, double half) const
{
    const double origin[3] = {m_LinePoint.x, m_LinePoint.y, m_LinePoint.z};
    const double direction[3] = {m_Direction.x, m_Direction.y, m_Direction.z};
    const geomkit::AxisBox box{{centre.x, centre.y, centre.z}, {half, half, half}};
    return geomkit::SquareDistLineBox(origin, direction, box) <= 0.0;
}

int SelPrcLnPnt::TestCell(VoxOcUtil3D::Cell* cell)
{
    const GVector3 v(cell->centre.x - m_LinePoint.x, cell->centre.y - m_LinePoint.y, cell->centre.z - m_LinePoint.z);
    const double along = v * m_Direction;
    // Squared distance from the cell's centre to the line, which holds only for a unit direction.
    const double q = v.SquareNorm() - along * along;
    const double reach = cell->edge * 0.5 + m_Radius;
    const double far = reach * 1.7320508075688772;
    // Cheap bounds come before the exact test. With edge 2 and radius 0.5, reach is 1.5: q above
    // 6.75 is rejected, q up to 2.25 surely meets the enlarged cube, and only values between them
    // need LineMeetsCube.
    if (q > far * far)
        return 4;
    // A point in a corner of the square tube lies r·√2 from the line, so
    // the cell is enlarged by that much for the exact test.
    if (q > reach * reach && !LineMeetsCube(cell->centre, cell->edge * 0.5 + m_Radius * 1.4142135623730951))
        return 4;
    const GPointDouble& o = Origin();
    const GVector3 c(cell->centre.x - o.x, cell->centre.y - o.y, cell->centre.z - o.z);
    const double spread = std::fabs(m_Direction.x) + std::fabs(m_Direction.y) + std::fabs(m_Direction.z);
    // The lowest abscissa in the cell, so no point inside can beat it. For direction (0.6, 0.8,
    // 0), edge 2 and a centre at abscissa 5, it is 5 - 1.4 * 2 * 0.5 = 3.6.
    cell->priority = c * m_Direction - spread * cell->edge * 0.5;
    return cell->priority >= m_BestAbscissa ? 4 : 0;
}

int SelPrcLnPnt::TestElement(void* element, SelectHit* best)
{
    auto* p = static_cast<GPointSimple*>(element);
    const GVector3 pv(p->x, p->y, p->z);
    if (std::fabs(m_U * pv - m_ULine) > m_Radius || std::fabs(m_V * pv - m_VLine) > m_Radius)
        return 4;
    const GPointDouble& o = Origin();
    const auto x = static_cast<float>(GVector3(p->x - o.x, p->y - o.y, p->z - o.z) * m_Direction);
    // On equal abscissae the point found first stays. With a reference the bound starts at 0, so
    // only negative abscissae pass.
    if (x >= m_BestAbscissa)
        return 4;
    m_BestAbscissa = x;
    if (best)
        *best = SelectHit{p, x};
    return 3;
}
