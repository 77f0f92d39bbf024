#pragma once
// JunctionQueue: a binary min-heap of junctions by key, each junction
// keeping its position, so that a key can be lowered in place.
#include <vector>

#include "core/runtime/VtnCoreApi.h"

struct SegJunction;

class VTNCORE_API JunctionQueue {
public:
    JunctionQueue() : m_Heap(1, nullptr) {}
    bool Empty() const { return m_Heap.size() <= 1; }
    void Push(SegJunction* j);
    // The junction of smallest key; null when empty.
    SegJunction* Pop();
    // After the key of a queued junction changed.
    void Update(SegJunction* j);

private:
    void SiftUp(unsigned long i);
    void SiftDown(unsigned long i);
    void Place(unsigned long i, SegJunction* j);

    std::vector<SegJunction*> m_Heap;  // 1-based, slot 0 unused
};
