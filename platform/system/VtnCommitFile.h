#pragma once
// Closing a written stream so that a success means the data is on disk:
// flush, sync to the device, close. Paths are UTF-8.
#include <cstdio>
#include <string>

// Opens a binary stream (mode as fopen takes it); null on failure.
FILE* VtnOpenBinaryStream(const std::string& path, const char* mode);
// Flushes, syncs and closes; false when any of them failed (the stream is
// closed in every case).
bool VtnCommitAndClose(FILE* file);
