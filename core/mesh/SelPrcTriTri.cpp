#include "core/mesh/SelPrcTriTri.h"

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/spatial/SelectHit.h"

SelPrcTriTri::SelPrcTriTri(GTriangle1* query)
    : m_Query(query), m_Neighbours{query->m_Neighbour[0], query->m_Neighbour[1], query->m_Neighbour[2]},
      m_Stamp(GPolyhedron::NewVisitStamp())
{
}

int SelPrcTriTri::TestCell(VoxOcUtil3D::Cell* cell)
{
    return GTriangle1SearchOctree::TriangleMeetsCube(m_Query, cell->edge * 0.5, cell->centre) ? 0 : 4;
}

int SelPrcTriTri::TestElement(void* element, SelectHit* best)
{
    auto* t = static_cast<GTriangle1*>(element);
    if (t->IsVisited(m_Stamp))
        return 4;
    t->SetVisitStamp(m_Stamp);
    if (t == m_Query || t == m_Neighbours[0] || t == m_Neighbours[1] || t == m_Neighbours[2])
        return 4;
    if (best)
        best->element = t;
    return 3;
}
