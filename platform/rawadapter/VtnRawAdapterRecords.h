#pragma once
// What the core library reads of the objects that the scanner raw-data
// adapter hands out, laid out as the adapter and its callers share them.
// The adapter owns every object; the caller only reads these fields.
#include <cstdint>

// A model: kind 0 for an ordinary model, whose data is a polygon mesh; its
// vertices are x, y, z triples of doubles.
struct CVIModel {
    int32_t kind;
    const double* vertices;
    int32_t vertexCount;
};

// An object of the list: its (first) model.
struct CVIObject {
    const CVIModel* model;
};

struct CVIObjectList {
    CVIObject* const* objects;
    int32_t count;
};

// The raw-file processor: opaque, deleted through its virtual destructor so
// that the adapter that made it frees it.
class CVISensorRawFileProcess {
public:
    virtual ~CVISensorRawFileProcess() = default;
};

// The adapter's plain exports, looked up by these names.
extern "C" {
typedef CVIObjectList* (*VtnRawListConstructor)();
typedef void (*VtnRawListDestructor)(CVIObjectList* list);
typedef CVISensorRawFileProcess* (*VtnRawProcessCreate)(int kind);
typedef int (*VtnRawReadSensorRawData)(CVISensorRawFileProcess* process, char* path);
typedef int (*VtnRawGetPolygonList)(CVISensorRawFileProcess* process, CVIObjectList* list);
}

// Processor kinds of the create function.
enum { VtnRawKindVivid9i = 1, VtnRawKindVivid910 = 4 };
