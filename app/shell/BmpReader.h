#pragma once
// BmpReader: uncompressed 1-, 4-, 8- and 24-bit Windows bitmap files into an
// RgbImage (the background picture of the 3D view). Failures are codes:
//   0 no error, 98 not a bitmap ("BM" missing or a header that contradicts
//   the file), 102 read error or file shorter than it says, 111 cannot open,
//   117 a format other than uncompressed 1, 4, 8 or 24 bits.
#include <cstdint>
#include <string>

#include "app/shell/RgbImage.h"
#include "core/runtime/VtnString.h"

class BmpReader {
public:
    static uint8_t LoadBmp(const VtnString& path, RgbImage* image);
    // Reads the file into a scratch image and drops it.
    static uint8_t ValidateBmp(const VtnString& path);
    static std::string BmpErrorText(int code);
    // The same from bytes in memory.
    static uint8_t Decode(const uint8_t* data, size_t size, RgbImage* image);
};
