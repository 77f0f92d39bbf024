#pragma once
// A double point with a colour word.
#include <cstddef>

#include "core/runtime/BlockPool.h"
#include "core/runtime/ColorValue.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class GPointSimpleCol;
class GVertex;

class VTNCORE_API GPointDoubleCol : public GPointDouble {
    VTN_BLOCKPOOL_CLASS(GPointDoubleCol)

public:
    GPointDoubleCol() {}
    GPointDoubleCol(double px, double py, double pz) : GPointDouble(px, py, pz) {}
    GPointDoubleCol(double px, double py, double pz, ColorValue c) : GPointDouble(px, py, pz), color(c) {}
    GPointDoubleCol(const GPointDouble& p, ColorValue c) : GPointDouble(p), color(c) {}
    // Coordinates converted, colour word copied.
    GPointDoubleCol(const GPointSimpleCol& p);
    // The vertex's point and colour.
    GPointDoubleCol(const GVertex& v);

    ColorValue color;
};
