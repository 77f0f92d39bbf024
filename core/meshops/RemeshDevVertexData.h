#pragma once
// RemeshDevVertexData: the per-vertex record of the deviation-bounded
// refinement, kept in a paged store reused by vertex index across passes:
// the mean deviation vector towards the reference and the vertex state
// (bits 1 to 3 of the flag word): 0 unclassified, 1 every edge around it
// fine, 2 only edges never split, 3 near an edge to split or too short.
#include <cstdint>

struct RemeshDevVertexData {
    float m_Dev[3];
    uint32_t m_Flags;

    uint32_t GetState() const { return (m_Flags >> 1) & 7u; }
    void SetState(uint32_t s) { m_Flags = (m_Flags & ~(7u << 1)) | ((s & 7u) << 1); }
    void Reset()
    {
        m_Dev[0] = m_Dev[1] = m_Dev[2] = 0.0f;
        m_Flags = 0;
    }
};
