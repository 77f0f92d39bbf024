/*
 * Drives the JPEG encoder and decoder behind Util1 with generated pictures and checks them against
 * libjpeg, against expected header and scan bytes, and against each other. Encode turns a bitmap
 * into a file in memory, Segments splits that file into header segments and coded data, and Decode
 * passes a file to the decoder and returns its status. The expected statuses are 0 for success, 1
 * for a buffer that is too small, 2 for refused input and 4 for a missing file. Bitmaps hold B, G,
 * R with the bottom row first, while libjpeg's rows are R, G, B from the top, so comparisons swap
 * channels through index 2 - k.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"
#include "core/texture/JpegEncoder.h"
#include "core/texture/JpegTables.h"
#include "support/TempFolderEnvTest.h"
#include "tests/core/texture/JpegTestImages.h"

namespace {

std::vector<uint8_t> Encode(const TestBitmap& b, long quality)
{
    // The constant part matters for tiny pictures: a 1 x 1 bitmap has 4 bytes of pixels, but its
    // tables and headers alone take several hundred.
    std::vector<uint8_t> out(b.bytes.size() * 2 + 4096);
    long size = 0;
    // An ASSERT macro cannot be used here because it returns without a value, so after a failure
    // the test goes on with whatever size was reported.
    EXPECT_TRUE(Util1::BmpToJpg(b.bytes.data(), b.width, b.height, quality, out.data(), size, long(out.size())));
    out.resize(size_t(size));
    return out;
}

// Holds offsets rather than pointers, so a list stays usable after the vector it was made from is
// gone.
struct Segment {
    int marker;
    size_t body;  // offset of the segment's content after its length
    size_t length;
};

// Header segments up to and including SOS; scanData gets the coded bytes
// between SOS and the final EOI.
std::vector<Segment> Segments(const std::vector<uint8_t>& f, std::vector<uint8_t>* scanData = nullptr)
{
    std::vector<Segment> list;
    size_t i = 2;
    list.push_back({0xD8, 2, 0});
    // The four bytes checked are the marker and its length. The walk ends at SOS because the coded
    // data after it has no length field.
    while (i + 4 <= f.size() && f[i] == 0xFF) {
        const int marker = f[i + 1];
        const size_t length = size_t(f[i + 2]) << 8 | f[i + 3];
        // The stored length counts its own two bytes but not the marker, so the content is length
        // - 2 bytes long and the next marker lies 2 + length further on.
        list.push_back({marker, i + 4, length - 2});
        i += 2 + length;
        if (marker == 0xDA)
            break;
    }
    // The size check keeps the range from running backwards when fewer than two bytes follow the
    // SOS header.
    if (scanData && f.size() >= i + 2)
        scanData->assign(f.begin() + long(i), f.end() - 2);
    return list;
}

long Decode(const std::vector<uint8_t>& jpeg, TestBitmap& out)
{
    long w = 0, h = 0;
    return Util1::JpgToBmp(jpeg.data(), long(jpeg.size()), out.bytes.data(), long(out.bytes.size()), w, h);
}

}  // namespace

TEST(JpegEncoder, LibjpegDecodesQuality80AboveThirtyFiveDecibels)
{
    // Small pictures of the same field have steeper gradients per pixel, which
    // chroma subsampling renders less faithfully.
    struct Case {
        long w, h;
        double minPsnr;
    };
    for (auto [w, h, minPsnr] : {Case{160, 120, 35.0}, Case{640, 480, 35.0}, Case{1, 1, 35.0}, Case{17, 17, 30.0}, Case{33, 8, 30.0}}) {
        const TestBitmap picture = SmoothPicture(w, h);
        const std::vector<uint8_t> jpeg = Encode(picture, 80);
        std::vector<uint8_t> rgb;
        long dw = 0, dh = 0;
        // Stops the test on failure, since Psnr would otherwise index an empty rgb. Passing false
        // for fast selects libjpeg's default transform and smooth upsampling.
        ASSERT_TRUE(LibjpegDecode(jpeg, rgb, dw, dh, false)) << w << "x" << h;
        EXPECT_EQ(dw, w);
        EXPECT_EQ(dh, h);
        EXPECT_GT(Psnr(picture, rgb), minPsnr) << w << "x" << h;
    }
}

TEST(JpegEncoder, WritesTheSegmentsInJfifOrderWithTheStandardTables)
{
    const std::vector<uint8_t> jpeg = Encode(SmoothPicture(40, 24), 80);
    const std::vector<Segment> s = Segments(jpeg);
    std::vector<int> markers;
    for (const Segment& g : s)
        markers.push_back(g.marker);
    // The index of a marker in this list is the index into s used below: 1 is APP0, 2 and 3 the
    // quantization tables, 4 the frame header, 5 to 8 the Huffman tables and 9 the scan header.
    EXPECT_EQ(markers, (std::vector<int>{0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);

    const uint8_t* app0 = &jpeg[s[1].body];
    // After the name come version 1.1, unit 1 for dots per inch, density 0x012C = 300 on both axes
    // and an empty thumbnail. The length is given because the text contains zero bytes.
    EXPECT_EQ(std::memcmp(app0, "JFIF\0\1\1\1\1\x2C\1\x2C\0\0", 14), 0);
    EXPECT_EQ(jpeg[s[2].body], 0);
    EXPECT_EQ(jpeg[s[3].body], 1);
    // 8 bits per sample, then height 24 before width 40, then three components as id, sampling and
    // quantization table. 0x22 against 0x11 gives luminance twice the chrominance resolution on
    // both axes.
    const uint8_t sof[] = {8, 0, 24, 0, 40, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    EXPECT_EQ(std::memcmp(&jpeg[s[4].body], sof, sizeof sof), 0);
    // The high digit is the class, 0 for DC and 1 for AC, and the low digit is the table number,
    // so 0x10 is the AC table for luminance.
    const int tableIds[4] = {0x00, 0x10, 0x01, 0x11};
    const JpegTables::HuffmanSpec* specs[4] = {&JpegTables::kDcLuminance, &JpegTables::kAcLuminance,
                                               &JpegTables::kDcChrominance, &JpegTables::kAcChrominance};
    for (int t = 0; t < 4; ++t) {
        const uint8_t* body = &jpeg[s[5 + size_t(t)].body];
        EXPECT_EQ(body[0], tableIds[t]);
        // A table's content is one id byte, 16 counts of codes per length, and then the symbols,
        // which therefore start at offset 17.
        EXPECT_EQ(std::memcmp(body + 1, specs[t]->counts, 16), 0);
        EXPECT_EQ(std::memcmp(body + 17, specs[t]->symbols, size_t(specs[t]->symbolCount)), 0);
    }
    // Component 1 uses Huffman tables 0 and components 2 and 3 use tables 1. The final 0, 63, 0
    // covers all coefficients in one pass, as a baseline scan must.
    const uint8_t sos[] = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    EXPECT_EQ(std::memcmp(&jpeg[s[9].body], sos, sizeof sos), 0);
}

TEST(JpegEncoder, QualityIsClampedAndFiftyKeepsTheBaseTables)
{
    uint8_t q[64], q1[64], q100[64];
    JpegEncoder::ScaleQuantTable(JpegTables::kQuantLuminance, 50, q);
    EXPECT_EQ(std::memcmp(q, JpegTables::kQuantLuminance, 64), 0);
    JpegEncoder::ScaleQuantTable(JpegTables::kQuantLuminance, 0, q);
    JpegEncoder::ScaleQuantTable(JpegTables::kQuantLuminance, 1, q1);
    EXPECT_EQ(std::memcmp(q, q1, 64), 0);
    EXPECT_EQ(q1[63], 255);  // 99 x 5000 / 100 clamps
    JpegEncoder::ScaleQuantTable(JpegTables::kQuantLuminance, 150, q);
    JpegEncoder::ScaleQuantTable(JpegTables::kQuantLuminance, 100, q100);
    EXPECT_EQ(std::memcmp(q, q100, 64), 0);
    // A divisor of 1 is the finest quantization possible, as 0 could not be divided by.
    for (uint8_t v : q100)
        EXPECT_EQ(v, 1);

    const TestBitmap picture = SmoothPicture(16, 16);
    EXPECT_EQ(Encode(picture, 0), Encode(picture, 1));
    EXPECT_EQ(Encode(picture, 150), Encode(picture, 100));
}

TEST(JpegEncoder, UniformGreyCodesDcOnlyBlocksEndingInEob)
{
    TestBitmap grey(16, 16);
    // Grey 128 becomes 0 after the level shift and both chrominance values are neutral, so every
    // DC difference and AC coefficient is zero.
    std::fill(grey.bytes.begin(), grey.bytes.end(), 128);
    std::vector<uint8_t> scan;
    Segments(Encode(grey, 80), &scan);
    // Four luminance blocks "00" + EOB "1010", two chrominance blocks "00" + EOB "00".
    EXPECT_EQ(scan, (std::vector<uint8_t>{0x28, 0xA2, 0x8A, 0x00}));
}

TEST(JpegEncoder, EdgeUnitsRepeatTheLastColumnAndRow)
{
    // A 17 x 17 picture is four 16 x 16 units; its decoded edge equals a
    // 32 x 32 picture whose extra columns and rows repeat the last ones.
    TestBitmap small = SmoothPicture(17, 17), padded(32, 32);
    // For example, pixel (20, 5) copies (16, 5) and pixel (31, 31) copies the corner (16, 16).
    for (long y = 0; y < 32; ++y)
        for (long x = 0; x < 32; ++x)
            std::memcpy(padded.At(x, y), small.At(std::min(x, 16L), std::min(y, 16L)), 3);
    std::vector<uint8_t> scanSmall, scanPadded;
    Segments(Encode(small, 80), &scanSmall);
    Segments(Encode(padded, 80), &scanPadded);
    // Whole files would differ because the frame header stores the picture size, so the coded data
    // is compared.
    EXPECT_EQ(scanSmall, scanPadded);
}

TEST(JpegEncoder, StuffsEveryFfByteOfTheCodedData)
{
    TestBitmap noise(64, 64);
    std::mt19937 random(7);
    for (uint8_t& b : noise.bytes)
        b = uint8_t(random());
    std::vector<uint8_t> scan;
    // Noise at quality 100 leaves many large coefficients, whose long codes make 0xFF bytes
    // likely.
    Segments(Encode(noise, 100), &scan);
    size_t ffCount = 0;
    for (size_t i = 0; i < scan.size(); ++i) {
        if (scan[i] == 0xFF) {
            ++ffCount;
            ASSERT_LT(i + 1, scan.size());
            EXPECT_EQ(scan[i + 1], 0x00) << "at " << i;
        }
    }
    // Without this, the test would pass even if the noise had produced no 0xFF byte at all.
    EXPECT_GT(ffCount, 0u);
}

TEST(JpegEncoder, RefusesBadArgumentsAndNeverWritesPastTheCapacity)
{
    const TestBitmap picture = SmoothPicture(32, 32);
    // The last 16 bytes lie beyond the stated capacity of 300 and hold a pattern that shows any
    // overrun. The standard Huffman tables alone need more than 300 bytes, so the file cannot fit.
    std::vector<uint8_t> out(300 + 16, 0xAB);
    long size = -1;
    EXPECT_FALSE(Util1::BmpToJpg(picture.bytes.data(), 32, 32, 80, out.data(), size, 300));
    for (size_t i = 300; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xAB);
    EXPECT_FALSE(Util1::BmpToJpg(nullptr, 32, 32, 80, out.data(), size, 300));
    EXPECT_FALSE(Util1::BmpToJpg(picture.bytes.data(), 0, 32, 80, out.data(), size, 300));
    EXPECT_FALSE(Util1::BmpToJpg(picture.bytes.data(), 32, -1, 80, out.data(), size, 300));
    EXPECT_FALSE(Util1::BmpToJpg(picture.bytes.data(), 32, 32, 80, nullptr, size, 300));
}

TEST(JpegDecoder, MatchesLibjpegWithinTwoOnBaselineFiles)
{
    struct Case {
        const char* name;
        // The initializers below give quality, 4:2:0 subsampling, progressive, restart interval in
        // unit rows, and grey, in that order.
        LibjpegOptions options;
        long w, h;
    };
    // Partial units are those the picture does not fill: 50 x 38 in 16 x 16 units leaves 2 columns
    // and 6 rows in the last ones.
    const Case cases[] = {
        {"4:2:0", {90, true, false, 0, false}, 96, 64},
        {"4:4:4", {75, false, false, 0, false}, 40, 24},
        {"4:2:0 restarts", {85, true, false, 1, false}, 64, 48},
        {"4:4:4 restarts, partial units", {85, false, false, 1, false}, 22, 14},
        {"4:2:0 partial units", {60, true, false, 0, false}, 50, 38},
    };
    for (const Case& c : cases) {
        const TestBitmap picture = SmoothPicture(c.w, c.h);
        const std::vector<uint8_t> jpeg = LibjpegEncode(picture, c.options);
        TestBitmap ours(c.w, c.h);
        ASSERT_EQ(Decode(jpeg, ours), 0) << c.name;
        std::vector<uint8_t> ref;
        long rw = 0, rh = 0;
        // The fast mode makes libjpeg use the same kind of transform and chrominance replication
        // as the decoder. Its smooth upsampling would add differences that say nothing about
        // decoding errors.
        ASSERT_TRUE(LibjpegDecode(jpeg, ref, rw, rh, true));
        int worst = 0;
        for (long y = 0; y < c.h; ++y)
            for (long x = 0; x < c.w; ++x)
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(int(ours.At(x, y)[2 - k]) - int(ref[(size_t(y) * size_t(c.w) + size_t(x)) * 3 + size_t(k)])));
        EXPECT_LE(worst, 2) << c.name;
    }
}

TEST(JpegDecoder, ReadsItsOwnEncoderOutput)
{
    const TestBitmap picture = SmoothPicture(48, 32);
    const std::vector<uint8_t> jpeg = Encode(picture, 90);
    TestBitmap ours(48, 32);
    ASSERT_EQ(Decode(jpeg, ours), 0);
    // Psnr expects unpadded R, G, B rows from the top, so the decoded bitmap is rearranged first.
    std::vector<uint8_t> rgb(48 * 32 * 3);
    for (long y = 0; y < 32; ++y)
        for (long x = 0; x < 48; ++x)
            for (int k = 0; k < 3; ++k)
                rgb[(size_t(y) * 48 + size_t(x)) * 3 + size_t(k)] = ours.At(x, y)[2 - k];
    EXPECT_GT(Psnr(picture, rgb), 35.0);
}

TEST(JpegDecoder, RefusesWhatItCannotDecode)
{
    const TestBitmap picture = SmoothPicture(32, 32);
    TestBitmap out(32, 32);
    EXPECT_EQ(Decode(LibjpegEncode(picture, {90, true, true, 0, false}), out), 2) << "progressive";
    EXPECT_EQ(Decode(LibjpegEncode(picture, {90, true, false, 0, true}), out), 2) << "one component";
    // The encoder accepts this width, and out is far larger than 3 x 4 pixels need, so the refusal
    // is not about space.
    TestBitmap odd(3, 4);
    EXPECT_EQ(Decode(Encode(odd, 80), out), 2) << "width 3";

    std::vector<uint8_t> jpeg = Encode(picture, 80);
    // SOI, APP0 and the first quantization table take 2 + 18 + 69 = 89 bytes, so the cut falls
    // inside the second table.
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + 100);
    EXPECT_EQ(Decode(cut, out), 2) << "headers cut short";
    std::vector<uint8_t> notJpeg = jpeg;
    notJpeg[0] = 0x00;
    EXPECT_EQ(Decode(notJpeg, out), 2);
    long w = 0, h = 0;
    EXPECT_EQ(Util1::JpgToBmp(nullptr, 10, out.bytes.data(), long(out.bytes.size()), w, h), 2);
}

TEST(JpegDecoder, ReportsATooSmallBufferWithThePictureSize)
{
    TestBitmap two(2, 2);
    const std::vector<uint8_t> jpeg = Encode(two, 80);
    std::vector<uint8_t> out(16);
    long w = 0, h = 0;
    // A row of two pixels is 6 bytes padded to 8, so the picture needs 16 bytes. 12 would be
    // enough only without the padding.
    EXPECT_EQ(Util1::JpgToBmp(jpeg.data(), long(jpeg.size()), out.data(), 12, w, h), 1);
    // The size is reported along with the failure, so a caller can allocate the right buffer and
    // try again.
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(Util1::JpgToBmp(jpeg.data(), long(jpeg.size()), out.data(), 16, w, h), 0);
}

TEST(JpegDecoder, SurvivesDamagedFiles)
{
    const std::vector<uint8_t> jpeg = Encode(SmoothPicture(64, 48), 80);
    // The fixed seed repeats the same damage in each run, so a failing trial can be reproduced.
    std::mt19937 random(11);
    TestBitmap out(64, 48);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<uint8_t> bad = jpeg;
        const int flips = 1 + int(random() % 8);
        for (int k = 0; k < flips; ++k)
            bad[random() % bad.size()] = uint8_t(random());
        // Every third trial also loses its end, and may keep as little as zero bytes.
        if (trial % 3 == 0)
            bad.resize(random() % bad.size());
        long w = 0, h = 0;
        const long r = Util1::JpgToBmp(bad.data(), long(bad.size()), out.bytes.data(), long(out.bytes.size()), w, h);
        // Damage may still leave a decodable file, so any status from 0 to 3 is accepted and the
        // pixels are not compared.
        EXPECT_TRUE(r >= 0 && r <= 3);
    }
}

class JpegFile : public TempFolderEnvTest {};

TEST_F(JpegFile, ReadFileDecodesOrReportsAMissingFile)
{
    const TestBitmap picture = SmoothPicture(16, 16);
    const std::vector<uint8_t> jpeg = Encode(picture, 90);
    const std::string path = Path("picture.jpg");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read. Binary mode keeps bytes that look like line ends unchanged.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), long(jpeg.size()));
    TestBitmap out(16, 16);
    long w = 0, h = 0;
    EXPECT_EQ(Util1::JpgReadFile(VtnString::FromUtf8(path.c_str()), out.bytes.data(), long(out.bytes.size()), w, h), 0);
    EXPECT_EQ(w, 16);
    // Status 4 keeps a file that cannot be found apart from one that was read but refused.
    EXPECT_EQ(Util1::JpgReadFile(VtnString::FromUtf8(Path("none.jpg").c_str()), out.bytes.data(), long(out.bytes.size()), w, h), 4);
}
