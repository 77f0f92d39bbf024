#pragma once
// Whether a path names a regular file (not a folder, a device, a pipe or a
// socket), and its length. Readers that size buffers from a file and writers
// that remove or cut what they wrote ask this first, so that a device or a
// pipe named in place of a file is never removed, cut or measured. Paths
// are UTF-8.
#include <cstdint>
#include <cstdio>
#include <string>

enum class VtnLinks {
    Follow,     // a link at the final component counts as what it names
    DoNotFollow // a link at the final component is never a regular file
};

// True when path names a regular file; size, when given, then receives its
// length in bytes.
bool VtnIsRegularFile(const std::string& path, VtnLinks links, uint64_t* size = nullptr);

// The same test for the file behind an open stream.
bool VtnIsRegularFile(FILE* file, uint64_t* size = nullptr);
