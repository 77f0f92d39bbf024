#pragma once
// The elements of a paged index that pass a test, in table order, listed on
// the worker pool: the table in blocks of a fixed size, each block listed
// into a vector of its own, the vectors joined in block order, so the list
// is the one a walk over the table gives. keep(element) is asked once for
// every element (a null slot is left out), on any thread: it must not
// raise, and must not change what another element's test reads. Raises
// E_NotEnoughMemory when a list cannot grow.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/TableCursor.h"
#include "core/runtime/VtnParallelSlices.h"

template <class T, class Keep>
std::vector<T*> VtnParallelListing(const TableIndexOf<T>& table, const Keep& keep, std::size_t block = 8192)
{
    std::vector<T*> kept;
    const std::size_t n = table.GetCount();
    if (n == 0)
        return kept;
    block = std::max<std::size_t>(block, 1);
    std::vector<std::vector<T*>> found((n + block - 1) / block);
    std::atomic<bool> failed{false};
    VtnParallelSlices(found.size(), [&](std::size_t kb, std::size_t ke) {
        try {
            for (std::size_t k = kb; k < ke; ++k) {
                TableCursor<T> cursor(table, k * block, std::min(n, (k + 1) * block));
                for (std::size_t i = k * block; i < std::min(n, (k + 1) * block); ++i) {
                    T* element = cursor.Next();
                    if (element && keep(element))
                        found[k].push_back(element);
                }
            }
        } catch (...) {
            failed.store(true, std::memory_order_relaxed);
        }
    }, 1);
    if (failed.load())
        throw E_NotEnoughMemory();
    std::size_t total = 0;
    for (const auto& f : found)
        total += f.size();
    kept.reserve(total);
    for (const auto& f : found)
        kept.insert(kept.end(), f.begin(), f.end());
    return kept;
}
