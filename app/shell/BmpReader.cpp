/*
 * Turns bitmap bytes into RGB pixels, reporting failures as numeric codes. LoadBmp reads the whole
 * file into memory and leaves the format to Decode, which checks the header fields, colour table
 * and pixel data against the byte count before it reads them. ValidateBmp takes the same path, so
 * it gives the same codes at the cost of a full decode.
 */
#include "app/shell/BmpReader.h"

#include <cstdio>
#include <vector>

namespace {

// The 14-byte file header plus the 40-byte information header.
constexpr size_t kHeaderSize = 54;

// The top byte is widened first because shifting a value of 128 or more by 24 would overflow a
// signed int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

std::string BmpReader::BmpErrorText(int code)
{
    switch (code) {
    case 0:
        return "No errors detected";
    case 98:
        return "This file is not a bitmap, specifically it doesn't start 'BM'";
    case 102:
        return "ferror said we had an error. This error seems to not always mean anything, try ignoring it";
    case 105:
        return "sizeof(int)!=4 quite a lot of rewriting probably needs to be done on the code";
    case 111:
        return "Failed to open the file, suspect it doesn't exist";
    case 117:
        return "Unknown bmp format, ie not 24bit, 256,16 or 2 colour";
    default:
        return "Not a valid error code";
    }
}

uint8_t BmpReader::LoadBmp(const VtnString& path, RgbImage* image)
{
    const std::string utf8 = path.ToUtf8();
    if (utf8.empty() || !image)
        return 111;
    FILE* f = std::fopen(utf8.c_str(), "rb");
    if (!f)
        return 111;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    // fread returns 0 both at the end and on an error, so the stream must be asked before it is
    // closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return 102;
    return Decode(data.data(), data.size(), image);
}

uint8_t BmpReader::ValidateBmp(const VtnString& path)
{
    RgbImage scratch;
    return LoadBmp(path, &scratch);
}

uint8_t BmpReader::Decode(const uint8_t* data, size_t size, RgbImage* image)
{
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        return 98;
    if (size < kHeaderSize)
        return 102;
    const uint32_t offset = U32(data + 10);
    const uint32_t infoSize = U32(data + 14);
    const int32_t width = int32_t(U32(data + 18));
    const int32_t rawHeight = int32_t(U32(data + 22));
    const unsigned bits = U16(data + 28) & 0xFF;
    const uint32_t compression = U32(data + 30);
    // INT32_MIN is refused because negating it below would overflow.
    if (infoSize < 40 || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        return 98;
    if (compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
        return 117;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;

    size_t colours = bits == 24 ? 0 : size_t(1) << bits;
    // A table shorter than the depth allows is announced in the header.
    const uint32_t used = size >= 50 ? U32(data + 46) : 0;
    // An 8-bit file that announces 16 colours has only 16 entries; a count above the depth's
    // maximum is ignored.
    if (colours && used > 0 && used < colours)
        colours = used;
    // The colour table follows the information header.
    const size_t tableAt = 14 + size_t(infoSize);
    // The order matters: tableAt > size is tested first so that size - tableAt cannot wrap around.
    // The pixel data must also start after the table.
    if (colours && (tableAt > size || offset < tableAt || (size - tableAt) / 4 < colours ||
                    offset < tableAt + colours * 4))
        return 98;
    if (offset > size)
        return 102;

    // From here on the image is changed, even if a later check returns an error.
    image->m_Width = width;
    image->m_Height = height;
    if (!image->Allocate())
        return 117;
    const size_t rowBits = size_t(width) * bits;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits make 72 bits, hence 12 bytes.
    const size_t rowBytes = ((rowBits + 31) / 32) * 4;
    // Dividing avoids an overflow in height * rowBytes; rowBytes is at least 4 since width is
    // positive.
    if (size_t(height) > (size - offset) / rowBytes)
        return 102;  // shorter than the header says

    const uint8_t* table = data + tableAt;
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* row = data + offset + size_t(r) * rowBytes;
        // Image row 0 is the picture's bottom row, the usual file order; a top-down file 4 rows
        // high puts its first row at y = 3.
        const int32_t y = topDown ? height - 1 - r : r;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* px = image->Pixel(x, y);
            if (bits == 24) {
                // The file stores blue, green, red; the image takes red first.
                px[0] = row[x * 3 + 2];
                px[1] = row[x * 3 + 1];
                px[2] = row[x * 3];
                continue;
            }
            unsigned index;
            if (bits == 8)
                index = row[x];
            else if (bits == 4)
                index = (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
            else
                index = (row[x / 8] >> (7 - (x & 7))) & 1;
            if (index >= colours)
                index = 0;  // an index beyond a short table: its first colour
            const uint8_t* entry = table + index * 4;
            px[0] = entry[2];
            px[1] = entry[1];
            px[2] = entry[0];
        }
    }
    return 0;
}
