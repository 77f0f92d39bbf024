#pragma once
// SmoothVertexData: the per-vertex record of mesh smoothing, hung on the
// vertex's work pointer: the starting position, the step's displacement, the
// vertex normal and the unordered fan (triangles) and ring (vertices) of the
// vertex, which the swap search keeps true across every swap.
//
// A smoothing call makes the records of its starting vertices in one array
// (Stored) with their tables' slots in one shared buffer (SharedSlots), so
// that neither the set-up nor the release costs a pool call per record; the
// first change of such a table copies it into slots of its own.
#include <cstdint>

#include "core/runtime/BlockPool.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;

struct VTNCORE_API SmoothVertexData {
    VTN_BLOCKPOOL_CLASS(SmoothVertexData)

    enum : uint32_t {
        HasTriangle = 2u,
        SharedSlots = 4u,  // the tables' slots lie in a buffer of the caller
        Stored = 8u,       // the record lies in an array of the caller
    };

    // A record for v, hung on its work pointer; its tables have room for
    // valence entries.
    static SmoothVertexData* Init(GVertex1* v, unsigned long valence = 0);
    // Frees v's record (only its own slots when Stored) and clears its work
    // pointer.
    static void Release(GVertex1* v);
    static SmoothVertexData* Of(const GVertex1* v) { return static_cast<SmoothVertexData*>(v->m_WorkPtr); }
    // The record of v (when it has one) gains / loses triangle t and ring
    // vertex w; while a SmoothRecordLog is open on the thread, the change
    // is noted there instead. Inline: the swap search calls them around
    // every swap it makes, mostly for vertices without a record.
    static void Gain(GVertex1* v, GTriangle1* t, GVertex1* w)
    {
        if (SmoothVertexData* d = Of(v))
            d->Change(t, w, true);
    }
    static void Lose(GVertex1* v, GTriangle1* t, GVertex1* w)
    {
        if (SmoothVertexData* d = Of(v))
            d->Change(t, w, false);
    }
    void Change(GTriangle1* t, GVertex1* w, bool gain);
    void Add(GTriangle1* t, GVertex1* w);
    void Drop(GTriangle1* t, GVertex1* w);

    // Both tables emptied, into slots of their own from then on.
    void ClearTables();
    // Shared slots copied into slots of the record's own.
    void OwnTables();

    GPointDouble m_Origin;
    float m_Displacement[3];
    float m_Normal[3];
    TableSimpleOf<GTriangle1> m_Triangles;
    TableSimpleOf<GVertex1> m_Vertices;
    uint32_t m_Flags;
};
