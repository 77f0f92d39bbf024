#pragma once
// The real-number text of the IGES and STEP writers: "%.15LG" with a decimal
// point always present (".0" inserted before the exponent or appended), so
// 0 gives 0.0, 1 gives 1.0 and 1e-05 gives 1.0E-05. text needs room for 24
// characters.
#include "core/runtime/VtnCoreApi.h"

VTNCORE_API void IgesRealFormat(double value, char* text);
