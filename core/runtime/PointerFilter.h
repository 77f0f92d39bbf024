#pragma once
// PointerFilter: a 256-bit summary of the pointers a short list holds, which
// answers "certainly not held" or "perhaps held". A duplicate check on the
// list then scans it only for a pointer the summary may hold: the walks
// around a crowded vertex add each of twenty or forty triangles and corners
// once, and each addition would otherwise scan the whole list. The answers
// (and the lists' contents and order) are those of the plain scans.
#include <cstdint>

class PointerFilter {
public:
    void Clear()
    {
        for (std::uint64_t& w : m_Bits)
            w = 0;
    }
    void Add(const void* p)
    {
        const unsigned h = Hash(p);
        m_Bits[h >> 6] |= std::uint64_t{1} << (h & 63u);
    }
    bool MayHold(const void* p) const
    {
        const unsigned h = Hash(p);
        return ((m_Bits[h >> 6] >> (h & 63u)) & 1u) != 0;
    }

private:
    // The top byte of a multiplicative hash: pool blocks a fixed size apart
    // spread over all 256 bits.
    static unsigned Hash(const void* p)
    {
        return static_cast<unsigned>((reinterpret_cast<std::uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> 56);
    }

    std::uint64_t m_Bits[4] = {};
};
