#pragma once
// Distances between points and segments.
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;

class VTNCORE_API Dist {
public:
    Dist() = delete;

    static double DistPoints3D(const GPointDouble& a, const GPointDouble& b);
    static double SquareDistPoints3D(const GPointDouble& a, const GPointDouble& b);
    // Squared distance from p to the segment ab; to a when a and b are equal
    // within the absolute accuracy.
    static double SquareDistPtSeg3D(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b);
};
