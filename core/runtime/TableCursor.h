#pragma once
// TableCursor: reads a paged index in order over positions [begin, end),
// stepping with the index's iterator from slot to slot. GetAt(i) finds the
// page of i at every call (by a shift in the leading full-size pages, by a
// walk over the page sizes elsewhere): on the scans over millions of
// triangles even that costs more than the scan's own work. Several cursors
// a few positions apart give the records to ask for ahead.
#include "core/runtime/TableIndex.h"
#include "core/runtime/TableIterator.h"

template <class T>
class TableCursor {
public:
    // The index must not change while the cursor reads it.
    TableCursor(const TableIndexOf<T>& table, unsigned long begin, unsigned long end) : m_Pos(begin), m_End(end)
    {
        if (m_Pos < m_End)
            m_Here = TableIteratorOf<T>(&table, m_Pos);
    }

    // The record at the current position, null past the end.
    T* Get() const { return m_Pos < m_End ? *m_Here : nullptr; }
    void Step()
    {
        if (m_Pos < m_End && ++m_Pos < m_End)
            ++m_Here;
    }
    // Get, then Step.
    T* Next()
    {
        T* t = Get();
        Step();
        return t;
    }

private:
    TableIteratorOf<T> m_Here;
    unsigned long m_Pos;
    unsigned long m_End;
};
