#pragma once
// WorkArray: a std::vector for the large work arrays of one operation.
// Blocks of a megabyte or more are asked for in huge pages: a fresh 4 KiB
// page costs a page fault of tens of microseconds on the machines this runs
// on, so filling a work array of tens of megabytes page by page can cost
// more than the work done in it; huge pages also spare most address
// translation misses of random accesses. Smaller blocks come from the C heap.
//
// KeptWorkArray is the same for operations that callers repeat on large
// meshes (smoothing): its large blocks, once freed, are kept for the next
// request instead of going back to the system, so a repeated call finds its
// memory already mapped. At most WorkBlocksKeptBytes are kept in all.
//
// RawWorkArray leaves the elements that resize adds unset, for arrays that
// the workers write whole right afterwards: their fresh pages are then first
// touched, and zeroed by the system, on the workers instead of the caller.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

// A block of at least bytes (a multiple of 2 MiB), aligned to 2 MiB, in
// huge pages; from the kept blocks when keep is set and one fits. Null when
// no memory is left.
VTNCORE_API void* WorkBlockTake(std::size_t bytes, bool keep);
// Gives back a block from WorkBlockTake: kept for reuse when keep is set
// and room is left, else freed.
VTNCORE_API void WorkBlockGive(void* block, bool keep);

constexpr std::size_t WorkBlocksKeptBytes = std::size_t(256) << 20;

template <class T, bool Keep = false, bool Init = true>
struct WorkAllocator {
    typedef T value_type;
    template <class U>
    struct rebind {
        typedef WorkAllocator<U, Keep, Init> other;
    };
    WorkAllocator() = default;
    template <class U>
    WorkAllocator(const WorkAllocator<U, Keep, Init>&) {}
    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        void* p = bytes >= LargeBytes ? WorkBlockTake(bytes, Keep) : std::malloc(bytes ? bytes : 1);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n)
    {
        if (n * sizeof(T) >= LargeBytes)
            WorkBlockGive(p, Keep);
        else
            std::free(p);
    }
    // Without Init, an element made without arguments is default-initialised
    // (left unset for plain numbers).
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        if constexpr (!Init && sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const WorkAllocator<U, Keep, Init>&) const { return true; }

    static constexpr std::size_t LargeBytes = std::size_t(1) << 20;
};

template <class T>
using WorkArray = std::vector<T, WorkAllocator<T>>;
template <class T>
using KeptWorkArray = std::vector<T, WorkAllocator<T, true>>;
template <class T>
using RawWorkArray = std::vector<T, WorkAllocator<T, false, false>>;
// Kept blocks whose added elements are left unset: for arrays that the
// workers write whole right after each resize.
template <class T>
using KeptRawWorkArray = std::vector<T, WorkAllocator<T, true, false>>;
