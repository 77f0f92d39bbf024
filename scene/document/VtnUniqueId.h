#pragma once
// Distinct 64-bit identifiers for the components of the process: a random
// start mixed with a counter (splitmix64), so two calls never give the same
// value, even within one millisecond.
#include <cstdint>

#include "scene/VtnDCompApi.h"

VTNDCOMP_API uint64_t VtnNewUniqueId();
