/*
 * Keeps element pointers in pages reached through two parallel arrays, one of page addresses and
 * one of page sizes. Appending, removing, clearing and sorting all change the pages through
 * Reallocate, which prepares the replacement beside the live pages and then switches over.
 * Elements fill the pages without gaps, so lastPage and lastSlot give both the place to append
 * after and the element that fills the hole of an unordered removal. Sort builds a second index
 * and exchanges contents with it.
 */
#include "core/runtime/TableIndex.h"

#include "core/runtime/SortedSearch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/runtime/BlockPool.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/VtnParallelSlices.h"
#include "platform/system/VtnMemoryAdvice.h"

namespace {

// Thirteen doublings of 32 give exactly 262144, so doubling and halving stay on the same steps.
const unsigned long MinPageSlots = 32;
const unsigned long MaxPageSlots = 262144;
static_assert(MaxPageSlots == 1ul << 18, "the index's inline look-up shifts by the full page size");
// Keeps the page table's byte size within what the size-class allocation
// takes (an unsigned int); far beyond any memory the index could fill.
const unsigned long MaxSlots = 1UL << 40;

unsigned int SlotBytes(unsigned long slots)
{
    // MaxSlots in full-size pages makes 4194304 pages, whose table takes 32 MiB with 8-byte
    // pointers, well within an unsigned int.
    return static_cast<unsigned int>(slots * sizeof(void*));
}

// A full-size page is one huge page: filling a table of millions then costs
// a page fault every 2 MiB rather than every 4 KiB.
constexpr std::size_t HugePageBytes = std::size_t(2) << 20;

// Both paths report failure as null, which Reallocate relies on to try a smaller page.
void** NewPage(unsigned long slots)
{
    if (SlotBytes(slots) == HugePageBytes) {
        void* page = std::aligned_alloc(HugePageBytes, HugePageBytes);
        if (page)
            VtnAdviseHugePages(page, HugePageBytes);
        return static_cast<void**>(page);
    }
    try {
        return static_cast<void**>(BlockPoolAlloc(SlotBytes(slots)));
    } catch (const E_NotEnoughMemory&) {
        return nullptr;
    }
}

// slots must be the size the page was made with: it alone decides which allocator gets the page
// back.
void FreePage(void** page, unsigned long slots)
{
    if (SlotBytes(slots) == HugePageBytes)
        std::free(page);
    else
        BlockPoolFree(SlotBytes(slots), page);
}

// Rounds up to a power of two: 0 to 32 give 32, 33 gives 64. Above 262144 it gives one full page
// and the caller asks again for the rest.
unsigned long WantedPageSlots(unsigned long need)
{
    if (need > MaxPageSlots)
        return MaxPageSlots;
    unsigned long f = MinPageSlots;
    while (f < need)
        f *= 2;
    return f;
}

struct PageEntry {
    void** page;
    unsigned long size;
};

} // namespace

// While count is 0, lastPage and lastSlot are 0 and name the first free slot; afterwards they name
// the last element. RecordNewElm depends on this.
TableIndex::TableIndex()
    : pages(nullptr), pageSizes(nullptr), pageCount(0), lastPage(0), lastSlot(0), capacity(0), count(0),
      fullPages(0)
{
}

TableIndex::TableIndex(unsigned long n) : TableIndex()
{
    Reallocate(n);
}

TableIndex::~TableIndex()
{
    FreeAll();
}

// Resets every field as well, so the index can grow again from nothing.
void TableIndex::FreeAll()
{
    for (unsigned long p = 0; p < pageCount; ++p)
        FreePage(pages[p], pageSizes[p]);
    BlockPoolFree(SlotBytes(pageCount), pages);
    BlockPoolFree(static_cast<unsigned int>(pageCount * sizeof(unsigned long)), pageSizes);
    pages = nullptr;
    pageSizes = nullptr;
    pageCount = lastPage = lastSlot = capacity = count = fullPages = 0;
}

void TableIndex::Clear()
{
    // Comes first because Reallocate raises n to count; with the old count the pages would stay.
    count = 0;
    Reallocate(0);
}

// Rebuilds only from the last kept page on, so at most one page of pointers is copied; slot
// addresses and iterators into a replaced page go stale. With 32 full slots, n = 33 copies them
// into a 64-slot page. With 262144 full slots, n = 262145 leaves that page alone and adds one of
// 32.
void TableIndex::Reallocate(unsigned long n)
{
    n = std::max(n, count);
    if (n == 0) {
        FreeAll();
        return;
    }
    if (n > MaxSlots)
        throw E_NotEnoughMemory();

    // Pages are kept while the pages before them hold at most n slots.
    unsigned long kept = 0;
    unsigned long keptSlots = 0;
    while (kept < pageCount && keptSlots <= n)
        keptSlots += pageSizes[kept++];
    void** const oldLast = kept ? pages[kept - 1] : nullptr;
    const unsigned long oldLastSize = kept ? pageSizes[kept - 1] : 0;
    // With pages of 262144 and 64 slots, 262154 elements and n = 262244, before is 262144, keep is
    // 10 and need is 100, so the last page becomes one of 128.
    const unsigned long before = keptSlots - oldLastSize;
    const unsigned long keep = count > before ? count - before : 0;
    unsigned long need = n - before;

    // Returns early only if no later pages remain to be freed.
    if (kept == pageCount && need > 0 && WantedPageSlots(need) == oldLastSize && need <= oldLastSize)
        return;

    // The pages that replace the last kept one, built aside so that a failure
    // leaves the index as it was.
    std::vector<PageEntry> tail;
    PageEntry entry = {oldLast, oldLastSize};
    // Spares oldLast, which the live index still uses until the switch.
    auto release = [&]() {
        for (const PageEntry& e : tail)
            if (e.page && e.page != oldLast)
                FreePage(e.page, e.size);
        if (entry.page && entry.page != oldLast)
            FreePage(entry.page, entry.size);
    };
    try {
        // need is 0 when n ends exactly at a page boundary. The last kept page then stays as it
        // is, and tail is never empty when tail[0] is read below.
        if (need == 0)
            tail.push_back(entry);
        while (need > 0) {
            unsigned long f = WantedPageSlots(need);
            if (entry.size != f) {
                for (;;) {
                    void** page = NewPage(f);
                    if (page) {
                        entry = {page, f};
                        break;
                    }
                    // Short of memory: a smaller page, or the one already there.
                    f /= 2;
                    // entry.size is nonzero only in the first round, while entry is still the old
                    // last page. If that has 64 slots and 256 are wanted, 256 and 128 are tried,
                    // then the old page stays and further pages take the rest.
                    if (entry.size >= MinPageSlots && f <= entry.size) {
                        f = entry.size;
                        break;
                    }
                    if (f < MinPageSlots)
                        throw E_NotEnoughMemory();
                }
            }
            tail.push_back(entry);
            // Stops before the unsigned subtraction could wrap.
            if (need <= f)
                break;
            need -= f;
            entry = {nullptr, 0};
        }
    } catch (...) {
        // A page already in tail is freed through tail, so entry must not free it again.
        if (!tail.empty() && tail.back().page == entry.page)
            entry = {nullptr, 0};
        release();
        throw E_NotEnoughMemory();
    }
    entry = {nullptr, 0};

    const unsigned long newCount = (kept ? kept - 1 : 0) + tail.size();
    void*** newPages = nullptr;
    unsigned long* newSizes = nullptr;
    // Both tables are obtained before any field of the index changes; nothing after this
    // allocates.
    try {
        newPages = static_cast<void***>(BlockPoolAlloc(SlotBytes(newCount)));
        newSizes = static_cast<unsigned long*>(BlockPoolAlloc(static_cast<unsigned int>(newCount * sizeof(unsigned long))));
    } catch (...) {
        BlockPoolFree(SlotBytes(newCount), newPages);
        release();
        throw E_NotEnoughMemory();
    }

    unsigned long newCapacity = 0;
    unsigned long p = 0;
    for (; p + 1 < kept; ++p) {
        newPages[p] = pages[p];
        newSizes[p] = pageSizes[p];
        newCapacity += pageSizes[p];
    }
    const unsigned long first = p;
    for (const PageEntry& e : tail) {
        newPages[p] = e.page;
        newSizes[p] = e.size;
        newCapacity += e.size;
        ++p;
    }

    // The elements of the old last page move into the new pages, in order.
    if (keep > 0 && tail[0].page != oldLast) {
        // keep never exceeds need, and tail holds at least need slots, so the loop ends within
        // tail.
        unsigned long copied = 0;
        for (unsigned long t = 0; copied < keep; ++t) {
            const unsigned long c = std::min(tail[t].size, keep - copied);
            std::memcpy(tail[t].page, oldLast + copied, c * sizeof(void*));
            copied += c;
            lastPage = first + t;
            lastSlot = c - 1;
        }
    }

    if (oldLast && tail[0].page != oldLast)
        FreePage(oldLast, oldLastSize);
    // These pages hold no elements, since n is at least count.
    for (unsigned long q = kept; q < pageCount; ++q)
        FreePage(pages[q], pageSizes[q]);
    BlockPoolFree(SlotBytes(pageCount), pages);
    BlockPoolFree(static_cast<unsigned int>(pageCount * sizeof(unsigned long)), pageSizes);
    pages = newPages;
    pageSizes = newSizes;
    pageCount = newCount;
    capacity = newCapacity;
    fullPages = 0;
    while (fullPages < pageCount && pageSizes[fullPages] == MaxPageSlots)
        ++fullPages;
}

// i must be below the capacity, as nothing else stops the walk. With pages of 262144 and 64 slots,
// position 262150 is slot 6 of page 1.
void** TableIndex::WalkToSlot(unsigned long i) const
{
    unsigned long p = 0;
    while (i >= pageSizes[p]) {
        i -= pageSizes[p];
        ++p;
    }
    return pages[p] + i;
}

void* const* TableIndex::WalkToSlotRun(unsigned long i, unsigned long& run) const
{
    unsigned long p = 0;
    while (i >= pageSizes[p]) {
        i -= pageSizes[p];
        ++p;
    }
    // Counts slots, not elements: from slot 6 of a 64-slot page run is 58 even if only 10 slots
    // are filled, so a caller must also stop at count.
    run = pageSizes[p] - i;
    return pages[p] + i;
}

long TableIndex::SwapElm(unsigned long a, unsigned long b)
{
    if (a >= count || b >= count)
        return 1;
    void** sa = SlotAddress(a);
    void** sb = SlotAddress(b);
    void* e = *sa;
    *sa = *sb;
    *sb = e;
    return 0;
}

// Looks only at slot pos, so an element held at another position is appended a second time.
unsigned int TableIndex::RecordNewElm(void* p, unsigned long& pos)
{
    if (pos < count && *SlotAddress(pos) == p)
        return 0;
    if (count >= capacity)
        Reallocate(count + 1);
    // Follows Reallocate, which may move the last element to another page and slot.
    if (count > 0 && ++lastSlot == pageSizes[lastPage]) {
        ++lastPage;
        lastSlot = 0;
    }
    pages[lastPage][lastSlot] = p;
    pos = count++;
    return 1;
}

// Makes no membership test. Each slice finds its own start page and writes its own range of slots;
// place may run on several threads at once, so it should touch only the element it is given.
void TableIndex::AppendRun(void* const* elements, unsigned long n, void (*place)(void*, unsigned long))
{
    if (n == 0)
        return;
    if (n > capacity - count)
        Reallocate(count + n);
    const unsigned long first = count;
    VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
        unsigned long page = 0, slot = first + b;
        while (slot >= pageSizes[page]) {
            slot -= pageSizes[page];
            ++page;
        }
        for (std::size_t i = b; i < e; ++i) {
            if (slot == pageSizes[page]) {
                ++page;
                slot = 0;
            }
            pages[page][slot++] = elements[i];
            place(elements[i], first + i);
        }
    }, 65536);
    count = first + n;
    // Walks from the last element, not from count: with exactly 262144 elements in one full page,
    // count itself would lead past the page table.
    unsigned long slot = count - 1;
    lastPage = 0;
    while (slot >= pageSizes[lastPage]) {
        slot -= pageSizes[lastPage];
        ++lastPage;
    }
    lastSlot = slot;
}

long TableIndex::IsPresent(void* p, unsigned long pos) const
{
    return pos < count && *SlotAddress(pos) == p ? 1 : 0;
}

unsigned int TableIndex::RemoveElm(void* p, unsigned long pos, long keepOrder)
{
    if (!IsPresent(p, pos))
        return 0;
    return RemoveElm(pos, keepOrder);
}

unsigned int TableIndex::RemoveElm(unsigned long index, long keepOrder)
{
    if (index >= count)
        return 0;
    if (index != count - 1) {
        // Closes the gap page by page: each page shifts down by one and takes the first element of
        // the next into its last slot, so the cost grows with the elements behind index.
        if (keepOrder) {
            unsigned long p = 0;
            unsigned long slot = index;
            while (slot >= pageSizes[p]) {
                slot -= pageSizes[p];
                ++p;
            }
            for (;;) {
                void** page = pages[p];
                if (p == lastPage) {
                    std::memmove(page + slot, page + slot + 1, (lastSlot - slot) * sizeof(void*));
                    break;
                }
                const unsigned long size = pageSizes[p];
                std::memmove(page + slot, page + slot + 1, (size - 1 - slot) * sizeof(void*));
                page[size - 1] = pages[p + 1][0];
                ++p;
                slot = 0;
            }
        } else {
            *SlotAddress(index) = pages[lastPage][lastSlot];
        }
    }

    --count;
    if (count == 0) {
        Reallocate(0);
        return 1;
    }
    // Elements remain, so lastSlot 0 means that lastPage is at least 1.
    if (lastSlot == 0) {
        --lastPage;
        lastSlot = pageSizes[lastPage] - 1;
    } else {
        --lastSlot;
    }
    // The element is gone whatever happens to the shrink: an index that could
    // not get smaller pages simply stays larger.
    try {
        // Shrinking to half only below a third leaves room before the next growth: 41 elements in
        // 128 slots move to 64, and growth waits for the 65th.
        if (count < capacity / 3)
            Reallocate(capacity / 2);
        // A large reserve can halve twice in one removal: 10 elements in 4096 slots go to 2048,
        // then to 1024.
        if (capacity >= 1001 && count < capacity / 3)
            Reallocate(capacity / 2);
    } catch (const E_NotEnoughMemory&) {
    }
    return 1;
}

// Sorts each page by itself, then merges the pages through a heap of their heads; a single page is
// finished in place. qsort promises no order among equal elements.
void TableIndex::Sort(TableIndexCompare compare)
{
    if (count < 2)
        return;

    struct Run {
        void** next;
        void** end;
        unsigned long page;
    };
    std::vector<Run> runs;
    unsigned long remaining = count;
    for (unsigned long p = 0; p < pageCount && remaining > 0; ++p) {
        const unsigned long n = std::min(pageSizes[p], remaining);
        std::qsort(pages[p], n, sizeof(void*), compare);
        runs.push_back({pages[p], pages[p] + n, p});
        remaining -= n;
    }
    if (runs.size() < 2)
        return;

    // Merge the sorted pages; among equal heads the lower page goes first.
    auto after = [compare](const Run& a, const Run& b) {
        // The heap puts its greatest entry on top, so the test is reversed to bring the smallest
        // head there.
        const int c = compare(a.next, b.next);
        return c > 0 || (c == 0 && a.page > b.page);
    };
    std::make_heap(runs.begin(), runs.end(), after);

    TableIndex merged;
    // Reserving the full capacity keeps the appends below from reallocating.
    merged.Reallocate(capacity);
    while (!runs.empty()) {
        std::pop_heap(runs.begin(), runs.end(), after);
        Run& run = runs.back();
        // A position past any count makes RecordNewElm skip its membership test and append.
        unsigned long ignored = static_cast<unsigned long>(-1);
        merged.RecordNewElm(*run.next, ignored);
        if (++run.next == run.end)
            runs.pop_back();
        else
            std::push_heap(runs.begin(), runs.end(), after);
    }
    // The old pages leave with merged and are freed by its destructor.
    Swap(*this, merged);
}

// Hands the search two tests by position: the order of key against an element, and whether that
// element is the key itself, by pointer.
long TableIndex::WhereSort(void* key, TableIndexCompare compare, long& pos) const
{
    // The comparison gets a copy of the element pointer, never the slot.
    return VtnFindSorted(
        static_cast<long>(count),
        [&](long i) {
            void* element = GetElm(static_cast<unsigned long>(i));
            return compare(&key, &element);
        },
        [&](long i) { return GetElm(static_cast<unsigned long>(i)) == key; }, &pos);
}

// Exchanges only the fields, so elements keep valid positions in the index that now holds them,
// but an iterator taken earlier still names its old index.
void TableIndex::Swap(TableIndex& a, TableIndex& b)
{
    std::swap(a.pages, b.pages);
    std::swap(a.pageSizes, b.pageSizes);
    std::swap(a.pageCount, b.pageCount);
    std::swap(a.lastPage, b.lastPage);
    std::swap(a.lastSlot, b.lastSlot);
    std::swap(a.capacity, b.capacity);
    std::swap(a.count, b.count);
    std::swap(a.fullPages, b.fullPages);
}

TableIterator TableIndex::Last() const
{
    return TableIterator(this, count ? count - 1 : 0);
}
