#pragma once
// Small numeric services of the cloud code that other subsystems call.
#include "core/runtime/VtnCoreApi.h"

// qsort order of elements whose first member is a float, smallest first:
// -1, 1, or 0 for equal keys and whenever one is NaN.
extern "C" VTNCORE_API int CompareFloatAscending(const void* a, const void* b);

// x to the whole power n by repeated squaring; a negative power takes the
// reciprocal of the whole product once.
VTNCORE_API double PowInt(double x, long n);
