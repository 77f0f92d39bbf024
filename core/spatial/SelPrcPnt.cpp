/*
 * Finds the point nearest to m_Point, comparing squared distances throughout; m_Best shrinks with
 * each closer point and so rules out more cells.
 */
#include "core/spatial/SelPrcPnt.h"

#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxCube.h"
#include "core/runtime/Util1.h"

SelPrcPnt::SelPrcPnt(const GPointDouble& point, float maxSquareDist, float exactBound)
    : m_Point(point), m_Best(maxSquareDist),
      m_ExactBound(exactBound == 0.0f ? Util1::AbsoluteAccuracyGetSquare() : exactBound)
{
}

int SelPrcPnt::TestCell(VoxOcUtil3D::Cell* cell)
{
    const float d = VoxCubeSquareDist(GPointDouble(m_Point), static_cast<float>(cell->edge * 0.5), cell->centre);
    // The distance to the cell's nearest part bounds its points from below.
    cell->priority = d;
    return d >= m_Best ? 4 : 0;
}

int SelPrcPnt::TestElement(void* element, SelectHit* best)
{
    auto* p = static_cast<GPointSimple*>(element);
    const float d = m_Point.SquareDistPointsF(*p);
    if (m_Best <= d)
        return 4;
    m_Best = d;
    if (best)
        *best = SelectHit{p, d};
    // A point within m_ExactBound is close enough to end the search; otherwise a closer one may
    // still come.
    return d <= m_ExactBound ? 1 : 3;
}
