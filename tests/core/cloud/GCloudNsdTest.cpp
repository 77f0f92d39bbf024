/*
 * Saves clouds as NSD files or entity chunks, reads them back, and checks points, types, ranges
 * and file bytes. Most tests fill a cloud, save it, patch bytes of the file at fixed offsets and
 * load the result. Loading takes two roads: LoadFromExternalFile reads from an open stream, while
 * a cloud with m_OnDisk set works from its named file and can sample it into memory with
 * LoadCloudNSDInMemory. In the second case m_OnDisk has to be cleared before GetNumber and
 * GetPoint answer for the loaded points. Text conversion, headerless files and non-finite
 * coordinates are covered as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/EntityMedium.h"
#include "support/TempFolderEnvTest.h"

namespace {

ColorValue Rgb(unsigned char r, unsigned char g, unsigned char b)
{
    ColorValue c;
    c.SetValue(0.0f);
    c.SetRGB(r, g, b);
    return c;
}

// A cloud of the type with n points; types 1 to 3 get distinct words.
void Fill(GCloud& c, int type, int n)
{
    long nearIndex = -1;
    for (int i = 0; i < n; ++i) {
        // The steps of 0.5 and 0.25 are exact in binary, so they add no rounding of their own. x
        // differs for every index and therefore identifies a point: index 100 has x = 150.
        const GPointDouble p(100 + i * 0.5, 200 - i * 0.25, 300 + (i % 7));
        ColorValue w;
        if (type == 1)
            w.SetValue(static_cast<float>(i) * 1.5f);
        else
            w = Rgb(static_cast<unsigned char>(i), static_cast<unsigned char>(2 * i), 200);
        // The last argument of 0 lets every point in. The tests rely on exactly n points when they
        // compute file sizes and record offsets.
        if (type == 0)
            c.AddPointDensity(p, nearIndex, 0);
        else
            c.AddPointDensity(GPointDoubleCol(p, w), nearIndex, 0);
    }
    // Gives the gradient the explicit range of -1 to 4, so that the comparison of ranges after a
    // round trip has definite numbers to work on.
    if (type == 3)
        c.SetType(3, -1.0f, 4.0f, nullptr);
}

std::vector<char> ReadAll(const std::string& path)
{
    // Binary mode keeps the bytes as they are; text mode would translate line ends on some
    // platforms and shift the offsets.
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares exactly, without a tolerance, because a round trip must not change a single bit of a
// coordinate. An ASSERT in here ends only this function, and the calling test goes on.
void ExpectSameClouds(GCloud& a, GCloud& b)
{
    ASSERT_EQ(a.GetNumber(), b.GetNumber());
    EXPECT_EQ(a.GetType(), b.GetType());
    float a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    // These calls also fill the four range variables, so they must run before the two comparisons
    // below.
    EXPECT_EQ(a.GetGradientRange(a0, a1), b.GetGradientRange(b0, b1));
    EXPECT_EQ(a0, b0);
    EXPECT_EQ(a1, b1);
    EXPECT_EQ(a.m_Header.m_Origin.x, b.m_Header.m_Origin.x);
    EXPECT_EQ(a.NormalTableGetSize(), b.NormalTableGetSize());
    for (unsigned long i = 0; i < a.GetNumber(); ++i) {
        const GPointDoubleCol p = a.GetPoint(i), q = b.GetPoint(i);
        ASSERT_EQ(p.x, q.x) << i;
        ASSERT_EQ(p.y, q.y) << i;
        ASSERT_EQ(p.z, q.z) << i;
        if (a.GetType() != 0) {
            // The word can hold a float or colour bytes depending on the type, so its four raw
            // bytes are compared. Type 0 is left out because its points have no word of their own.
            ASSERT_EQ(std::memcmp(&p.color, &q.color, 4), 0) << i;
        }
    }
}

class GCloudNsd : public TempFolderEnvTest {};

}  // namespace

TEST_F(GCloudNsd, EachTypeHasItsSizeReadsBackAndRewritesIdentically)
{
    for (int type = 0; type <= 3; ++type) {
        GCloud c(type);
        Fill(c, type, 50);
        // The file size expected below has no room for normals, yet the loaded cloud must report a
        // normal table of the same size.
        if (type == 2)
            c.NormalTableCreate(0.8f);
        const std::string a = Path("a.nsd"), b = Path("b.nsd");
        ASSERT_EQ(c.SaveNSD(VtnString::FromUtf8(a.c_str()), nullptr), 0);
        // A plain record is three floats, 12 bytes, after a 964-byte header. The other types add a
        // 4-byte word per point and start at 974. For 50 points that makes 1564 and 1774 bytes.
        EXPECT_EQ(std::filesystem::file_size(a), type == 0 ? 964u + 12u * 50 : 974u + 16u * 50) << type;
        std::FILE* f = std::fopen(a.c_str(), "rb");
        ReadWrite in = ReadWrite::OnFile(f);
        GCloud back;
        char error[256] = "";
        ASSERT_EQ(back.LoadFromExternalFile(in, nullptr, error, true), 0) << error;
        std::fclose(f);
        ExpectSameClouds(c, back);
        ASSERT_EQ(back.SaveNSD(VtnString::FromUtf8(b.c_str()), nullptr), 0);
        // Identical bytes after a second save also cover the header fields that ExpectSameClouds
        // does not look at.
        EXPECT_EQ(ReadAll(a), ReadAll(b)) << type;
    }
}

TEST_F(GCloudNsd, TheChunkRoundTripsThroughTheEntityReader)
{
    GCloud c(1);
    Fill(c, 1, 20);
    const Bytes bytes = SaveEntity(c);
    ReadBack back = ReadEntity(bytes);
    ASSERT_EQ(back.result, 0) << back.error;
    EXPECT_EQ(back.type, GCloud::ChunkType);
    GCloud* read = dynamic_cast<GCloud*>(back.entity.get());
    ASSERT_NE(read, nullptr);
    ExpectSameClouds(c, *read);
    EXPECT_EQ(SaveEntity(*read), bytes);

    // An unknown body version is passed by its length.
    Bytes later = bytes;
    // Changes the version inside the body and leaves the chunk header alone, so the stored length
    // still tells the reader where the chunk ends.
    later[BinChunk::HeaderSize + 1] = 7;
    Bytes two = later;
    // An intact chunk follows the altered one. The second read can succeed only if the first,
    // which returns 3, left the stream exactly at its start.
    two.insert(two.end(), bytes.begin(), bytes.end());
    EntityMedium m(two);
    long type = 0;
    GComp* e = nullptr;
    char error[256] = "";
    EXPECT_EQ(GComp::BinReadComp(m.stream, type, e, nullptr, error), 3);
    delete e;
    EXPECT_EQ(GComp::BinReadComp(m.stream, type, e, nullptr, error), 0);
    ASSERT_NE(dynamic_cast<GCloud*>(e), nullptr);
    EXPECT_EQ(dynamic_cast<GCloud*>(e)->GetNumber(), 20u);
    delete e;
}

TEST_F(GCloudNsd, KindsOutsideTheReadersRangeAreRefused)
{
    GCloud c;
    Fill(c, 0, 10);
    const std::string a = Path("a.nsd");
    ASSERT_EQ(c.SaveNSD(VtnString::FromUtf8(a.c_str()), nullptr), 0);
    std::vector<char> bytes = ReadAll(a);
    // The kind is a 2-byte number at offset 4 and the marker a byte at offset 3. Kinds 1 and 6 are
    // refused with different errors. The last case has the accepted kind 3, so its failure is due
    // to the cleared marker alone.
    struct Case {
        int16_t kind;
        bool marker;
        const char* expected;
    } cases[] = {{1, true, "E_UnknownFormat"}, {6, true, "E_VersionFormat"}, {3, false, "E_SyntaxError"}};
    for (const Case& k : cases) {
        std::vector<char> b = bytes;
        std::memcpy(&b[4], &k.kind, 2);
        if (!k.marker)
            b[3] = 0;
        WriteAll(Path("k.nsd"), b);
        std::FILE* f = std::fopen(Path("k.nsd").c_str(), "rb");
        ReadWrite in = ReadWrite::OnFile(f);
        GCloud back;
        char error[256] = "";
        // Given an error buffer, the loader returns 1 and writes the name of the exception into it
        // instead of throwing.
        EXPECT_EQ(back.LoadFromExternalFile(in, nullptr, error, false), 1);
        EXPECT_NE(std::string(error).find(k.expected), std::string::npos) << error;
        std::fclose(f);
    }
    // Truncated records: a premature end, never a crash.
    for (size_t cut : {size_t(100), size_t(963), bytes.size() - 5}) {
        // The cuts fall inside the header, one byte before its end at 964, and inside the last
        // record: ten points make 1084 bytes, of which 1079 remain.
        WriteAll(Path("t.nsd"), std::vector<char>(bytes.begin(), bytes.begin() + long(cut)));
        std::FILE* f = std::fopen(Path("t.nsd").c_str(), "rb");
        ReadWrite in = ReadWrite::OnFile(f);
        GCloud back;
        // Without an error buffer the exception reaches the caller, unlike in the cases above.
        EXPECT_THROW(back.LoadFromExternalFile(in, nullptr, nullptr, false), E_Exception) << cut;
        std::fclose(f);
    }
}

TEST_F(GCloudNsd, DiskBackedCloudsSampleAndCountFromTheFile)
{
    GCloud c(2);
    Fill(c, 2, 1000);
    const std::string a = Path("big.nsd");
    ASSERT_EQ(c.SaveNSD(VtnString::FromUtf8(a.c_str()), nullptr), 0);
    GCloud disk;
    disk.m_OnDisk = 1;
    disk.SetFileName(VtnString::FromUtf8(a.c_str()));
    // Asks for 10 of the 1000 points. While m_OnDisk is set, GetNumber still reports the count of
    // the file; clearing the flag below switches it to the points in memory.
    disk.LoadCloudNSDInMemory(10, false);
    ASSERT_EQ(disk.GetNumber(), 1000u);
    disk.m_OnDisk = 0;
    ASSERT_EQ(disk.GetNumber(), 10u);
    // Ten samples out of 1000 means a step of 100, counted from the first record: sample 3 is
    // point 300.
    for (unsigned long k = 0; k < 10; ++k)
        EXPECT_EQ(disk.GetPoint(k).x, c.GetPoint(100 * k).x) << k;

    // Every tenth point: 0, 10, 20, ...
    GCloud tenth;
    tenth.m_OnDisk = 1;
    tenth.SetFileName(VtnString::FromUtf8(a.c_str()));
    tenth.LoadCloudNSDInMemory(100, false);
    tenth.m_OnDisk = 0;
    ASSERT_EQ(tenth.GetNumber(), 100u);
    for (unsigned long k = 0; k < 100; ++k)
        ASSERT_EQ(tenth.GetPoint(k).x, c.GetPoint(10 * k).x) << k;
}

TEST_F(GCloudNsd, TruncatedColourFilesCountWholeRecordsOnly)
{
    GCloud c(1);
    Fill(c, 1, 10);
    const std::string a = Path("v.nsd");
    ASSERT_EQ(c.SaveNSD(VtnString::FromUtf8(a.c_str()), nullptr), 0);
    std::vector<char> bytes = ReadAll(a);
    // The header count cleared: the count comes from the file length.
    std::memset(&bytes[112], 0, 4);
    // The ten records take 160 bytes. Dropping 1, 8 or 15 bytes damages only the last one, so nine
    // whole records remain: 145 / 16 rounds down to 9.
    for (size_t drop : {size_t(0), size_t(1), size_t(8), size_t(15)}) {
        WriteAll(Path("w.nsd"), std::vector<char>(bytes.begin(), bytes.end() - long(drop)));
        GCloud disk;
        disk.m_OnDisk = 1;
        disk.SetFileName(VtnString::FromUtf8(Path("w.nsd").c_str()));
        EXPECT_EQ(disk.GetNumber(), drop == 0 ? 10u : 9u) << drop;
    }
}

TEST_F(GCloudNsd, BareFilesAreReadInPlaceAndEachCloudHasItsOwnRecord)
{
    std::vector<float> raw;
    // Three floats per point and no header: 30 points make 360 bytes, and the count has to follow
    // from the length alone.
    for (int i = 0; i < 30; ++i)
        raw.insert(raw.end(), {float(i), float(2 * i), float(3 * i)});
    const std::string bare = Path("bare.xyz");
    std::vector<char> bytes(reinterpret_cast<char*>(raw.data()), reinterpret_cast<char*>(raw.data() + raw.size()));
    WriteAll(bare, bytes);
    GCloud a, b;
    for (GCloud* c : {&a, &b}) {
        c->m_OnDisk = 1;
        c->SetFileName(VtnString::FromUtf8(bare.c_str()));
    }
    EXPECT_EQ(a.GetNumber(), 30u);
    // Both pointers are fetched before either is read. If the clouds shared one record, the read
    // for b would overwrite the point that pa refers to.
    GPointSimple* pa = a.GetPointPtr(3);
    GPointSimple* pb = b.GetPointPtr(7);
    ASSERT_TRUE(pa && pb);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(pa->x, 3.0f);
    EXPECT_EQ(pb->x, 7.0f);
    // Both clouds let go of the file before its bytes are compared with those written.
    a.CloseCloudFile();
    b.CloseCloudFile();
    // The user's file is left as it was.
    EXPECT_EQ(ReadAll(bare), bytes);
    // The largest 32-bit number serves as no limit, so all 30 points are loaded. The last one has
    // z = 3 * 29 = 87.
    a.LoadCloudNSDInMemory(0xFFFFFFFF, false);
    a.m_OnDisk = 0;
    EXPECT_EQ(a.GetNumber(), 30u);
    EXPECT_EQ(a.GetPoint(29).z, 87.0);
}

TEST_F(GCloudNsd, AFileNameOutsideLatin1OpensThatFile)
{
    GCloud c;
    Fill(c, 0, 5);
    const std::string name = Path("\xe6\xb8\xac\xe5\xae\x9a.nsd");
    ASSERT_EQ(c.SaveNSD(VtnString::FromUtf8(name.c_str()), nullptr), 0);
    // The path is built from UTF-8 independently of the cloud, so the check fails if SaveNSD
    // created the file under a differently encoded name.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(name)));
    GCloud disk;
    disk.m_OnDisk = 1;
    disk.SetFileName(VtnString::FromUtf8(name.c_str()));
    EXPECT_EQ(disk.GetNumber(), 5u);
}

TEST_F(GCloudNsd, TextFilesConvertToNsdFilesInBoundedMemory)
{
    {
        // The enclosing block closes the stream, so the text is completely on disk before the
        // conversion opens it.
        std::ofstream t(Path("pts.txt"));
        t << "x y z header\n";
        for (int i = 0; i < 50; ++i)
            t << i << " " << 2 * i << " " << 3 * i << "\n";
    }
    GCloud c;
    // The last argument 0 starts a new file; the call below passes 1 to append. The line of words
    // at the top yields no point, which leaves 50 records.
    c.LoadCloudAsciiToNSD(VtnString::FromUtf8(Path("pts.txt").c_str()), VtnString::FromUtf8(Path("p.nsd").c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(Path("p.nsd")), 964u + 12u * 50);
    EXPECT_EQ(c.GetNumber(), 50u);
    // Appending the same points doubles the file; the records are shuffled
    // but every point is there.
    c.LoadCloudAsciiToNSD(VtnString::FromUtf8(Path("pts.txt").c_str()), VtnString::FromUtf8(Path("p.nsd").c_str()), 1);
    GCloud disk;
    disk.m_OnDisk = 1;
    disk.SetFileName(VtnString::FromUtf8(Path("p.nsd").c_str()));
    disk.LoadCloudNSDInMemory(0xFFFFFFFF, false);
    disk.m_OnDisk = 0;
    ASSERT_EQ(disk.GetNumber(), 100u);
    double sum = 0;
    for (unsigned long i = 0; i < 100; ++i)
        sum += disk.GetPoint(i).y;
    // A sum does not depend on the order of the records. One copy of the y values adds up to 2 *
    // 1225 = 2450, two copies to 4900, and whole numbers of this size are exact in a double.
    EXPECT_DOUBLE_EQ(sum, 2 * 2 * (49 * 50 / 2));
    // The largest z is 3 * 49 = 147, so the header box still fits after appending.
    EXPECT_EQ(disk.m_Header.GetUpperPoint().z, 147.0);

    {
        std::ofstream t(Path("bad.txt"));
        for (int i = 0; i < 100; ++i)
            t << (i % 5 == 3 ? "oops\n" : "1 2 3\n");
    }
    GCloud b;
    try {
        b.LoadCloudAsciiToNSD(VtnString::FromUtf8(Path("bad.txt").c_str()), VtnString::FromUtf8(Path("b.nsd").c_str()), 0);
        // Reached only if the conversion accepts the bad line; without it the test would pass when
        // nothing is thrown.
        ADD_FAILURE() << "no error";
    } catch (const E_SyntaxError& e) {
        EXPECT_NE(std::string(e.m_Message).find("4"), std::string::npos) << e.m_Message;
    }
    // The file written so far has a valid header.
    GCloud partial;
    partial.m_OnDisk = 1;
    partial.SetFileName(VtnString::FromUtf8(Path("b.nsd").c_str()));
    EXPECT_GT(partial.GetNumber(), 0u);
}

// A NaN or infinite coordinate, in a point or in the header that places the
// points, is refused by every loader as the other point readers refuse it.
TEST_F(GCloudNsd, NonFiniteCoordinatesAreRefused)
{
    // The fixture: three points of kind 3, the second with a NaN y.
    const std::string fixture = std::string(VTN_TEST_DATA_DIR) + "/cloud/nonfinite-point.nsd";
    const std::vector<char> nan = ReadAll(fixture);
    ASSERT_EQ(nan.size(), 964u + 3 * 12);

    GCloud coloured(1);
    Fill(coloured, 1, 4);
    ASSERT_EQ(coloured.SaveNSD(VtnString::FromUtf8(Path("c.nsd").c_str()), nullptr), 0);
    std::vector<char> infinite = ReadAll(Path("c.nsd"));
    const float inf = std::numeric_limits<float>::infinity();
    // Record 3 starts at 974 + 48, and z follows x and y, 8 bytes further on. The three points
    // before it stay valid.
    std::memcpy(&infinite[974 + 16 * 3 + 8], &inf, 4);  // the last point's z
    std::vector<char> origin = ReadAll(Path("c.nsd"));
    const double minusInf = -std::numeric_limits<double>::infinity();
    // Offset 56 follows the two box corners, which take 24 bytes each from offset 8. An origin
    // that is not finite spoils every point, so none may be loaded.
    std::memcpy(&origin[56], &minusInf, 8);

    // The bytes are held by reference, so the vectors above must outlive this array.
    struct Case {
        const char* what;
        const std::vector<char>& bytes;
        unsigned long before;  // points loaded before the bad one
    } cases[] = {{"NaN in a point", nan, 1}, {"infinity in a coloured point", infinite, 3},
                 {"infinite origin", origin, 0}};
    for (const Case& k : cases) {
        WriteAll(Path("bad.nsd"), k.bytes);
        std::FILE* f = std::fopen(Path("bad.nsd").c_str(), "rb");
        ReadWrite in = ReadWrite::OnFile(f);
        GCloud image;
        char error[256] = "";
        EXPECT_EQ(image.LoadFromExternalFile(in, nullptr, error, true), 1) << k.what;
        EXPECT_NE(std::string(error).find("E_InconsistentValue"), std::string::npos) << k.what << ": " << error;
        std::fclose(f);
        // Points read before the bad one stay in the cloud; the failure does not empty it.
        EXPECT_EQ(image.GetNumber(), k.before) << k.what;
        for (unsigned long i = 0; i < image.GetNumber(); ++i)
            EXPECT_TRUE(std::isfinite(image.GetPoint(i).y)) << k.what;

        GCloud disk;
        disk.m_OnDisk = 1;
        disk.SetFileName(VtnString::FromUtf8(Path("bad.nsd").c_str()));
        // The same bytes through the disk road: here the error arrives as an exception, and the
        // same number of points must remain.
        EXPECT_THROW(disk.LoadCloudNSDInMemory(0xFFFFFFFFul, false), E_InconsistentValue) << k.what;
        disk.m_OnDisk = 0;
        EXPECT_EQ(disk.GetNumber(), k.before) << k.what;
    }
}

// Large images are read in blocks straight into the point table; a cloud that
// feeds its search octree point by point takes each record through the
// single-point road. Both must end with the same points, type, range and box,
// across block and page boundaries, with the exchanged colours of kind 4, with
// a value word that turns a colour cloud into a value cloud halfway, and with
// a bad record in a later block.
TEST_F(GCloudNsd, BlockReadsEndAsPointByPointReads)
{
    // An odd count cannot be divided into blocks of an even length, so reading in such blocks has
    // to deal with a partial one at the end.
    const int n = 25013;
    struct Case {
        const char* what;
        int type;
        int16_t kind;      // 0: as written
        long valueWordAt;  // record whose colour becomes a value word, -1 none
        long nanAt;        // record whose x becomes NaN, -1 none
    } cases[] = {{"plain", 0, 0, -1, -1},         {"values", 1, 0, -1, -1},         {"colours", 2, 0, -1, -1},
                 {"exchanged", 2, 4, -1, -1},     {"gradient", 3, 0, -1, -1},       {"value word", 2, 0, 9000, -1},
                 {"NaN in block 3", 0, 0, -1, 8200}, {"NaN in colours", 2, 0, -1, 12000}};
    for (const Case& k : cases) {
        GCloud c(k.type);
        long nearIndex = -1;
        for (int i = 0; i < n; ++i) {
            // Values of zero among the others: a range of (0, 0) is one not yet set.
            const GPointDouble p(100 + std::sin(i) * 50, -std::cos(i * 0.7) * 30, 0.01 * (i % 5));
            ColorValue w;
            // Values run from -6 to 6 and reach zero whenever i % 13 is 6.
            if (k.type == 1)
                w.SetValue(static_cast<float>(i % 13) - 6.0f);
            else
                w = Rgb(static_cast<unsigned char>(i), static_cast<unsigned char>(3 * i), 17);
            if (k.type == 0)
                c.AddPointDensity(p, nearIndex, 0);
            else
                c.AddPointDensity(GPointDoubleCol(p, w), nearIndex, 0);
        }
        if (k.type == 3)
            c.SetType(3, -1.0f, 4.0f, nullptr);
        ASSERT_EQ(c.SaveNSD(VtnString::FromUtf8(Path("big.nsd").c_str()), nullptr), 0);
        std::vector<char> bytes = ReadAll(Path("big.nsd"));
        const size_t first = k.type == 0 ? 964 : 974, size = k.type == 0 ? 12 : 16;
        if (k.kind != 0)
            std::memcpy(&bytes[4], &k.kind, 2);
        // A header box that holds no point: the points' own box is what
        // the reading grows.
        for (int a = 0; a < 3; ++a) {
            // The lower corner lies above the upper one, so any point replaces both. The lower
            // corner takes offsets 8, 16 and 24, the upper one 32, 40 and 48.
            const double lower = 1e300, upper = -1e300;
            std::memcpy(&bytes[8 + 8 * a], &lower, 8);
            std::memcpy(&bytes[32 + 8 * a], &upper, 8);
        }
        if (k.valueWordAt >= 0) {
            ColorValue v;
            v.SetValue(2.5f);
            // The word follows the three floats, 12 bytes into the record. This only works for
            // types with 16-byte records, so a case that sets valueWordAt must not be of type 0.
            std::memcpy(&bytes[first + size * size_t(k.valueWordAt) + 12], &v, 4);
        }
        if (k.nanAt >= 0) {
            const float nan = std::numeric_limits<float>::quiet_NaN();
            std::memcpy(&bytes[first + size * size_t(k.nanAt)], &nan, 4);
        }
        WriteAll(Path("big.nsd"), bytes);

        GCloud blocks, single;
        // Must be enabled before loading: the octree is what makes this cloud take its records one
        // at a time.
        single.OptimStructEnable(1);
        char e1[256] = "", e2[256] = "";
        std::FILE* f = std::fopen(Path("big.nsd").c_str(), "rb");
        ReadWrite in1 = ReadWrite::OnFile(f);
        const long r1 = blocks.LoadFromExternalFile(in1, nullptr, e1, false);
        // Both readers use the same file handle, so it has to go back to the header before the
        // second load.
        std::fseek(f, 0, SEEK_SET);
        ReadWrite in2 = ReadWrite::OnFile(f);
        const long r2 = single.LoadFromExternalFile(in2, nullptr, e2, false);
        std::fclose(f);
        EXPECT_EQ(r1, k.nanAt >= 0 ? 1 : 0) << k.what << e1;
        EXPECT_EQ(r1, r2) << k.what;
        EXPECT_STREQ(e1, e2) << k.what;
        // A NaN at record 8200 leaves the 8200 points before it, indices 0 to 8199. A block
        // holding the bad record must still deliver its good beginning.
        ASSERT_EQ(blocks.GetNumber(), k.nanAt >= 0 ? static_cast<unsigned long>(k.nanAt) : static_cast<unsigned long>(n))
            << k.what;
        ExpectSameClouds(blocks, single);
        // Compares the box corners bit by bit, so even a difference in the sign of a zero would
        // count.
        EXPECT_EQ(std::memcmp(&blocks.m_Header.m_Lower, &single.m_Header.m_Lower, sizeof(GPointDouble)), 0) << k.what;
        EXPECT_EQ(std::memcmp(&blocks.m_Header.m_Upper, &single.m_Header.m_Upper, sizeof(GPointDouble)), 0) << k.what;
        // Checks against the source cloud as well, since both readers could agree on a wrong
        // result. Cases with a NaN stop early and a value word changes the type, so their type or
        // box need not match the source.
        if (k.nanAt < 0 && k.valueWordAt < 0) {
            EXPECT_EQ(blocks.GetType(), k.type) << k.what;
            EXPECT_EQ(blocks.m_Header.m_Lower.x, c.m_Header.m_Lower.x) << k.what;
            EXPECT_EQ(blocks.m_Header.m_Upper.y, c.m_Header.m_Upper.y) << k.what;
        }
    }
}
