#pragma once
// Walks the slots of a paged pointer index (TableIndex) across its pages, or
// a plain contiguous array of slots when it has no index.
#include "core/runtime/VtnCoreApi.h"

class TableIndex;

class VTNCORE_API TableIterator {
public:
    // Detached: no index, no slot.
    TableIterator();
    // On element pos of the index; pos >= count gives the end position, one
    // past the last element.
    TableIterator(const TableIndex* index, unsigned long pos);
    // Over a contiguous array of slots (no index).
    explicit TableIterator(void** slot);

    void* operator*() const { return *current; }

    // Inline: the walk over every triangle or vertex of a mesh runs on it.
    TableIterator& operator++()
    {
        if (++current == pageEnd)
            FirstOfNextBuf();
        return *this;
    }
    TableIterator operator++(int);
    TableIterator& operator--();
    TableIterator& operator+=(long n);
    TableIterator& operator-=(long n) { return *this += -n; }
    TableIterator operator+(long n) const;
    TableIterator operator-(long n) const;
    // Elements from other to this one; negative when this one comes first.
    long operator-(const TableIterator& other) const;

    bool operator==(const TableIterator& other) const { return current == other.current; }
    bool operator!=(const TableIterator& other) const { return current != other.current; }

    void** GetSlot() const { return current; }
    unsigned long GetPage() const { return page; }

protected:
    void FirstOfNextBuf();
    void LastOfPrevBuf();

    unsigned long page;        // index of the current page
    void** pageEnd;            // one past the last slot of the current page
    void** current;
    const TableIndex* index;   // null for a contiguous array

private:
    void** PageStart() const;
    // Position of the current slot counted from element 0 of the index.
    long Position() const;
};

// The typed face: dereferencing gives T*.
template <class T>
class TableIteratorOf : public TableIterator {
public:
    TableIteratorOf() {}
    TableIteratorOf(const TableIndex* table, unsigned long pos) : TableIterator(table, pos) {}
    explicit TableIteratorOf(T** slot) : TableIterator(reinterpret_cast<void**>(slot)) {}
    TableIteratorOf(const TableIterator& other) : TableIterator(other) {}

    T* operator*() const { return static_cast<T*>(*current); }
    T* operator->() const { return static_cast<T*>(*current); }

    TableIteratorOf& operator++() { TableIterator::operator++(); return *this; }
    TableIteratorOf operator++(int) { TableIteratorOf old(*this); TableIterator::operator++(); return old; }
    TableIteratorOf& operator--() { TableIterator::operator--(); return *this; }
    TableIteratorOf& operator+=(long n) { TableIterator::operator+=(n); return *this; }
    TableIteratorOf& operator-=(long n) { TableIterator::operator+=(-n); return *this; }
    TableIteratorOf operator+(long n) const { TableIteratorOf r(*this); r += n; return r; }
    TableIteratorOf operator-(long n) const { TableIteratorOf r(*this); r += -n; return r; }
    long operator-(const TableIterator& other) const { return TableIterator::operator-(other); }
};
