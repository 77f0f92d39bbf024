/*
 * Keeps the smallest key at slot 1 by sifting one junction along its chain of parents (i / 2) or
 * children (2i and 2i + 1). Push and Place record each junction's slot in queuePosition, which
 * lets Update find it without a search. Junctions are only pointed to and are not freed here.
 */
#include "core/polyline/JunctionQueue.h"

#include "core/polyline/SegJunction.h"

void JunctionQueue::Place(unsigned long i, SegJunction* j)
{
    m_Heap[i] = j;
    j->queuePosition = static_cast<long>(i);
}

void JunctionQueue::Push(SegJunction* j)
{
    m_Heap.push_back(j);
    j->queuePosition = static_cast<long>(m_Heap.size() - 1);
    SiftUp(m_Heap.size() - 1);
}

SegJunction* JunctionQueue::Pop()
{
    if (Empty())
        return nullptr;
    SegJunction* top = m_Heap[1];
    SegJunction* last = m_Heap.back();
    m_Heap.pop_back();
    // When the popped junction was the only one, last equals top and must not go back.
    if (!Empty()) {
        Place(1, last);
        SiftDown(1);
    }
    // Position 0 marks a junction as out of the queue, so a later Update ignores it.
    top->queuePosition = 0;
    return top;
}

void JunctionQueue::Update(SegJunction* j)
{
    const unsigned long i = static_cast<unsigned long>(j->queuePosition);
    if (i == 0 || i >= m_Heap.size() || m_Heap[i] != j)
        return;
    SiftUp(i);
    // The position is read again because SiftUp may have moved the junction.
    SiftDown(static_cast<unsigned long>(j->queuePosition));
}

void JunctionQueue::SiftUp(unsigned long i)
{
    SegJunction* j = m_Heap[i];
    while (i > 1 && m_Heap[i / 2]->key > j->key) {
        Place(i, m_Heap[i / 2]);
        i /= 2;
    }
    Place(i, j);
}

void JunctionQueue::SiftDown(unsigned long i)
{
    SegJunction* j = m_Heap[i];
    const unsigned long n = m_Heap.size() - 1;
    for (;;) {
        unsigned long child = 2 * i;
        if (child > n)
            break;
        if (child + 1 <= n && m_Heap[child + 1]->key < m_Heap[child]->key)
            ++child;
        if (!(m_Heap[child]->key < j->key))
            break;
        Place(i, m_Heap[child]);
        i = child;
    }
    Place(i, j);
}
