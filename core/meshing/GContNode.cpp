/*
 * Links border nodes into circular rings and takes them out again, keeping the ring's count, twin
 * links and point uses in step.
 */
#include "core/meshing/GContNode.h"

#include "core/meshing/GContHole.h"
#include "core/meshing/GVoroPoint.h"

VTN_BLOCKPOOL_DEFINE(GContNode, 8192)

GContNode::GContNode(GVoroPoint* p, GContour* ring, GContNode* after)
    : m_Point(p), m_Twin(nullptr), m_Ring(ring), m_Next(this), m_Prev(this)
{
    if (p)
        p->AddUse();
    if (after) {
        m_Prev = after;
        m_Next = after->m_Next;
        after->m_Next->m_Prev = this;
        after->m_Next = this;
    }
    // Only a GContHole keeps a first node and a count; other rings skip this.
    if (GContHole* h = dynamic_cast<GContHole*>(ring)) {
        if (!h->m_First)
            h->m_First = this;
        ++h->m_Count;
    }
}

void GContNode::Unlink()
{
    if (GContHole* h = dynamic_cast<GContHole*>(m_Ring)) {
        // Must run before the links are reset, as m_Next still names the successor here.
        if (h->m_First == this)
            h->m_First = m_Next != this ? m_Next : nullptr;
        --h->m_Count;
    }
    m_Prev->m_Next = m_Next;
    m_Next->m_Prev = m_Prev;
    m_Next = m_Prev = this;
    // The twin is cleared only if it still points back, so a newer pairing survives.
    if (m_Twin && m_Twin->m_Twin == this)
        m_Twin->m_Twin = nullptr;
    m_Twin = nullptr;
    m_Ring = nullptr;
    ReleasePoint();
}

void GContNode::ReleasePoint()
{
    GVoroPoint::ReleaseUse(m_Point);
    m_Point = nullptr;
}
