#pragma once
// ReduceVertexData: the work record of a vertex during a deviation-bounded
// reduction, hung on the vertex's work pointer.
#include <cstdint>

#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"

struct ReduceVertexData {
    TableSimple m_Triangles{10};  // GTriangle1*: the triangles using the vertex
    GVector3 m_NormalSum;         // sum of their current normals
    uint8_t m_Border = 0;         // the vertex lies on a free edge
    uint8_t m_Sharp = 0;          // a collapse at the vertex touched a sharp edge

    static ReduceVertexData* Of(const GVertex1* v) { return static_cast<ReduceVertexData*>(v->m_WorkPtr); }
};
