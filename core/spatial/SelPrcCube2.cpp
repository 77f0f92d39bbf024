/*
 * Judges a cell by the distance from its centre to the cube, and a point by its own distance.
 */
#include "core/spatial/SelPrcCube2.h"

#include "core/spatial/VoxCube.h"
#include "core/runtime/GPointSimple.h"

SelPrcCube2::SelPrcCube2(float edge, const GPointDouble& centre, float tolerance)
    : m_HalfEdge(edge * 0.5f), m_Edge(edge), m_Centre(centre), m_Tolerance(tolerance),
      m_Tolerance2(tolerance * tolerance)
{
}

int SelPrcCube2::TestCell(VoxOcUtil3D::Cell* cell)
{
    const float a = VoxCubeSquareDist(cell->centre, m_HalfEdge, m_Centre);
    const auto h = static_cast<float>(cell->edge * 0.8660254);
    if (a <= 0.0f)
        return 0;
    // h is the radius of the sphere around the cell. With tolerance 10 and edge 2, h is about
    // 1.73: a below 68 accepts the whole cell, a above 138 rejects it. A negative inner must not
    // be squared, or it would accept far cells.
    const float inner = m_Tolerance - h;
    if (inner > 0.0f && a < inner * inner)
        return 1;
    const float outer = m_Tolerance + h;
    return a >= outer * outer ? 4 : 0;
}

int SelPrcCube2::TestElement(void* element, SelectHit*)
{
    const float d = VoxCubeSquareDist(GPointDouble(*static_cast<GPointSimple*>(element)), m_HalfEdge, m_Centre);
    return d > m_Tolerance2 ? 4 : 1;
}
