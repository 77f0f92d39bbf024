/*
 * Finds the file's size by seeking to its end, tests it against the limit before any memory is
 * taken, and treats a short read as failure.
 */
#include "platform/imagekit/ImageFile.h"

#include <cstdio>

bool VtnReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t limit)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && uint64_t(size) <= limit && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(size_t(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok;
}
