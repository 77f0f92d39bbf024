#pragma once
// Class operator new and delete of the scene library's objects (colour scales
// and their pegs, labels, undo records, ...): the C heap, E_NotEnoughMemory
// when it is exhausted. One allocator for the library, so an object made by
// one of its classes can be freed by code of another.
#include <cstddef>

#include "scene/VtnDCompApi.h"

struct VTNDCOMP_API SceneHeap {
    // Never null: raises E_NotEnoughMemory instead.
    static void* Allocate(std::size_t size);
    static void Free(void* p) noexcept;
};

// Put in a class body (leaves the access public).
#define VTN_SCENEHEAP_CLASS                                                            \
public:                                                                                \
    static void* operator new(std::size_t size) { return SceneHeap::Allocate(size); }  \
    static void* operator new[](std::size_t size) { return SceneHeap::Allocate(size); } \
    static void operator delete(void* p) noexcept { SceneHeap::Free(p); }              \
    static void operator delete[](void* p) noexcept { SceneHeap::Free(p); }
