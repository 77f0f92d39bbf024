#pragma once
// SegJunction: a point of a line network where branches meet, with the
// normal about which its branches are ordered and its place in the queue of
// the normal orientation.
#include <cstdint>

#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"

class VtnSeg3D;

struct SegJunction {
    GVector3 normal;
    uint8_t visited = 0;
    VtnSeg3D* segment = nullptr;  // whose end made the junction
    uint8_t end = 0;              // that end: the junction point
    TableSimple branches;         // segments leaving the junction
    long queuePosition = 0;
    float key = 0.0f;  // 1 - |cos| of the disagreement of the carried normal
    uint8_t queued = 0;
    uint8_t flip = 0;  // negate the normal when taken from the queue
};
