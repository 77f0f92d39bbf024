/*
 * Reaches the work record through a vertex's untyped work pointer and builds the link helpers and
 * both score orders on that one lookup. The score limit is a process-wide atomic that the sort
 * comparison reads anew for each vertex.
 */
#include "core/runtime/VertexWorkRecord.h"

#include <atomic>
#include <functional>

#include "core/runtime/GVertex.h"

namespace {

// Read by sorts that may run on workers; set only between computations.
std::atomic<float> g_ScoreLimit{1e38f};

float Score(const GVertex* v)
{
    const VertexWorkRecord* r = VertexWorkRecord::Of(v);
    return r ? r->m_Score : 0.0f;
}

bool AboveLimit(const GVertex* v)
{
    const VertexWorkRecord* r = VertexWorkRecord::Of(v);
    return r && r->m_Limit && *r->m_Limit > g_ScoreLimit.load(std::memory_order_relaxed);
}

}  // namespace

VertexWorkRecord* VertexWorkRecord::Of(const GVertex* v)
{
    // The cast is unchecked: the work pointer must hold a VertexWorkRecord or null whenever these
    // helpers run.
    return v ? static_cast<VertexWorkRecord*>(v->m_WorkPtr) : nullptr;
}

void* VertexLinkGet(const GVertex* v, int* count)
{
    const VertexWorkRecord* r = VertexWorkRecord::Of(v);
    if (!r)
        return nullptr;
    // Without a record the function has already returned, so count keeps its old value.
    if (count)
        *count = r->m_Counter;
    return r->m_Link;
}

void VertexLinkAdd(GVertex* v, void* p, int n)
{
    VertexWorkRecord* r = VertexWorkRecord::Of(v);
    if (!r)
        return;
    // The unsigned sum avoids signed overflow: 32767 plus 1 is stored as -32768.
    r->m_Counter = static_cast<int16_t>(static_cast<uint16_t>(r->m_Counter) + static_cast<uint16_t>(n));
    r->m_Link = p;
}

int VertexScoreCompare(GVertex** a, GVertex** b)
{
    if (AboveLimit(*a) != AboveLimit(*b))
        return 1;
    const float sa = Score(*a), sb = Score(*b);
    if (sb > sa)
        return 1;
    if (sb < sa)
        return -1;
    return 0;
}

bool CandidateEdgeLess(const GVertex* a, const GVertex* b)
{
    const float sa = Score(a), sb = Score(b);
    if (sa != sb)
        return sa > sb;
    // std::less orders unrelated pointers consistently, which the built-in < does not promise.
    return std::less<const GVertex*>()(a, b);
}

float VertexScoreLimit()
{
    return g_ScoreLimit.load(std::memory_order_relaxed);
}

void VertexScoreLimitSet(float limit)
{
    g_ScoreLimit.store(limit, std::memory_order_relaxed);
}
