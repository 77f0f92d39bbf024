/*
 * Moves a slot pointer through the pages of an index, changing page only at a page edge; without
 * an index it is plain pointer arithmetic. The iterator caches its page number and the page's end,
 * so every move across pages updates both along with the slot. It reads the index's page tables
 * directly, so replacing pages makes it stale.
 */
#include "core/runtime/TableIterator.h"

#include <cstdint>

#include "core/runtime/TableIndex.h"

TableIterator::TableIterator() : page(0), pageEnd(nullptr), current(nullptr), index(nullptr) {}

// With pageEnd null, stepping forward meets no page edge.
TableIterator::TableIterator(void** slot) : page(0), pageEnd(nullptr), current(slot), index(nullptr) {}

TableIterator::TableIterator(const TableIndex* table, unsigned long pos)
    : page(0), pageEnd(nullptr), current(nullptr), index(table)
{
    // On an empty index the slot stays null, so First and End compare equal.
    if (!index || index->count == 0)
        return;
    if (pos < index->count - 1) {
        unsigned long p = 0;
        unsigned long offset = pos;
        while (offset >= index->pageSizes[p]) {
            offset -= index->pageSizes[p];
            ++p;
        }
        page = p;
        current = index->pages[p] + offset;
    } else {
        page = index->lastPage;
        current = index->pages[page] + index->lastSlot;
    }
    pageEnd = index->pages[page] + index->pageSizes[page];
    // Steps off the last element as a walk would, so both reach the same slot: with 262144
    // elements and a spare second page, the end is slot 0 of page 1.
    if (pos >= index->count)
        ++*this;
}

void** TableIterator::PageStart() const
{
    return index->pages[page];
}

long TableIterator::Position() const
{
    if (!current)
        return 0;
    unsigned long before = 0;
    for (unsigned long p = 0; p < page; ++p)
        before += index->pageSizes[p];
    return static_cast<long>(before) + (current - PageStart());
}

void TableIterator::FirstOfNextBuf()
{
    // On the last page the slot stays one past its end, which is the end position.
    if (!index || page + 1 >= index->pageCount)
        return;
    ++page;
    current = index->pages[page];
    pageEnd = current + index->pageSizes[page];
}

void TableIterator::LastOfPrevBuf()
{
    // On page 0 the slot is left before the first element.
    if (!index || page == 0 || page >= index->pageCount)
        return;
    // Compared as addresses: the slot may lie just before the page.
    if (reinterpret_cast<uintptr_t>(current) >= reinterpret_cast<uintptr_t>(PageStart()))
        return;
    --page;
    pageEnd = index->pages[page] + index->pageSizes[page];
    current = pageEnd - 1;
}

TableIterator TableIterator::operator++(int)
{
    TableIterator old(*this);
    ++*this;
    return old;
}

TableIterator& TableIterator::operator--()
{
    --current;
    LastOfPrevBuf();
    return *this;
}

TableIterator& TableIterator::operator+=(long n)
{
    if (!current)
        return *this;
    if (!index || index->pageCount < 2) {
        current += n;
        return *this;
    }
    // Counts from the start of the current page, then carries over page sizes. With pages of
    // 262144 and 32 slots, slot 262143 plus 2 gives 262145, hence slot 1 of page 1. The casts keep
    // the comparison signed for a negative offset.
    long offset = (current - PageStart()) + n;
    while (offset >= static_cast<long>(index->pageSizes[page]) && page + 1 < index->pageCount) {
        offset -= static_cast<long>(index->pageSizes[page]);
        ++page;
    }
    while (offset < 0 && page > 0) {
        --page;
        offset += static_cast<long>(index->pageSizes[page]);
    }
    current = index->pages[page] + offset;
    pageEnd = index->pages[page] + index->pageSizes[page];
    return *this;
}

TableIterator TableIterator::operator+(long n) const
{
    TableIterator moved(*this);
    moved += n;
    return moved;
}

TableIterator TableIterator::operator-(long n) const
{
    TableIterator moved(*this);
    moved += -n;
    return moved;
}

long TableIterator::operator-(const TableIterator& other) const
{
    // Without a common index the distance is taken from the addresses, which means something only
    // within one array.
    if (!index || index != other.index) {
        const intptr_t bytes = reinterpret_cast<intptr_t>(current) - reinterpret_cast<intptr_t>(other.current);
        return static_cast<long>(bytes / static_cast<intptr_t>(sizeof(void*)));
    }
    return Position() - other.Position();
}
