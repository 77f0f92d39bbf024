// Picture files through the image kit, and JPEG through the library's own
// codec.
#include <cstdio>
#include <new>
#include <vector>

#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"
#include "core/texture/JpegDecoder.h"
#include "core/texture/JpegEncoder.h"
#include "platform/imagekit/VtnImage.h"

// The sizes are written only after a successful load; an exception gives the same result 1 as a
// file that does not load.
long Util1::ImageReadSize(const VtnString& path, long& width, long& height)
{
    try {
        VtnImage image;
        if (!image.Load(path.ToUtf8()))
            return 1;
        width = image.GetWidth();
        height = image.GetHeight();
        return 0;
    } catch (...) {
        return 1;
    }
}

// The buffer must hold exactly width * height * 3 bytes, so 640 by 480 needs 921600. Results: 4
// file not loaded, 1 buffer null or of another size, 2 image not valid, 3 exception, 0 done.
long Util1::ImageReadPixels(const VtnString& path, unsigned char* buffer, long size)
{
    try {
        VtnImage image;
        if (!image.Load(path.ToUtf8()))
            return 4;
        const long width = image.GetWidth(), height = image.GetHeight();
        if (!buffer || size < 0 || uint64_t(size) != uint64_t(width) * uint64_t(height) * 3)
            return 1;
        if (!image.IsValid())
            return 2;
        for (long x = 0; x < width; ++x) {
            for (long y = 0; y < height; ++y) {
                // Rows follow each other without padding: at width 640, pixel (2, 1) starts at
                // byte (640 + 2) * 3 = 1926. The colour arguments are passed in reverse, so the
                // first one lands in the third byte.
                unsigned char* p = buffer + (size_t(y) * size_t(width) + size_t(x)) * 3;
                image.GetPixelColor(x, y, p[2], p[1], p[0]);
            }
        }
        return 0;
    } catch (...) {
        return 3;
    }
}

bool Util1::BmpToJpg(const unsigned char* bitmap, long width, long height, long quality, unsigned char* out,
                     long& outSize, long capacity)
{
    if (!bitmap || !out || width <= 0 || height <= 0 || capacity < 0)
        return false;
    JpegEncoder encoder;
    size_t written = 0;
    const bool ok = encoder.Encode(bitmap, width, height, quality, out, size_t(capacity), written);
    // Set even when the encoder fails; arguments refused above leave outSize untouched.
    outSize = long(written);
    return ok;
}

long Util1::JpgToBmp(const unsigned char* jpeg, long count, unsigned char* out, long capacity, long& width,
                     long& height)
{
    if (!jpeg || count < 0)
        return JpegDecoder::kHeaderRefused;
    JpegDecoder decoder;
    // A negative capacity is passed on as 0 instead of wrapping to a huge size_t.
    return decoder.Decode(jpeg, size_t(count), out, capacity < 0 ? 0 : size_t(capacity), width, height);
}

// Returns 4 when the file cannot be opened or read and 3 when there is no memory for it; otherwise
// the result is that of JpgToBmp.
long Util1::JpgReadFile(const VtnString& path, unsigned char* out, long capacity, long& width, long& height)
{
    FILE* f = std::fopen(path.ToUtf8().c_str(), "rb");
    if (!f)
        return 4;
    std::vector<unsigned char> bytes;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    // The size is the end position, so the file must be rewound before the read; -1 marks a failed
    // seek.
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        try {
            bytes.resize(size_t(size));
        } catch (const std::bad_alloc&) {
            std::fclose(f);
            return 3;
        }
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!ok)
        return 4;
    return JpgToBmp(bytes.data(), long(bytes.size()), out, capacity, width, height);
}
