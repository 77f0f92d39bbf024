#pragma once
// HolePointerSet: a set of records by address, as the hole driver keeps of
// the triangles its walks stepped on and of the vertices of the loops it
// holds, and the pinch finder of the vertices that start a free edge: a flat
// table with open addressing, which grows as needed.
#include <cstddef>
#include <cstdint>
#include <vector>

template <class T>
class HolePointerSet {
public:
    explicit HolePointerSet(size_t expected = 0) { Reset(expected); }
    // Empty, with room for expected records before it grows.
    void Reset(size_t expected)
    {
        size_t capacity = 64;
        while (capacity < 2 * expected)
            capacity <<= 1;
        m_Slots.assign(capacity, nullptr);
        m_Mask = capacity - 1;
        m_Count = 0;
    }
    bool Empty() const { return m_Count == 0; }
    bool Holds(const T* t) const { return m_Slots[Find(t)] != nullptr; }
    // true when t was not held before.
    bool Insert(const T* t)
    {
        const size_t i = Find(t);
        if (m_Slots[i])
            return false;
        m_Slots[i] = t;
        if (2 * ++m_Count > m_Slots.size())
            Grow();
        return true;
    }

private:
    size_t Find(const T* t) const
    {
        const uint64_t h = reinterpret_cast<uintptr_t>(t) * 0x9E3779B97F4A7C15ull;
        for (size_t i = static_cast<size_t>(h >> 24) & m_Mask;; i = (i + 1) & m_Mask)
            if (!m_Slots[i] || m_Slots[i] == t)
                return i;
    }
    void Grow()
    {
        std::vector<const T*> old(2 * m_Slots.size(), nullptr);
        old.swap(m_Slots);  // m_Slots is now the empty, larger table
        m_Mask = m_Slots.size() - 1;
        for (const T* t : old)
            if (t)
                m_Slots[Find(t)] = t;
    }

    std::vector<const T*> m_Slots;
    size_t m_Mask = 0;
    size_t m_Count = 0;
};
