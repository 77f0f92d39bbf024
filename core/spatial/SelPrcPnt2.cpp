/*
 * Both tests compare squared distances with the squared radius, so no root is taken, and both keep
 * equality: with radius 2, a point at squared distance 4 is accepted and ends the search with 1.
 */
#include "core/spatial/SelPrcPnt2.h"

#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxCube.h"

SelPrcPnt2::SelPrcPnt2(float radius, const GPointSimple& point)
    : m_Point(point), m_Radius2(radius * radius), m_Radius(radius)
{
}

int SelPrcPnt2::TestCell(VoxOcUtil3D::Cell* cell)
{
    const float d = VoxCubeSquareDist(GPointDouble(m_Point), static_cast<float>(cell->edge * 0.5), cell->centre);
    cell->priority = d;
    return d > m_Radius2 ? 4 : 0;
}

int SelPrcPnt2::TestElement(void* element, SelectHit* best)
{
    auto* p = static_cast<GPointSimple*>(element);
    const float d = m_Point.SquareDistPointsF(*p);
    if (d > m_Radius2)
        return 4;
    if (best)
        *best = SelectHit{p, d};
    return 1;
}
