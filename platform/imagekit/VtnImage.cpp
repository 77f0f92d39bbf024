/*
 * Recognises a picture by its first bytes, lets the matching decoder fill a Pixels buffer, and
 * takes that buffer over as the image. Load drops the old picture before it opens the file, so a
 * failed load leaves the image empty with an unknown format. Decoders size their output through
 * Allocate, and SetPixels checks the result again before accepting it. Rows are held from the top
 * down, while GetPixelColor counts y from the bottom.
 */
#include "platform/imagekit/VtnImage.h"

#include <cstdio>
#include <cstring>

#include "platform/imagekit/ImageDecoders.h"

bool VtnImage::Pixels::Allocate(long w, long h)
{
    // The signs are tested before the casts, which would turn a negative size into a huge one, and
    // the product is taken in 64 bits.
    if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > kMaxPixels)
        return false;
    width = w;
    height = h;
    // Zero filled, so pixels that a decoder does not write are black.
    rgb.assign(size_t(w) * size_t(h) * 3, 0);
    return true;
}

VtnImageFormat VtnImage::Detect(const uint8_t* p, size_t n)
{
    // The length is passed in because some signatures contain zero bytes, where a string function
    // would stop. Testing n first keeps the comparison within the bytes read.
    auto starts = [&](const char* magic, size_t len) { return n >= len && std::memcmp(p, magic, len) == 0; };
    if (starts("\xFF\xD8\xFF", 3))
        return VtnImageFormat::Jpeg;
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return VtnImageFormat::Png;
    // Both byte orders, each for classic TIFF and for BigTIFF.
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
        return VtnImageFormat::Tiff;
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return VtnImageFormat::Gif;
    // Two letters alone are weak evidence, so the 14 bytes of a bitmap's file header must be there
    // as well.
    if (starts("BM", 2) && n >= 14)
        return VtnImageFormat::Bmp;
    if (n >= 2 && p[0] == 'P' && (p[1] == '2' || p[1] == '3' || p[1] == '5' || p[1] == '6'))
        return VtnImageFormat::Pnm;
    if (starts("\xFF\x4F\xFF\x51", 4) || starts("\0\0\0\x0CjP  \r\n\x87\n", 12))
        return VtnImageFormat::Jpeg2000;
    if (starts("\x8AMNG\r\n\x1A\n", 8) || starts("\x8BJNG\r\n\x1A\n", 8))
        return VtnImageFormat::Mng;
    return VtnImageFormat::Unknown;
}

bool VtnImage::Load(const std::string& path)
{
    m_width = m_height = 0;
    m_rgb.clear();
    m_format = VtnImageFormat::Unknown;

    // Enough for the longest signature, 12 bytes. A shorter file is judged by the got bytes it
    // has.
    uint8_t head[16] = {};
    size_t got = 0;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    } else {
        return false;
    }
    const VtnImageFormat format = Detect(head, got);
    Pixels pixels;
    bool ok = false;
    try {
        switch (format) {
        case VtnImageFormat::Jpeg: ok = VtnDecodeJpeg(path, pixels); break;
        case VtnImageFormat::Png: ok = VtnDecodePng(path, pixels); break;
        case VtnImageFormat::Tiff: ok = VtnDecodeTiff(path, pixels); break;
        case VtnImageFormat::Gif: ok = VtnDecodeGif(path, pixels); break;
        case VtnImageFormat::Bmp: ok = VtnDecodeBmp(path, pixels); break;
        case VtnImageFormat::Pnm: ok = VtnDecodePnm(path, pixels); break;
        case VtnImageFormat::Jpeg2000: ok = VtnDecodeJpeg2000(path, pixels); break;
        case VtnImageFormat::Mng: ok = VtnDecodeMng(path, pixels); break;
        case VtnImageFormat::Unknown: break;
        }
    } catch (...) {
        ok = false;  // out of memory inside a decoder
    }
    if (!ok || !SetPixels(std::move(pixels)))
        return false;
    // Set last, because SetPixels resets the format to Unknown.
    m_format = format;
    return true;
}

bool VtnImage::SetPixels(Pixels&& pixels)
{
    m_width = m_height = 0;
    m_rgb.clear();
    m_format = VtnImageFormat::Unknown;
    // GetPixelColor computes offsets from width and height alone, so the buffer must hold exactly
    // three bytes a pixel.
    if (pixels.width <= 0 || pixels.height <= 0 || uint64_t(pixels.width) * uint64_t(pixels.height) > kMaxPixels
        || pixels.rgb.size() != size_t(pixels.width) * size_t(pixels.height) * 3)
        return false;
    m_width = pixels.width;
    m_height = pixels.height;
    m_rgb = std::move(pixels.rgb);
    return true;
}

void VtnImage::GetPixelColor(long x, long y, uint8_t& blue, uint8_t& green, uint8_t& red) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_rgb.empty()) {
        blue = green = red = 0;
        return;
    }
    // y = 0 is the bottom row: with a height of 10 it reads stored row 9.
    const uint8_t* p = &m_rgb[(size_t(m_height - 1 - y) * size_t(m_width) + size_t(x)) * 3];
    red = p[0];
    green = p[1];
    blue = p[2];
}
