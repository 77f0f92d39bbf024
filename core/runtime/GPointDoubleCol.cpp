/*
 * Builds a double point with colour from a float point or a vertex, keeping the colour word.
 */
#include "core/runtime/GPointDoubleCol.h"

#include "core/runtime/GPointSimpleCol.h"
#include "core/runtime/GVertex.h"

VTN_BLOCKPOOL_DEFINE(GPointDoubleCol, 1024)

GPointDoubleCol::GPointDoubleCol(const GPointSimpleCol& p) : GPointDouble(p), color(p.color) {}

GPointDoubleCol::GPointDoubleCol(const GVertex& v) : GPointDouble(v), color(v.color) {}
