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

TriangleRecord* TriangleRecordList::NewRecord()
{
    void* p = BlockPoolAlloc(sizeof(TriangleRecord));
    std::memset(p, 0, sizeof(TriangleRecord));
    return static_cast<TriangleRecord*>(p);
}

void TriangleRecordList::FreeRecord(TriangleRecord* record)
{
    BlockPoolFree(sizeof(TriangleRecord), record);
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
