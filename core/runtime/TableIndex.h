#pragma once
// Paged array of pointers for very large sets (the vertices and triangles of a
// mesh). Pages hold 32 to 262144 slots, powers of two; a growing index doubles
// its last page until that reaches 262144 slots and then starts a new one, so
// no huge contiguous block is ever needed. It never owns what it points to.
//
// The members are used through TableIndexOf<T>, whose elements keep their own
// position in the index, which makes membership tests and removals constant
// time.
#include "core/runtime/TableIterator.h"
#include "core/runtime/VtnCoreApi.h"

// qsort-style comparison: receives the addresses of two element pointers and
// returns -1, 0 or 1.
typedef int (*TableIndexCompare)(const void*, const void*);

class VTNCORE_API TableIndex {
    friend class TableIterator;

public:
    TableIndex(const TableIndex&) = delete;
    TableIndex& operator=(const TableIndex&) = delete;

    unsigned long GetCount() const { return count; }
    unsigned long GetCapacity() const { return capacity; }
    unsigned long GetPageCount() const { return pageCount; }
    unsigned long GetPageSize(unsigned long page) const { return page < pageCount ? pageSizes[page] : 0; }
    unsigned long GetLastPage() const { return lastPage; }
    unsigned long GetLastSlot() const { return lastSlot; }

    // Makes the capacity fit max(n, count).
    void Reallocate(unsigned long n);
    void Clear();

    static void Swap(TableIndex& a, TableIndex& b);
    // Exchanges the elements at positions a and b: 0 done, 1 when a position
    // is out of range. The elements' own positions are not touched.
    long SwapElm(unsigned long a, unsigned long b);

    // On the last element (on position 0 when empty).
    TableIterator Last() const;

    // Address of the slot at position i (below the count), inline, so that
    // a pass can ask for a slot ahead of reading it.
    void* const* GetSlotAddress(unsigned long i) const { return SlotAddress(i); }
    // Address of the slot at position i (below the count); run receives the
    // number of slots from it to the end of its page, which lie one after
    // the other, so that a pass over many elements reads them as an array.
    void* const* GetSlotRun(unsigned long i, unsigned long& run) const
    {
        const unsigned long p = i >> FullPageShift;
        if (p < fullPages) {
            const unsigned long offset = i & (FullPageSlots - 1);
            run = FullPageSlots - offset;
            return pages[p] + offset;
        }
        return WalkToSlotRun(i, run);
    }

protected:
    TableIndex();
    explicit TableIndex(unsigned long n);
    ~TableIndex();

    // Inline: the mesh passes ask for millions of elements, and on a table
    // of tens of pages the walk over the page sizes costs more than what
    // they do with the element.
    void* GetElm(unsigned long i) const { return i < count ? *SlotAddress(i) : nullptr; }

    // Appends p unless it already sits at pos; pos receives its position.
    unsigned int RecordNewElm(void* p, unsigned long& pos);
    // Appends n elements in order and calls place(element, position) for
    // each; long runs are written on the worker pool.
    void AppendRun(void* const* elements, unsigned long n, void (*place)(void*, unsigned long));
    long IsPresent(void* p, unsigned long pos) const;
    unsigned int RemoveElm(unsigned long index, long keepOrder);
    unsigned int RemoveElm(void* p, unsigned long pos, long keepOrder);
    void Sort(TableIndexCompare compare);
    long WhereSort(void* key, TableIndexCompare compare, long& pos) const;

    void*** pages;               // page table
    unsigned long* pageSizes;    // slots of each page
    unsigned long pageCount;
    unsigned long lastPage;      // page of the last element
    unsigned long lastSlot;      // slot of the last element in that page
    unsigned long capacity;      // sum of the page sizes
    unsigned long count;
    // How many pages from the first are full-size: a position in them finds
    // its page by a shift. A grown index is such a run, but for its last
    // page (a page smaller than full size stands between full-size ones
    // only where memory ran short).
    unsigned long fullPages;

    static constexpr unsigned FullPageShift = 18;
    static constexpr unsigned long FullPageSlots = 1ul << FullPageShift;

    void** SlotAddress(unsigned long i) const
    {
        const unsigned long p = i >> FullPageShift;
        if (p < fullPages)
            return pages[p] + (i & (FullPageSlots - 1));
        return WalkToSlot(i);
    }

private:
    void** WalkToSlot(unsigned long i) const;
    void* const* WalkToSlotRun(unsigned long i, unsigned long& run) const;
    void FreeAll();
};

// How an element type keeps its position: by default its m_Index field.
// Specialise for types whose position lives elsewhere.
template <class T>
struct TableIndexPosition {
    static unsigned long Get(const T* p) { return p->m_Index; }
    static void Set(T* p, unsigned long pos) { p->m_Index = pos; }
};

template <class T>
class TableIndexOf : public TableIndex {
    typedef TableIndexPosition<T> Position;

public:
    TableIndexOf() {}
    explicit TableIndexOf(unsigned long n) : TableIndex(n) {}

    // Element i, or null when i >= count.
    T* operator[](unsigned long i) const { return static_cast<T*>(GetElm(i)); }
    T* GetAt(unsigned long i) const { return static_cast<T*>(GetElm(i)); }

    // Appends p and stores its position in it; 0 when p already sits at its
    // stored position.
    unsigned int RecordNewElm(T* p)
    {
        unsigned long pos = Position::Get(p);
        const unsigned int added = TableIndex::RecordNewElm(p, pos);
        if (added)
            Position::Set(p, pos);
        return added;
    }

    // Appends n elements that the index does not hold (new ones) and stores
    // their positions: RecordNewElm for each, in one go.
    void RecordNewRun(T* const* elements, unsigned long n)
    {
        AppendRun(reinterpret_cast<void* const*>(elements), n,
                  [](void* p, unsigned long pos) { Position::Set(static_cast<T*>(p), pos); });
    }

    long IsPresent(const T* p) const { return TableIndex::IsPresent(const_cast<T*>(p), Position::Get(p)); }

    // Removes p by its stored position and renumbers the elements that moved.
    unsigned int RemoveElm(T* p, long keepOrder)
    {
        const unsigned long pos = Position::Get(p);
        if (!TableIndex::RemoveElm(p, pos, keepOrder))
            return 0;
        if (pos < count) {
            if (keepOrder) {
                unsigned long i = pos;
                for (TableIteratorOf<T> it(this, pos); i < count; ++it, ++i)
                    Position::Set(*it, i);
            } else {
                Position::Set(GetAt(pos), pos);
            }
        }
        return 1;
    }

    // Removes element pos whatever position the element believes it has (so
    // a damaged element cannot make a clearing loop spin) and renumbers what
    // moved; 0 when pos is past the end.
    unsigned int RemoveElmRenumber(unsigned long pos, long keepOrder)
    {
        if (!TableIndex::RemoveElm(pos, keepOrder))
            return 0;
        if (pos < count) {
            if (keepOrder) {
                unsigned long i = pos;
                for (TableIteratorOf<T> it(this, pos); i < count; ++it, ++i)
                    Position::Set(*it, i);
            } else {
                Position::Set(GetAt(pos), pos);
            }
        }
        return 1;
    }

    // SwapElm, then each element stores its new position.
    long SwapElmRenumber(unsigned long a, unsigned long b)
    {
        if (TableIndex::SwapElm(a, b) != 0)
            return 1;
        Position::Set(GetAt(a), a);
        Position::Set(GetAt(b), b);
        return 0;
    }

    void Sort(TableIndexCompare compare)
    {
        TableIndex::Sort(compare);
        unsigned long i = 0;
        for (TableIteratorOf<T> it(this, 0); i < count; ++it, ++i)
            Position::Set(*it, i);
    }

    long WhereSort(T* key, TableIndexCompare compare, long& pos) const
    {
        return TableIndex::WhereSort(key, compare, pos);
    }

    TableIteratorOf<T> First() const { return TableIteratorOf<T>(this, 0); }
    TableIteratorOf<T> Last() const { return TableIndex::Last(); }
    TableIteratorOf<T> End() const { return TableIteratorOf<T>(this, count); }

    static void Swap(TableIndexOf& a, TableIndexOf& b) { TableIndex::Swap(a, b); }
};
