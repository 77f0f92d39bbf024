#pragma once
// GVoroGrowHeap: the priority queue behind the growing set of triangle
// building. An entry is a point with one 64-bit key: the point's score in
// the high word (its bits turned so that they order as the floats do) and
// the complement of its identity order in the low word, so that the top is
// the highest score and, among equal scores, the lowest order, as a single
// integer comparison. Keys of distinct points differ, so the order in which
// entries leave is the keys' order whatever the heap's shape.
//
// Four children a node: half the levels of a binary heap, and the four
// children of a node, 64 bytes, share a cache line (the heap is megabytes
// on large clouds, and each level of a binary heap's sift was a miss).
// Positions are offset by three slots so that each group of children starts
// on a 64-byte boundary of a block so aligned.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/WorkArray.h"

class GVoroPoint;

class VTNCORE_API GVoroGrowHeap {
public:
    struct Entry {
        uint64_t key;
        GVoroPoint* point;
    };

    // The key of score (any float but NaN; -0 counts as 0) and order.
    static uint64_t Key(float score, uint32_t order)
    {
        if (score == 0.0f)
            score = 0.0f;
        uint32_t bits;
        std::memcpy(&bits, &score, sizeof bits);
        bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
        return (static_cast<uint64_t>(bits) << 32) | (0xFFFFFFFFu - order);
    }
    // The score's bits of a key, to compare with Key's high word.
    static uint32_t ScoreWord(uint64_t key) { return static_cast<uint32_t>(key >> 32); }

    bool Empty() const { return m_Count == 0; }
    std::size_t Size() const { return m_Count; }
    const Entry& Top() const { return m_Slots[Offset]; }
    void Push(uint64_t key, GVoroPoint* point);
    void Pop();
    // Keeps only the entries keep(entry) is true for, and heaps them again.
    template <class Keep>
    void Filter(Keep keep)
    {
        std::size_t n = 0;
        for (std::size_t i = 0; i < m_Count; ++i)
            if (keep(m_Slots[Offset + i]))
                m_Slots[Offset + n++] = m_Slots[Offset + i];
        m_Count = n;
        Heapify();
    }
    void Clear() { m_Count = 0; }

private:
    static constexpr std::size_t Offset = 3;
    static std::size_t Parent(std::size_t i) { return (i - 1) / 4; }
    static std::size_t FirstChild(std::size_t i) { return 4 * i + 1; }
    void SiftDown(std::size_t i, Entry e);
    void Heapify();

    WorkArray<Entry> m_Slots;
    std::size_t m_Count = 0;
};

inline void GVoroGrowHeap::Push(uint64_t key, GVoroPoint* point)
{
    if (Offset + m_Count >= m_Slots.size())
        m_Slots.resize(m_Slots.empty() ? 1024 : 2 * m_Slots.size());
    Entry* s = m_Slots.data() + Offset;
    std::size_t i = m_Count++;
    while (i > 0) {
        const std::size_t p = Parent(i);
        if (s[p].key >= key)
            break;
        s[i] = s[p];
        i = p;
    }
    s[i] = {key, point};
}

inline void GVoroGrowHeap::Pop()
{
    const Entry last = m_Slots[Offset + --m_Count];
    if (m_Count > 0)
        SiftDown(0, last);
}

inline void GVoroGrowHeap::SiftDown(std::size_t i, Entry e)
{
    Entry* s = m_Slots.data() + Offset;
    const std::size_t n = m_Count;
    for (;;) {
        const std::size_t c = FirstChild(i);
        if (c >= n)
            break;
        std::size_t best = c;
        const std::size_t end = c + 4 < n ? c + 4 : n;
        for (std::size_t k = c + 1; k < end; ++k)
            if (s[k].key > s[best].key)
                best = k;
        if (s[best].key <= e.key)
            break;
        s[i] = s[best];
        i = best;
    }
    s[i] = e;
}
