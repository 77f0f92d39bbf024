/*
 * Builds the vertex records one triangle at a time and frees them together at the end.
 */
#include "core/meshproc/GPCritere.h"

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

GPCritere* GPCritere::Of(const GVertex1* v)
{
    return static_cast<GPCritere*>(v->m_WorkPtr);
}

void GPCritere::InitTriangleRecords(GTriangle1* t, long /*option*/)
{
    for (int k = 0; k < 3; ++k) {
        GVertex1* v = t->m_Vertex[k];
        GPCritere* record = Of(v);
        // Whatever the work pointer holds is taken for a record, so it must start out null.
        if (!record) {
            record = new GPCritere;
            v->m_WorkPtr = record;
        }
        record->m_Triangles.insert(t);
        record->m_Neighbours.insert(t->m_Vertex[(k + 1) % 3]);
        record->m_Neighbours.insert(t->m_Vertex[(k + 2) % 3]);
    }
}

void GPCritere::FinFonction(GPolyhedron& mesh)
{
    for (auto it = mesh.m_Vertices.First(); it != mesh.m_Vertices.End(); ++it) {
        GVertex1* v = *it;
        delete Of(v);
        // Without this, a later InitTriangleRecords would write into the freed record.
        v->m_WorkPtr = nullptr;
    }
}
