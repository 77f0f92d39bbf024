#pragma once
// The stored measurement coordinate systems: nine transforms in the registry
// profile (section "MeasCoordSys", key "CS" followed by the number 1 to 9).
// The identity means that the slot is free. A number outside 1 to 9 reads
// as a free slot and is never written.
#include "core/runtime/Matrix3x4.h"

// Reads system n into out; true when it is the identity (a free slot).
bool MeasCoordSysLoad(int n, Matrix3x4& out);
void MeasCoordSysSave(int n, Matrix3x4& value);
// Frees slot n (stores the identity).
void MeasCoordSysDelete(int n);
