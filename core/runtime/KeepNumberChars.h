#pragma once
// Turns a line of a point file into numbers separated by blanks.
#include "core/runtime/VtnCoreApi.h"

// Replaces in place every character other than a digit, "+", "-", ".", "E"
// or "e" by a blank. A null text is left alone.
VTNCORE_API void KeepNumberChars(char* text);
