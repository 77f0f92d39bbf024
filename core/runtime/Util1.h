#pragma once
// Util1: the static utility class of the core library. Its members are
// implemented in the source of the facility they belong to (system
// utilities and the trace log, the global tolerances, text helpers).
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"

class VtnString;

class VTNCORE_API Util1 {
public:
    Util1() = delete;

    // --- System utilities (Util1.cpp) ---
    // Writable temporary folder, "/" separators, no final separator; null
    // (and an empty buffer) when no candidate fits or is writable.
    static char16_t* GetTempDir(char16_t* buffer, long size);
    static char* GetTempDir(char* buffer, long size);

    // Appends one line to a trace log; returns the log's full path, or null
    // when nothing could be written. A null array with the count 123456789
    // leaves its group out; a null array with another count logs the count.
    static const char* TraceDebug(const char* name, const char* path, unsigned int trim,
                                  const unsigned int* hexValues, unsigned int hexCount,
                                  const long* integers, unsigned int integerCount,
                                  const float* floats, long floatCount,
                                  const double* doubles, long doubleCount,
                                  const char* text);

    static short GetVersion(VtnString file, unsigned short version[4]);
    static long CmpVersion(const unsigned short a[4], const unsigned short b[4]);
    static void GetUniqueID(uint64_t* id, char* text, char16_t* wideText);
    static long DecodeIsoString(VtnString line, VtnString letters, double values[26]);
    static long FileCreate(VtnString path, bool removeFirst, unsigned long access);

    // --- Text helpers (ReadWrite.cpp) ---
    // Copies at most size - 1 bytes, each widened to one UTF-16 unit, and
    // always writes a terminator; size must be at least 1.
    static char16_t* CharToShort(const char* source, char16_t* destination, long size);

    // --- Global tolerances (Cmp.cpp) ---
    static void AbsoluteAccuracySet(float a);
    static float AbsoluteAccuracyGet();
    static float AbsoluteAccuracyGetSquare();
    static void RelativeAccuracySet(float r);
    static float RelativeAccuracyGet();
    static void RelativeAccuracyFloatSet(float r);
    static float RelativeAccuracyFloatGet();
    static void NullThresholdSet(double t);
    static double NullThresholdGet();
    static void NullThresholdFloatSet(float t);
    static float NullThresholdFloatGet();
};
