#pragma once
// Float approximations of the meshing code's angle tests, where speed
// matters more than the last digits.
#include <algorithm>
#include <cmath>

#include "core/runtime/VtnCoreApi.h"

// 1 - 0.4967 x^2 + 0.03705 x^4.
VTNCORE_API float ApproxCos(float x);
VTNCORE_API float SqrtF(float x);

// Arc cosine by the polynomial of Abramowitz and Stegun 4.4.45,
// sqrt(1 - x) (1.5707288 - 0.2121144 x + 0.0742610 x^2 - 0.0187293 x^3),
// within 7e-5 rad of acos on 0 <= x <= 1. Below 0 the polynomial itself
// drifts (2.65 instead of pi at -1), and its callers differ in how they
// evaluate it and what they do with negative x. Each keeps its own, since
// its results were tuned and checked with it (the powers-summed and the
// nested forms round differently in the last bit of about one float in forty):
// - vertex-cache display tables (GPolyhedronTipsify): ApproxAcos of the
//   cosine clamped to [-1, 1], powers summed in float, the polynomial as is
//   below 0: obtuse corners weigh a little less in the vertex normals, which
//   stays smooth and cheap;
// - display arrays (GPolyhedronGlTables): ApproxAcosHorner (float) of the
//   clamped cosine, the same weights in the nested form;
// - lens calibration's step limit (VtnTextureMapCalibration):
//   ApproxAcosHorner (double); its cosines are at least 0.9, so negative x
//   never arises, and a cosine rounded above 1 gives 0 rather than NaN;
// - joining curve (UJoinLine): ApproxAcosMirrored, pi - acos(-x) below 0,
//   since the turn between the two end directions spans all of [0, pi] and
//   the curve's length and shape follow it.
VTNCORE_API float ApproxAcos(float x);

inline float ApproxAcosHorner(float x)
{
    return std::sqrt(std::max(0.0f, 1.0f - x)) * (1.5707288f + x * (-0.2121144f + x * (0.074261f - 0.0187293f * x)));
}

inline double ApproxAcosHorner(double x)
{
    return std::sqrt(std::max(0.0, 1.0 - x)) * (1.5707288 + x * (-0.2121144 + x * (0.074261 - 0.0187293 * x)));
}

inline double ApproxAcosMirrored(double x)
{
    return x < 0.0 ? 3.14159265358979323846 - ApproxAcosHorner(-x) : ApproxAcosHorner(x);
}
