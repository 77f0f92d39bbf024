#include "core/mesh/TriangleRecordList.h"

#include <cstring>

#include "core/mesh/GTriangle1.h"
#include "core/runtime/BlockPool.h"

TriangleRecordList::TriangleRecordList(const TriangleRecordList& other) : m_Triangle(nullptr)
{
    *this = other;
}

TriangleRecordList& TriangleRecordList::operator=(const TriangleRecordList& other)
{
    if (this == &other)
        return *this;
    DeleteRecords();
    m_Triangle = other.m_Triangle;
    for (unsigned long i = 0; i < other.m_Records.m_Count; ++i) {
        TriangleRecord* r = NewRecord();
        *r = *other.m_Records.GetAt(i);
        m_Records.RecordNewElm_I(r);
    }
    return *this;
}

TriangleRecordList::~TriangleRecordList()
{
    DeleteRecords();
}

namespace {

// The records a thread gave back and has not yet returned to the size-class
// pool. A cavity search makes and drops a few records for every triangle it
// visits: taking them from here costs neither the pool's lock nor the
// lookup of their block. When the cache is full its older half goes back to
// the pool in one run, and the rest when the thread ends.
class RecordCache {
public:
    RecordCache() = default;
    RecordCache(const RecordCache&) = delete;
    RecordCache& operator=(const RecordCache&) = delete;
    ~RecordCache() { Release(0); }

    TriangleRecord* Take() { return m_Count ? m_Free[--m_Count] : nullptr; }
    void Give(TriangleRecord* record)
    {
        if (m_Count == Capacity)
            Release(Capacity / 2);
        m_Free[m_Count++] = record;
    }

private:
    // Returns all but the keep most recent records to the pool.
    void Release(unsigned keep)
    {
        if (m_Count <= keep)
            return;
        const unsigned out = m_Count - keep;
        for (unsigned k = 0; k < out; ++k)
            BlockPoolFree(sizeof(TriangleRecord), m_Free[k]);
        std::memmove(m_Free, m_Free + out, keep * sizeof(TriangleRecord*));
        m_Count = keep;
    }

    static constexpr unsigned Capacity = 512;
    TriangleRecord* m_Free[Capacity];
    unsigned m_Count = 0;
};

thread_local RecordCache t_Records;

}  // namespace

TriangleRecord* TriangleRecordList::NewRecord()
{
    void* p = t_Records.Take();
    if (!p)
        p = BlockPoolAlloc(sizeof(TriangleRecord));
    std::memset(p, 0, sizeof(TriangleRecord));
    return static_cast<TriangleRecord*>(p);
}

void TriangleRecordList::FreeRecord(TriangleRecord* record)
{
    if (record)
        t_Records.Give(record);
}

void TriangleRecordList::DeleteRecords()
{
    while (m_Records.m_Count > 0) {
        --m_Records.m_Count;
        try {
            FreeRecord(static_cast<TriangleRecord*>(m_Records.m_Slots[m_Records.m_Start + m_Records.m_Count]));
        } catch (...) {
        }
    }
    m_Records.Clear();
}

int TriangleRecordList::CompareRecords(const void* a, const void* b)
{
    const GTriangle1* ta = (*static_cast<TriangleRecord* const*>(a))->m_Object;
    const GTriangle1* tb = (*static_cast<TriangleRecord* const*>(b))->m_Object;
    if (!ta || !tb)
        return ta ? 1 : tb ? -1 : 0;
    if (ta->m_Index != tb->m_Index)
        return ta->m_Index < tb->m_Index ? -1 : 1;
    if (ta != tb)
        return ta < tb ? -1 : 1;
    return 0;
}
