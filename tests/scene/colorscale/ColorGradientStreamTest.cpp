/*
 * Saves colour gradients to bytes and reads them back, from intact, older, damaged and oversized
 * data. A body starts with its version byte; BinSave and BinReadBlock put a 7-byte header before
 * it, which BinSaveBody and BinRead do without. Results are 0 for success, 1 for data that ends
 * early or a scale that cannot be saved, and 3 for a wrong version, marker or tag. With an error
 * buffer a failure of kind 1 leaves its text there; with a null buffer it is thrown as an
 * exception, while 3 is still returned.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/runtime/E_Exception.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/colorscale/MemoryStream.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// A failed save is recorded against the calling test without stopping it, and whatever was written
// is still returned.
Bytes SaveBody(ColorGradient& g)
{
    MemoryStream m;
    char error[200] = "";
    EXPECT_EQ(g.BinSaveBody(m.stream, error), 0) << error;
    return m.bytes;
}

// A buffer is always passed on, even when the caller gives none, so that failures come back as
// result codes and not as exceptions.
short ReadBody(ColorGradient& g, const Bytes& bytes, char* error = nullptr)
{
    MemoryStream m(bytes);
    char buffer[200] = "";
    return g.BinRead(m.stream, nullptr, error ? error : buffer);
}

// The folder comes from VTN_TEST_DATA, or tests/data relative to the working directory. A file
// that cannot be opened gives an empty vector, so callers check the size before indexing.
Bytes ReadFixture(const char* name)
{
    const char* root = std::getenv("VTN_TEST_DATA");
    std::ifstream in(std::string(root ? root : "tests/data") + "/colorscale/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A scale with something in every saved field.
void Fill(ColorGradient& g)
{
    g.InitGradient4(-1.0f, 1.0f);
    g.m_Mode = 5;
    g.m_Steps = 12;
    g.m_ColNoValue = 0x010203;
    g.m_SecondText = VtnString(u"M;0.5;\u03a9 part");
    g.m_LegendMode = 2;
    g.m_ExtraValue = 2.5f;
    g.SetPeg(-4, 0x0A0B0C, 0x0D0E0F, 0.0f);
}

// Offsets in a version-3 body of the field after the pegs' count.
constexpr size_t PegCountAt = 56;

}  // namespace

TEST(ColorGradientStream, EmptyScaleIsA64ByteBodyAndA71ByteBlock)
{
    ColorGradient g;
    const Bytes body = SaveBody(g);
    // 57 bytes up to and including the peg count, one for each of the two empty strings, one for
    // the legend mode and four for the extra value make 64.
    ASSERT_EQ(body.size(), 64u);
    EXPECT_EQ(body[0], 3);
    EXPECT_EQ(body[1], 1);   // palette-zero peg record marker
    EXPECT_EQ(body[PegCountAt], 0);
    EXPECT_EQ(body[57], 0);  // two empty strings
    EXPECT_EQ(body[58], 0);

    MemoryStream m;
    char error[200] = "";
    ASSERT_EQ(g.BinSave(m.stream, nullptr, error), 0) << error;
    ASSERT_EQ(m.bytes.size(), 71u);
    int32_t length;
    std::memcpy(&length, m.bytes.data(), 4);
    // The length stored in the first four bytes counts the header as well: 7 + 64 = 71.
    EXPECT_EQ(length, 71);
    EXPECT_EQ(m.bytes[4], 1);
    EXPECT_EQ(m.bytes[5], 12);
    EXPECT_EQ(m.bytes[6], 0);
    EXPECT_TRUE(std::equal(body.begin(), body.end(), m.bytes.begin() + 7));
}

TEST(ColorGradientStream, RoundTripKeepsEverySavedFieldAndGivesFreshPegIdentifiers)
{
    ColorGradient g;
    Fill(g);
    const Bytes body = SaveBody(g);

    ColorGradient back;
    ASSERT_EQ(ReadBody(back, body), 0);
    EXPECT_EQ(back.m_Mode, 5);
    EXPECT_EQ(back.m_Steps, 12);
    EXPECT_EQ(back.m_PaletteFlag, 1);
    EXPECT_EQ(back.m_Min, -1.0f);
    EXPECT_EQ(back.m_Max, 1.0f);
    EXPECT_EQ(back.m_ColNoValue, 0x010203u);
    EXPECT_EQ(back.m_PegPalette.m_ColAfter, 0x0D0E0Fu);
    EXPECT_EQ(back.m_PegTop.m_ColAfter, 0x808080u);
    EXPECT_TRUE(back.m_SecondText == g.m_SecondText);
    EXPECT_EQ(back.m_LegendMode, 2);
    EXPECT_EQ(back.m_ExtraValue, 2.5f);
    ASSERT_EQ(back.GetPegCount(), 4);
    for (short i = 0; i < 4; ++i) {
        EXPECT_EQ(back.GetPeg(i).m_Pos, g.GetPeg(i).m_Pos);
        EXPECT_EQ(back.GetPeg(i).m_ColBefore, g.GetPeg(i).m_ColBefore);
        EXPECT_EQ(back.GetPeg(i).m_ColAfter, g.GetPeg(i).m_ColAfter);
        // Identifiers are not restored from the body, so code that holds one cannot use it to find
        // the peg in a reloaded scale.
        EXPECT_NE(back.GetPeg(i).m_Id, g.GetPeg(i).m_Id);
    }
    // Saving again and comparing bytes also covers saved fields that have no expectation of their
    // own above.
    EXPECT_EQ(SaveBody(back), body);
}

TEST(ColorGradientStream, VersionOneAndTwoBodiesEndEarly)
{
    ColorGradient g;
    Fill(g);
    Bytes body = SaveBody(g);
    body.resize(body.size() - 5);  // no legend mode, no extra value
    body[0] = 1;
    ColorGradient back;
    // Non-zero values set beforehand show that reading an older body resets the fields it lacks to
    // 0 instead of leaving them alone.
    back.m_LegendMode = 1;
    back.m_ExtraValue = 9.0f;
    ASSERT_EQ(ReadBody(back, body), 0);
    EXPECT_EQ(back.m_LegendMode, 0);
    EXPECT_EQ(back.m_ExtraValue, 0.0f);
    EXPECT_EQ(back.GetPegCount(), 4);
}

TEST(ColorGradientStream, HandWrittenVersionTwoBlockReads)
{
    const Bytes block = ReadFixture("scale_v2.blk");
    ASSERT_EQ(block.size(), 167u);
    MemoryStream m(block);
    m.bytes.push_back(0xEE);  // the next block's first byte stays unread
    ColorGradient g;
    g.m_FileText = VtnString(u"kept.vcs");
    g.m_ExtraValue = 3.0f;
    char error[200] = "";
    ASSERT_EQ(g.BinReadBlock(m.stream, nullptr, error), 0) << error;
    EXPECT_EQ(m.position, 167);
    EXPECT_EQ(g.m_PegPalette.m_ColBefore, 0x00112233u);
    EXPECT_EQ(g.m_PegBottom.m_ColBefore, 0x00707070u);
    EXPECT_EQ(g.m_PaletteFlag, 1);
    EXPECT_EQ(g.m_Mode, 7);
    EXPECT_EQ(g.m_Steps, 10);
    EXPECT_EQ(g.m_Min, -2.5f);
    EXPECT_EQ(g.m_Max, 4.0f);
    ASSERT_EQ(g.GetPegCount(), 3);
    EXPECT_EQ(g.GetPeg(1).m_ColBefore, 0x0036B733u);
    EXPECT_EQ(g.GetPeg(1).m_Pos, 0.5f);
    EXPECT_EQ(g.GetPeg(2).m_ColBefore, 0x00FF4040u);
    // The file named does not exist: the scale keeps its own text.
    EXPECT_TRUE(g.m_FileText == VtnString(u"kept.vcs"));
    EXPECT_TRUE(g.m_SecondText == VtnString(u"M;0.25;R\u00e9f \u03a9"));
    EXPECT_EQ(g.m_LegendMode, 2);
    // Version 2 carries the legend mode but no extra value, so the 3.0 set above becomes 0.
    EXPECT_EQ(g.m_ExtraValue, 0.0f);

    // Written again it is a version-3 block that reads back the same.
    MemoryStream out;
    ASSERT_EQ(g.BinSave(out.stream, nullptr, error), 0) << error;
    MemoryStream again(out.bytes);
    ColorGradient back;
    ASSERT_EQ(back.BinReadBlock(again.stream, nullptr, error), 0) << error;
    EXPECT_EQ(back.GetPegCount(), 3);
    EXPECT_TRUE(back.m_SecondText == g.m_SecondText);
}

TEST(ColorGradientStream, BadVersionOrRecordMarkerGivesThree)
{
    ColorGradient g;
    Fill(g);
    const Bytes body = SaveBody(g);
    struct Case {
        size_t at;
        uint8_t value;
    };
    // Versions 4 and 0 lie just outside the accepted 1 to 3. Offsets 1, 14 and 27 are the markers
    // of the special pegs, and 56 + 1 + 13 = 70 is the marker of the second ordinary peg.
    for (Case c : {Case{0, 4}, Case{0, 0}, Case{1, 2}, Case{14, 2}, Case{27, 0}, Case{PegCountAt + 1 + 13, 2}}) {
        Bytes bad = body;
        bad[c.at] = c.value;
        ColorGradient back;
        back.m_Min = -77.0f;
        EXPECT_EQ(ReadBody(back, bad), 3) << c.at;
        if (c.at == 0) {
            EXPECT_EQ(back.m_Min, -77.0f);  // nothing read past the version
        }
    }
    Bytes bad = body;
    bad[0] = 4;
    MemoryStream m(bad);
    ColorGradient back;
    EXPECT_EQ(back.BinRead(m.stream, nullptr, nullptr), 3);
    EXPECT_EQ(m.position, 1);
}

TEST(ColorGradientStream, InterpolationModeOutsideTheTableIsKeptForTheNextSave)
{
    ColorGradient g;
    Bytes body = SaveBody(g);
    // Byte 41 holds the interpolation mode. An unknown value must survive loading and saving
    // unchanged, so reading must not replace it with a default.
    body[41] = 200;
    ColorGradient back;
    ASSERT_EQ(ReadBody(back, body), 0);
    EXPECT_EQ(back.m_Mode, 200);
    EXPECT_EQ(SaveBody(back)[41], 200);
}

TEST(ColorGradientStream, EveryTruncationFailsCleanly)
{
    ColorGradient g;
    Fill(g);
    const Bytes body = SaveBody(g);
    for (size_t n = 0; n < body.size(); ++n) {
        ColorGradient back;
        char error[200] = "";
        EXPECT_EQ(ReadBody(back, Bytes(body.begin(), body.begin() + n), error), 1) << n;
        EXPECT_STREQ(error, "E_PrematureEOF ERROR! Premature end of file!") << n;
    }
    // 30 bytes end inside the third special peg record, which starts at 27; without a buffer the
    // early end is thrown.
    MemoryStream m(Bytes(body.begin(), body.begin() + 30));
    ColorGradient back;
    EXPECT_THROW(back.BinRead(m.stream, nullptr, nullptr), E_PrematureEOF);
}

TEST(ColorGradientStream, CountsAndLengthsAreHeldToTheBlock)
{
    const Bytes block = ReadFixture("scale_v2.blk");
    ASSERT_FALSE(block.empty());
    const size_t pegCount = 7 + PegCountAt;
    const size_t secondText = 7 + 57 + 3 * 13 + 2 + 35;  // tag of the second text
    // Confirms that the computed offset, 140, really lands on a string tag before the cases below
    // damage the bytes around it.
    ASSERT_EQ(block[secondText], 4);

    struct Case {
        size_t at;
        uint8_t value;
    };
    // A count of 200 asks for 200 * 13 = 2600 bytes of pegs. The 4000 filler bytes could supply
    // them, so only the block's own length can stop the read.
    for (Case c : {Case{pegCount, 200}, Case{secondText + 1, 200}, Case{7 + 57 + 3 * 13 + 1, 255}}) {
        Bytes bad = block;
        bad[c.at] = c.value;
        // What follows the block would satisfy the lengths: it must not be read.
        bad.insert(bad.end(), 4000, 1);
        MemoryStream m(bad);
        ColorGradient g;
        char error[200] = "";
        EXPECT_EQ(g.BinReadBlock(m.stream, nullptr, error), 1) << c.at;
        EXPECT_LE(m.position, int64_t(block.size())) << c.at;
    }

    // An unknown string tag is damage, not an empty text.
    Bytes bad = block;
    bad[secondText] = 7;
    MemoryStream m(bad);
    ColorGradient g;
    EXPECT_EQ(g.BinReadBlock(m.stream, nullptr, nullptr), 3);

    // A header that is not a colour-scale block.
    for (size_t at : {4u, 5u}) {
        Bytes other = block;
        other[at] = 13;
        MemoryStream o(other);
        EXPECT_EQ(g.BinReadBlock(o.stream, nullptr, nullptr), 3) << at;
    }
    // The body form with a limit.
    MemoryStream body(Bytes(block.begin() + 7, block.end()));
    EXPECT_EQ(g.BinRead(body.stream, nullptr, nullptr, block.size() - 7), 0);
    MemoryStream shortBody(Bytes(block.begin() + 7, block.end()));
    char error[200] = "";
    // A limit of 60 admits the count at 56 but only three bytes of the first peg record, so
    // reading fails although the stream holds more.
    EXPECT_EQ(g.BinRead(shortBody.stream, nullptr, error, 60), 1);
}

TEST(ColorGradientStream, MoreThan255PegsAreRefusedNotTruncated)
{
    ColorGradient g;
    for (int i = 0; i < 255; ++i)
        g.AddPeg(i, i, i / 255.0f, nullptr, 0);
    const Bytes body = SaveBody(g);
    ColorGradient back;
    ASSERT_EQ(ReadBody(back, body), 0);
    EXPECT_EQ(back.GetPegCount(), 255);

    // The 256th peg no longer fits the one-byte count. Saving has to fail before anything is
    // written, header included, which is why the stream is expected to stay empty.
    g.AddPeg(0, 0, 0.5f, nullptr, 0);
    MemoryStream m;
    char error[200] = "";
    EXPECT_EQ(g.BinSaveBody(m.stream, error), 1);
    EXPECT_STREQ(error, "E_InconsistentValue ERROR! Inconsistent value!");
    EXPECT_EQ(g.BinSave(m.stream, nullptr, error), 1);
    EXPECT_TRUE(m.bytes.empty());
    EXPECT_THROW(g.BinSaveBody(m.stream, nullptr), E_InconsistentValue);
    EXPECT_THROW(g.BinSave(m.stream, nullptr, nullptr), E_InconsistentValue);
    EXPECT_TRUE(m.bytes.empty());
}

TEST(ColorGradientStream, FileTextIsTakenOnlyFromARegularFile)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "colorscale-filetext";
    fs::create_directories(dir);
    const fs::path file = dir / "scale.vcs";
    std::ofstream(file) << "x";
    const fs::path fifo = dir / "pipe.vcs";
    // mkfifo fails if the path exists, and a run that stopped early may have left the pipe behind.
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        fs::path path;
        bool taken;
    };
    // Opening a pipe for reading can block until a writer appears, so the kind of file matters as
    // well as its existence. A path that is not taken is no error: the read still returns 0 and
    // the old text stays.
    for (const Case& c : {Case{file, true}, Case{fifo, false}, Case{dir, false}, Case{dir / "none.vcs", false}}) {
        ColorGradient g;
        g.m_FileText = VtnString::FromUtf8(c.path.c_str());
        const Bytes body = SaveBody(g);
        ColorGradient back;
        back.m_FileText = VtnString(u"before");
        ASSERT_EQ(ReadBody(back, body), 0) << c.path;
        EXPECT_EQ(back.m_FileText == g.m_FileText, c.taken) << c.path;
    }
    fs::remove_all(dir);
}
