#pragma once
// HoleEdgeSet: the edges around the vertices of one border loop, kept up to
// date while the 3D filler adds triangles, so that a closing edge is mostly
// known to be new without a walk around its corner's vertex. It holds every
// edge that such a walk can meet (the fans on both sides of each loop edge,
// and the filler's new triangles), and may hold more: a pair it lacks is no
// edge the walk would find; a pair it holds is settled by the walk itself,
// so the answers are those of HoleEarDiagonalIsNew. Since holding more only
// costs a walk, the pairs are kept as two bits each of a bit table (a Bloom
// filter) about 16 bytes a loop node wide, which stays in the cache where a
// table of the pairs themselves would not.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class GTriangle1;
class GVertex1;
struct VtnContTriExtNode;

// An edge from a to b met on the fan around a.
struct HoleFanEdge {
    const GVertex1* a;
    const GVertex1* b;
};

class VTNCORE_API HoleEdgeSet {
public:
    // Loops of up to this many nodes are cheaper to walk than to index.
    static constexpr unsigned long kSmallLoop = 16;

    // The edges of the fans around every vertex of the loop through head.
    HoleEdgeSet(const VtnContTriExtNode* head, unsigned long count);
    // The same set from edges already met: those of every triangle that a
    // walk from each node's previous triangle to its own, around its vertex,
    // stepped on (the walk that collects a loop from the mesh's borders).
    HoleEdgeSet(const std::vector<HoleFanEdge>& fans, unsigned long count);

    // The three edges of a triangle the filler made.
    void AddTriangle(const GTriangle1* t);
    // false only when no walk around a can meet an edge from a to b.
    bool MayHold(const GVertex1* a, const GVertex1* b) const { return Holds(a, b) || Holds(a, nullptr); }
    // HoleEarDiagonalIsNew(p), walking only when the pair is held.
    long DiagonalIsNew(const VtnContTriExtNode* p) const;

private:
    // An empty set sized for a loop of count nodes.
    void Size(unsigned long count);
    // The corners of the triangles around v from t, both ways; a fan the
    // walk cannot finish (a broken link, too long) marks v as unknown. true
    // when the walk finished and met other, so that a walk from other would
    // add nothing new.
    bool AddFan(const GTriangle1* t, const GVertex1* v, const GTriangle1* other);
    // Inline: an exported class's members are not inlined otherwise, and
    // these run for every fan corner and every corner test.
    void Add(const GVertex1* a, const GVertex1* b)
    {
        if (a == b)
            return;
        size_t i, j;
        Bits(a, b, i, j);
        m_Bits[i >> 6] |= uint64_t(1) << (i & 63);
        m_Bits[j >> 6] |= uint64_t(1) << (j & 63);
    }
    // The two bits of the pair (a, b), in either order; (v, null) stands for
    // an unknown vertex v.
    void Bits(const GVertex1* a, const GVertex1* b, size_t& i, size_t& j) const
    {
        if (b && b < a)
            std::swap(a, b);
        const uint64_t h = reinterpret_cast<uintptr_t>(a) * 0x9E3779B97F4A7C15ull ^
                           reinterpret_cast<uintptr_t>(b) * 0xC2B2AE3D27D4EB4Full;
        // Two multiplicative hashes, each read from its top bits.
        i = static_cast<size_t>((h * 0xD6E8FEB86659FD93ull) >> m_Shift);
        j = static_cast<size_t>(((h ^ (h >> 31)) * 0xFF51AFD7ED558CCDull) >> m_Shift);
    }
    bool Holds(const GVertex1* a, const GVertex1* b) const
    {
        size_t i, j;
        Bits(a, b, i, j);
        return (m_Bits[i >> 6] >> (i & 63) & 1u) && (m_Bits[j >> 6] >> (j & 63) & 1u);
    }

    std::vector<uint64_t> m_Bits;
    unsigned m_Shift = 0;  // 64 - log2 of the number of bits
};
