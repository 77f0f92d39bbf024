#pragma once
// SelectProc: the query half of every octree and quadtree search. A
// procedure knows the query, classifies cells and elements for the
// exploration, keeps the best hit of a nearest search and records results.
// Always inherited virtually (through SelectProc3D or SelectProc2D).
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"
#include "platform/system/VtnCriticalSection.h"

struct SelectHit;

class VTNCORE_API SelectProc {
public:
    // Bits of m_ParallelMode: what an exploration may hand to worker tasks.
    enum : int32_t {
        ParallelAccepted = 1,  // collecting whole accepted cells
        ParallelRejected = 2,  // collecting whole rejected cells
        ParallelLeaves = 4,    // testing the elements of list leaves
    };

    SelectProc();
    virtual ~SelectProc();
    SelectProc(const SelectProc&) = delete;
    SelectProc& operator=(const SelectProc&) = delete;

    // Records one element for the collector; side is 0 for an element inside
    // the query, 1 for one outside. The base appends a copy of the hit, or
    // {element, 0} without one or when the hit is another element's, to the
    // collector taken as a TableCluster of SelectHit, under the lock, so
    // tasks may share one collector. Returns 0.
    virtual int AddResult(void* element, const SelectHit* hit, int side, void* collector);

    // The process-wide stamp of the segment searches: never 0, also after
    // the counter wrapped.
    static uint32_t NewStamp();
    // For tests only: sets the counter.
    static void SetStampCounterForTest(uint32_t value);

    VtnCriticalSection m_Lock;
    int32_t m_ParallelMode;
};
