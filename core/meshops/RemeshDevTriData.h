#pragma once
// RemeshDevTriData: what the deviation-bounded refinement keeps per
// triangle while it works on it (hung on the triangle's work link): the unit
// normal, the interior angles, the reference points assigned to the inside
// of the triangle (indices into the reference cloud), and the three 3-bit
// edge states (edge k in bits 3k to 3k + 2).
#include <cstdint>
#include <vector>

#include "core/mesh/GTriangle1.h"

class RemeshDevTriData {
public:
    enum EdgeState : uint32_t { Undecided = 0, ToSplit = 1, Fine = 2, Never = 3 };

    float m_Normal[3] = {0, 0, 0};
    float m_Angle[3] = {0, 0, 0};
    std::vector<unsigned long> m_Points;
    uint32_t m_Flags = 0;

    // The record of t, null when it has none.
    static RemeshDevTriData* Of(const GTriangle1* t) { return static_cast<RemeshDevTriData*>(t->m_Link); }
    // Creates the record when missing (E_NotEnoughMemory when that fails)
    // and computes normal and angles; the edge states are cleared.
    static RemeshDevTriData* Compute(GTriangle1* t);
    // Creates the record when missing (E_NotEnoughMemory when that fails)
    // with its edge states cleared, leaving normal and angles to
    // ComputeGeometry: they read only t's corners, so a caller may work
    // them out later, on the workers.
    static RemeshDevTriData* Attach(GTriangle1* t);
    // Normal and angles of t's record from its corners; the edge states
    // are left as they are.
    static void ComputeGeometry(GTriangle1* t);
    static void Free(GTriangle1* t);

    uint32_t GetEdgeState(long k) const { return (m_Flags >> (3 * k)) & 7u; }
    void SetEdgeState(long k, uint32_t s) { m_Flags = (m_Flags & ~(7u << (3 * k))) | ((s & 7u) << (3 * k)); }
    // Whether edge k gets a new vertex: its state is decided and not Never.
    bool IsSplitEdge(long k) const
    {
        const uint32_t s = GetEdgeState(k);
        return s != Undecided && s != Never;
    }
    // Fills split[k] for the three edges and returns how many are split;
    // turn is the rotation that brings a lone split edge to edge 0, or two
    // split edges to edges 0 and 1 (0 otherwise).
    long SplitShape(bool split[3], long& turn) const
    {
        long count = 0;
        for (long k = 0; k < 3; ++k)
            count += split[k] = IsSplitEdge(k);
        turn = 0;
        if (count == 1)
            turn = split[0] ? 0 : (split[1] ? 1 : 2);
        else if (count == 2)
            turn = !split[2] ? 0 : (!split[0] ? 1 : 2);
        return count;
    }
};
