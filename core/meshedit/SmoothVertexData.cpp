/*
 * Makes, changes and frees the record that hangs on a vertex's work pointer. Gain and Lose arrive
 * in Change, which either notes them in the thread's open log or goes on to Add and Drop. Those
 * call OwnTables first, so a buffer shared with other records is never written through one of
 * them.
 */
#include "core/meshedit/SmoothVertexData.h"

#include "core/meshedit/SmoothRecordLog.h"
#include "core/runtime/GVertex1.h"

VTN_BLOCKPOOL_DEFINE(SmoothVertexData, 4096)

SmoothVertexData* SmoothVertexData::Init(GVertex1* v, unsigned long valence)
{
    auto* d = new SmoothVertexData;
    if (valence > 0) {
        TableSimpleOf<GTriangle1> triangles(valence);
        TableSimpleOf<GVertex1> vertices(valence);
        TableSimple::Swap(d->m_Triangles, triangles);
        TableSimple::Swap(d->m_Vertices, vertices);
    }
    d->m_Origin = GPointDouble(v->x, v->y, v->z);
    for (long k = 0; k < 3; ++k)
        d->m_Displacement[k] = d->m_Normal[k] = 0.0f;
    d->m_Flags = 0;
    v->m_WorkPtr = d;
    return d;
}

void SmoothVertexData::Release(GVertex1* v)
{
    SmoothVertexData* d = Of(v);
    // Cleared before the null test, so the vertex ends without a record on either path.
    v->m_WorkPtr = nullptr;
    if (!d)
        return;
    d->ClearTables();
    if (!(d->m_Flags & Stored))
        delete d;
}

void SmoothVertexData::ClearTables()
{
    // The slots belong to the caller's buffer: Init lets go of them before Clear runs on the
    // tables.
    if (m_Flags & SharedSlots) {
        m_Triangles.Init();
        m_Vertices.Init();
        m_Flags &= ~SharedSlots;
    }
    m_Triangles.Clear();
    m_Vertices.Clear();
}

void SmoothVertexData::OwnTables()
{
    if (!(m_Flags & SharedSlots))
        return;
    // Both copies are made before the record changes, so a failed allocation leaves its shared
    // tables and flag as they were.
    TableSimpleOf<GTriangle1> triangles(m_Triangles);
    TableSimpleOf<GVertex1> vertices(m_Vertices);
    m_Triangles.Init();
    m_Vertices.Init();
    m_Flags &= ~SharedSlots;
    TableSimple::Swap(m_Triangles, triangles);
    TableSimple::Swap(m_Vertices, vertices);
}

void SmoothVertexData::Add(GTriangle1* t, GVertex1* w)
{
    OwnTables();
    m_Triangles.insert(t);
    m_Vertices.insert(w);
}

void SmoothVertexData::Drop(GTriangle1* t, GVertex1* w)
{
    OwnTables();
    m_Triangles.RemoveElm(t, 0);
    m_Vertices.RemoveElm(w, 0);
}

void SmoothVertexData::Change(GTriangle1* t, GVertex1* w, bool gain)
{
    if (SmoothRecordLog* log = SmoothRecordLog::Current())
        log->Note(this, t, w, gain);
    else if (gain)
        Add(t, w);
    else
        Drop(t, w);
}
