#pragma once
// PlaneMoments: the least-squares plane from the centred moments of its
// points. The sums are the caller's, so that a cloud sweeps its own stored
// points in an order of its own (chunks on the workers, added in a fixed
// order, for the same result on any number of workers);
// Util1::BestPlanePoints solves its point arrays the same way.
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API PlaneMoments {
public:
    // m: the sums of the products of the centred coordinates (symmetric),
    // sums: the sums of the centred coordinates, n > 3 points whose box has
    // the extents given. The normal is that of the coordinate with the
    // smallest extent when that extent is 0; otherwise each coordinate in
    // turn, from that one, is regressed on the two others until no
    // coefficient above 2 points to a better one. The unit normal.
    static GVector3 Solve(const double m[3][3], const double sums[3], unsigned long n, const double extent[3]);
};
