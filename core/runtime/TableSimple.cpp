/*
 * Keeps pointers as one run of slots inside a larger array, so either end can grow into free slots
 * without moving the rest. When the needed side is full the run is re-placed: a new array is
 * obtained, the pointers are copied, the old array is given back, and only then do the fields
 * change, so an allocation that throws leaves the old array in place. m_Capacity also tells
 * FreeSlots how to give an array back and must change together with m_Slots.
 */
#include "core/runtime/TableSimple.h"

#include "core/runtime/SortedSearch.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/runtime/E_Exception.h"

VTN_BLOCKPOOL_DEFINE(TableSimple, 1024)

namespace {

// Slot arrays go through the size classes; a byte count that does not fit
// their unsigned int argument (only possible on a 64-bit build) goes to the
// C heap directly, which is where the size classes would send it anyway.
void** NewSlots(unsigned long capacity)
{
    if (capacity == 0)
        return nullptr;
    if (capacity > SIZE_MAX / sizeof(void*))
        throw E_NotEnoughMemory();
    std::size_t bytes = capacity * sizeof(void*);
    if (bytes <= UINT_MAX)
        return static_cast<void**>(BlockPoolAlloc(static_cast<unsigned int>(bytes)));
    void* p = std::malloc(bytes);
    if (!p)
        throw E_NotEnoughMemory();
    return static_cast<void**>(p);
}

// capacity must be the one the array was obtained with: its byte count picks the pools or the C
// heap, as in NewSlots.
void FreeSlots(void** slots, unsigned long capacity)
{
    if (!slots)
        return;
    std::size_t bytes = capacity * sizeof(void*);
    if (bytes <= UINT_MAX)
        BlockPoolFree(static_cast<unsigned int>(bytes), slots);
    else
        std::free(slots);
}

void CopySlots(void** to, void* const* from, unsigned long n)
{
    // Empty tables may have a null array, which memcpy must not get even for zero bytes.
    if (n)
        std::memcpy(to, from, n * sizeof(void*));
}

unsigned long PowerOfTwoAtLeast(unsigned long n)
{
    unsigned long c = 1;
    while (c < n)
        c <<= 1;
    return c;
}

}  // namespace

TableSimple::TableSimple(unsigned long capacity)
    : m_Slots(nullptr), m_Capacity(0), m_Count(0), m_Start(0)
{
    m_Slots = NewSlots(capacity);
    m_Capacity = capacity;
}

TableSimple::TableSimple(const TableSimple& other)
    : m_Slots(nullptr), m_Capacity(0), m_Count(0), m_Start(0)
{
    m_Slots = NewSlots(other.m_Capacity);
    m_Capacity = other.m_Capacity;
    m_Count = other.m_Count;
    m_Start = other.m_Start;
    CopySlots(m_Slots + m_Start, other.m_Slots + other.m_Start, m_Count);
}

TableSimple::~TableSimple()
{
    FreeSlots(m_Slots, m_Capacity);
}

void TableSimple::Init()
{
    m_Slots = nullptr;
    m_Capacity = 0;
    m_Count = 0;
    m_Start = 0;
}

void TableSimple::Init(void* const* elements, unsigned long n)
{
    // Ten pointers ask for 27 slots and get 32; of the 22 free ones 14 lie in front and 8 behind.
    unsigned long capacity = PowerOfTwoAtLeast(static_cast<unsigned long>((n + 8) * 1.5));
    unsigned long start = static_cast<unsigned long>((capacity - n) / 1.5);
    void** slots = NewSlots(capacity);
    CopySlots(slots + start, elements, n);
    // Freed after the copy, so elements may point into this table's own array.
    FreeSlots(m_Slots, m_Capacity);
    m_Slots = slots;
    m_Capacity = capacity;
    m_Count = n;
    m_Start = start;
}

void TableSimple::Clear()
{
    FreeSlots(m_Slots, m_Capacity);
    Init();
}

void TableSimple::Destroy(TableSimple* table)
{
    if (!table)
        return;
    FreeSlots(table->m_Slots, table->m_Capacity);
    TableSimple::operator delete(table);
}

void TableSimple::Swap(TableSimple& a, TableSimple& b)
{
    std::swap(a.m_Slots, b.m_Slots);
    std::swap(a.m_Capacity, b.m_Capacity);
    std::swap(a.m_Count, b.m_Count);
    std::swap(a.m_Start, b.m_Start);
}

TableSimple& TableSimple::operator=(const TableSimple& other)
{
    if (this == &other)
        return *this;
    void** slots = NewSlots(other.m_Capacity);
    CopySlots(slots + other.m_Start, other.m_Slots + other.m_Start, other.m_Count);
    FreeSlots(m_Slots, m_Capacity);
    m_Slots = slots;
    m_Capacity = other.m_Capacity;
    m_Count = other.m_Count;
    m_Start = other.m_Start;
    return *this;
}

TableSimple& TableSimple::operator+=(const TableSimple& other)
{
    unsigned long n = other.m_Count;
    if (n == 0)
        return *this;
    // Free slots in front do not count here. With capacity 4, start 1 and count 3, adding the
    // table to itself needs 7, so the pointers move to slot 0 of 8 and are then copied again
    // behind themselves.
    if (m_Capacity < m_Start + m_Count + n) {
        unsigned long capacity = PowerOfTwoAtLeast(m_Count + n);
        void** slots = NewSlots(capacity);
        CopySlots(slots, m_Slots + m_Start, m_Count);
        FreeSlots(m_Slots, m_Capacity);
        m_Slots = slots;
        m_Capacity = capacity;
        m_Start = 0;
    }
    // Read after any re-placement: other may be this table.
    CopySlots(m_Slots + m_Start + m_Count, other.m_Slots + other.m_Start, n);
    m_Count += n;
    return *this;
}

namespace {

// The capacity of the array that replaces a full end: double when nearly
// full, halve when two thirds are free, else keep the size and re-place.
unsigned long GrownCapacity(unsigned long capacity, unsigned long count, short front)
{
    unsigned long c;
    // With 8 slots, 7 elements give 16 and 6 keep 8; with 16 slots, 3 elements give 8.
    if (count + 2 > capacity)
        c = capacity * 2;
    else if (count + 1 < capacity / 3)
        c = capacity / 2;
    else
        c = capacity;
    // The front insertion steps back from a start of free / 1.5 rounded down, which is at least 1
    // only with two free slots. One slot with one element would double to 2 and leave one free; 4
    // gives start 2.
    unsigned long least = front ? 4 : 1;
    return c < least ? least : c;
}

}  // namespace

void TableSimple::RecordNewElm_I(void* p, short front)
{
    if (!front) {
        if (m_Start + m_Count + 1 > m_Capacity) {
            unsigned long capacity = GrownCapacity(m_Capacity, m_Count, 0);
            void** slots = NewSlots(capacity);
            CopySlots(slots, m_Slots + m_Start, m_Count);
            FreeSlots(m_Slots, m_Capacity);
            m_Slots = slots;
            m_Capacity = capacity;
            m_Start = 0;
        }
        m_Slots[m_Start + m_Count] = p;
        ++m_Count;
        return;
    }
    if (m_Count == 0)
        m_Start = 0;
    if (m_Start == 0) {
        // An empty array is entered near its middle: with 8 slots at slot 3, leaving 3 free before
        // and 4 after.
        if (m_Capacity > 4 && m_Count == 0) {
            m_Start = m_Capacity / 2 - 1;
            m_Slots[m_Start] = p;
            m_Count = 1;
            return;
        }
        unsigned long capacity = GrownCapacity(m_Capacity, m_Count, 1);
        // Two thirds of the free room goes in front: 5 elements in 8 slots start at slot 2, and
        // the new one takes slot 1.
        unsigned long start = static_cast<unsigned long>((capacity - m_Count) / 1.5);
        void** slots = NewSlots(capacity);
        CopySlots(slots + start, m_Slots + m_Start, m_Count);
        FreeSlots(m_Slots, m_Capacity);
        m_Slots = slots;
        m_Capacity = capacity;
        m_Start = start;
    }
    --m_Start;
    m_Slots[m_Start] = p;
    ++m_Count;
}

long TableSimple::RecordPos(void* p, unsigned int pos, long noDuplicate)
{
    if (noDuplicate != 0 && noDuplicate != 1)
        return 0;
    if (noDuplicate == 1 && IsPresent(p))
        return 0;
    if (pos == 0) {
        RecordNewElm_I(p, 1);
        return 1;
    }
    if (pos >= m_Count) {
        RecordNewElm_I(p, 0);
        return 0;
    }
    for (;;) {
        if (m_Start + m_Count + 1 <= m_Capacity && 2 * static_cast<unsigned long>(pos) >= m_Count) {
            void** e = m_Slots + m_Start;
            std::memmove(e + pos + 1, e + pos, (m_Count - pos) * sizeof(void*));
            e[pos] = p;
            ++m_Count;
            return 1;
        }
        // Also serves the second half when the end is full: the pointers before pos move down one
        // slot.
        if (m_Start > 0) {
            --m_Start;
            void** e = m_Slots + m_Start;
            std::memmove(e, e + 1, pos * sizeof(void*));
            e[pos] = p;
            ++m_Count;
            return 1;
        }
        // No room on the side to shift: adding at the front and dropping the
        // element again re-places the array with room at both ends.
        RecordNewElm_I(p, 1);
        // The start is now at least 1, so the next pass can shift and the loop ends there.
        ++m_Start;
        --m_Count;
    }
}

void TableSimple::LastInLastOut(void* p)
{
    // With 8 slots, start 4 and count 4, the drop leaves no slot behind the run, so the append
    // moves it to slot 0 of a new array of 8.
    if (m_Count > 0) {
        ++m_Start;
        --m_Count;
    }
    RecordNewElm_I(p, 0);
}

long TableSimple::RemoveElm(unsigned long index, long keepOrder)
{
    if (index >= m_Count)
        return 0;
    if (index == 0) {
        ++m_Start;
        --m_Count;
    } else {
        --m_Count;
        if (index != m_Count) {
            void** e = m_Slots + m_Start;
            if (!keepOrder) {
                e[index] = e[m_Count];
            } else if (2 * index < m_Count) {
                // The count is lowered already. Of 6 elements, removing element 1 moves element 0
                // up over it; removing element 4 moves element 5 down in the other branch.
                std::memmove(e + 1, e, index * sizeof(void*));
                ++m_Start;
            } else {
                std::memmove(e + index, e + index + 1, (m_Count - index) * sizeof(void*));
            }
        }
    }
    // With 16 slots a drop to 4 elements gives 8, and the last removal can give the array back
    // altogether, so slot addresses taken before the call may be stale after it.
    if (m_Count < m_Capacity / 3) {
        unsigned long capacity = m_Count == 0 ? 0 : m_Capacity / 2;
        void** slots;
        try {
            slots = NewSlots(capacity);
        } catch (const E_NotEnoughMemory&) {
            // Shrinking is only an economy; the element is removed already.
            return 1;
        }
        CopySlots(slots, m_Slots + m_Start, m_Count);
        FreeSlots(m_Slots, m_Capacity);
        m_Slots = slots;
        m_Capacity = capacity;
        m_Start = 0;
    }
    return 1;
}

unsigned int TableSimple::RemoveElm(void* p, long keepOrder, Compare compare)
{
    if (compare) {
        long pos = 0;
        long r = FindSorted(p, compare, &pos);
        // An equal element other than p counts as absent; 3 and -1 go on to the linear search.
        if (r == 0 || r == 1)
            return 0;
        if (r == 2) {
            RemoveElm(static_cast<unsigned long>(pos), 1L);
            return 1;
        }
    }
    void** slot = IsPresent(p);
    if (!slot)
        return 0;
    RemoveElm(static_cast<unsigned long>(slot - (m_Slots + m_Start)), keepOrder);
    return 1;
}

long TableSimple::FindSorted(void* key, Compare compare, long* pos) const
{
    void* const* e = m_Slots + m_Start;
    // compare gets addresses of pointers, not the pointers, so the key is passed as the address of
    // the parameter.
    return VtnFindSorted(
        static_cast<long>(m_Count), [&](long i) { return compare(&key, &e[i]); },
        [&](long i) { return e[i] == key; }, pos);
}
