/*
 * Works through the record hung on each vertex's m_WorkPtr: attaching fills its ring, BuildFronts
 * walks those rings breadth first, and VrtxDataMove adds the displacement. The rings are read at
 * attach time, so a later change to the mesh's triangles would leave them out of date.
 * VrtxDataScope::Release ends the operation by nulling the pointers and deleting the fronts; the
 * records themselves are not freed here.
 */
#include "core/meshedit/VrtxData.h"

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

VrtxData::~VrtxData() = default;

void VrtxData::Init(GVertex1& vertex)
{
    // Emptied first, so that a record initialised again, or one whose vertex has no triangle,
    // keeps no old neighbours.
    m_Ring.Clear();
    if (vertex.m_Triangle)
        vertex.m_Triangle->VerticesAroundVertex(&vertex, &m_Ring, true, 0, nullptr);
}

void AttachVrtxData(GVertex1& vertex, VrtxData& record)
{
    vertex.m_WorkPtr = &record;
    record.Init(vertex);
}

GPointDouble& VrtxDataMove(GPointDouble& out, const GVertex1& vertex)
{
    out = GPointDouble(vertex.x, vertex.y, vertex.z);
    if (const auto* r = static_cast<const VrtxData*>(vertex.m_WorkPtr))
        out = out + r->m_Displacement;
    return out;
}

void BuildFronts(TableSimpleOf<GVertex1>& seeds, TableSimpleOf<TableSimpleOf<GVertex1>>& fronts)
{
    TableSimpleOf<GVertex1>* current = &seeds;
    while (current->m_Count > 0) {
        // The whole front is settled before its rings are read, so an edge between two of its
        // vertices gives no predecessor.
        for (unsigned long i = 0; i < current->m_Count; ++i)
            static_cast<VrtxData*>(current->GetAt(i)->m_WorkPtr)->m_State = 1;
        auto* next = new TableSimpleOf<GVertex1>;
        fronts.RecordNewElm_I(next);
        for (unsigned long i = 0; i < current->m_Count; ++i) {
            GVertex1* p = current->GetAt(i);
            VrtxData* pr = static_cast<VrtxData*>(p->m_WorkPtr);
            for (unsigned long k = 0; k < pr->m_Ring.m_Count; ++k) {
                GVertex1* s = pr->m_Ring.GetAt(k);
                VrtxData* sr = static_cast<VrtxData*>(s->m_WorkPtr);
                if (sr->m_State == 1)
                    continue;
                // A vertex in state 2 still takes predecessors; only its queuing happens once. If
                // two vertices of the front share the neighbour s, s gets both as predecessors and
                // one place in next.
                sr->m_Predecessors.RecordNewElm_I(p);
                if (sr->m_State == 0) {
                    next->RecordNewElm_I(s);
                    sr->m_State = 2;
                }
            }
        }
        current = next;
    }
}

void CollectBorderVertices(GPolyhedron& mesh, TableSimpleOf<GVertex1>& out)
{
    const unsigned long nv = mesh.m_Vertices.GetCount();
    for (unsigned long i = 0; i < nv; ++i)
        mesh.m_Vertices.GetAt(i)->SetAttribBit3(0);
    const unsigned long nt = mesh.m_Triangles.GetCount();
    for (unsigned long i = 0; i < nt; ++i) {
        GTriangle1* t = mesh.m_Triangles.GetAt(i);
        for (long k = 0; k < 3; ++k)
            if (!t->m_Neighbour[k]) {
                t->m_Vertex[k]->SetAttribBit3(1);
                t->m_Vertex[k]->m_Triangle = t;
            }
    }
    // Done as a second pass so that a vertex with several free edges is appended once.
    for (unsigned long i = 0; i < nv; ++i)
        if (mesh.m_Vertices.GetAt(i)->GetAttribBit3())
            out.RecordNewElm_I(mesh.m_Vertices.GetAt(i));
}

void VrtxDataScope::Release()
{
    if (m_Released)
        return;
    m_Released = true;
    const unsigned long nv = m_Mesh.m_Vertices.GetCount();
    for (unsigned long i = 0; i < nv; ++i)
        m_Mesh.m_Vertices.GetAt(i)->m_WorkPtr = nullptr;
    if (m_Fronts) {
        for (unsigned long i = 0; i < m_Fronts->m_Count; ++i)
            delete m_Fronts->GetAt(i);
        m_Fronts->Clear();
    }
}
