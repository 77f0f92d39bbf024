#pragma once
// EdgeCollapseHeap: a binary min-heap of directed edge collapses ordered by
// key, positions 1 .. n of a paged index (position 0 holds a sentinel), the
// children of position a at 2a and 2a + 1. Every record knows its position,
// so a record whose cost changes moves up or down in place.
#include "core/meshedit/ReduceEdgeData.h"
#include "core/runtime/TableIndex.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;
class GVertex1;
class TableCluster;

class VTNCORE_API EdgeCollapseHeap {
public:
    EdgeCollapseHeap();
    ~EdgeCollapseHeap();
    EdgeCollapseHeap(const EdgeCollapseHeap&) = delete;
    EdgeCollapseHeap& operator=(const EdgeCollapseHeap&) = delete;

    // Records in the heap.
    unsigned long GetCount() const { return m_Index.GetCount() - 1; }
    ReduceEdgeData* GetAt(unsigned long pos) const { return m_Index.GetAt(pos); }

    // Both directions of the edge a-b held by t, costs from
    // GPolyhedron::EdgeCollapseCost: the existing record (or a new one from
    // store, a TableCluster of ReduceEdgeData) for a onto b and its twin (or
    // a new one) for b onto a, each placed or moved in the heap. New records
    // take t's slot for the edge and the neighbour's slot for the shared
    // edge (a different record found there is flagged invalid). 0.
    long PushEdge(TableCluster& store, GVertex1* a, GVertex1* b, GTriangle1* t, ReduceEdgeData* existing);
    // Moves the record at pos (0: the last one) up while its parent's key is
    // greater.
    void SiftUp(unsigned long pos);
    // Moves the record at pos down to its smaller child while that child's
    // key is smaller.
    void SiftDown(unsigned long pos);
    // The record of smallest key, taken out (position -1); null when empty.
    ReduceEdgeData* PopMin();
    // Enters r (key set) at its place, or moves it there when it is in the
    // heap already.
    void Insert(ReduceEdgeData* r);
    // Takes out the record at pos and renumbers the records that moved; the
    // heap order is restored around them.
    void RemoveAt(unsigned long pos, long keepOrder);

private:
    void Exchange(unsigned long a, unsigned long b);

    TableIndexOf<ReduceEdgeData> m_Index;
    ReduceEdgeData m_Sentinel;
};
