#pragma once
// Helpers of the pointer-table tests: distinct non-null pointer values that
// the tables never dereference, and a table's elements in order.
#include <cstdint>
#include <initializer_list>
#include <vector>

inline void* P(uintptr_t i)
{
    return reinterpret_cast<void*>((i + 1) * 16);
}

inline std::vector<void*> Ps(std::initializer_list<uintptr_t> ids)
{
    std::vector<void*> v;
    for (uintptr_t i : ids)
        v.push_back(P(i));
    return v;
}

// Any table with the slot layout (slots, start, count).
template <class Table>
std::vector<void*> Contents(const Table& t)
{
    return std::vector<void*>(t.m_Slots + t.m_Start, t.m_Slots + t.m_Start + t.m_Count);
}
