#pragma once
// The temporary file through which a fuzz target hands its input to readers
// that take a path: one per process, under $TMPDIR.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline std::string FuzzTempPath(const char* stem)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + std::to_string(::getpid());
}

inline bool FuzzWriteTemp(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    return written;
}
