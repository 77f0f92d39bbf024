#pragma once
// The boundary records of an insertion cavity held by value: the cavity
// search appends each step's records to one array instead of building a
// list of allocated records per step and moving them up the recursion.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/mesh/TriangleRecordList.h"

class GPolyhedron;
class GPointDouble;
class GTriangle1Search;
class GVector3;
class GVertex1;
class Matrix3x3;

class CavityRecords {
public:
    CavityRecords() = default;
    CavityRecords(const CavityRecords&) = delete;
    CavityRecords& operator=(const CavityRecords&) = delete;

    unsigned long Size() const { return m_Count; }
    TriangleRecord& operator[](unsigned long i) { return m_Data[i]; }
    const TriangleRecord& operator[](unsigned long i) const { return m_Data[i]; }

    void Push(GVertex1* v, int32_t fan, GTriangle1* object, GTriangle1* outer)
    {
        if (m_Count == m_Capacity)
            Grow();
        m_Data[m_Count++] = TriangleRecord{v, fan, object, outer};
    }
    // Drops the records from count on.
    void Truncate(unsigned long count) { m_Count = count; }
    // Drops the records [from, to), the later ones move down.
    void Erase(unsigned long from, unsigned long to)
    {
        std::memmove(m_Data + from, m_Data + to, (m_Count - to) * sizeof(TriangleRecord));
        m_Count -= to - from;
    }
    // A record put at position at, the later ones move up.
    void Insert(unsigned long at, GVertex1* v, int32_t fan, GTriangle1* object, GTriangle1* outer)
    {
        if (m_Count == m_Capacity)
            Grow();
        std::memmove(m_Data + at + 1, m_Data + at, (m_Count - at) * sizeof(TriangleRecord));
        m_Data[at] = TriangleRecord{v, fan, object, outer};
        ++m_Count;
    }

private:
    void Grow()
    {
        m_Heap.resize(2 * m_Capacity);
        if (m_Data == m_Inline)
            std::memcpy(m_Heap.data(), m_Inline, m_Count * sizeof(TriangleRecord));
        m_Data = m_Heap.data();
        m_Capacity = m_Heap.size();
    }

    // Most cavities hold a few records: no allocation for them.
    static constexpr unsigned long InlineCount = 32;
    TriangleRecord m_Inline[InlineCount];
    std::vector<TriangleRecord> m_Heap;
    TriangleRecord* m_Data = m_Inline;
    unsigned long m_Count = 0;
    unsigned long m_Capacity = InlineCount;
};

// GPolyhedron::InsertPointVoro3D without excluded vertices and with the
// search's edge equal to the edge a b (a, b and their frame points given):
// the records are appended to out and the list's triangle is returned. An
// empty cavity appends nothing.
GTriangle1* InsertionCavity(CavityRecords& out, long depth, GVertex1* newVertex, GPointDouble* newPoint,
                            Matrix3x3* frame, GTriangle1* start, GVertex1* a, GVertex1* b, GPointDouble* aFrame,
                            GPointDouble* bFrame, long wedge, GVector3* axis, float cosLimit);

// GPolyhedron::FanFillCavity of the records of cavity, framed as every
// insertion frames them: (a, fan, no object, the list's triangle) in front
// and (b, fan, object across a b, none) behind.
void FanFillCavityRecords(GPolyhedron& mesh, const CavityRecords& cavity, GTriangle1* listTriangle, GVertex1* a,
                          GVertex1* b, GTriangle1* across, GVertex1* newVertex, GTriangle1** first, GTriangle1** last,
                          const GVector3* direction, GTriangle1Search* search);
