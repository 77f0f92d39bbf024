// Windows bitmaps: uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel, bit
// fields for 16 and 32, and the RLE8/RLE4 encodings; bottom-up or top-down.
#include <cstring>

#include "platform/imagekit/ImageDecoders.h"
#include "platform/imagekit/ImageFile.h"

namespace {

// Builds the value byte by byte, lowest byte first, so neither the host's byte order nor the
// alignment of p matters.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Scales the bits of a colour mask to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    // Shifts the mask right until its lowest set bit reaches bit 0, counting the steps, and what
    // remains is the largest value of the field. The mask 0x03E0 gives shift 5 and max 31.
    explicit Channel(uint32_t m) : mask(m)
    {
        // A zero mask has no set bit to find, so the loop below would never end. Max stays 0 and
        // Get then answers 0.
        if (!m)
            return;
        while (!(m & 1)) {
            m >>= 1;
            ++shift;
        }
        max = m;
    }
    // Stretches the field so that its largest value becomes 255. With max 31, a field of 16 gives
    // 16 * 255 / 31 = 131.
    uint8_t Get(uint32_t v) const { return max ? uint8_t(((v & mask) >> shift) * 255 / max) : 0; }
};

}  // namespace

bool VtnDecodeBmp(const std::string& path, VtnImage::Pixels& out)
{
    std::vector<uint8_t> f;
    // 26 bytes are the 14-byte file header plus the 12-byte core header, the least that the reads
    // below need.
    if (!VtnReadWholeFile(path, f) || f.size() < 26)
        return false;
    const uint32_t dataOffset = U32(&f[10]);
    const uint32_t headerSize = U32(&f[14]);
    // Added in 64 bits, because a huge header size would wrap a 32-bit sum and pass the test.
    if (headerSize < 12 || 14 + uint64_t(headerSize) > f.size())
        return false;
    long width, height;
    unsigned bits, compression = 0, colours = 0;
    if (headerSize == 12) {  // the old OS/2 core header
        width = U16(&f[18]);
        height = int16_t(U16(&f[20]));
        bits = U16(&f[24]);
    } else {
        // The fields read below reach up to byte 49, which a header of 40 bytes starting at 14
        // covers.
        if (headerSize < 40)
            return false;
        width = int32_t(U32(&f[18]));
        height = int32_t(U32(&f[22]));
        bits = U16(&f[28]);
        compression = U32(&f[30]);
        colours = U32(&f[46]);
    }
    // A negative height marks rows stored from the top. The sign is kept here before the height is
    // made positive.
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (!out.Allocate(width, height))
        return false;

    // Palette.
    const size_t paletteAt = 14 + headerSize + (compression == 3 && headerSize == 40 ? 12 : 0);
    // Palette entries after a core header are three bytes, blue, green and red. Later headers add
    // a fourth byte, which is skipped.
    const size_t entry = headerSize == 12 ? 3 : 4;
    std::vector<uint8_t> palette;  // R, G, B
    if (dataOffset > f.size())
        return false;
    if (bits <= 8) {
        // A count of 0 stands for a full palette, and a count too large for the depth is cut to
        // it, so 4 bits give at most 16 entries.
        if (colours == 0 || colours > (1u << bits))
            colours = 1u << bits;
        // Stops where the pixel data begins. Since dataOffset lies within the file, a palette cut
        // short yields fewer entries instead of a read past the end.
        for (unsigned i = 0; i < colours && paletteAt + (i + 1) * entry <= dataOffset; ++i) {
            const uint8_t* c = &f[paletteAt + i * entry];
            palette.insert(palette.end(), {c[2], c[1], c[0]});
        }
        // setIndex falls back to entry 0, so at least one entry must exist.
        if (palette.empty())
            return false;
    }
    // Writes one palette pixel, with row counted in file order. Positions beyond the right edge or
    // the last row are dropped, which lets an RLE run overshoot its row, and an index without a
    // palette entry uses entry 0.
    auto setIndex = [&](long x, long row, unsigned index) {
        if (x >= width || row >= height)
            return;
        if (size_t(index) * 3 + 2 >= palette.size())
            index = 0;
        // For a bottom-up picture of height 10, file row 0 lands on output row 9.
        const long y = topDown ? row : height - 1 - row;
        uint8_t* p = &out.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        std::memcpy(p, &palette[size_t(index) * 3], 3);
    };
    if (dataOffset >= f.size())
        return false;
    const uint8_t* data = &f[dataOffset];
    const size_t available = f.size() - dataOffset;

    if (compression == 1 || compression == 2) {  // RLE8, RLE4: rows bottom-up
        if ((compression == 1 && bits != 8) || (compression == 2 && bits != 4) || topDown)
            return false;
        long x = 0, row = 0;
        size_t i = 0;
        // Codes come in byte pairs. Data that runs out ends the picture without an error, and
        // pixels not reached keep the black that Allocate gave them.
        while (i + 1 < available && row < height) {
            const unsigned count = data[i], value = data[i + 1];
            i += 2;
            if (count > 0) {
                // In RLE4 the two halves of the value alternate, high half first: count 3 with
                // value 0x5A draws indices 5, 10, 5.
                for (unsigned k = 0; k < count; ++k, ++x)
                    setIndex(x, row, compression == 1 ? value : (k % 2 ? value & 15 : value >> 4));
            } else if (value == 0) {
                x = 0;
                ++row;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                // A jump moves the position right and on by whole rows. The pixels skipped are not
                // written.
                if (i + 1 >= available)
                    break;
                x += data[i];
                row += data[i + 1];
                i += 2;
            } else {
                // A literal run: value counts pixels, not bytes, so 5 pixels take 5 bytes in RLE8
                // but 3 in RLE4.
                const size_t bytes = compression == 1 ? value : (value + 1) / 2;
                if (i + bytes > available)
                    return false;
                for (unsigned k = 0; k < value; ++k, ++x)
                    setIndex(x, row, compression == 1 ? data[i + k] : (k % 2 ? data[i + k / 2] & 15 : data[i + k / 2] >> 4));
                // Literal runs are padded to an even length, so 3 bytes advance i by 4. Without
                // this the next code pair would be read one byte off.
                i += (bytes + 1) & ~size_t(1);
            }
        }
        return true;
    }

    if (compression != 0 && compression != 3)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    // Rows are padded to multiples of 4 bytes: 5 pixels at 24 bits need 15 bytes and take 16.
    const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    // Checks all the rows at once, so the pixel loop below reads without further bounds tests.
    if (stride * size_t(height) > available)
        return false;
    uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    if (bits == 16)
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (compression == 3) {
        if (bits != 16 && bits != 32)
            return false;
        // The masks lie right after the first 40 header bytes, whether as separate data behind a
        // 40-byte header or as fields of a longer one.
        const size_t at = 14 + 40;
        if (at + 12 > f.size())
            return false;
        for (int k = 0; k < 3; ++k)
            masks[k] = U32(&f[at + size_t(k) * 4]);
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (long row = 0; row < height; ++row) {
        const uint8_t* src = data + size_t(row) * stride;
        const long y = topDown ? row : height - 1 - row;
        uint8_t* dst = &out.rgb[size_t(y) * size_t(width) * 3];
        for (long x = 0; x < width; ++x) {
            if (bits <= 8) {
                const size_t bit = size_t(x) * bits;
                // The leftmost pixel sits in the highest bits of a byte. At 1 bit, x = 10 is read
                // from byte 1 shifted right by 8 - 1 - 2 = 5.
                const unsigned index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                setIndex(x, row, index);
                continue;
            }
            uint8_t* p = dst + size_t(x) * 3;
            if (bits == 24) {
                // The file stores blue, green, red, and the output wants red first.
                p[0] = src[x * 3 + 2];
                p[1] = src[x * 3 + 1];
                p[2] = src[x * 3];
            } else {
                const uint32_t v = bits == 16 ? U16(src + x * 2) : U32(src + x * 4);
                p[0] = red.Get(v);
                p[1] = green.Get(v);
                p[2] = blue.Get(v);
            }
        }
    }
    return true;
}
