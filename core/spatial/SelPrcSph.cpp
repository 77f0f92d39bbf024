/*
 * Gathers points within a sphere, boundary included. Classify compares a cell with the sphere from
 * its nearest and farthest possible points, and is static so that other sphere queries can share
 * it.
 */
#include "core/spatial/SelPrcSph.h"

#include <cmath>

#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxCube.h"

SelPrcSph::SelPrcSph(float radius, const GPointSimple& centre)
    : m_Centre(centre), m_Radius(radius), m_Radius2(radius * radius)
{
}

int SelPrcSph::Classify(const GPointSimple& centre, float radius, float radius2, const VoxOcUtil3D::Cell& cell)
{
    const GPointDouble c(centre);
    const float a = VoxCubeSquareDist(c, static_cast<float>(cell.edge * 0.5), cell.centre);
    const auto diagonal = static_cast<float>(cell.edge * 1.7320508);
    if (a == 0.0f) {
        if (radius < diagonal * 0.5f)
            return 0;
        // No corner is farther than d plus half the diagonal. With edge 2, d = 1 and radius 3, 1 +
        // 1.73 fits and the cell is inside.
        const auto d = static_cast<float>(std::sqrt(GPointDouble::DistSquare(cell.centre, c)));
        return radius >= d + diagonal * 0.5f ? 3 : 0;
    }
    if (a > radius2)
        return 4;
    // The farthest point of the cell is at most a diagonal beyond its
    // nearest one.
    if (radius > diagonal)
        return radius >= std::sqrt(a) + diagonal ? 3 : 0;
    // This also covers cells the bound cannot prove inside; exploring them costs time but loses no
    // point.
    return 0;
}

int SelPrcSph::TestCell(VoxOcUtil3D::Cell* cell)
{
    return Classify(m_Centre, m_Radius, m_Radius2, *cell);
}

int SelPrcSph::TestElement(void* element, SelectHit* best)
{
    auto* p = static_cast<GPointSimple*>(element);
    const float d = m_Centre.SquareDistPointsF(*p);
    if (d > m_Radius2)
        return 4;
    if (best)
        *best = SelectHit{p, d};
    return 3;
}
