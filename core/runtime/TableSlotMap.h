#pragma once
// TableSlotMap: reads the slots of a paged index at random positions
// inline, and gives a slot's address so that it can be asked for ahead.
// Passes that check millions of neighbours' table slots wait on the slot
// more than they spend on the check; the index's inline look-up lets them
// ask for it early.
#include "core/runtime/TableIndex.h"

template <class T>
class TableSlotMap {
public:
    // The index must not change while the map reads it.
    explicit TableSlotMap(const TableIndexOf<T>& table) : m_Table(table), m_Count(table.GetCount()) {}

    // Address of slot pos (pos below the count).
    void* const* Slot(unsigned long pos) const { return m_Table.GetSlotAddress(pos); }

    // What the index's IsPresent says for an element at position pos.
    bool Holds(const T* element, unsigned long pos) const { return pos < m_Count && *Slot(pos) == element; }

private:
    const TableIndexOf<T>& m_Table;
    unsigned long m_Count;
};
