/*
 * Thins a cloud around a centre to at most one point for each leaf. TestCell does all the work: it
 * opens inner nodes, picks a point from a list leaf and then refuses that leaf.
 */
#include "core/spatial/SelPrcSph2.h"

#include "core/spatial/SelPrcSph.h"

SelPrcSph2::SelPrcSph2(float radius, const GPointSimple& centre)
    : m_Centre(centre), m_Radius(radius), m_Radius2(radius * radius), m_Found(new TableSimple)
{
}

SelPrcSph2::~SelPrcSph2()
{
    delete m_Found;
}

int SelPrcSph2::TestCell(VoxOcUtil3D::Cell* cell)
{
    const int c = SelPrcSph::Classify(m_Centre, m_Radius, m_Radius2, *cell);
    if (c == 4)
        return 4;
    VoxOcUtil3D::Node* node = cell->node;
    if (node->kind != VoxOcUtil3D::ListLeaf)
        return 0;
    TableSimple& points = node->TableB();
    if (c == 3) {
        if (points.m_Count > 0)
            m_Found->RecordNewElm_I(points.m_Slots[points.m_Start]);
        // Returning 3 would hand the whole leaf to the collectors; 4 ends it with the one point
        // taken.
        return 4;
    }
    for (unsigned long k = 0; k < points.m_Count; ++k) {
        auto* p = static_cast<GPointSimple*>(points.m_Slots[points.m_Start + k]);
        if (m_Centre.SquareDistPointsF(*p) < m_Radius2) {
            m_Found->RecordNewElm_I(p);
            break;
        }
    }
    return 4;
}

int SelPrcSph2::TestElement(void*, SelectHit*)
{
    return 0;
}
