#pragma once
// Paged store of fixed-size elements. Pages are added and freed only at the
// end, so the address of an element stays valid while the store grows (the
// points of clouds, per-vertex results, bit words keep pointers into it).
#include <cstddef>

#include "core/runtime/TableSimpleStd.h"
#include "core/runtime/VtnCoreApi.h"

class VtnThreadFunc;

class VTNCORE_API TableCluster {
public:
    // Raises E_InconsistentValue when perPage is below 3 or elementSize is 0.
    TableCluster(unsigned short elementSize, unsigned long perPage);
    // n elements made at once in whole pages of at least 100 elements,
    // cleared to zero when zero is true.
    TableCluster(unsigned short elementSize, unsigned long perPage, unsigned long n, bool zero);
    ~TableCluster();
    TableCluster(const TableCluster&) = delete;

    // Pages start on multiples of alignment (a power of two; 0 or up to 16
    // is the C heap's own), so that elements whose size is a multiple of it
    // never straddle its boundaries (cache lines for 64). Pages aligned to
    // 2 MiB or more are asked for in huge pages, for stores read at random
    // all over (fewer address translation misses). Only before the
    // first page is added: E_InconsistentValue otherwise, or when alignment
    // is not a power of two.
    void AlignPages(std::size_t alignment);

    // The elements of one huge page (2 MiB).
    static unsigned long HugePerPage(unsigned short elementSize) { return (std::size_t(2) << 20) / elementSize; }
    // Elements a page should hold for a store of about expected elements
    // that is read all over: a huge page's worth (HugePerPage, the pages
    // then aligned to 2 MiB) once the store fills several huge pages or its
    // size is not known (0), else the expected count (at least 3) in one
    // page of small pages. A huge page is resident whole from its first
    // touch: a store of a page and a half held two.
    static unsigned long RunPerPage(unsigned short elementSize, unsigned long expected);

    TableCluster& operator=(const TableCluster& other);
    // Appends a copy of every element of other (a store added to itself
    // doubles); raises E_InconsistentValue when the element sizes differ.
    TableCluster& operator+=(const TableCluster& other);

    // Appends one element and returns its address.
    void* New(bool zero);
    // Appends a copy of elementSize bytes from source.
    void* New(const void* source);
    // Appends up to n elements (at least one when n > 0) at consecutive
    // addresses, to the end of the last page or in a new one, uninitialised;
    // returns the first and sets got to how many were appended.
    void* NewRun(unsigned long n, unsigned long& got);
    // Adds now the pages that n more elements need, and has a worker write
    // into each of their memory pages in the background: a store that grows
    // by many single elements then finds its fresh pages present, where each
    // first touch would cost a page fault on the growing thread. Appending
    // works as before; it waits for the background writes only when it
    // reaches those pages before they are done. Does nothing while earlier
    // writes are still under way, on a worker, or without several workers.
    void ReadyAhead(unsigned long n);

    // Address of element i, null when i >= count.
    void* GetElm(unsigned long i) const;
    // Index of the element whose bytes contain p; -1 when p lies in no element.
    long GetIndex(const void* p) const;
    // Copies the last element over element i and drops the last one; the
    // order is not kept. Does nothing when i is not below the count.
    void Delete(unsigned int i);
    // Keeps the first n elements and frees every page past the one that
    // holds the last of them (pages readied ahead too); nothing when n is
    // not below the count.
    void Truncate(unsigned long n);
    void Clear();

    unsigned long GetCount() const { return count; }
    unsigned long GetPerPage() const { return perPage; }
    unsigned short GetElementSize() const { return elementSize; }
    unsigned long GetPageCount() const { return pages.m_Count; }

private:
    char* Page(unsigned long p) const { return static_cast<char*>(pages.m_Slots[pages.m_Start + p]); }
    unsigned long PageBytes() const { return perPage * elementSize; }
    void* AllocatePage(bool zero) const;
    void AddPage(bool zero);
    // Makes the page of element count usable: waits for the background
    // writes when they cover it, else adds a page when none is left.
    void Grow(bool zero);
    // Waits for the background writes and forgets them.
    void WaitAhead();
    // Elements that fit in the pages no background write still covers.
    void Recount();

    TableSimpleStd pages;
    unsigned long perPage;
    unsigned long count;
    unsigned short elementSize;
    std::size_t alignment = 0;
    VtnThreadFunc* ahead = nullptr;  // writes into pages aheadFrom and after
    unsigned long aheadFrom = 0;
    unsigned long usable = 0;
};
