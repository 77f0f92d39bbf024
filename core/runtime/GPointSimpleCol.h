/*
 * Adds a colour to the float point; the comparisons, distances and transforms inherited from
 * GPointSimple work on the coordinates and ignore the colour.
 */
#pragma once
// A float point with a colour word.
#include "core/runtime/ColorValue.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API GPointSimpleCol : public GPointSimple {
public:
    GPointSimpleCol() {}
    GPointSimpleCol(float px, float py, float pz) : GPointSimple(px, py, pz) {}
    GPointSimpleCol(float px, float py, float pz, ColorValue c) : GPointSimple(px, py, pz), color(c) {}

    ColorValue color;
};
