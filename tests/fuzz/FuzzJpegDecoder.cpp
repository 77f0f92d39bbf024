// Fuzz target over the JPEG decoder: any bytes, decoded into a buffer sized
// from the frame header (bounded), must give a result code and nothing else.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/runtime/Util1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    long width = 0, height = 0;
    const long first = Util1::JpgToBmp(data, long(size), nullptr, 0, width, height);
    if (first == 1 && width > 0 && height > 0 && width * height <= (1 << 22)) {
        std::vector<uint8_t> out(((size_t(width) * 3 + 3) / 4) * 4 * size_t(height));
        Util1::JpgToBmp(data, long(size), out.data(), long(out.size()), width, height);
    }
    return 0;
}
