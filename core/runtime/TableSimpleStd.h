#pragma once
// TableSimpleStd: a pointer table with free room at both ends whose slot
// array lives on the C heap. The block pools, the paged stores, the worker
// pool and the trace log keep their own bookkeeping in it, because they must
// never allocate from the pools themselves.
//
// The fields are public: callers read the count and walk the elements
// m_Slots[m_Start] .. m_Slots[m_Start + m_Count - 1] directly.
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API TableSimpleStd {
public:
    void** m_Slots;            // null when m_Capacity is 0
    unsigned long m_Capacity;  // slots in the array
    unsigned long m_Count;     // elements held
    unsigned long m_Start;     // slot of element 0

    // Six slots, no element. Raises E_NotEnoughMemory when the heap fails.
    TableSimpleStd();
    ~TableSimpleStd();
    // The table owns its array; a shallow copy would free it twice.
    TableSimpleStd(const TableSimpleStd&) = delete;
    TableSimpleStd& operator=(const TableSimpleStd&) = delete;

    // The slot holding p (the first from the front), or null.
    void** IsPresent(void* p) const;
    // Adds p without looking for it first: at the back when front is 0, at
    // the front otherwise. Raises E_NotEnoughMemory (table unchanged) when
    // the array cannot grow.
    void RecordNewElm_I(void* p, short front = 0);
    // Removes the first occurrence of p by moving the last element into its
    // slot (the order is not kept); 0 when p is absent, else 1.
    unsigned int RemoveElm(void* p);
    // Frees the array and sets every field to zero.
    void Clear();
};
