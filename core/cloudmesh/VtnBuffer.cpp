/*
 * Owns one array at a time and releases it by the route that matches how it was made. Realloc
 * drops the old array, records the new kind and count, and allocates; the destructor releases
 * through the same DeleteBuffer. Allocate and Release are paired switches, so a kind added to one
 * needs its counterpart in the other. For several kinds the route also depends on whether the
 * count is 1, so the recorded count must stay that of the allocation.
 */
#include "core/cloudmesh/VtnBuffer.h"

#include <cstdlib>
#include <new>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"

// Every kind is made and released in the two functions below.
namespace {

// Realloc returns before this for a count of 0, so a null from malloc means that memory ran out.
void* HeapBytes(size_t bytes)
{
    void* p = std::malloc(bytes);
    if (!p)
        throw E_NotEnoughMemory();
    return p;
}

// The elements are constructed inside a plain malloc block, which carries no array bookkeeping and
// so must not be released with a delete[] expression.
template <class T>
T* HeapArray(unsigned int n)
{
    T* array = static_cast<T*>(HeapBytes(size_t(n) * sizeof(T)));
    for (unsigned int i = 0; i < n; ++i)
        ::new (static_cast<void*>(array + i)) T();
    return array;
}

// A pooled class's operator delete hands an address outside its pool to the
// C heap, so a one-element C-heap array may go through it.
template <class T>
void ReleaseOne(void* p)
{
    // Decided at compile time by whether T has an operator delete. Only the memory goes back: no
    // destructor runs, so a kind that needs one must have it called first, as the TableSimple case
    // does.
    if constexpr (requires { T::operator delete(p); })
        T::operator delete(p);
    else
        std::free(p);
}

// Entities: one element is made alone, so that it may be released through
// its virtual deleting destructor; more are an array released as one.
template <class T>
void* NewEntities(unsigned int n)
{
    if (n == 1)
        return new T;
    return new T[n];
}

// n must be the count given to NewEntities, because mixing new[] with plain delete, or new with
// delete[], is undefined behaviour.
template <class T>
void DeleteEntities(void* p, unsigned long n)
{
    if (n == 1)
        delete static_cast<T*>(p);
    else
        delete[] static_cast<T*>(p);
}

template <class T>
void ReleaseArray(void* p)
{
    if constexpr (requires { T::operator delete[](p); })
        T::operator delete[](p);
    else
        std::free(p);
}

void* Allocate(long kind, unsigned int n)
{
    switch (kind) {
    case VtnBuffer::KindBytes:
        return HeapBytes(n);
    case VtnBuffer::KindPointDouble:
        return HeapArray<GPointDouble>(n);
    case VtnBuffer::KindVertex1:
        return HeapArray<GVertex1>(n);
    case VtnBuffer::KindMultiLine:
        return NewEntities<GMultiLine>(n);
    case VtnBuffer::KindCloud:
        return NewEntities<GCloud>(n);
    case VtnBuffer::KindPolyhedron:
        return NewEntities<GPolyhedron>(n);
    case VtnBuffer::KindVector3:
        return HeapArray<GVector3>(n);
    case VtnBuffer::KindTableSimple:
        return HeapArray<TableSimple>(n);
    default:
        return nullptr;
    }
}

void Release(long kind, void* data, unsigned long n)
{
    switch (kind) {
    case VtnBuffer::KindBytes:
        std::free(data);
        break;
    case VtnBuffer::KindPointDouble:
        if (n == 1)
            ReleaseOne<GPointDouble>(data);
        else
            std::free(data);
        break;
    case VtnBuffer::KindVertex1:
        if (n == 1)
            ReleaseOne<GVertex1>(data);
        else
            std::free(data);
        break;
    case VtnBuffer::KindMultiLine:
        DeleteEntities<GMultiLine>(data, n);
        break;
    case VtnBuffer::KindCloud:
        DeleteEntities<GCloud>(data, n);
        break;
    case VtnBuffer::KindPolyhedron:
        DeleteEntities<GPolyhedron>(data, n);
        break;
    case VtnBuffer::KindVector3:
        if (n == 1)
            ReleaseOne<GVector3>(data);
        else
            ReleaseArray<GVector3>(data);
        break;
    case VtnBuffer::KindTableSimple: {
        // The tables may have been filled: their slot arrays go back too.
        TableSimple* tables = static_cast<TableSimple*>(data);
        // The tables were built by placement new, so nothing else runs their destructors; this
        // must come before the memory goes back.
        for (unsigned long i = 0; i < n; ++i)
            tables[i].~TableSimple();
        if (n == 1)
            TableSimple::operator delete(data);
        else
            std::free(data);
        break;
    }
    default:
        break;
    }
}

} // namespace

VtnBuffer::VtnBuffer() : data(nullptr), kind(KindBytes), count(0) {}

VtnBuffer::~VtnBuffer()
{
    DeleteBuffer();
}

void VtnBuffer::DeleteBuffer()
{
    // The destructor comes through here, and an exception leaving it would end the program, so
    // errors are swallowed. Clearing data afterwards keeps a second call from releasing the same
    // array again.
    if (data) {
        try {
            Release(kind, data, count);
        } catch (...) {
        }
    }
    data = nullptr;
    count = 0;
}

void* VtnBuffer::Realloc(unsigned int n, long newKind)
{
    // Must come before the new kind and count are stored: going from 3 clouds to 10 bytes, Release
    // has to see KindCloud and 3. It also leaves data null, so if Allocate throws, the destructor
    // has nothing to release.
    DeleteBuffer();
    kind = newKind;
    count = n;
    if (n == 0)
        return nullptr;
    data = Allocate(newKind, n);
    return data;
}
