/*
 * Looks for a mesh vertex near a point inside the cell test itself: a leaf's vertices are scanned
 * on the spot and the leaf is then refused with 4, so its elements are not tested. m_Best is the
 * bound shared by the cell refusal and the scan.
 */
#include "core/spatial/SelPrcPnt3.h"

#include "core/spatial/VoxCube.h"
#include "core/runtime/GVertex1.h"

// Squaring drops the sign: -2 gives the bound 4 and, not being positive, a nearest search.
SelPrcPnt3::SelPrcPnt3(float radius, const GPointDouble& point)
    : m_Point(point), m_Best(radius == 0.0f ? 1e38f : radius * radius), m_Radius(radius), m_Found(nullptr)
{
}

int SelPrcPnt3::TestCell(VoxOcUtil3D::Cell* cell)
{
    const float d = VoxCubeSquareDist(m_Point, static_cast<float>(cell->edge * 0.5), cell->centre);
    cell->priority = d;
    if (d > m_Best)
        return 4;
    VoxOcUtil3D::Node* node = cell->node;
    if (node->kind != VoxOcUtil3D::TwoTableLeaf)
        return 0;
    TableSimple& a = node->TableA();
    for (unsigned long k = 0; k < a.m_Count; ++k) {
        auto* v = static_cast<GVertex1*>(a.m_Slots[a.m_Start + k]);
        if (!v)
            continue;
        const double q = GPointDouble::DistSquare(*v, m_Point);
        if (static_cast<float>(q) >= m_Best)
            continue;
        m_Found = v;
        if (m_Radius > 0.0f)
            return 1;
        if (q == 0.0)
            return 1;
        m_Best = static_cast<float>(q);
    }
    return 4;
}

int SelPrcPnt3::TestElement(void*, SelectHit*)
{
    return 1;
}
