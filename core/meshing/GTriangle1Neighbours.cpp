// Small neighbour operations on a mesh triangle that the incremental meshers
// use while they split, flip and relink triangles.
#include "core/mesh/GTriangle1.h"

void GTriangle1::SetNeighbourLinks(GTriangle1* n0, GTriangle1* n1, GTriangle1* n2)
{
    m_Neighbour[0] = n0;
    m_Neighbour[1] = n1;
    m_Neighbour[2] = n2;
}

GTriangle1* GTriangle1::NeighbourAcross(const GVertex1* a, const GVertex1* b) const
{
    int i = 0;
    while (i < 3 && m_Vertex[i] != a)
        ++i;
    i %= 3;
    return m_Vertex[(i + 1) % 3] == b ? m_Neighbour[i] : m_Neighbour[(i + 2) % 3];
}

void GTriangle1::ReplaceNeighbour(GTriangle1* oldT, GTriangle1* newT)
{
    for (GTriangle1*& n : m_Neighbour)
        if (n == oldT) {
            n = newT;
            return;
        }
}
