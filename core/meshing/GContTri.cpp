#include "core/meshing/GContTri.h"

#include "core/meshing/GVoroPoint.h"

// Triangle building makes and drops rings by the hundred thousand on one
// thread: a per-thread cache hands them out from a stack of addresses, in
// runs taken under one lock, instead of one locked call a ring that reads
// the free element's link first.
VTN_BLOCKPOOL_DEFINE_CACHED(GContTri, 2048)

GContTri::GContTri(GVoroPoint* p0, GVoroPoint* p1, GVoroPoint* p2)
{
    GVoroPoint* p[3] = {p0, p1, p2};
    for (int k = 0; k < 3; ++k) {
        m_Nodes[k].m_Point = p[k];
        p[k]->AddUse();
        m_Nodes[k].m_Ring = this;
        m_Nodes[k].m_Next = &m_Nodes[(k + 1) % 3];
        m_Nodes[k].m_Prev = &m_Nodes[(k + 2) % 3];
    }
}

GContTri::~GContTri()
{
    for (GContNode& n : m_Nodes) {
        if (n.m_Twin && n.m_Twin->m_Twin == &n)
            n.m_Twin->m_Twin = nullptr;
        n.m_Twin = nullptr;
        n.ReleasePoint();
    }
}
