#pragma once
// ReduceEdgeData: one directed edge collapse of the deviation-bounded
// reduction (from onto to), as the collapse heap orders it. Records live in
// a paged store owned by the reduction; a record that went stale stays in
// the heap flagged invalid and is skipped when popped.
#include <cstdint>

#include "core/runtime/TableIndex.h"

class GTriangle1;
class GVertex1;

struct ReduceEdgeData {
    GVertex1* m_From;
    GVertex1* m_To;
    GTriangle1* m_Triangle;  // a triangle holding the edge
    float m_Cost;
    ReduceEdgeData* m_Twin;  // the opposite direction; null on a free edge
    long m_Invalid;          // 1: stale or done
    long m_HeapPos;          // -1 when out of the heap
    float m_Key;             // the heap order, equal to the cost
    uint8_t m_InHeap;
};

// The heap keeps each record's position in the record itself.
template <>
struct TableIndexPosition<ReduceEdgeData> {
    static unsigned long Get(const ReduceEdgeData* p) { return static_cast<unsigned long>(p->m_HeapPos); }
    static void Set(ReduceEdgeData* p, unsigned long pos) { p->m_HeapPos = static_cast<long>(pos); }
};
