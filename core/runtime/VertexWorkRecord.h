#pragma once
// VertexWorkRecord: the small work record some algorithms hang on a
// vertex's work pointer (a link, a counter, a score and the object the
// vertex is tied to), and the helpers other algorithms reach it through by
// function pointer: read and move the link, and the two orders of vertices
// by score (a qsort comparison and a strict weak order for ordered sets).
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"

class GVertex;

struct VertexWorkRecord {
    void* m_Link = nullptr;          // first field: the pointer the link helpers read and write
    int16_t m_Counter = 0;           // signed 16-bit counter
    float m_Score = 0.0f;            // the order of VertexScoreCompare and CandidateEdgeLess
    const float* m_Limit = nullptr;  // the limit value of the object the vertex is tied to, or null

    static VertexWorkRecord* Of(const GVertex* v);
};

// Null when v has no record; otherwise the record's counter goes to count
// (when given) and its link is returned.
VTNCORE_API void* VertexLinkGet(const GVertex* v, int* count);
// When v has a record: adds n to its counter (16-bit wrap) and stores p as
// its link.
VTNCORE_API void VertexLinkAdd(GVertex* v, void* p, int n);
// Sort comparison on the records: 1 when exactly one of the two is tied to
// an object whose limit value is above VertexScoreLimit(); otherwise by
// score, larger first (1 when b's score is larger, -1 when smaller, 0 when
// equal). A vertex without a record scores 0 and is tied to nothing.
VTNCORE_API int VertexScoreCompare(GVertex** a, GVertex** b);
// Strict order by score, larger first; equal scores by address, so a vertex
// is never below itself and distinct vertices are never equal.
VTNCORE_API bool CandidateEdgeLess(const GVertex* a, const GVertex* b);
// The global limit of VertexScoreCompare, 1e38 at start.
VTNCORE_API float VertexScoreLimit();
VTNCORE_API void VertexScoreLimitSet(float limit);
