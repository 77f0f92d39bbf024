#pragma once
// VtnGeom: orientation tests of the meshing code in the XY plane. A point on
// the line counts for both sides, and each test evaluates its cross product
// from the lexicographically smaller end of the line (smaller x, then smaller
// y), so that swapping the two ends gives exactly mirrored answers even where
// rounding decides.
#include "core/runtime/VtnCoreApi.h"

class GVertex1;

class VTNCORE_API VtnGeom {
public:
    VtnGeom() = delete;

    // 1 when p lies on the line ab or to its right, seen from a towards b.
    static long testDroite(const GVertex1& p, const GVertex1& a, const GVertex1& b);
    // 1 when p lies on the line ab or to its left.
    static long testGauche(const GVertex1& p, const GVertex1& a, const GVertex1& b);
    // 1 when the segments ab and cd cross properly; segments that only touch
    // or that overlap on one line give 0.
    static int testIntersect(const GVertex1& a, const GVertex1& b, const GVertex1& c, const GVertex1& d);
};
