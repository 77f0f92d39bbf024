/*
 * Evaluates the polynomials with powers summed in float; ApproxAcos does not clamp, so x above 1
 * gives NaN.
 */
#include "core/runtime/FloatApprox.h"

#include <cmath>

float ApproxCos(float x)
{
    const float x2 = x * x;
    return 1.0f - 0.4967f * x2 + 0.03705f * x2 * x2;
}

float ApproxAcos(float x)
{
    return std::sqrt(1.0f - x) * (1.5707288f - 0.2121144f * x + 0.0742610f * x * x - 0.0187293f * x * x * x);
}

float SqrtF(float x)
{
    return std::sqrt(x);
}
