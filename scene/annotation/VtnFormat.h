#pragma once
// printf-style formatting into a VtnString: the format and the result are
// UTF-8 (so "°" survives), the result widened to UTF-16.
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"

VTNDCOMP_API VtnString VtnFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
