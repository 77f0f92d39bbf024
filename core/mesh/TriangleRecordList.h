#pragma once
// TriangleRecordList: a triangle with a list of small records that the
// meshing code attaches to it. The words of a record belong to that code;
// the object named by a record is a triangle, ordered by its table position.
#include <cstdint>

#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;

class GVertex1;

// One edge of a cavity's boundary chain: the vertex where the edge ends, the
// fan flag (1 when the fan around the new vertex covers the edge that ends
// here), a cavity triangle to delete (may repeat, may be null; the object
// the records are ordered by) and the triangle outside the cavity across the
// edge that leaves the vertex (or null). It never leaves memory.
struct TriangleRecord {
    GVertex1* m_Vertex;
    int32_t m_Fan;
    GTriangle1* m_Object;
    GTriangle1* m_OuterTriangle;
};

class VTNCORE_API TriangleRecordList {
public:
    TriangleRecordList() : m_Triangle(nullptr) {}
    TriangleRecordList(const TriangleRecordList& other);
    TriangleRecordList& operator=(const TriangleRecordList& other);
    ~TriangleRecordList();

    // A zeroed record from the calling thread's cache of given-back records,
    // else from the shared record pool; E_NotEnoughMemory when the pool
    // cannot grow. It is not added to the list.
    static TriangleRecord* NewRecord();
    // Gives a record (any thread's) back to the calling thread's cache, which
    // returns its surplus to the pool in runs and the rest when the thread
    // ends. Does nothing for null.
    static void FreeRecord(TriangleRecord* record);
    // Every record back to the pool, last first, then the table cleared.
    void DeleteRecords();
    // qsort form over two record pointers: by the table position of the
    // named objects, then by their addresses; a null object orders first.
    static int CompareRecords(const void* a, const void* b);
    // 1 when a fan over these records would make an edge that exists
    // already at edgeFrom or edgeTo (defined with the meshing code).
    long CheckFanEnds(GVertex1* edgeFrom, GVertex1* edgeTo);
    // A new record appended / put in front.
    void Append(GVertex1* v, int32_t fan, GTriangle1* object, GTriangle1* outer);
    void Prepend(GVertex1* v, int32_t fan, GTriangle1* object, GTriangle1* outer);

    GTriangle1* m_Triangle;
    TableSimpleOf<TriangleRecord> m_Records;
};
