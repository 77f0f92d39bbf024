#pragma once
// Float approximations of the meshing code's angle tests, where speed
// matters more than the last digits.
#include "core/runtime/VtnCoreApi.h"

// 1 - 0.4967 x^2 + 0.03705 x^4.
VTNCORE_API float ApproxCos(float x);
// The classic polynomial for acos on 0 <= x <= 1 (error below 7e-5).
VTNCORE_API float ApproxAcos(float x);
VTNCORE_API float SqrtF(float x);
