#pragma once
// The core library's own file version: four 16-bit numbers read once at
// load. The trace log writes them as its first line and several writers
// store them in their files.
#include "core/runtime/VtnCoreApi.h"

// The four numbers (all 0 until loaded, or when the file has no version).
VTNCORE_API const unsigned short* VtnLibraryVersionGet();
// Reads the version of the file that holds the core library into the
// library version; returns the result of Util1::GetVersion.
VTNCORE_API short VtnLibraryVersionLoad();
