/*
 * Collects the triangles and distinct neighbour vertices around a mesh vertex and caches them on
 * its work pointer; the record is a snapshot, so mode 1 returns it unchanged even after the mesh
 * is relinked.
 */
#include "core/meshing/GVertex1Ext.h"

#include <algorithm>

#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"

VTN_BLOCKPOOL_DEFINE(GVertex1Ext, 1024)

GVertex1Ext* GVertex1Ext::Alloc(GVertex1* v)
{
    auto* r = new GVertex1Ext;
    GTriangle1* t = v->m_Triangle;
    // A vertex without a triangle gets an empty record, not null.
    if (!t)
        return r;
    TableSimpleOf<GTriangle1> fan;
    fan.RecordNewElm_I(t);
    t->TriangleAroundVertex(v, fan, false, 0);
    for (unsigned long i = 0; i < fan.m_Count; ++i) {
        GTriangle1* f = fan.GetAt(i);
        r->m_Triangles.push_back(f);
        // Adjacent triangles share a neighbour: a closed fan of 6 offers 12 candidates and keeps
        // 6.
        for (GVertex1* w : f->m_Vertex)
            if (w != v && std::find(r->m_Vertices.begin(), r->m_Vertices.end(), w) == r->m_Vertices.end())
                r->m_Vertices.push_back(w);
    }
    return r;
}

GVertex1Ext* GVertex1Ext::Get(GVertex1* v, int mode)
{
    auto* current = static_cast<GVertex1Ext*>(v->m_WorkPtr);
    switch (mode) {
    case 0:
        return current;
    case 1:
        if (!current)
            v->m_WorkPtr = current = Alloc(v);
        return current;
    case 2:
        delete current;
        // Cleared before Alloc, which can throw and would otherwise leave the vertex pointing at
        // the deleted record.
        v->m_WorkPtr = nullptr;
        v->m_WorkPtr = current = Alloc(v);
        return current;
    default:
        delete current;
        v->m_WorkPtr = nullptr;
        return nullptr;
    }
}
