#pragma once
// Reading DXF files group by group: a group is a code line and a value line.
// The file name serves only for error messages; every group read adds 2 to
// the caller's line counter. Each function keeps its text on the caller's
// stack, so several files may be read on several threads at once.
#include <cstdio>

#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
class VtnString;

enum { DxfValueSize = 256, DxfNoStop = -9999 };

// Reads the next group; false at the end of the file. The value loses its
// line end (LF, CR LF or CR). A file ending between the two lines is closed
// and raises E_PrematureEOF.
VTNCORE_API bool DxfReadGroup(const VtnString& file, FILE* f, int& code, char value[DxfValueSize]);

// Finds the next group of the code whose value, stripped of blanks and tabs,
// equals the wanted value (any value when null). A group of the stop code
// (DxfNoStop for none) ends the search: with errorOnStop E_SyntaxError, else
// the position is set back and the answer is false. The end of the file
// closes it and raises E_PrematureEOF; a position that cannot be kept
// E_FileError.
VTNCORE_API bool DxfFindGroup(const VtnString& file, FILE* f, int code, int stopCode, const char* wanted,
                              char value[DxfValueSize], int& lineCounter, long errorOnStop);

// Reads the point of groups code, code + 10 and code + 20 before the next
// entity: 1, or 0 when one is missing (the file then back before it).
VTNCORE_API int DxfReadPoint(const VtnString& file, FILE* f, int code, int& lineCounter, GPointDouble& point);
