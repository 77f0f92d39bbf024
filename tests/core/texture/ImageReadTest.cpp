/*
 * Writes one tiny picture to disk in many image formats and checks what Util1::ImageReadSize and
 * Util1::ImageReadPixels make of each file. The writers all draw on kColours, through a library
 * encoder or byte by byte, except that the JPEG 2000 samples are copied from stored fixtures. A
 * test first writes a file into the temporary folder, then asks for its size, then for its pixels
 * in a buffer of 18 bytes, and compares them with kColours turned upside down. The other tests
 * cover wrong buffer sizes and damaged, unknown or missing files, where the return code is what
 * counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"
#include "support/TempFolderEnvTest.h"
#include "tests/core/texture/JpegTestImages.h"

namespace {

// The 3 x 2 test picture, top row first, R, G, B.
const uint8_t kColours[2][3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {{255, 255, 0}, {0, 255, 255}, {255, 0, 255}}};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file can be read straight afterwards. It also truncates an existing file, and an empty
    // vector leaves a file of zero bytes.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// Gives 18 bytes without row padding, so row y starts at byte y * 9.
std::vector<uint8_t> TopDownRgb()
{
    std::vector<uint8_t> rgb;
    for (auto& row : kColours)
        for (auto& px : row)
            rgb.insert(rgb.end(), px, px + 3);
    return rgb;
}

void WritePng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = PNG_FORMAT_RGB;
    const std::vector<uint8_t> rgb = TopDownRgb();
    // The stride of 0 tells libpng that the rows are tightly packed. A failed ASSERT in a writer
    // leaves only that writer, not the test that called it, which is also why the writers return
    // void.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));
}

void WriteTiff(const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    // The layout tags have to be set before the first scanline is written, because libtiff sizes
    // its strips from them.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 3);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    std::vector<uint8_t> rgb = TopDownRgb();
    for (uint32_t y = 0; y < 2; ++y)
        ASSERT_EQ(TIFFWriteScanline(tif, &rgb[y * 9], y, 0), 1);
    // Closing also writes the pending strip and the image directory; without it the file has no
    // usable tags.
    TIFFClose(tif);
}

void WriteGif(const std::string& path)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    // A GIF colour table must have a power of two entries, so the six colours are rounded up to
    // eight and the last two stay black.
    GifColorType colours[8] = {};
    for (int i = 0; i < 6; ++i) {
        const uint8_t* c = kColours[i / 3][i % 3];
        colours[i] = {c[0], c[1], c[2]};
    }
    ColorMapObject* map = GifMakeMapObject(8, colours);
    ASSERT_EQ(EGifPutScreenDesc(gif, 3, 2, 8, 0, map), GIF_OK);
    // The null map makes the image use the colour table given with the screen descriptor.
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 3, 2, false, nullptr), GIF_OK);
    GifPixelType rows[2][3] = {{0, 1, 2}, {3, 4, 5}};
    for (auto& row : rows)
        ASSERT_EQ(EGifPutLine(gif, row, 3), GIF_OK);
    // giflib made its own copy of the map in EGifPutScreenDesc, so this one is still ours to free.
    GifFreeMapObject(map);
    ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
}

// The bitmap takes blue first, hence the index 2 - k: the red 255 of the top left pixel goes to
// byte 2.
void WriteJpeg(const std::string& path)
{
    TestBitmap b(3, 2);
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 3; ++x)
            for (int k = 0; k < 3; ++k)
                b.At(x, y)[2 - k] = kColours[y][x][k];
    WriteBytes(path, LibjpegEncode(b, {100, false, false, 0, false}));
}

// Low byte first, as bitmap files need: 24 becomes 24, 0.
void Put16(std::vector<uint8_t>& v, unsigned x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)}); }
void Put32(std::vector<uint8_t>& v, uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)}); }

// A bitmap file with the 40-byte header; rows given in file order.
std::vector<uint8_t> Bmp(int32_t height, unsigned bits, const std::vector<uint8_t>& palette, const std::vector<uint8_t>& rows,
                         uint32_t compression = 0)
{
    std::vector<uint8_t> f = {'B', 'M'};
    // The pixels follow the 14-byte file header, the 40-byte info header and the palette: 54
    // without a palette, 78 with six entries of 4 bytes.
    const uint32_t offset = 54 + uint32_t(palette.size());
    Put32(f, offset + uint32_t(rows.size()));
    Put32(f, 0);
    Put32(f, offset);
    Put32(f, 40);
    Put32(f, 3);
    // A negative height marks rows stored top first; -2 wraps to 0xFFFFFFFE, which a reader takes
    // back as a signed -2.
    Put32(f, uint32_t(height));
    Put16(f, 1);
    Put16(f, bits);
    Put32(f, compression);
    Put32(f, uint32_t(rows.size()));
    Put32(f, 2835);
    Put32(f, 2835);
    Put32(f, uint32_t(palette.size() / 4));
    Put32(f, 0);
    f.insert(f.end(), palette.begin(), palette.end());
    f.insert(f.end(), rows.begin(), rows.end());
    return f;
}

void WriteBmp24(const std::string& path)
{
    std::vector<uint8_t> rows;
    for (int y = 1; y >= 0; --y) {  // bottom row first
        for (int x = 0; x < 3; ++x)
            rows.insert(rows.end(), {kColours[y][x][2], kColours[y][x][1], kColours[y][x][0]});
        rows.insert(rows.end(), {0, 0, 0});  // pad 9 bytes to 12
    }
    WriteBytes(path, Bmp(2, 24, {}, rows));
}

// Palette entry i is the picture's pixel i in reading order, stored blue, green, red, 0, so index
// 4 is row 1, column 1. Each row of three indices gets one zero to reach a multiple of 4 bytes.
void WriteBmp8TopDown(const std::string& path)
{
    std::vector<uint8_t> palette;
    for (int i = 0; i < 6; ++i) {
        const uint8_t* c = kColours[i / 3][i % 3];
        palette.insert(palette.end(), {c[2], c[1], c[0], 0});
    }
    WriteBytes(path, Bmp(-2, 8, palette, {0, 1, 2, 0, 3, 4, 5, 0}));
}

// In the encoded rows, 0, 3 announces three literal indices 3, 4, 5, followed by a zero that pads
// them to an even length. Then 0, 0 ends the line, the pairs 1, 0 and 1, 1 and 1, 2 are runs of
// length one, and 0, 1 ends the bitmap.
void WriteBmpRle8(const std::string& path)
{
    std::vector<uint8_t> palette;
    for (int i = 0; i < 6; ++i) {
        const uint8_t* c = kColours[i / 3][i % 3];
        palette.insert(palette.end(), {c[2], c[1], c[0], 0});
    }
    // Bottom row: one literal run of three; top row: three runs of one; end of bitmap.
    WriteBytes(path, Bmp(2, 8, palette, {0, 3, 3, 4, 5, 0, 0, 0, 1, 0, 1, 1, 1, 2, 0, 1}, 1));
}

void WritePpmText(const std::string& path)
{
    std::string text = "P3\n# hand-written\n3 2\n255\n";
    for (auto& row : kColours)
        for (auto& px : row)
            text += std::to_string(px[0]) + " " + std::to_string(px[1]) + " " + std::to_string(px[2]) + "\n";
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// VTN_TEST_DATA, when set, replaces the data folder of the source tree. If the fixture can't be
// opened, an empty file is written and the failure shows up later, when the test reads the size.
void CopyFixture(const char* name, const std::string& path)
{
    const char* data = std::getenv("VTN_TEST_DATA");
    std::ifstream in((data ? std::string(data) : std::string(VTN_SOURCE_DIR) + "/tests/data") + "/texture/" + name,
                     std::ios::binary);
    WriteBytes(path, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

// A one-frame MNG holding an embedded PNG stream, chunk by chunk.
void WriteMng(const std::string& path)
{
    std::vector<uint8_t> f = {0x8A, 'M', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        const uint32_t n = uint32_t(data.size());
        // Chunk lengths are big-endian and count the data only, so the 13 bytes of IHDR give 0, 0,
        // 0, 13.
        f.insert(f.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        f.insert(f.end(), body.begin(), body.end());
        // The checksum covers the type and the data but not the length, which is why the two are
        // joined in body first.
        const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
        f.insert(f.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    };
    auto be32 = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; };
    std::vector<uint8_t> mhdr;
    for (uint32_t v : {3u, 2u, 1u, 1u, 1u, 1u, 1u}) {
        const std::vector<uint8_t> b = be32(v);
        mhdr.insert(mhdr.end(), b.begin(), b.end());
    }
    chunk("MHDR", mhdr);
    std::vector<uint8_t> ihdr = be32(3);
    const std::vector<uint8_t> h = be32(2);
    ihdr.insert(ihdr.end(), h.begin(), h.end());
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", ihdr);
    std::vector<uint8_t> raw;
    for (auto& row : kColours) {
        // Each PNG row starts with a filter byte, 0 for unfiltered, so raw holds 2 * (1 + 9) = 20
        // bytes.
        raw.push_back(0);
        for (auto& px : row)
            raw.insert(raw.end(), px, px + 3);
    }
    std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
    uLongf packedSize = uLongf(packed.size());
    ASSERT_EQ(compress(packed.data(), &packedSize, raw.data(), uLong(raw.size())), Z_OK);
    // compress has replaced packedSize with the real length. The spare room must go before the
    // chunk is built, since its length and checksum come from the vector's size.
    packed.resize(packedSize);
    chunk("IDAT", packed);
    chunk("IEND", {});
    chunk("MEND", {});
    WriteBytes(path, f);
}

}  // namespace

class ImageRead : public TempFolderEnvTest {};

TEST_F(ImageRead, EveryFormatGivesItsSizeAndPixelsBottomRowFirst)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
        int tolerance;  // lossy formats come back close, not exact
    };
    const Case cases[] = {
        {"png", WritePng, 0},
        {"tif", WriteTiff, 0},
        {"gif", WriteGif, 0},
        {"jpg", WriteJpeg, 12},
        {"bmp", WriteBmp24, 0},
        {"bmp8", WriteBmp8TopDown, 0},
        {"rle8", WriteBmpRle8, 0},
        {"ppm", WritePpmText, 0},
        {"jp2", [](const std::string& p) { CopyFixture("colours3x2.jp2", p); }, 0},
        {"j2k", [](const std::string& p) { CopyFixture("colours3x2.j2k", p); }, 0},
        {"mng", WriteMng, 0},
    };
    for (const Case& c : cases) {
        // The name carries no extension: the format comes from the bytes.
        const std::string path = Path(std::string("picture-") + c.name);
        c.write(path);
        const VtnString name = VtnString::FromUtf8(path.c_str());
        // Neither start value is a right answer, so a call that reports success without setting
        // them still fails.
        long w = 0, h = 0;
        ASSERT_EQ(Util1::ImageReadSize(name, w, h), 0) << c.name;
        EXPECT_EQ(w, 3) << c.name;
        EXPECT_EQ(h, 2) << c.name;
        std::vector<uint8_t> pixels(18);
        ASSERT_EQ(Util1::ImageReadPixels(name, pixels.data(), 18), 0) << c.name;
        // Here y counts from the bottom, so y = 0 is compared with kColours[1]. For y = 0, x = 1,
        // k = 1 the byte at index 4 must be 255, the green of cyan.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(pixels[size_t(y * 3 + x) * 3 + size_t(k)], kColours[1 - y][x][k], c.tolerance)
                        << c.name << " pixel " << x << "," << y;
    }
}

TEST_F(ImageRead, AWrongBufferSizeIsRefusedBeforeAnyPixelIsWritten)
{
    const std::string path = Path("picture.png");
    WritePng(path);
    // The picture holds only 0 and 255, so any pixel byte written over this fill would show.
    std::vector<uint8_t> pixels(18, 0xAB);
    EXPECT_EQ(Util1::ImageReadPixels(VtnString::FromUtf8(path.c_str()), pixels.data(), 17), 1);
    EXPECT_EQ(Util1::ImageReadPixels(VtnString::FromUtf8(path.c_str()), pixels.data(), 19), 1);
    for (uint8_t b : pixels)
        EXPECT_EQ(b, 0xAB);
}

TEST_F(ImageRead, DamagedOrUnknownFilesAreReportedNotLoaded)
{
    const std::string png = Path("good.png"), bmp = Path("good.bmp"), gif = Path("good.gif");
    WritePng(png);
    WriteBmp24(bmp);
    WriteGif(gif);
    auto readAll = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> bad;
    bad.push_back({"empty", {}});
    bad.push_back({"text", {'h', 'e', 'l', 'l', 'o'}});
    for (const std::string& good : {png, bmp, gif}) {
        std::vector<uint8_t> bytes = readAll(good);
        // Half of the 78-byte bitmap is 39 bytes, which ends inside its 54-byte headers.
        bytes.resize(bytes.size() / 2);
        bad.push_back({good + " cut", bytes});
    }
    std::vector<uint8_t> huge = readAll(bmp);
    huge[18] = huge[19] = huge[20] = 0xFF;  // width 16 million
    // The height becomes 0x7F7F7F, about 8 million, while the file keeps its 24 bytes of pixels;
    // width times height no longer fits in 32 bits.
    huge[22] = huge[23] = huge[24] = 0x7F;
    bad.push_back({"huge bmp", huge});
    // With 8 bits per pixel the bytes are palette indices, but the colour count is 0 and no
    // entries follow the headers.
    std::vector<uint8_t> badPalette = Bmp(2, 8, {}, {0, 1, 2, 0, 3, 4, 5, 0});
    bad.push_back({"bmp without palette", badPalette});
    // The header promises 3 x 2 x 3 = 18 bytes of samples and only three follow.
    bad.push_back({"ppm cut", {'P', '6', '\n', '3', ' ', '2', '\n', '2', '5', '5', '\n', 1, 2, 3}});

    for (auto& [label, bytes] : bad) {
        const std::string path = Path("bad");
        WriteBytes(path, bytes);
        const VtnString name = VtnString::FromUtf8(path.c_str());
        long w = -1, h = -1;
        EXPECT_EQ(Util1::ImageReadSize(name, w, h), 1) << label;
        // The buffer has the right size for the 3 x 2 picture, and the expected code 4 differs
        // from the 1 given for a wrong size.
        std::vector<uint8_t> pixels(18);
        EXPECT_EQ(Util1::ImageReadPixels(name, pixels.data(), 18), 4) << label;
    }
    long w = 0, h = 0;
    EXPECT_EQ(Util1::ImageReadSize(VtnString::FromUtf8(Path("missing.png").c_str()), w, h), 1);
}
