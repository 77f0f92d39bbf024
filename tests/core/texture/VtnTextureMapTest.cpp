/*
 * Tests texture projections along three routes: the binary record, text files of reference points,
 * and the camera arithmetic that turns scene points into picture coordinates. FullProjection
 * supplies a projection with unusual values, which SaveRecord and LoadRecord pass through an
 * in-memory stream so that bytes as well as fields can be compared. The file tests write small
 * texts to a temporary folder, read them into a projection and delete them again. The camera tests
 * start from OnPhoto, a photograph with a size but no picture. Where they fill in a camera
 * definition, it has to be computed before points are projected, because computing it sets the
 * matrix, the principal point and the lens that projecting uses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/texture/LensDistortion.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"
#include "tests/core/runtime/EntityMedium.h"
#include "tests/core/texture/PhotoProjection.h"
#include "tests/core/texture/TextureTestFiles.h"

namespace {

const char* const PrematureEOFText = "E_PrematureEOF ERROR! Premature end of file!";

// An empty TMPDIR counts as unset. Nothing in the result is unique to a process, so two tests that
// may run at the same time need different names.
std::string TempPath(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
}

// A projection of a photograph of the given size in pixels.
std::unique_ptr<VtnTextureMap> OnPhoto(int width, int height)
{
    // Only the size is set and no picture is loaded: the camera arithmetic needs the pixel counts,
    // not the pixels.
    auto* photo = new VtnTexture;
    photo->m_Width = width;
    photo->m_Height = height;
    return std::unique_ptr<VtnTextureMap>(MakeProjection(ProjectionPerspective, photo, GVector3(), Matrix3x4()));
}

// A failed save is recorded without ending the caller, because EXPECT does not return. The bytes
// written so far are still handed back.
Bytes SaveRecord(VtnTextureMap& map)
{
    // 64 KiB has to hold the largest record saved here, including one with a small embedded
    // picture.
    EntityMedium m(1u << 16);
    char error[200] = "x";
    EXPECT_EQ(map.SaveInExternalFile(m.stream, nullptr, error, 1), 0) << error;
    return m.Written();
}

// What one load leaves behind: the projection or null, the message, and how far the stream was
// read.
struct LoadedMap {
    std::unique_ptr<VtnTextureMap> map;
    std::string error;
    uint32_t position = 0;
};

LoadedMap LoadRecord(const Bytes& bytes)
{
    EntityMedium m(bytes);
    // Filled with a text beforehand, so a test that expects an empty message after a good load
    // also proves that the loader cleared it.
    char error[200] = "stale";
    LoadedMap back;
    back.map.reset(VtnTextureMap::LoadFromExternalFile(m.stream, nullptr, error));
    back.error = error;
    // The stream position is kept because a reader that stops early or runs on would spoil
    // whatever follows the record, even if the fields look right.
    back.position = m.file.m_Position;
    return back;
}

// Every field of the record set to something other than its default.
std::unique_ptr<VtnTextureMap> FullProjection()
{
    auto map = std::make_unique<VtnTextureMap>();
    map->m_ProjectionType = ProjectionSpherical;
    // The name holds a character outside the 8-bit range and so has to be stored wide, while the
    // second point's name is narrow. One record thus covers both forms of string.
    auto* p = new VtnTexRefPoint(VtnString(u"Ecke \u00e9\u4e2d"), 1.5, -2.25, 3.0, 0.25, 0.75);
    p->w = 0.125;
    p->m_Direction = GVector3(0, 0, -1);
    map->m_RefPoints.RecordNewElm_I(p);
    map->m_RefPoints.RecordNewElm_I(new VtnTexRefPoint(VtnString("P2"), 4, 5, 6, 0.5, 0.5));
    map->m_CameraMatrix = Matrix3x4(Matrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9), GVector3(10, 11, 12));
    map->m_Cx = 0.45;
    map->m_Cy = 0.55;
    map->m_Shift = GVector3(-1, -2, -3);
    map->m_OcclusionMode = 1;
    map->m_Lens = new LensDistortion;
    map->m_Lens->m_Kind = 1;
    map->m_Lens->m_Count = 3;
    map->m_Lens->m_K[0] = 0.01;
    map->m_Lens->m_K[2] = -0.5;
    // The square of sensor height over width: with the 24 by 16 sensor set below, (16 / 24)^2 =
    // 4/9.
    map->m_Lens->m_Aspect = 4.0 / 9.0;
    map->m_Lens->m_CentreX = 0.001;
    VtnTextureMap::CamDef& d = map->m_CamDef;
    d.m_Origin = GPointDouble(7, 8, 9);
    d.m_Convention = 2;
    d.m_Unit = 1;
    d.m_Omega = 1;
    d.m_Phi = 2;
    d.m_Kappa = 3;
    d.m_Focal = 35;
    d.m_PixelSize = 0.006f;
    d.m_Sensor[0] = 24;
    d.m_Sensor[1] = 16;
    d.m_Ppa[0] = 0.1f;
    d.m_Ppa[1] = -0.2f;
    // Four vertices at x = 2, 4, 6, 8 with y = -0.01, -0.04, -0.09, -0.16. The count matters to
    // the damaged-record test, which works out its offsets from the end with 4 vertices of 24
    // bytes.
    for (int i = 1; i <= 4; ++i)
        d.m_Distortion.InsertLast(GPointDouble(i * 2.0, -0.01 * i * i, 0), -1.0f);
    return map;
}

}  // namespace

TEST(VtnTextureMap, VersionTwoRecordRoundTripsByteForByte)
{
    auto map = FullProjection();
    const Bytes first = SaveRecord(*map);
    const LoadedMap back = LoadRecord(first);
    // The load must stop the test if it failed, since the lines after it dereference the
    // projection.
    ASSERT_TRUE(back.map) << back.error;
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.position, first.size());
    // Saving the loaded projection again also covers stored fields that have no check of their own
    // below: one that was lost or changed would alter the bytes.
    EXPECT_EQ(SaveRecord(*back.map), first);

    const VtnTextureMap& got = *back.map;
    EXPECT_EQ(got.m_ProjectionType, ProjectionSpherical);
    ASSERT_EQ(got.m_RefPoints.m_Count, 2u);
    EXPECT_EQ(std::u16string(got.m_RefPoints.GetAt(0)->m_Name.m_Wide), u"Ecke \u00e9\u4e2d");
    EXPECT_EQ(got.m_RefPoints.GetAt(0)->w, 0.125);
    EXPECT_EQ(got.m_RefPoints.GetAt(0)->m_Direction.z, -1.0);
    // Row and column count from 0 and the matrix is filled row by row, so m12 is the last entry of
    // the second row: 6 of 1 to 9.
    EXPECT_EQ(got.m_CameraMatrix.R.m12, 6.0);
    EXPECT_EQ(got.m_Shift.z, -3.0);
    EXPECT_EQ(got.m_OcclusionMode, 1);
    ASSERT_NE(got.m_Lens, nullptr);
    EXPECT_EQ(got.m_Lens->m_K[2], -0.5);
    EXPECT_EQ(got.m_CamDef.m_Convention, 2);
    EXPECT_EQ(got.m_CamDef.m_Sensor[1], 16.0f);
    EXPECT_EQ(got.m_CamDef.m_Distortion.GetNumber(), 4ul);
    EXPECT_EQ(got.m_CamDef.m_Distortion.GetElm(3)->y, -0.16);
}

TEST(VtnTextureMap, RecordWithAnEmbeddedPhotographRoundTripsByteForByte)
{
    const std::string path = TempPath("record-photo.png");
    ASSERT_TRUE(WriteTestPng(path, 6, 5, 4));
    Bytes first;
    {
        // Declared before both projections, so it is destroyed after them. Their texture still
        // refers to the manager when its last reference goes.
        CountingTextureManager manager;
        auto map = FullProjection();
        VtnTextureMap photo(VtnString::FromUtf8(path.c_str()), &manager, ProjectionPerspective);
        ASSERT_NE(photo.m_Texture, nullptr);
        map->m_Texture = photo.m_Texture;
        // Both projections now hold the one texture and each gives up a reference when destroyed.
        // Without this extra count the second would release a texture that is already gone.
        map->m_Texture->IncrementRefCnt();
        first = SaveRecord(*map);
    }
    std::remove(path.c_str());  // the record holds the picture itself
    const LoadedMap back = LoadRecord(first);
    ASSERT_TRUE(back.map) << back.error;
    ASSERT_NE(back.map->m_Texture, nullptr);
    // The loaded projection is the only holder, so the count is exactly 1.
    EXPECT_EQ(back.map->m_Texture->GetRefCnt(), 1);
    EXPECT_EQ(back.map->m_Texture->m_Width, 5);
    // A texture read from a stream keeps the base name of its file; beyond
    // that the record is written back as it was read.
    const Bytes second = SaveRecord(*back.map);
    // The length of the path up to and including the last slash, which is what the second record
    // lacks. For /tmp/record-photo.png that is 5.
    const std::size_t folder = path.rfind('/') + 1;
    ASSERT_EQ(second.size() + folder, first.size());
    // The records differ in the path and its length near the front. The base name has 16
    // characters and ends well before offset 40 in the second record; from there on the first
    // holds the same bytes, shifted by the folder's length.
    EXPECT_TRUE(std::equal(second.begin() + 40, second.end(), first.begin() + 40 + folder));
    // The second record already has the short name, so from here on loading and saving must change
    // nothing at all.
    const LoadedMap again = LoadRecord(second);
    ASSERT_TRUE(again.map) << again.error;
    EXPECT_EQ(SaveRecord(*again.map), second);
}

// The record is put together by hand because saving writes version 2. The order and width of each
// value below are therefore the format itself, and must stay as they are for old records to remain
// readable.
TEST(VtnTextureMap, VersionOneRecordEndsAfterTheLensAndKeepsTheDefaultDefinition)
{
    Bytes b;
    AppendValue<uint8_t>(b, 1);  // version
    AppendValue<uint8_t>(b, 0);  // no photograph
    AppendValue<uint32_t>(b, 1);
    // Nine doubles belong to the one point: x, y, z, u and v first, the rest 0. The name follows
    // them.
    for (double v : {1.0, 2.0, 3.0, 0.25, 0.5, 0.0, 0.0, 0.0, 0.0})
        AppendValue<double>(b, v);
    AppendValue<uint8_t>(b, 1);  // narrow name of 1-byte length
    AppendValue<uint8_t>(b, 2);
    Append(b, "A7", 2);
    // Twelve doubles for the camera matrix, the nine of the rotation first. Indices 0, 4 and 8 are
    // its diagonal, so it becomes 2 times the identity with no translation.
    for (int i = 0; i < 12; ++i)
        AppendValue<double>(b, i == 0 || i == 4 || i == 8 ? 2.0 : 0.0);
    // m_Cx and m_Cy, then the three components of m_Shift.
    for (double v : {0.4, 0.6, 1.0, 2.0, 3.0})
        AppendValue<double>(b, v);
    AppendValue<int16_t>(b, 0);
    AppendValue<int32_t>(b, 0);
    AppendValue<uint8_t>(b, 1);  // lens model
    AppendValue<uint8_t>(b, 1);
    // Ten doubles: two, then the seven coefficients, then one more. Index 2 is therefore the first
    // coefficient and comes back as m_K[0] = 0.05; index 9 is the value after the last
    // coefficient.
    for (int i = 0; i < 2 + 7 + 1; ++i)
        AppendValue<double>(b, i == 2 ? 0.05 : (i == 9 ? 1.0 : 0.0));
    // The number of coefficients in use comes first, then the kind.
    AppendValue<uint8_t>(b, 2);
    AppendValue<uint8_t>(b, 1);

    const LoadedMap back = LoadRecord(b);
    ASSERT_TRUE(back.map) << back.error;
    // The reader must stop right after the lens. If it looked for a camera definition as in
    // version 2, it would run past the end of these bytes.
    EXPECT_EQ(back.position, b.size());
    const VtnTextureMap& map = *back.map;
    EXPECT_EQ(map.m_Texture, nullptr);
    ASSERT_EQ(map.m_RefPoints.m_Count, 1u);
    EXPECT_STREQ(map.m_RefPoints.GetAt(0)->m_Name.m_Char, "A7");
    EXPECT_EQ(map.m_CameraMatrix.R.m11, 2.0);
    EXPECT_EQ(map.m_Cy, 0.6);
    EXPECT_EQ(map.m_Shift.x, 1.0);
    EXPECT_EQ(map.m_OcclusionMode, 0);
    ASSERT_NE(map.m_Lens, nullptr);
    EXPECT_EQ(map.m_Lens->m_K[0], 0.05);
    EXPECT_EQ(map.m_Lens->m_Count, 2);
    // The default camera definition: all 0, angles in grads.
    EXPECT_EQ(map.m_CamDef.m_Unit, 2);
    EXPECT_EQ(map.m_CamDef.m_Focal, 0.0f);
    EXPECT_EQ(map.m_CamDef.m_Distortion.GetNumber(), 0ul);
    // Written again, it becomes a version 2 record.
    EXPECT_EQ(SaveRecord(*back.map)[0], 2);
}

TEST(VtnTextureMap, DamagedRecordsGiveNullAndTheError)
{
    auto map = FullProjection();
    const Bytes full = SaveRecord(*map);
    // Each shorter prefix is tried, from the empty stream to one byte missing, so the end of the
    // data falls once inside or before each value of the record. All of them must give the same
    // error and no projection.
    for (std::size_t n = 0; n < full.size(); ++n) {
        const LoadedMap back = LoadRecord(Bytes(full.begin(), full.begin() + n));
        ASSERT_FALSE(back.map) << n;
        ASSERT_EQ(back.error, PrematureEOFText) << n;
    }
    struct Case {
        const char* name;
        std::size_t offset;
        uint8_t value;
        const char* error;
    };
    // Offsets in the record: version 0, photo flag 1, point count 2; from
    // the end: the distortion polyline of 4 vertices, the rest of the camera
    // definition, the lens record.
    const std::size_t lensFlag = full.size() - (9 + 4 * 24) - 84 - 83 - 1;
    // Offset 5 is the high byte of the 4-byte point count, so 0x7F turns 2 points into 2130706434,
    // which must end as a premature end of file. In the lens record the version follows the flag,
    // and 80 bytes of doubles lie between it and the coefficient count, hence 1 + 1 + 80 = 82.
    // Eight is one more than the seven coefficients there is room for.
    const Case cases[] = {
        {"version 3", 0, 3, "E_VersionFormat"},
        {"version 0", 0, 0, "E_VersionFormat"},
        {"a huge point count", 5, 0x7F, PrematureEOFText},
        {"lens version 2", lensFlag + 1, 2, "E_VersionFormat"},
        {"eight coefficients", lensFlag + 82, 8, "E_UnknownFormat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so exactly one byte is wrong at a time.
        Bytes b = full;
        b[c.offset] = c.value;
        const LoadedMap back = LoadRecord(b);
        EXPECT_FALSE(back.map);
        EXPECT_NE(back.error.find(c.error), std::string::npos) << back.error;
    }
}

// --- Reference-point files -------------------------------------------------

namespace {

// Gives an empty string both for an empty file and for one that cannot be opened; a caller cannot
// tell them apart.
std::string ReadAll(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    std::string s;
    // The character is held in an int because EOF has to stay distinct from the byte 0xFF, which
    // does occur in the files here.
    for (int c; (c = std::fgetc(f)) != EOF;)
        s.push_back(char(c));
    std::fclose(f);
    return s;
}

// Returns nothing because ASSERT needs a void function. A failed ASSERT leaves only this helper
// and the calling test goes on.
void WriteAllBytes(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Writes the low byte first and no byte order mark, whatever the machine's own order: U+00E9
// becomes the bytes E9 00.
std::string Utf16(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(char(c & 0xFF));
        out.push_back(char(c >> 8));
    }
    return out;
}

}  // namespace

TEST(VtnTextureMapFiles, HandWrittenUtf16FileGivesNamesWithoutTabOrLineEnd)
{
    const std::string path = TempPath("refpoints-hand.txt");
    // Lines with 5, 6 or 8 tabs can be points, those with 4 or 7 are skipped, and so is one whose
    // fields are not numbers. That leaves 4 of the 7 lines. The line ends differ as well: CR LF, a
    // single LF, a single CR, and none after the last line, which must still be read.
    std::u16string text = u"1\t2\t3\t0.5\t0.25\tP1\r\n"
                          u"1\t2\t3\t4\t5\t6\t7\tseven tabs are skipped\r\n"
                          u"1\t2\t3\t4\tfour tabs are skipped\n"
                          u"-1.5\t2e2\t3\t0.1\t0.9\t\u00e9t\u00e9\n"
                          u"x\ty\tz\tu\tv\tnot numbers\n"
                          u"10\t20\t30\t0.2\t0.3\t0\t0\t-1\tdirected\r"
                          u"4\t5\t6\t0.7\t0.8\textra\tlast";
    WriteAllBytes(path, Utf16(text));
    VtnTextureMap map;
    map.ReadRefPoints(VtnString::FromUtf8(path.c_str()));
    ASSERT_EQ(map.m_RefPoints.m_Count, 4u);
    const VtnTexRefPoint& p1 = *map.m_RefPoints.GetAt(0);
    EXPECT_EQ(p1.x, 1.0);
    EXPECT_EQ(p1.z, 3.0);
    EXPECT_EQ(p1.u, 0.5);
    EXPECT_EQ(p1.v, 0.25);
    EXPECT_EQ(std::u16string(p1.m_Name.m_Wide), u"P1");
    // The field is written 2e2, so exponents have to be understood.
    EXPECT_EQ(map.m_RefPoints.GetAt(1)->y, 200.0);
    EXPECT_EQ(std::u16string(map.m_RefPoints.GetAt(1)->m_Name.m_Wide), u"\u00e9t\u00e9");
    const VtnTexRefPoint& directed = *map.m_RefPoints.GetAt(2);
    // With 8 tabs the three fields after u and v are the direction, and the name comes last.
    EXPECT_EQ(directed.m_Direction.z, -1.0);
    EXPECT_EQ(std::u16string(directed.m_Name.m_Wide), u"directed");
    // Six tabs: the name is what follows the last one.
    EXPECT_EQ(std::u16string(map.m_RefPoints.GetAt(3)->m_Name.m_Wide), u"last");
    std::remove(path.c_str());
}

TEST(VtnTextureMapFiles, ReadAndSaveRoundTripWithoutEmptyLines)
{
    const std::string first = TempPath("refpoints-a.txt"), second = TempPath("refpoints-b.txt");
    // The input has five numbers in each line. Saving writes eight, adding the direction as zeros,
    // so the first output differs from its input and only later ones can be equal.
    WriteAllBytes(first, Utf16(u"1\t2\t3\t0.5\t0.25\tP1\r\n4\t5\t6\t0.75\t0.125\tP\u00e92\r\n"));
    VtnTextureMap map;
    map.ReadRefPoints(VtnString::FromUtf8(first.c_str()));
    map.SaveRefPoints(VtnString::FromUtf8(second.c_str()));
    const std::string saved = ReadAll(second);
    // Fixed notation with 15 decimals, and CR LF after each line including the last.
    EXPECT_EQ(saved, Utf16(u"1.000000000000000\t2.000000000000000\t3.000000000000000\t0.500000000000000\t"
                           u"0.250000000000000\t0.000000000000000\t0.000000000000000\t0.000000000000000\tP1\r\n"
                           u"4.000000000000000\t5.000000000000000\t6.000000000000000\t0.750000000000000\t"
                           u"0.125000000000000\t0.000000000000000\t0.000000000000000\t0.000000000000000\tP\u00e92\r\n"));
    // Read back and saved again, nothing changes and no line is added.
    VtnTextureMap again;
    again.ReadRefPoints(VtnString::FromUtf8(second.c_str()));
    ASSERT_EQ(again.m_RefPoints.m_Count, 2u);
    // The first file is written over on purpose: its old short lines must be gone completely for
    // the comparison to hold.
    again.SaveRefPoints(VtnString::FromUtf8(first.c_str()));
    EXPECT_EQ(ReadAll(first), saved);
    std::remove(first.c_str());
    std::remove(second.c_str());
}

TEST(VtnTextureMapFiles, EightBitFilesLongLinesAndMissingFilesAreHandled)
{
    const std::string path = TempPath("refpoints-8bit.txt");
    // An 8-bit file: read again as such when UTF-16 gives nothing.
    WriteAllBytes(path, "1\t2\t3\t0.5\t0.5\tLatin\xe9\r\n" + std::string(5000, '7') + "\t\t\t\t\t\n"
                            + "1\t2\t3\t0.5\t0.5\t" + std::string(3000, 'n') + "\n");
    VtnTextureMap map;
    map.ReadRefPoints(VtnString::FromUtf8(path.c_str()));
    // Only the first point is certain. How many points the two overlong lines yield is left open,
    // and the loop below limits just the length of their names.
    ASSERT_GE(map.m_RefPoints.m_Count, 1u);
    EXPECT_EQ(std::u16string(map.m_RefPoints.GetAt(0)->m_Name.m_Wide), u"Latin\u00e9");
    // A name beyond the piece length is cut where the piece ends.
    for (unsigned long i = 1; i < map.m_RefPoints.m_Count; ++i)
        EXPECT_LT(VtnString::Length(map.m_RefPoints.GetAt(i)->m_Name.m_Wide), 1000u);

    // A file that cannot be opened must leave the points already held as they are, so the count is
    // taken before the attempt.
    const unsigned long count = map.m_RefPoints.m_Count;
    map.ReadRefPoints(VtnString::FromUtf8(TempPath("no-such-refpoints.txt").c_str()));
    EXPECT_EQ(map.m_RefPoints.m_Count, count);
    const std::string unwritable = TempPath("no-such-folder/refpoints.txt");
    map.SaveRefPoints(VtnString::FromUtf8(unwritable.c_str()));
    // The folder does not exist, so no file can appear. The save has to return quietly rather than
    // end the test.
    EXPECT_EQ(ReadAll(unwritable), "");
    std::remove(path.c_str());
}

// Feeds 50 files of 3000 pseudo-random bytes to the reader. The seed is fixed and runs on from
// file to file, so the files differ from each other but are the same in every run, and a failure
// can be repeated.
TEST(VtnTextureMapFiles, RandomBytesNeverCrashTheReader)
{
    const std::string path = TempPath("refpoints-noise.txt");
    uint32_t seed = 99;
    for (int round = 0; round < 50; ++round) {
        std::string bytes;
        for (int i = 0; i < 3000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods.
            const uint8_t b = uint8_t(seed >> 24);
            // Plenty of tabs, digits and line ends.
            bytes.push_back(b < 40 ? '\t' : b < 50 ? '\n' : b < 150 ? char('0' + b % 10) : char(b));
        }
        WriteAllBytes(path, bytes);
        VtnTextureMap map;
        map.ReadRefPoints(VtnString::FromUtf8(path.c_str()));
        // A long run of digits can be too large for a double. Whatever the noise holds, a point
        // that is kept must not have an infinite or undefined x.
        for (unsigned long i = 0; i < map.m_RefPoints.m_Count; ++i)
            EXPECT_TRUE(std::isfinite(map.m_RefPoints.GetAt(i)->x));
    }
    std::remove(path.c_str());
}

// --- Camera definitions and projection --------------------------------------

TEST(VtnTextureMapCamera, PixelSizeCompletesTheSensorAndPlacesThePrincipalPoint)
{
    auto map = OnPhoto(3000, 2000);
    VtnTextureMap::CamDef& d = map->m_CamDef;
    d.m_Focal = 50;
    d.m_PixelSize = 0.01f;
    d.m_Ppa[0] = 0.6f;
    d.m_Ppa[1] = -0.4f;
    d.m_Unit = 1;
    d.m_Origin = GPointDouble(10, 20, 1000);
    GPointDouble origin;
    GVector3 direction;
    ASSERT_EQ(map->ComputeTransformation(origin, direction), 0);
    // 3000 pixels of 0.01 make 30, and 2000 make 20. The computation writes the missing sensor
    // size back into the definition.
    EXPECT_FLOAT_EQ(d.m_Sensor[0], 30.0f);
    EXPECT_FLOAT_EQ(d.m_Sensor[1], 20.0f);
    // The offset of the principal point is divided by the sensor size and counted from the middle:
    // 0.5 + 0.6 / 30 = 0.52. The second component changes its sign, because v grows downwards in
    // the picture, so -0.4 also gives 0.5 + 0.4 / 20 = 0.52.
    EXPECT_NEAR(map->m_Cx, 0.5 + 0.6 / 30, 1e-7);
    EXPECT_NEAR(map->m_Cy, 0.5 + 0.4 / 20, 1e-7);
    EXPECT_EQ(origin.z, 1000.0);
    EXPECT_NEAR(direction.z, -1.0, 1e-12);
    // Straight below the camera is the principal point; 150 to the side at
    // depth 1000 is 150 / 1000 x 50 / 30 photograph widths away.
    double uv[2];
    EXPECT_TRUE(map->ProjectPtToImage(GPointDouble(10, 20, 0), uv, 0));
    EXPECT_NEAR(uv[0], map->m_Cx, 1e-12);
    EXPECT_NEAR(uv[1], map->m_Cy, 1e-12);
    // 150 along x gives u = 0.52 + 0.25 = 0.77, and 120 against y gives v = 0.52 + 0.3 = 0.82.
    EXPECT_TRUE(map->ProjectPtToImage(GPointDouble(160, 20 - 120, 0), uv, 0));
    EXPECT_NEAR(uv[0], map->m_Cx + 0.15 * 50 / 30, 1e-9);
    EXPECT_NEAR(uv[1], map->m_Cy + 0.12 * 50 / 20, 1e-9);
    // 990 to the side gives u = 0.52 + 0.99 * 50 / 30 = 2.17, far beyond the right edge at 1, so
    // the answer is false.
    EXPECT_FALSE(map->ProjectPtToImage(GPointDouble(1000, 20, 0), uv, 0));
}

TEST(VtnTextureMapCamera, IncompleteOrInconsistentDefinitionsGiveTheirStatus)
{
    struct Case {
        const char* name;
        float focal, pixel, width, height;
        short convention;
        long status;
    };
    // Status 1 means that something is missing, 2 that the sizes contradict each other and 3 that
    // the convention is unknown. In the third case 30 / 3000 = 0.01 but 25 / 2000 = 0.0125, so the
    // pixels would not be square. In the last two a single side is enough: 20 / 2000 = 0.01 gives
    // the pixel size, and that gives the width of 30.
    const Case cases[] = {
        {"sensor 36 against 3000 pixels of 0.01", 50, 0.01f, 36, 0, 0, 2},
        {"height against the pixel size", 50, 0.01f, 0, 25, 0, 2},
        {"width and height of different pixels", 50, 0, 30, 25, 0, 2},
        {"no focal length", 0, 0.01f, 0, 0, 0, 1},
        {"no size at all", 50, 0, 0, 0, 0, 1},
        {"unknown convention", 50, 0.01f, 0, 0, 3, 3},
        {"only the height", 50, 0, 0, 20, 1, 0},
        {"only the width", 50, 0, 30, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = OnPhoto(3000, 2000);
        VtnTextureMap::CamDef& d = map->m_CamDef;
        d.m_Focal = c.focal;
        d.m_PixelSize = c.pixel;
        d.m_Sensor[0] = c.width;
        d.m_Sensor[1] = c.height;
        d.m_Convention = c.convention;
        d.m_Origin = GPointDouble(1, 2, 3);
        // The matrix and both results start with other values, so the zeros and the identity
        // expected after a failure can only come from a reset.
        map->m_CameraMatrix.t = GVector3(5, 5, 5);
        GPointDouble origin(9, 9, 9);
        GVector3 direction(9, 9, 9);
        EXPECT_EQ(map->ComputeTransformation(origin, direction), c.status);
        if (c.status != 0) {
            EXPECT_EQ(origin.x, 0.0);
            EXPECT_EQ(direction.z, 0.0);
            EXPECT_TRUE(map->m_CameraMatrix.R.IsIdentity());
            EXPECT_EQ(map->m_CameraMatrix.t.x, 0.0);
        } else {
            // The three inputs that succeed describe the same camera, so they must all be
            // completed to the same sensor and pixel size.
            EXPECT_FLOAT_EQ(d.m_Sensor[0], 30.0f);
            EXPECT_FLOAT_EQ(d.m_Sensor[1], 20.0f);
            EXPECT_FLOAT_EQ(d.m_PixelSize, 0.01f);
        }
    }
}

TEST(VtnTextureMapCamera, DistortionTableBecomesALensModelThatReproducesIt)
{
    auto map = OnPhoto(3000, 2000);
    VtnTextureMap::CamDef& d = map->m_CamDef;
    d.m_Focal = 50;
    d.m_PixelSize = 0.01f;
    d.m_Origin = GPointDouble(0, 0, 100);
    // Barrel distortion of -0.0001 r^3 (sensor units), sampled every 2 units.
    for (int i = 0; i <= 9; ++i) {
        // x is the distance from the axis and y the displacement there. The first sample lies at
        // distance 0 and says nothing about the curve, which leaves nine of the ten.
        const double r = 2.0 * i;
        d.m_Distortion.InsertLast(GPointDouble(r, -0.0001 * r * r * r, 0), -1.0f);
    }
    GPointDouble origin;
    GVector3 direction;
    ASSERT_EQ(map->ComputeTransformation(origin, direction), 0);
    ASSERT_NE(map->m_Lens, nullptr);
    EXPECT_EQ(map->m_Lens->m_Kind, 1);
    EXPECT_EQ(map->m_Lens->m_Count, 4);  // nine samples with a distance
    // The lens works in units of the sensor width, so the aspect is the squared ratio of the
    // sides, (20 / 30)^2.
    EXPECT_NEAR(map->m_Lens->m_Aspect, 4.0 / 9.0, 1e-12);
    // A point 12 sensor units off the axis along x moves inwards by 0.1728.
    double x = 12.0 / 30, y = 0.0;
    // The results go back into the same variables. 12 / 30 = 0.4 goes in, and 0.0001 * 12^3 =
    // 0.1728 is the shift expected after scaling back by 30. The tolerance is wide because the
    // model is fitted to samples.
    map->m_Lens->Apply(x, y, x, y);
    EXPECT_NEAR(x * 30, 12 - 0.1728, 2e-3);

    // Fewer than six samples with a distance: no model.
    d.m_Distortion.Clear();
    // Six samples, but the one at distance 0 does not count, so five remain. The model from the
    // first computation must be removed, not left in place.
    for (int i = 0; i <= 5; ++i)
        d.m_Distortion.InsertLast(GPointDouble(2.0 * i, -0.01 * i, 0), -1.0f);
    ASSERT_EQ(map->ComputeTransformation(origin, direction), 0);
    EXPECT_EQ(map->m_Lens, nullptr);
}

TEST(VtnTextureMapCamera, SphericalStraightAheadIsTheMiddleOfTheWrappedPicture)
{
    auto map = OnPhoto(4000, 2000);
    map->m_ProjectionType = ProjectionSpherical;
    double uv[2] = {-1, -1};
    // The matrix is untouched, so scene axes are camera axes and x points straight ahead.
    EXPECT_TRUE(map->ProjectPtToImage(GPointDouble(5, 0, 0), uv, 0));
    EXPECT_DOUBLE_EQ(uv[0], 0.5);
    EXPECT_DOUBLE_EQ(uv[1], -0.5);
    // A quarter turn to the left and half-way up.
    EXPECT_TRUE(map->ProjectPtToImage(GPointDouble(0, 1, -1), uv, 0));
    // 90 of 360 degrees takes u from 0.5 to 0.25, and 45 of 180 degrees takes v from -0.5 to
    // -0.25.
    EXPECT_DOUBLE_EQ(uv[0], 0.25);
    EXPECT_DOUBLE_EQ(uv[1], -0.25);
    // Behind the camera the modes pick the side of the seam.
    EXPECT_TRUE(map->ProjectPtToImage(GPointDouble(-1, 1e-9, 0), uv, 1));
    // One and the same point gives u near 1 or near 0 depending on the mode, a full picture width
    // apart.
    EXPECT_NEAR(uv[0], 1.0, 1e-6);
    EXPECT_TRUE(map->ProjectPtToImage(GPointDouble(-1, 1e-9, 0), uv, -1));
    EXPECT_NEAR(uv[0], 0.0, 1e-6);
}

TEST(VtnTextureMapCamera, LensCannotFoldAFarPointBackIntoThePicture)
{
    auto map = OnPhoto(1000, 1000);
    // The camera frame is the world shifted so that z is the depth 1.
    map->m_Shift = GVector3(0, 0, 1);
    map->m_Lens = new LensDistortion;
    map->m_Lens->m_Kind = 1;
    map->m_Lens->m_Count = 2;
    // The distorted distance r (1 - 0.6 r) grows only up to r = 0.83 and then shrinks again.
    // Farther points would come back into the picture if only the distorted position were tested.
    map->m_Lens->m_K[1] = -0.6;  // factor 1 - 0.6 r
    double uv[2] = {-7, -7};
    // 1.5 off the axis lands at 1.5 x 0.1 + 0.5 = 0.65, inside.
    EXPECT_FALSE(map->ProjectPtToImage(GPointDouble(1.5, 0, 0), uv, 0));
    // A refused point leaves the result as it was.
    EXPECT_EQ(uv[0], -7.0);
    // Inside the picture the model applies as it is.
    EXPECT_TRUE(map->ProjectPtToImage(GPointDouble(0.25, 0, 0), uv, 0));
    // 0.5 + 0.25 * 0.85 = 0.7125.
    EXPECT_NEAR(uv[0], 0.5 + 0.25 * (1 - 0.6 * 0.25), 1e-12);
    // Just outside, with a displacement smaller than at the picture's corner
    // and a distorted position inside, the point stays.
    EXPECT_TRUE(map->ProjectPtToImage(GPointDouble(0.55, 0, 0), uv, 0));
    // Without the lens u would be 1.05. The shift is 0.6 * 0.55^2 = 0.1815, less than the 0.6 *
    // 0.5 = 0.3 at the corner, and the distorted position is 0.5 + 0.55 * 0.67 = 0.8685.
    EXPECT_NEAR(uv[0], 0.5 + 0.55 * (1 - 0.6 * 0.55), 1e-12);
}

TEST(VtnTextureMapCamera, MovingTheObjectMovesTheCameraAndItsDefinition)
{
    struct Case {
        short convention, unit;
        double omega, phi, kappa;
    };
    // Each case has its own convention and its own angle unit, because carrying the camera along
    // means expressing the turned rotation again in exactly those terms.
    const Case cases[] = {{0, 1, 5, -8, 30}, {1, 2, 10, 3, -40}, {2, 0, 0.1, -0.05, 0.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.convention);
        auto map = OnPhoto(3000, 2000);
        VtnTextureMap::CamDef& d = map->m_CamDef;
        d.m_Focal = 50;
        d.m_PixelSize = 0.01f;
        d.m_Origin = GPointDouble(10, 20, 500);
        d.m_Convention = c.convention;
        d.m_Unit = c.unit;
        d.m_Omega = c.omega;
        d.m_Phi = c.phi;
        d.m_Kappa = c.kappa;
        map->m_RefPoints.RecordNewElm_I(new VtnTexRefPoint(VtnString("A"), 1, 2, 3, 0.5, 0.5));
        GPointDouble origin;
        GVector3 direction;
        ASSERT_EQ(d.ComputeCamera(*map, origin, direction), 0);
        // 300 along the viewing direction and a little to the side. A point exactly on the axis
        // would not show a wrong turn about that axis.
        const GPointDouble probe = origin + direction * 300.0 + GVector3(15, -10, 5);
        double before[2], after[2];
        map->ProjectPtToImage(probe, before, 0);

        Matrix3x4 turn(GPointDouble(0, 0, 0), GPointDouble(1, 1, 1), 40.0, 1);
        turn.t = turn.t + GVector3(7, -3, 2);
        *map *= turn;
        *map += GVector3(1, 2, 3);
        // The same two steps in the same order as applied to the projection: first the turn with
        // its own translation, then the shift.
        const GPointDouble moved = turn * probe + GVector3(1, 2, 3);
        // This projection uses the matrix as the two operators left it. The one further down
        // repeats the check after the matrix has been computed again from the definition, so both
        // have to be moved alike.
        map->ProjectPtToImage(moved, after, 0);
        EXPECT_NEAR(after[0], before[0], 1e-9);
        EXPECT_NEAR(after[1], before[1], 1e-9);
        const GPointDouble p = map->m_RefPoints.GetAt(0)->Scene();
        const GPointDouble expected = turn * GPointDouble(1, 2, 3) + GVector3(1, 2, 3);
        EXPECT_NEAR((p - expected).Norm(), 0.0, 1e-12);
        // The definition was carried along: computed anew it gives the same
        // view.
        EXPECT_EQ(d.m_Unit, c.unit);
        const GPointDouble o = turn * GPointDouble(10, 20, 500) + GVector3(1, 2, 3);
        EXPECT_NEAR((d.m_Origin - o).Norm(), 0.0, 1e-9);
        ASSERT_EQ(d.ComputeCamera(*map, origin, direction), 0);
        map->ProjectPtToImage(moved, after, 0);
        EXPECT_NEAR(after[0], before[0], 1e-9);
        EXPECT_NEAR(after[1], before[1], 1e-9);
    }
}

TEST(VtnTextureMap, CopiesShareThePhotographAndOwnTheRest)
{
    auto map = FullProjection();
    auto* photo = new VtnTexture;
    // The photograph is put into the field directly, so the reference that the projection gives up
    // at its end has to be counted by hand.
    photo->IncrementRefCnt();
    map->m_Texture = photo;
    {
        VtnTextureMap copy(*map);
        EXPECT_EQ(copy.m_Texture, photo);
        EXPECT_EQ(photo->GetRefCnt(), 2);
        ASSERT_EQ(copy.m_RefPoints.m_Count, 2u);
        // Different addresses prove that points and lens were duplicated. Shared ones would be
        // freed twice.
        EXPECT_NE(copy.m_RefPoints.GetAt(0), map->m_RefPoints.GetAt(0));
        EXPECT_NE(copy.m_Lens, map->m_Lens);
        EXPECT_EQ(copy.m_Lens->m_K[2], -0.5);
        EXPECT_EQ(copy.m_CamDef.m_Distortion.GetNumber(), 4ul);
        // Assigning a projection with fewer points and no lens.
        VtnTextureMap plain;
        plain.m_RefPoints.RecordNewElm_I(new VtnTexRefPoint(VtnString("only"), 0, 0, 0, 0, 0));
        // The target holds two points, a lens and a distortion table, so the assignment has to
        // clear away as well as copy.
        copy = plain;
        EXPECT_EQ(copy.m_RefPoints.m_Count, 1u);
        EXPECT_EQ(copy.m_Lens, nullptr);
        EXPECT_EQ(copy.m_Texture, photo);  // the other had none: kept
        EXPECT_EQ(copy.m_CamDef.m_Unit, 2);
    }
    // The copy gave its reference back when it ended, and the photograph lives on for the first
    // projection.
    EXPECT_EQ(photo->GetRefCnt(), 1);
}

TEST(VtnTextureMap, ProjectionsOfOneFileShareTheRegisteredPhotograph)
{
    const std::string path = TempPath("projection-photo.png");
    ASSERT_TRUE(WriteTestPng(path, 4));
    // Lives outside the inner block, so it outlasts the projections whose textures are registered
    // with it.
    CountingTextureManager manager;
    const VtnString file = VtnString::FromUtf8(path.c_str());
    {
        VtnTextureMap a(file, &manager, ProjectionPerspective);
        VtnTextureMap b(file, &manager, ProjectionSpherical);
        ASSERT_NE(a.m_Texture, nullptr);
        // The second projection finds the texture already registered for this file and adds a
        // reference instead of making another.
        EXPECT_EQ(a.m_Texture, b.m_Texture);
        EXPECT_EQ(a.m_Texture->GetRefCnt(), 2);
        EXPECT_EQ(a.m_Texture->m_Width, 4);
        EXPECT_EQ(b.m_ProjectionType, ProjectionSpherical);
        EXPECT_EQ(a.m_OcclusionMode, 2);
        EXPECT_EQ(manager.m_Textures.m_Count, 1u);
        // Without a manager: a texture of its own, not loaded.
        VtnTextureMap c(file, nullptr, ProjectionPerspective);
        ASSERT_NE(c.m_Texture, nullptr);
        EXPECT_NE(c.m_Texture, a.m_Texture);
        EXPECT_EQ(c.m_Texture->m_Width, 0);
        // An unreadable file gives no photograph.
        VtnTextureMap d(VtnString::FromUtf8(TempPath("missing.png").c_str()), &manager, ProjectionPerspective);
        EXPECT_EQ(d.m_Texture, nullptr);
    }
    std::remove(path.c_str());
}
