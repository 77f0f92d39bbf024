#include "core/mesh/SelPrcTriTri.h"

#include <algorithm>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/spatial/SelectHit.h"

SelPrcTriTri::SelPrcTriTri(GTriangle1* query, bool stamped)
    : m_Query(query), m_Neighbours{query->m_Neighbour[0], query->m_Neighbour[1], query->m_Neighbour[2]},
      m_Stamp(stamped ? GPolyhedron::NewVisitStamp() : 0), m_Test(query), m_Stamped(stamped)
{
}

int SelPrcTriTri::TestCell(VoxOcUtil3D::Cell* cell)
{
    // Most cells a query reaches lie beside the triangle's box: the box test
    // turns them away before the corner and clip tests, with the same answer.
    const double h = cell->edge * 0.5;
    return m_Test.MayMeet(h, cell->centre) && m_Test.Meets(h, cell->centre) ? 0 : 4;
}

int SelPrcTriTri::TestElement(void* element, SelectHit* best)
{
    auto* t = static_cast<GTriangle1*>(element);
    if (m_Stamped) {
        if (t->IsVisited(m_Stamp))
            return 4;
        t->SetVisitStamp(m_Stamp);
    } else {
        // A query meets some tens of triangles: a scan beats a hash set.
        if (std::find(m_Seen.begin(), m_Seen.end(), t) != m_Seen.end())
            return 4;
        m_Seen.push_back(t);
    }
    if (t == m_Query || t == m_Neighbours[0] || t == m_Neighbours[1] || t == m_Neighbours[2])
        return 4;
    if (best)
        best->element = t;
    return 3;
}
