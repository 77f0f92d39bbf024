/*
 * Wraps malloc and free; a zero size becomes one byte, since malloc(0) may return null.
 */
#include "scene/colorscale/SceneHeap.h"

#include <cstdlib>

#include "core/runtime/E_Exception.h"

void* SceneHeap::Allocate(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw E_NotEnoughMemory();
    return p;
}

void SceneHeap::Free(void* p) noexcept
{
    std::free(p);
}
