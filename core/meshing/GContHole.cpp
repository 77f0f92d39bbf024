/*
 * Creates a border ring around one triangle and tears rings down. The ring runs against the
 * triangle, so each border node can be the twin of the edge it faces.
 */
#include "core/meshing/GContHole.h"

#include "core/meshing/GContNode.h"
#include "core/meshing/GContPointAccess.h"
#include "core/meshing/GContTri.h"

VTN_BLOCKPOOL_DEFINE(GContHole, 1024)

GContHole::GContHole(GContTri& t, GContPointAccess& access) : m_First(nullptr), m_Count(0)
{
    GContNode* a = new GContNode(t.m_Nodes[0].m_Point, this, nullptr);
    GContNode* b = new GContNode(t.m_Nodes[2].m_Point, this, a);
    GContNode* c = new GContNode(t.m_Nodes[1].m_Point, this, b);
    // Node a runs from P0 to P2, the reverse of the triangle's edge from P2 to P0.
    a->m_Twin = &t.m_Nodes[2];
    t.m_Nodes[2].m_Twin = a;
    b->m_Twin = &t.m_Nodes[1];
    t.m_Nodes[1].m_Twin = b;
    c->m_Twin = &t.m_Nodes[0];
    t.m_Nodes[0].m_Twin = c;
    access.Update(a->m_Point, a, 1);
    access.Update(b->m_Point, b, 1);
    access.Update(c->m_Point, c, 1);
}

GContHole::~GContHole()
{
    // Unlink moves m_First on and nulls it at the last node, which ends the loop.
    while (m_First) {
        GContNode* n = m_First;
        n->Unlink();
        delete n;
    }
}
