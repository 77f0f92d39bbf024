#pragma once
// CloudPointFile: how the point file readers and writers open their files.
// A file that cannot be opened answers null, for the callers that report it
// as a status rather than as an exception.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/runtime/TextLineReader.h"
#include "core/runtime/TextLineWriter.h"
#include "core/runtime/VtnString.h"

class CloudPointFile {
public:
    CloudPointFile() = delete;

    static std::unique_ptr<TextLineReader> OpenText(const VtnString& path);
    // A new file, or the end of an existing one when appending.
    static std::unique_ptr<TextLineWriter> CreateText(const VtnString& path, bool append);
    // Opened for binary reading by its full (UTF-8) name, with its size;
    // E_ImpossibleToOpenFile without the name (as the binary scan formats
    // report it) when it cannot be opened.
    static FILE* OpenBinary(const VtnString& path, std::uint64_t& size);
};
