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

    // Absolute comparisons; tol 0 stands for the absolute accuracy.
    // Points: squared distance below tol squared.
    static long EqualA(const GPointDouble& a, const GPointDouble& b, float tol = 0.0f);
    static long EqualA2D(const GPointDouble& a, const GPointDouble& b, float tol = 0.0f);
    // |a - b| < tol.
    static long EqualA(double a, double b, float tol = 0.0f);

    // Whether a, b and c lie on one line: a coincides with b or c (squared
    // distance below the null threshold), or the squared sine of the angle at
    // a is below tol (0: the relative tolerance for doubles).
    static long Aligned3D(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c, float tol = 0.0f);
    // The same in the XY plane, where the squared sine at c must be below tol
    // too unless b and c coincide.
    static long Aligned2D(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c, float tol = 0.0f);
};
