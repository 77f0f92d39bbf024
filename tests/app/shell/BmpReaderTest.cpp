// The BMP reader against files ImageMagick wrote and the pixels python3-PIL
// reads from them, and against damaged files built in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/shell/BmpReader.h"

namespace {

// Decodes stored BMP files and compares them with raw RGB dumps of the same pictures, then feeds
// the decoder altered copies and checks the error code of each. Files are loaded whole into byte
// vectors, so header fields can be patched at their fixed offsets before decoding. The data
// directory comes from the VTN_TEST_DATA environment variable, or from a path relative to the
// working directory when that is unset.
std::string DataDir()
{
    const char* root = std::getenv("VTN_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/bmp/";
}

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before they index into it.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes the low byte first, as BMP headers store numbers: 100000 is 0x000186A0 and becomes A0 86
// 01 00. The vector must already reach at + 4 bytes.
void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d[at + i] = uint8_t(v >> (8 * i));
}

// The expected top-down pixels against the image's bottom-up rows.
void ExpectSamePixels(const RgbImage& image, const std::vector<uint8_t>& topDown, const std::string& name)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the caller's loop
    // goes on to its next file.
    ASSERT_EQ(topDown.size(), size_t(image.m_Width) * image.m_Height * 3) << name;
    for (int y = 0; y < image.m_Height; ++y)
        for (int x = 0; x < image.m_Width; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(image.Pixel(x, y)[c],
                          topDown[(size_t(image.m_Height - 1 - y) * image.m_Width + x) * 3 + c])
                    << name << " x " << x << " y " << y << " c " << c;
}

}  // namespace

TEST(BmpReader, DecodesImageMagickFilesAsPilDoes)
{
    for (const char* name : {"mono1", "pal4", "pal8", "rgb24"}) {
        RgbImage image;
        ASSERT_EQ(BmpReader::LoadBmp(VtnString((DataDir() + name + ".bmp").c_str()), &image), 0) << name;
        ExpectSamePixels(image, ReadAll(DataDir() + name + ".rgb"), name);
    }
}

TEST(BmpReader, ReadsTopDownFiles)
{
    std::vector<uint8_t> d = ReadAll(DataDir() + "rgb24.bmp");
    const int w = 10, h = 7, row = 32;  // 30 bytes of pixels padded to 32
    ASSERT_GE(d.size(), std::size_t(54 + h * row)) << "fixture rgb24.bmp missing";
    std::vector<uint8_t> flipped = d;
    // A negative height at offset 22 marks a file whose first stored row is the top one.
    Put32(flipped, 22, uint32_t(-h));
    // Reversing the stored rows cancels the sign change, so both files describe one picture. Row 0
    // moves to place 6 and row 6 to place 0, padding included.
    for (int r = 0; r < h; ++r)
        std::copy(d.begin() + 54 + r * row, d.begin() + 54 + (r + 1) * row, flipped.begin() + 54 + (h - 1 - r) * row);
    RgbImage a, b;
    ASSERT_EQ(BmpReader::Decode(d.data(), d.size(), &a), 0);
    ASSERT_EQ(BmpReader::Decode(flipped.data(), flipped.size(), &b), 0);
    EXPECT_EQ(a.m_Pixels, b.m_Pixels);
    EXPECT_EQ(b.m_Width, w);
}

TEST(BmpReader, BadFilesGiveTheirCodes)
{
    const std::vector<uint8_t> good = ReadAll(DataDir() + "pal4.bmp");
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        int code;
    };
    // Offsets follow the standard header: 10 is the start of the pixels, 18 the width, 22 the
    // height, 28 the bit depth and 30 the compression. The colour table begins at 54, after 14 +
    // 40 header bytes, so a pixel offset of 60 falls inside it. The huge size must give the format
    // code 117, not the 102 of a truncated file.
    const Case cases[] = {
        {"BA signature", [](std::vector<uint8_t>& d) { d[1] = 'A'; }, 98},
        {"run-length compressed", [](std::vector<uint8_t>& d) { Put32(d, 30, 2); }, 117},
        {"32 bits", [](std::vector<uint8_t>& d) { d[28] = 32; }, 117},
        {"cut short", [](std::vector<uint8_t>& d) { d.resize(d.size() - 5); }, 102},
        {"header only", [](std::vector<uint8_t>& d) { d.resize(30); }, 102},
        {"data offset beyond the file", [](std::vector<uint8_t>& d) { Put32(d, 10, 100000); }, 102},
        {"data offset inside the colour table", [](std::vector<uint8_t>& d) { Put32(d, 10, 60); }, 98},
        {"zero width", [](std::vector<uint8_t>& d) { Put32(d, 18, 0); }, 98},
        {"negative width", [](std::vector<uint8_t>& d) { Put32(d, 18, uint32_t(-4)); }, 98},
        {"huge size", [](std::vector<uint8_t>& d) { Put32(d, 18, 0x7FFFFFFF); Put32(d, 22, 0x7FFFFFFF); }, 117},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so no change carries over to the next.
        std::vector<uint8_t> d = good;
        c.damage(d);
        RgbImage image;
        EXPECT_EQ(BmpReader::Decode(d.data(), d.size(), &image), c.code) << c.what;
    }
}

TEST(BmpReader, MissingFileAndEmptyPathCannotOpen)
{
    RgbImage image;
    EXPECT_EQ(BmpReader::LoadBmp(VtnString(""), &image), 111);
    EXPECT_EQ(BmpReader::LoadBmp(VtnString((DataDir() + "no-such.bmp").c_str()), &image), 111);
    EXPECT_EQ(BmpReader::ValidateBmp(VtnString((DataDir() + "pal8.bmp").c_str())), 0);
    EXPECT_EQ(BmpReader::ValidateBmp(VtnString((DataDir() + "rle8.bmp").c_str())), 117);
    EXPECT_EQ(BmpReader::BmpErrorText(117), "Unknown bmp format, ie not 24bit, 256,16 or 2 colour");
    // An unknown code still gets a text, so callers can show the result without checking the code
    // first.
    EXPECT_EQ(BmpReader::BmpErrorText(5), "Not a valid error code");
}
