#pragma once
// Owns one scratch array of one of eight element kinds and releases it the way
// it was allocated.
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API VtnBuffer {
public:
    enum Kind {
        KindBytes = 0,         // raw bytes; the count is in bytes
        KindPointDouble = 1,   // GPointDouble
        KindVertex1 = 2,       // GVertex1
        KindMultiLine = 3,     // GMultiLine
        KindCloud = 4,         // GCloud
        KindPolyhedron = 5,    // GPolyhedron
        KindVector3 = 6,       // GVector3
        KindTableSimple = 7    // TableSimple, all fields zero
    };

    VtnBuffer();
    ~VtnBuffer();
    VtnBuffer(const VtnBuffer&) = delete;
    VtnBuffer& operator=(const VtnBuffer&) = delete;

    // Releases the current array, records kind and n, and returns a new array
    // of n default-constructed elements of the kind; null for n = 0 and for a
    // kind it cannot make. Raises E_NotEnoughMemory (the buffer then empty,
    // kind and n recorded).
    void* Realloc(unsigned int n, long kind);

    void* GetData() const { return data; }
    long GetKind() const { return kind; }
    unsigned long GetCount() const { return count; }

private:
    void DeleteBuffer();

    void* data;
    long kind;
    unsigned long count;
};
