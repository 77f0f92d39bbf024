#pragma once
// Formats a resource string that holds one directive: a "%d" form (flags,
// width, precision as printf takes them) filled with a number, or "%s" filled
// with a text. "%%" gives "%". Text in UTF-16 as the strings are.
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"

VTNDCOMP_API VtnString VtnFormatNumber(const VtnString& format, long number);
VTNDCOMP_API VtnString VtnFormatText(const VtnString& format, const VtnString& text);
