#pragma once
// TriangleRecordList: a triangle with a list of small records that the
// meshing code attaches to it. The words of a record belong to that code;
// the object named by a record is a triangle, ordered by its table position.
#include <cstdint>

#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;

// Four words: the third is a pointer, so on a 64-bit build the record is
// larger than the four 32-bit words it was laid out as; it never leaves
// memory.
struct TriangleRecord {
    int32_t m_Word0;
    int32_t m_Word1;
    GTriangle1* m_Object;
    int32_t m_Word3;
};

class VTNCORE_API TriangleRecordList {
public:
    TriangleRecordList() : m_Triangle(nullptr) {}
    TriangleRecordList(const TriangleRecordList& other);
    TriangleRecordList& operator=(const TriangleRecordList& other);
    ~TriangleRecordList();

    // A zeroed record from the shared record pool; E_NotEnoughMemory when the
    // pool cannot grow. It is not added to the list.
    static TriangleRecord* NewRecord();
    static void FreeRecord(TriangleRecord* record);
    // Every record back to the pool, last first, then the table cleared.
    void DeleteRecords();
    // qsort form over two record pointers: by the table position of the
    // named objects, then by their addresses; a null object orders first.
    static int CompareRecords(const void* a, const void* b);

    GTriangle1* m_Triangle;
    TableSimpleOf<TriangleRecord> m_Records;
};
