#pragma once
// SpaceOrder: an order of points along a Z-order (Morton) curve of their
// bounding box, for work over many points where neighbouring points touch
// the same part of a search structure: taken in this order, consecutive
// points find that part still in the cache.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API SpaceOrder {
public:
    SpaceOrder() = delete;

    // The positions 0 .. count-1 of the points, sorted by their cell on a
    // grid of 2^21 steps per axis over the finite points' box; points of
    // one cell keep their order, and points with a coordinate that is not
    // finite come last, in their order.
    static std::vector<uint32_t> ZOrder(const GPointDouble* points, size_t count);

    // A coarser order, cheaper to make: the positions grouped by their cell
    // on a grid of 2^bits cells per axis (bits from 1 to 8) over the finite
    // points' box, the cells along the Z-order curve and the points of one
    // cell in their order; points with a coordinate that is not finite come
    // last, in their order. Made on the workers for many points.
    static std::vector<uint32_t> CellOrder(const GPointDouble* points, size_t count, int bits);
};
