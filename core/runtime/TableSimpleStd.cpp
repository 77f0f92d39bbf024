/*
 * Holds pointers as a run of slots in an array from malloc, with room for adding at either end. A
 * full end leads to a new array sized from the count, not from the old capacity, and the fields
 * change only once it has been obtained. Removal fills the gap with the last element and may cut
 * the array to the exact count, so a slot address from IsPresent may be stale after a later
 * addition or removal.
 */
#include "core/runtime/TableSimpleStd.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/runtime/E_Exception.h"

namespace {

// The callers ask for at least one slot, so a null from malloc means that the heap failed.
void** NewSlots(unsigned long capacity)
{
    if (capacity > SIZE_MAX / sizeof(void*))
        throw E_NotEnoughMemory();
    void** slots = static_cast<void**>(std::malloc(capacity * sizeof(void*)));
    if (!slots)
        throw E_NotEnoughMemory();
    return slots;
}

}  // namespace

TableSimpleStd::TableSimpleStd()
    : m_Slots(nullptr), m_Capacity(0), m_Count(0), m_Start(0)
{
    m_Slots = NewSlots(6);
    m_Capacity = 6;
}

TableSimpleStd::~TableSimpleStd()
{
    std::free(m_Slots);
}

void** TableSimpleStd::IsPresent(void* p) const
{
    void** const first = m_Slots + m_Start;
    void** const last = first + m_Count;
    void** const found = std::find(first, last, p);
    return found == last ? nullptr : found;
}

void TableSimpleStd::RecordNewElm_I(void* p, short front)
{
    if (!front) {
        if (m_Start + m_Count + 1 > m_Capacity) {
            // Six elements give 10 slots; none, as after Clear, gives 1.
            unsigned long capacity = static_cast<unsigned long>((m_Count + 1) * 1.5);
            void** slots = NewSlots(capacity);
            if (m_Count)
                std::memcpy(slots, m_Slots + m_Start, m_Count * sizeof(void*));
            std::free(m_Slots);
            m_Slots = slots;
            m_Capacity = capacity;
            m_Start = 0;
        }
        m_Slots[m_Start + m_Count] = p;
        ++m_Count;
        return;
    }
    if (m_Start == 0) {
        if (m_Capacity > 4 && m_Count == 0) {
            m_Start = m_Capacity - 3;
            m_Slots[m_Start] = p;
            m_Count = 1;
            return;
        }
        unsigned long capacity = static_cast<unsigned long>((m_Count + 1) * 1.5 + 2);
        // Six elements get 12 slots and start at slot 4; the new one takes slot 3. Even an empty
        // run starts at 2, so the step down below has room.
        unsigned long start = static_cast<unsigned long>((capacity - m_Count) / 1.5);
        void** slots = NewSlots(capacity);
        if (m_Count)
            std::memcpy(slots + start, m_Slots + m_Start, m_Count * sizeof(void*));
        std::free(m_Slots);
        m_Slots = slots;
        m_Capacity = capacity;
        m_Start = start;
    }
    --m_Start;
    m_Slots[m_Start] = p;
    ++m_Count;
}

unsigned int TableSimpleStd::RemoveElm(void* p)
{
    void** slot = IsPresent(p);
    if (!slot)
        return 0;
    --m_Count;
    *slot = m_Slots[m_Start + m_Count];
    // Arrays of up to 9 slots stay as they are. Ten slots left with 6 elements are cut to 6, and
    // the next append then asks for 10 again.
    if (m_Count < m_Capacity / 1.6 && m_Capacity > 9) {
        // Shrinking is only an economy: when the heap cannot give the smaller
        // array the table keeps the larger one.
        if (m_Count == 0) {
            std::free(m_Slots);
            m_Slots = nullptr;
            m_Capacity = 0;
            m_Start = 0;
        } else if (m_Start != 0) {
            // realloc keeps the leading slots, so a run that starts further on is copied instead.
            void** slots = static_cast<void**>(std::malloc(m_Count * sizeof(void*)));
            if (slots) {
                std::memcpy(slots, m_Slots + m_Start, m_Count * sizeof(void*));
                std::free(m_Slots);
                m_Slots = slots;
                m_Capacity = m_Count;
                m_Start = 0;
            }
        } else {
            void** slots = static_cast<void**>(std::realloc(m_Slots, m_Count * sizeof(void*)));
            if (slots) {
                m_Slots = slots;
                m_Capacity = m_Count;
            }
        }
    }
    return 1;
}

void TableSimpleStd::Clear()
{
    std::free(m_Slots);
    m_Slots = nullptr;
    m_Capacity = 0;
    m_Count = 0;
    m_Start = 0;
}
