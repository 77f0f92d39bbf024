#pragma once
// RIPEMD-160 digest of a file's bytes: the identity key of image files
// (two files with the same bytes share one texture).
#include "core/runtime/VtnCoreApi.h"

// Writes the 20-byte digest (chaining words h0..h4, each least significant
// byte first) and returns 0; returns 1 with an all-zero digest when the
// file cannot be opened or read.
VTNCORE_API int Ripemd160FileDigest(const char16_t* path, unsigned char digest[20]);
