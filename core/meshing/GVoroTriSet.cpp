/*
 * Frees the rings the set owns, singly or all together, unlinking a single ring from its index
 * before deleting it.
 */
#include "core/meshing/GVoroTriSet.h"

#include "core/meshing/GContHole.h"

GVoroTriSet::~GVoroTriSet()
{
    // Border rings first: their nodes point into the triangle rings.
    for (unsigned long i = m_Holes.GetCount(); i-- > 0;)
        delete m_Holes[i];
    for (unsigned long i = m_Triangles.GetCount(); i-- > 0;)
        delete m_Triangles[i];
    m_Holes.Clear();
    m_Triangles.Clear();
}

void GVoroTriSet::DeleteTriangleRing(GContour* t)
{
    m_Triangles.RemoveElm(t, 0);
    delete t;
}

void GVoroTriSet::DeleteBorderRing(GContour* h)
{
    // The cast requires h to be a GContHole, although the parameter would accept any GContour;
    // triangle rings must not come here.
    m_Watch.Take(static_cast<GContHole*>(h), nullptr);
    m_Holes.RemoveElm(h, 0);
    delete h;
}

long GVoroTriSet::GetMaxBorderSize() const
{
    long best = 0;
    for (unsigned long i = 0; i < m_Holes.GetCount(); ++i)
        if (m_Holes[i]->GetSize() > best)
            best = m_Holes[i]->GetSize();
    return best;
}
