#include "core/mesh/TriangleRecordList.h"

#include <cstring>
#include <new>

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
    // Most lists of a cavity search end empty, without a slot array.
    if (m_Records.m_Slots)
        DeleteRecords();
}

namespace {

// The records a thread gave back and has not yet returned to the size-class
// pool. A cavity search makes and drops a few records for every triangle it
// visits: taking them from here costs neither the pool's lock nor the
// lookup of their block. When the cache is full its older half goes back to
// the pool in one run, and the rest when the thread ends.
struct RecordCache {
    static constexpr unsigned Capacity = 512;
    TriangleRecord* free[Capacity];
    unsigned count;

    // Returns all but the keep most recent records to the pool.
    void Release(unsigned keep)
    {
        if (count <= keep)
            return;
        const unsigned out = count - keep;
        for (unsigned k = 0; k < out; ++k)
            BlockPoolFree(sizeof(TriangleRecord), free[k]);
        std::memmove(free, free + out, keep * sizeof(TriangleRecord*));
        count = keep;
    }
};

// Thread storage holds only a pointer and a flag: the core is also loaded
// as a shared library, where large thread-local objects may find no room.
thread_local RecordCache* t_Records = nullptr;
thread_local bool t_RecordsEnded = false;

struct RecordCacheEnd {
    ~RecordCacheEnd()
    {
        t_RecordsEnded = true;
        if (t_Records) {
            t_Records->Release(0);
            delete t_Records;
            t_Records = nullptr;
        }
    }
};

// The calling thread's cache, made on first use; null once the thread ends
// or when there is no memory for it (the pool then serves every call).
RecordCache* LocalRecords()
{
    if (t_Records || t_RecordsEnded)
        return t_Records;
    static thread_local RecordCacheEnd end;
    (void)end;
    t_Records = new (std::nothrow) RecordCache;
    if (t_Records)
        t_Records->count = 0;
    return t_Records;
}

}  // namespace

TriangleRecord* TriangleRecordList::NewRecord()
{
    RecordCache* cache = LocalRecords();
    void* p = cache && cache->count ? cache->free[--cache->count] : BlockPoolAlloc(sizeof(TriangleRecord));
    std::memset(p, 0, sizeof(TriangleRecord));
    return static_cast<TriangleRecord*>(p);
}

void TriangleRecordList::FreeRecord(TriangleRecord* record)
{
    if (!record)
        return;
    RecordCache* cache = LocalRecords();
    if (!cache) {
        BlockPoolFree(sizeof(TriangleRecord), record);
        return;
    }
    if (cache->count == RecordCache::Capacity)
        cache->Release(RecordCache::Capacity / 2);
    cache->free[cache->count++] = record;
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
