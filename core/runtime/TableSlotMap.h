#pragma once
// TableSlotMap: reads the slots of a paged index at random positions
// inline, and gives a slot's address so that it can be asked for ahead.
// The index's own look-up (GetAt, IsPresent) walks the page sizes out of
// line at every call; on passes that check millions of neighbours that
// walk, and the wait for the slot it cannot ask for early, cost more than
// the check itself. A grown index is mostly a run of full-size pages,
// where a position finds its page by a shift.
#include <cstdint>
#include <vector>

#include "core/runtime/TableIndex.h"
#include "core/runtime/TableIterator.h"

template <class T>
class TableSlotMap {
public:
    // The index must not change while the map reads it.
    explicit TableSlotMap(const TableIndexOf<T>& table) : m_Count(table.GetCount())
    {
        unsigned long start = 0;
        bool runOver = false;
        for (unsigned long p = 0; p < table.GetPageCount() && start < m_Count; ++p) {
            const unsigned long size = table.GetPageSize(p);
            m_Base.push_back(TableIteratorOf<T>(&table, start).GetSlot());
            m_Start.push_back(start);
            start += size;
            // The first run of full-size pages finds its pages by a shift.
            if (size == LargePage && !runOver) {
                if (m_RunPages == 0) {
                    m_RunPage = m_Base.size() - 1;
                    m_RunBegin = m_Start.back();
                }
                ++m_RunPages;
                m_RunEnd = start;
            } else if (m_RunPages > 0) {
                runOver = true;
            }
        }
    }

    // Address of slot pos (pos below the count).
    void* const* Slot(unsigned long pos) const
    {
        std::size_t p;
        if (pos - m_RunBegin < m_RunEnd - m_RunBegin) {
            p = m_RunPage + ((pos - m_RunBegin) >> LargeShift);
        } else {
            p = pos < m_RunBegin ? 0 : m_RunPage + m_RunPages;
            while (p + 1 < m_Start.size() && pos >= m_Start[p + 1])
                ++p;
        }
        return m_Base[p] + (pos - m_Start[p]);
    }

    // What the index's IsPresent says for an element at position pos.
    bool Holds(const T* element, unsigned long pos) const { return pos < m_Count && *Slot(pos) == element; }

private:
    static constexpr unsigned LargeShift = 18;
    static constexpr unsigned long LargePage = 1ul << LargeShift;

    std::vector<void**> m_Base;
    std::vector<unsigned long> m_Start;
    unsigned long m_Count;
    // The run of full-size pages: its first page, its page count and the
    // positions it holds, [m_RunBegin, m_RunEnd).
    std::size_t m_RunPage = 0;
    std::size_t m_RunPages = 0;
    unsigned long m_RunBegin = 0;
    unsigned long m_RunEnd = 0;
};
