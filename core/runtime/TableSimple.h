#pragma once
// TableSimple: the growable array of pointers that the interfaces use to pass
// sets of objects. It keeps free room at both ends of its slot array, so
// adding at either end and removing the first element are cheap and the same
// type serves as a list, a queue and a stack. A table never owns the objects
// it points to: copying, clearing and destroying it never touch them.
//
// Slot arrays come from the size-class pools (BlockPoolAlloc) for
// capacity x sizeof(void*) bytes. The fields are public: callers read the
// count and walk m_Slots[m_Start] .. m_Slots[m_Start + m_Count - 1] directly.
// Invariant: m_Start + m_Count <= m_Capacity.
#include <cstddef>

#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API TableSimple {
    // Single objects come from the TableSimple pool; arrays from the C heap.
    VTN_BLOCKPOOL_CLASS(TableSimple)

public:
    // The qsort form: the address of the key pointer and the address of a
    // slot; -1 when the key orders before the element, 0 equal, 1 after.
    typedef int (*Compare)(const void* key, const void* slot);

    void** m_Slots;            // null when m_Capacity is 0
    unsigned long m_Capacity;  // slots in the array
    unsigned long m_Count;     // elements held
    unsigned long m_Start;     // slot of element 0

    // A slot array of that capacity (none for 0), no element.
    explicit TableSimple(unsigned long capacity = 0);
    // The same capacity, count and start, the elements in the same slots.
    TableSimple(const TableSimple& other);
    // Gives the slot array back; the elements are not touched.
    ~TableSimple();

    // Zeroes the four fields without freeing anything, for a table whose
    // memory was obtained raw.
    void Init();
    // Replaces the content by a copy of n pointers, with room at both ends.
    void Init(void* const* elements, unsigned long n);
    // Gives the slot array back and zeroes the four fields.
    void Clear();
    // No element any more; the slot array is kept for the next fill.
    void Empty()
    {
        m_Count = 0;
        m_Start = 0;
    }
    // For a table made with new: gives its slot array back and the object to
    // its pool without running a destructor. Nothing for a null table.
    static void Destroy(TableSimple* table);
    static void Swap(TableSimple& a, TableSimple& b);

    TableSimple& operator=(const TableSimple& other);
    // Appends every element of other (of itself too: the content doubles).
    TableSimple& operator+=(const TableSimple& other);

    // The slot holding p (the first from the front), or null. The look-ups
    // are inline: fan walks and record upkeep call them in their inner loops
    // on lists of a few elements.
    void** IsPresent(void* p) const
    {
        for (void **slot = m_Slots + m_Start, **last = slot + m_Count; slot != last; ++slot)
            if (*slot == p)
                return slot;
        return nullptr;
    }
    // Adds p without looking for it: at the back when front is 0, else at
    // the front.
    void RecordNewElm_I(void* p, short front = 0);
    // 0 when p is present already (nothing added), else adds it and returns 1.
    unsigned int RecordNewElm(void* p, short front = 0)
    {
        if (IsPresent(p))
            return 0;
        RecordNewElm_I(p, front);
        return 1;
    }
    // 0 when p is present already, else appends it and returns 1.
    unsigned int insert(void* p) { return RecordNewElm(p, 0); }
    // Inserts p as element pos, moving the shorter side. noDuplicate 1
    // refuses a pointer already present; values other than 0 and 1 insert
    // nothing. Returns 1 when inserted at pos 0 or inside the table, 0 when
    // refused or when pos >= count (then p is appended).
    long RecordPos(void* p, unsigned int pos, long noDuplicate);
    // Drops element 0 when there is one and appends p: the table keeps its
    // length and holds the latest elements.
    void LastInLastOut(void* p);
    // Removes element index: element 0 by advancing the start; another one
    // by moving the last element into its slot (keepOrder 0) or by shifting
    // the shorter side (keepOrder nonzero). 0 when index >= count, else 1.
    long RemoveElm(unsigned long index, long keepOrder);
    // Removes the pointer p; 1 when removed, 0 when absent. With a
    // comparison the table is taken as sorted by it and p is found by
    // FindSorted (the order is then always kept); an unusable comparison
    // falls back to the linear search.
    unsigned int RemoveElm(void* p, long keepOrder, Compare compare = nullptr);
    // Bisection in a table sorted by compare. Returns 2 when the pointer key
    // itself is present (pos = its index), 1 when only an equal element is
    // (pos = one such index), 0 when none is (pos = the insertion index),
    // 3 or -1 when the comparison answered other than -1, 0 or 1.
    long FindSorted(void* key, Compare compare, long* pos) const;
};

// The typed face of TableSimple: no field of its own, every member inline.
template <class T>
class TableSimpleOf : public TableSimple {
public:
    explicit TableSimpleOf(unsigned long capacity = 0) : TableSimple(capacity) {}
    TableSimpleOf(const TableSimpleOf& other) : TableSimple(other) {}
    ~TableSimpleOf() = default;

    TableSimpleOf& operator=(const TableSimpleOf& other)
    {
        TableSimple::operator=(other);
        return *this;
    }

    // Element i; past the count, a null slot shared by the tables of T.
    T*& operator[](unsigned long i)
    {
        if (i < m_Count)
            return reinterpret_cast<T*&>(m_Slots[m_Start + i]);
        // A caller that wrote through an earlier out-of-range reference must
        // not leave a non-null value for the next one to read; one slot per
        // thread keeps that reset free of races.
        static thread_local T* nullSlot;
        nullSlot = nullptr;
        return nullSlot;
    }
    T* operator[](unsigned long i) const { return GetAt(i); }

    // Typed forms of the pointer operations. The pointer is converted to T*
    // before it is stored or looked for, so an object of a class derived from
    // T (through a virtual base too) is held by the address of its T part,
    // which is what the reads give back.
    using TableSimple::IsPresent;
    using TableSimple::RecordNewElm_I;
    using TableSimple::RecordNewElm;
    using TableSimple::insert;
    using TableSimple::RecordPos;
    using TableSimple::LastInLastOut;
    using TableSimple::RemoveElm;
    using TableSimple::FindSorted;
    void** IsPresent(T* p) const { return TableSimple::IsPresent(static_cast<void*>(p)); }
    void RecordNewElm_I(T* p, short front = 0) { TableSimple::RecordNewElm_I(static_cast<void*>(p), front); }
    unsigned int RecordNewElm(T* p, short front = 0) { return TableSimple::RecordNewElm(static_cast<void*>(p), front); }
    unsigned int insert(T* p) { return TableSimple::insert(static_cast<void*>(p)); }
    long RecordPos(T* p, unsigned int pos, long noDuplicate)
    {
        return TableSimple::RecordPos(static_cast<void*>(p), pos, noDuplicate);
    }
    void LastInLastOut(T* p) { TableSimple::LastInLastOut(static_cast<void*>(p)); }
    unsigned int RemoveElm(T* p, long keepOrder, Compare compare = nullptr)
    {
        return TableSimple::RemoveElm(static_cast<void*>(p), keepOrder, compare);
    }
    long FindSorted(T* key, Compare compare, long* pos) const
    {
        return TableSimple::FindSorted(static_cast<void*>(key), compare, pos);
    }

    // Element i, or null when i >= count.
    T* GetAt(unsigned long i) const
    {
        return i < m_Count ? static_cast<T*>(m_Slots[m_Start + i]) : nullptr;
    }

    // Deletes every element, last first, through T's deletion (class
    // operator delete or virtual destructor); the count drops before each
    // deletion and an exception from one deletion does not stop the others.
    // Then clears the table.
    void DeleteAll()
    {
        while (m_Count > 0) {
            --m_Count;
            T* e = static_cast<T*>(m_Slots[m_Start + m_Count]);
            try {
                delete e;
            } catch (...) {
            }
        }
        Clear();
    }
};
