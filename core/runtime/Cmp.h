#pragma once
// Cmp: tolerant comparisons. A relative tolerance of 0 stands for the
// process-wide default of the compared type (Util1 tolerance setters).
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
class GVector3;

class VTNCORE_API Cmp {
public:
    Cmp() = delete;

    // 1 when |a - b| / |a + b| < rel; a difference below the null threshold
    // is equality, a sum below it (opposite values) is not.
    static long EqualR(float a, float b, float rel = 0.0f);
    static long EqualR(double a, double b, float rel = 0.0f);
    // Coordinates compared after scaling both by the largest absolute
    // coordinate of a.
    static long EqualR(const GPointDouble& a, const GPointDouble& b, float rel = 0.0f);
    static long EqualR(const GVector3& a, const GVector3& b, float rel = 0.0f);
};
