/*
 * Checks the GCloud readers and writers of scanner and measuring formats: pts, DMIS, binary and
 * text profile scans, and subset files with poses or range images. Small builders assemble the
 * file bytes, a loader then fills a table of clouds, and the tests compare the returned status,
 * the number of clouds and their points. Clouds owns that table and has to be reset between loads
 * that return one. Many tests feed cut or contradictory files and expect a particular status, with
 * or without the clouds read so far. The last test covers writes that fail or are cancelled.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/cloud/PointFileTestSupport.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Thermometer.h"
#include "support/TempFolderEnvTest.h"

namespace {

// Owns a table of clouds returned by a reader.
struct Clouds {
    // Starts as null, because the loaders receive this pointer by reference and a refused file may
    // leave it null.
    TableSimpleOf<GCloud>* table = nullptr;
    ~Clouds() { Reset(); }
    // Deletes the clouds before the table that lists them, then clears the pointer, so a further
    // Reset or the destructor finds nothing to free.
    void Reset()
    {
        if (table) {
            table->DeleteAll();
            delete table;
        }
        table = nullptr;
    }
    // A missing table counts as no clouds, so a test can check the count after a failed load
    // without looking at the pointer first.
    unsigned long Count() const { return table ? table->m_Count : 0; }
    // Needs a loaded table and an index below Count; neither is checked here.
    GCloud& operator[](unsigned long i) const { return *table->GetAt(i); }
};

// Little-endian records of the binary scan files.
struct Bytes {
    // Each call appends to this string and returns the object, so a file is written as a chain in
    // the order of its bytes. Numbers are copied in the machine's own byte order, which is
    // little-endian only on such a machine.
    std::string data;
    Bytes& I32(int32_t v)
    {
        data.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& F32(float v)
    {
        data.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& Zeros(std::size_t n)
    {
        data.append(n, '\0');
        return *this;
    }
    // The record has a fixed 284 bytes, with the name at the start and the profile count at byte
    // 264. The zero fill ends the name, which therefore has to be shorter than 264 characters.
    Bytes& Scan(const char* name, int32_t profiles)
    {
        std::string record(284, '\0');
        std::memcpy(record.data(), name, std::strlen(name));
        std::memcpy(record.data() + 264, &profiles, 4);
        data += record;
        return *this;
    }
    // A profile record has 56 bytes with the point count at byte 20. The points themselves follow
    // it, 12 bytes each.
    Bytes& Profile(int32_t points)
    {
        std::string record(56, '\0');
        std::memcpy(record.data() + 20, &points, 4);
        data += record;
        return *this;
    }
    Bytes& Point(float x, float y, float z) { return F32(x).F32(y).F32(z); }
};

// The binary form of the text fixture "profiles.swl": scan A (two profiles,
// three and one points) after a record announcing no profile, scan B (one
// profile of two points).
Bytes ProfileScans()
{
    Bytes b;
    // The file header takes 12 bytes. Its count is 2 although three scan records follow, since the
    // record without profiles is not counted.
    b.I32(2).Zeros(8);
    b.Scan("empty", 0).Scan("scanA", 2);
    b.Profile(3).Point(1, 2, 3).Point(4, 5, 6).Point(7, 8, 9);
    b.Profile(1).Point(10, 11, 12);
    b.Scan("scanB", 1).Profile(2).Point(13, 14, 15).Point(16, 17, 18);
    return b;
}

// One subset of a subset file: the header lines, then the data at the byte
// the header names (the offsets are written with a fixed width so that the
// header length does not depend on them).
struct AcSubset {
    std::vector<std::string> lines;
    std::string data;
};

// Pads to eight digits, three more than the five characters of a placeholder. AcFile relies on
// that difference, so an offset must not need more than eight digits.
std::string Offset(long v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08ld", v);
    return text;
}

// Lays the subsets out one after the other; "@DATA" and "@NEXT" in a line
// become the subset's data byte and the next subset's offset.
std::string AcFile(const std::vector<AcSubset>& subsets)
{
    std::string file = "II\n";
    for (std::size_t s = 0; s < subsets.size(); ++s) {
        // The header length has to be known before the offsets can be written, so it is added up
        // from the unreplaced lines: text, line end, and 3 more for a placeholder. This allows one
        // placeholder per line. For the single line "FIRST_DATA_BYTE @DATA" that is 21 + 1 + 3 =
        // 25, so the data starts at 3 + 25 = 28, and with 12 data bytes the next subset is at 40.
        std::size_t header = 0;
        for (const std::string& l : subsets[s].lines)
            header += l.size() + 1 + (l.find('@') != std::string::npos ? 3 : 0);
        const long data = static_cast<long>(file.size() + header);
        const long next = data + static_cast<long>(subsets[s].data.size());
        // The line is copied, so the caller's subsets keep their placeholders and can be laid out
        // again.
        for (std::string l : subsets[s].lines) {
            for (const char* key : {"@DATA", "@NEXT"}) {
                const std::size_t at = l.find(key);
                // In the last subset "@NEXT" becomes the length of the file, which a test can use
                // to point at bytes it appends afterwards.
                if (at != std::string::npos)
                    l.replace(at, 5, Offset(key[1] == 'D' ? data : next));
            }
            file += l + "\n";
        }
        file += subsets[s].data;
    }
    return file;
}

// Gives the raw bytes of the floats in the machine's own order, 4 per value and without
// separators.
std::string Floats(const std::vector<float>& v)
{
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float));
}

class GCloudVendorFiles : public TempFolderEnvTest {
protected:
    // The file is written in binary mode, since the scan records hold arbitrary bytes and the text
    // files spell out their own CRLF ends. It is closed before the path is returned.
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

}  // namespace

TEST_F(GCloudVendorFiles, PtsScansSplitAtCountLines)
{
    Clouds c;
    // A line with a single number starts a new scan. The line with two numbers is a point whose z
    // is 0.
    ASSERT_EQ(GCloud::LoadCloudPts(Name(Write("a.pts", "3\n1 2 3\n4 5 6\n7 8 9\n2\n1 1\n2 2 2\n")), 1, c.table,
                                   nullptr, 0),
              0);
    ASSERT_EQ(c.Count(), 2u);
    EXPECT_EQ(c[0].GetNumber(), 3u);
    EXPECT_EQ(c[0].GetType(), 0);
    ASSERT_EQ(c[1].GetNumber(), 2u);
    ExpectPoint(c[1], 0, 1, 1, 0);

    c.Reset();
    // Points before any count line form a scan of their own. The closing 7 starts a second scan
    // that stays empty, although it announces seven points.
    ASSERT_EQ(GCloud::LoadCloudPts(Name(Write("b.pts", "1 2 3\n4 5 6\n7\n")), 1, c.table, nullptr, 0), 0);
    ASSERT_EQ(c.Count(), 2u);
    EXPECT_EQ(c[1].GetNumber(), 0u);

    c.Reset();
    // For this format a missing file gives status 1 and no table, whereas the profile scan loaders
    // throw.
    EXPECT_EQ(GCloud::LoadCloudPts(Name(Path("none.pts")), 1, c.table, nullptr, 0), 1);
    EXPECT_EQ(c.table, nullptr);
}

TEST_F(GCloudVendorFiles, PtsScanTypesFollowTheirCommonestLines)
{
    Clouds c;
    // The five scans are read in one pass, and their order matters: both the intensity range and
    // the decision between fractions and bytes carry over from one scan to the next.
    const std::string text = "2\n0 0 0 -5\n1 0 0 3\n"
                             "3\n0 0 0 20\n1 1 1 7\n2 2 2\n"
                             "2\n0 0 0 1 0.5 0.5 0.5\n1 0 0 2 1 1 1\n"
                             "2\n0 0 0 1 200 0 0\n1 0 0 1 0.5 0.5 0.5\n"
                             "1\n0 0 0 1 1 0\n";
    ASSERT_EQ(GCloud::LoadCloudPts(Name(Write("t.pts", text)), 1, c.table, nullptr, 0), 0);
    ASSERT_EQ(c.Count(), 5u);
    float lo, hi;
    EXPECT_EQ(c[0].GetType(), 1);
    ASSERT_EQ(c[0].GetGradientRange(lo, hi), 0);
    EXPECT_FLOAT_EQ(lo, -5.0f);
    EXPECT_FLOAT_EQ(hi, 3.0f);
    // The range covers the whole file so far; the point without intensity
    // has no value.
    EXPECT_EQ(c[1].GetType(), 1);
    c[1].GetGradientRange(lo, hi);
    EXPECT_FLOAT_EQ(lo, -5.0f);
    EXPECT_FLOAT_EQ(hi, 20.0f);
    EXPECT_FLOAT_EQ(c[1].GetPoint(1).color.GetValueF(), 7.0f);
    EXPECT_FLOAT_EQ(c[1].GetPoint(2).color.GetValueF(), GCloud::NoValue);
    // Seven numbers: colours with value components; fractions while no
    // component above 1 was met in the file.
    EXPECT_EQ(c[2].GetType(), 3);
    unsigned char r, g, b;
    // No component above 1 has been met yet, so 0.5 is a fraction: 127.5, cut to 127.
    c[2].GetPoint(0).color.GetRGB(r, g, b);
    EXPECT_EQ(r, 127);
    EXPECT_EQ(c[3].GetType(), 3);
    // The 200 switches the rest of the file to bytes. From here on 0.5 is no longer scaled and is
    // cut to 0.
    c[3].GetPoint(0).color.GetRGB(r, g, b);
    EXPECT_EQ(r, 200);
    c[3].GetPoint(1).color.GetRGB(r, g, b);
    EXPECT_EQ(r, 0);
    // Six numbers: plain colours.
    EXPECT_EQ(c[4].GetType(), 2);
    // The green of 1 stays 1 because the earlier 200 still counts. Read as a fraction it would be
    // 255.
    c[4].GetPoint(0).color.GetRGB(r, g, b);
    EXPECT_EQ(g, 1);
}

TEST_F(GCloudVendorFiles, PtsFilesWithTooManyBadLinesAreRefused)
{
    std::string text;
    // Every ninth line from 0 to 99 has five numbers, which makes 12 bad lines in 100. The file is
    // refused with status 3 and no table is handed back.
    for (int i = 0; i < 100; ++i)
        text += i % 9 == 0 ? "1 2 3 4 5\n" : "1 2 3\n";
    Clouds c;
    EXPECT_EQ(GCloud::LoadCloudPts(Name(Write("bad.pts", text)), 1, c.table, nullptr, 0), 3);
    EXPECT_EQ(c.table, nullptr);
}

TEST_F(GCloudVendorFiles, PtsRoundTripsKeepPointsColoursAndScans)
{
    GCloud plain, colours;
    long nearIndex = -1;
    for (int i = 0; i < 4; ++i) {
        plain.AddPointDensity(GPointDouble(i, 2.5 * i, -i), nearIndex, 0);
        ColorValue rgb;
        rgb.SetRGB(static_cast<unsigned char>(60 * i), static_cast<unsigned char>(7), static_cast<unsigned char>(255));
        colours.AddPointDensity(GPointDoubleCol(10 + i, 0, 1, rgb), nearIndex, 0);
    }
    const std::string path = Path("round.pts");
    // The second argument decides between replacing the file (0) and appending to it (1), so the
    // two clouds become two scans of one file.
    ASSERT_EQ(plain.SavePts(Name(path), 0, nullptr), 0);
    ASSERT_EQ(colours.SavePts(Name(path), 1, nullptr), 0);
    EXPECT_EQ(ReadAll(path).substr(0, 3), "4\r\n");

    Clouds c;
    ASSERT_EQ(GCloud::LoadCloudPts(Name(path), 1, c.table, nullptr, 0), 0);
    ASSERT_EQ(c.Count(), 2u);
    ASSERT_EQ(c[0].GetNumber(), 4u);
    // A bare cloud does not come back as type 0: its points are written with an intensity of 0, so
    // they are read as points with values. In the same way the coloured cloud gains an intensity
    // and returns as type 3.
    EXPECT_EQ(c[0].GetType(), 1);
    for (unsigned long i = 0; i < 4; ++i) {
        ExpectPoint(c[0], i, i, 2.5 * i, -static_cast<double>(i));
        EXPECT_FLOAT_EQ(c[0].GetPoint(i).color.GetValueF(), 0.0f);
    }
    ASSERT_EQ(c[1].GetNumber(), 4u);
    EXPECT_EQ(c[1].GetType(), 3);
    for (unsigned long i = 0; i < 4; ++i) {
        ExpectPoint(c[1], i, 10.0 + i, 0, 1);
        EXPECT_EQ(c[1].GetPoint(i).color.GetColorRef(), colours.GetPoint(i).color.GetColorRef());
    }

    // Values are written rounded half away from zero.
    GCloud values;
    values.SetType(1, 0.0f, 0.0f, nullptr);
    // Both points lie at the origin and both are expected in the file, so a last argument of 0
    // keeps points that coincide.
    for (float v : {2.5f, -2.5f}) {
        ColorValue w;
        w.SetValue(v);
        values.AddPointDensity(GPointDoubleCol(0, 0, 0, w), nearIndex, 0);
    }
    ASSERT_EQ(values.SavePts(Name(Path("v.pts")), 0, nullptr), 0);
    const std::string text = ReadAll(Path("v.pts"));
    EXPECT_NE(text.find(" 3\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" -3\r\n"), std::string::npos) << text;

    EXPECT_EQ(plain.SavePts(Name(Path("no/such/dir.pts")), 0, nullptr), 1);
}

TEST_F(GCloudVendorFiles, DmisPointsFollowTheFirstOutputText)
{
    GCloud c;
    c.LoadCloudDmis(Name(DataFile("measured.dms")));
    ASSERT_EQ(c.GetNumber(), 2u);
    ExpectPoint(c, 0, 1.5, 2.0, -3.25);
    ExpectPoint(c, 1, -10.0, 0.25, 0.0);

    GCloud none;
    // The point line has no output text before it, so it is ignored. A file without points is not
    // an error and leaves the cloud empty.
    none.LoadCloudDmis(Name(Write("none.dms", "/ 1, 2, 3, 0, 0, 1\nENDAT\n")));
    EXPECT_EQ(none.GetNumber(), 0u);
    EXPECT_THROW(none.LoadCloudDmis(Name(Path("missing.dms"))), E_ImpossibleToOpenFile);
}

TEST_F(GCloudVendorFiles, SaveDmisRoundTripsAndKeepsTheNameInsideItsText)
{
    GCloud a, b;
    long nearIndex = -1;
    for (int i = 0; i < 3; ++i) {
        a.AddPointDensity(GPointDouble(i, -i, 100.5), nearIndex, 0);
        b.AddPointDensity(GPointDouble(-1000.25, i, 0), nearIndex, 0);
    }
    const std::string path = Path("out.dms");
    // The per cent sign must reach the file as it stands, so the name cannot be used as a printf
    // format.
    ASSERT_EQ(a.SaveDmis(Name(path), Name("part 100%"), 0, nullptr), 0);
    // A name that tries to close the text and run statements of its own.
    ASSERT_EQ(b.SaveDmis(Name(path), Name("x'\r\nENDAT\nTEXT/OUTFIL,\"y\u2028z"), 1, nullptr), 0);
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.substr(0, 26), "TEXT/OUTFIL,'(a) part 100%");
    // Quotes, line ends and the Unicode line separator are removed from the name and everything
    // else stays. The would-be statements thus end up as harmless letters on one line.
    EXPECT_NE(text.find("TEXT/OUTFIL,'(a) xENDATTEXT/OUTFIL,yz'\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TEXT/OUTFIL,'(d) 7 4 3 0.000 110 8 0 0'\r\n"), std::string::npos);
    EXPECT_NE(text.find("/    1.000000,  -1.000000, 100.500000,          0,          0,          1\r\n"),
              std::string::npos);
    std::size_t ends = 0;
    // Only an ENDAT at the start of a line is a statement. Two are expected, one per saved cloud;
    // a line break surviving in the name would make a third.
    for (std::size_t at = text.find("\nENDAT"); at != std::string::npos; at = text.find("\nENDAT", at + 1))
        ++ends;
    EXPECT_EQ(ends, 2u);

    GCloud back;
    back.LoadCloudDmis(Name(path));
    // The appended cloud follows the first one, so points 0 to 2 come from a and points 3 to 5
    // from b.
    ASSERT_EQ(back.GetNumber(), 6u);
    ExpectPoint(back, 2, 2, -2, 100.5);
    ExpectPoint(back, 3, -1000.25, 0, 0);
}

TEST_F(GCloudVendorFiles, ProfileScanFilesGiveOneCloudPerScan)
{
    const std::string swb = Write("scans.swb", ProfileScans().data);
    const std::string swl = DataFile("profiles.swl");
    // The binary and the text file describe the same scans, so one set of checks serves both
    // loaders.
    for (int text = 0; text < 2; ++text) {
        using Reader = long (*)(VtnString, long, TableSimpleOf<GCloud>*&, Thermometer*, unsigned long);
        // LoadCloudSWL also exists as a member taking just a path, so the cast is needed to pick
        // the static function with five parameters.
        const Reader load = text ? static_cast<Reader>(&GCloud::LoadCloudSWL) : &GCloud::LoadCloudSWB;
        const std::string path = text ? swl : swb;
        Clouds c;
        ASSERT_EQ(load(Name(path), 1, c.table, nullptr, 0), 0) << path;
        // One cloud per scan, and the cloud started for a further scan.
        ASSERT_EQ(c.Count(), 3u) << path;
        EXPECT_EQ(c[0].m_FileName.ToUtf8(), "scanA");
        ASSERT_EQ(c[0].GetNumber(), 4u);
        ExpectPoint(c[0], 3, 10, 11, 12);
        EXPECT_EQ(c[1].m_FileName.ToUtf8(), "scanB");
        EXPECT_EQ(c[1].GetNumber(), 2u);
        EXPECT_EQ(c[2].GetNumber(), 0u);

        c.Reset();
        // With 0 as second argument the scans are merged into one cloud: 4 + 2 = 6 points.
        ASSERT_EQ(load(Name(path), 0, c.table, nullptr, 0), 0);
        ASSERT_EQ(c.Count(), 1u);
        EXPECT_EQ(c[0].GetNumber(), 6u);
    }
}

TEST_F(GCloudVendorFiles, TruncatedAndCorruptProfileScansReportTheirStatus)
{
    const std::string whole = ProfileScans().data;
    Clouds c;
    // Cut inside the second scan's points: the first scan stays.
    ASSERT_EQ(GCloud::LoadCloudSWB(Name(Write("cut.swb", whole.substr(0, whole.size() - 6))), 1, c.table,
                                   nullptr, 0),
              0);
    ASSERT_EQ(c.Count(), 1u);
    EXPECT_EQ(c[0].GetNumber(), 4u);

    // The cuts move step by step through the file. Eight bytes break off the 12-byte header (1),
    // twelve leave no scan record (2), 20 bytes past two 284-byte records stop inside a profile
    // record (3), and 8 bytes past that 56-byte record stop inside the first point (4).
    struct Case {
        std::string data;
        long status;
    } cases[] = {
        {whole.substr(0, 8), 1},
        {whole.substr(0, 12), 2},
        {whole.substr(0, 12 + 2 * 284 + 20), 3},
        {whole.substr(0, 12 + 2 * 284 + 56 + 8), 4},
        // A point count far beyond the file is refused without reading.
        {Bytes().I32(1).Zeros(8).Scan("s", 1).Profile(0x7FFFFFFF).Point(1, 2, 3).data, 4},
    };
    for (const Case& k : cases) {
        c.Reset();
        EXPECT_EQ(GCloud::LoadCloudSWB(Name(Write("bad.swb", k.data)), 1, c.table, nullptr, 0), k.status)
            << k.data.size();
        EXPECT_EQ(c.Count(), 0u);
    }
    c.Reset();
    EXPECT_EQ(GCloud::LoadCloudSWL(Name(Write("bad.swl", "two\n")), 1, c.table, nullptr, 0), 1);
    // The text form uses the same steps: here the file ends after the scan line, next the profile
    // line is too short, and last a point line has two numbers instead of three.
    EXPECT_EQ(GCloud::LoadCloudSWL(Name(Write("bad.swl", "1\t1.0\t0\nscan\t0\t1\n")), 1, c.table, nullptr, 0), 2);
    c.Reset();
    EXPECT_EQ(GCloud::LoadCloudSWL(Name(Write("bad.swl", "1\t1.0\t0\nscan\t0\t1\nw\np\t0\t2\n")), 1, c.table,
                                   nullptr, 0),
              3);
    c.Reset();
    EXPECT_EQ(GCloud::LoadCloudSWL(Name(Write("bad.swl", "1\t1.0\t0\ns\t0\t1\nw\np\t0\t2\t0\t0\t0\t0\t0\t0\t0\t0\n1 2\n")),
                                   1, c.table, nullptr, 0),
              4);
    c.Reset();

    // Names outside Latin-1 open.
    const std::string unicode = Write("sc\xC3\xA4n\xE2\x82\xAC.swb", whole);
    EXPECT_EQ(GCloud::LoadCloudSWB(Name(unicode), 1, c.table, nullptr, 0), 0);
    EXPECT_EQ(c.Count(), 3u);
    c.Reset();
    EXPECT_THROW(GCloud::LoadCloudSWB(Name(Path("none.swb")), 1, c.table, nullptr, 0), E_ImpossibleToOpenFile);
    EXPECT_THROW(GCloud::LoadCloudSWL(Name(Path("none.swl")), 1, c.table, nullptr, 0), E_ImpossibleToOpenFile);
}

TEST_F(GCloudVendorFiles, SimpleSwlLinesOfThreeNumbers)
{
    GCloud c;
    // Only the second and the last line give points. The line "1 2 3" is skipped although it holds
    // three numbers, and so is the one with four.
    c.LoadCloudSWL(Name(Write("simple.swl",
                              "header line that is long enough\n"
                              "1.0 2.0 3.0\n"
                              "1 2 3\n"
                              "4.000 5.000 6.000 7.000\n"
                              "-7.5000 8.2500 9.1250\r\n")));
    ASSERT_EQ(c.GetNumber(), 2u);
    ExpectPoint(c, 0, 1, 2, 3);
    ExpectPoint(c, 1, -7.5, 8.25, 9.125);
}

TEST_F(GCloudVendorFiles, SubsetFilesReadPointSubsetsWithTheirPose)
{
    // The data holds 150 points but the header announces 100, and the announced count wins.
    std::vector<float> first;
    for (int i = 0; i < 150; ++i)
        first.insert(first.end(), {static_cast<float>(i), 0.0f, 0.0f});
    AcSubset a{{"DATA_TYPE POINTS", "NUMBER_OF_POINTS 100", "NEXT_SUBSET @NEXT", "FIRST_DATA_BYTE @DATA"},
               Floats(first)};
    // A quarter turn about Z and a shift: row n holds column n.
    AcSubset b{{"TRANSFORMATION_ROW1 0 1 0 10", "TRANSFORMATION_ROW2 -1 0 0 20", "TRANSFORMATION_ROW3 0 0 1 30",
                "FIRST_DATA_BYTE @DATA"},
               Floats({1, 0, 0, 0, 2, 0, 0, 0, 3})};
    const std::string path = Write("two.ac", AcFile({a, b}));
    Clouds c;
    ASSERT_EQ(GCloud::LoadCloudSteinbichler(Name(path), 1, c.table, nullptr, 0), 0);
    ASSERT_EQ(c.Count(), 2u);
    ASSERT_EQ(c[0].GetNumber(), 100u);
    ExpectPoint(c[0], 99, 99, 0, 0);
    ASSERT_EQ(c[1].GetNumber(), 3u);
    ExpectPoint(c[1], 0, 10, 21, 30);
    ExpectPoint(c[1], 1, 8, 20, 30);
    ExpectPoint(c[1], 2, 10, 20, 33);

    // Without one cloud per subset all points go into one cloud, each
    // subset moved by its own pose.
    c.Reset();
    ASSERT_EQ(GCloud::LoadCloudSteinbichler(Name(path), 0, c.table, nullptr, 0), 0);
    ASSERT_EQ(c.Count(), 1u);
    ASSERT_EQ(c[0].GetNumber(), 103u);
    // A point of the first subset stays where it was, so the second subset's pose is not applied
    // to points already in the shared cloud.
    ExpectPoint(c[0], 50, 50, 0, 0);
    ExpectPoint(c[0], 102, 10, 20, 33);
}

TEST_F(GCloudVendorFiles, SubsetFilesReadRangeImages)
{
    // Three z values, two of them points; each value's column and row stand
    // four bytes further into the pixel table than its index.
    std::string data = Floats({2, 4, 6});
    std::string pixels(4, '\0');
    for (int16_t v : {3, 7, 4, 7, 5, 7})
        pixels.append(reinterpret_cast<const char*>(&v), 2);
    AcSubset s{{"RANGE_IMAGE_Z_SCALE 0.5", "FIRST_PIXEL_TABLE_BYTE @NEXT", "NUMBER_OF_POINTS 2",
                "FIRST_DATA_BYTE @DATA"},
               data};
    // The pixel table is appended after the laid-out file, exactly where "@NEXT" points.
    const std::string path = Write("range.ac", AcFile({s}) + pixels);
    Clouds c;
    ASSERT_EQ(GCloud::LoadCloudSteinbichler(Name(path), 1, c.table, nullptr, 0), 0);
    ASSERT_EQ(c.Count(), 1u);
    ASSERT_EQ(c[0].GetNumber(), 2u);
    ExpectPoint(c[0], 0, 3, 7, 1);
    ExpectPoint(c[0], 1, 4, 7, 2);

    // A pixel table beyond the file ends the image at once.
    c.Reset();
    const std::string cut = Write("cut.ac", AcFile({s}));
    // This is the same file without the appended table. The status is still 0, and the cloud for
    // the subset exists but is empty.
    EXPECT_EQ(GCloud::LoadCloudSteinbichler(Name(cut), 1, c.table, nullptr, 0), 0);
    EXPECT_EQ(c[0].GetNumber(), 0u);
}

TEST_F(GCloudVendorFiles, MalformedSubsetFilesStopWithTheirStatus)
{
    Clouds c;
    // A file that starts with anything other than the "II" line used elsewhere is refused before a
    // table is created.
    EXPECT_EQ(GCloud::LoadCloudSteinbichler(Name(Write("bad.ac", "MM\nFIRST_DATA_BYTE 3\n")), 1, c.table, nullptr, 0),
              1);
    EXPECT_EQ(c.table, nullptr);

    const std::string points = Floats({1, 2, 3});
    AcSubset good{{"NUMBER_OF_POINTS 1", "NEXT_SUBSET @NEXT", "FIRST_DATA_BYTE @DATA"}, points};
    // The last number tells how many clouds survive: a sound first subset is kept when the second
    // one is broken. A data byte that is missing, negative or past the end gives 4, as does a next
    // subset that points backwards. A lone subset without a point count gives 3.
    struct Case {
        const char* what;
        std::string file;
        long status;
        unsigned long clouds;
    } cases[] = {
        // A next subset that does not lie beyond the current one would be
        // read for ever.
        {"next subset back at the start",
         AcFile({good}) + "NUMBER_OF_POINTS 1\nNEXT_SUBSET 00000003\nFIRST_DATA_BYTE 00000000\n", 4, 1},
        {"no data byte", AcFile({good}) + "NUMBER_OF_POINTS 1\nDATA_TYPE POINTS\n", 4, 1},
        {"data byte beyond the end", "II\nNUMBER_OF_POINTS 1\nFIRST_DATA_BYTE 99999\n", 4, 0},
        {"no point count", AcFile({AcSubset{{"FIRST_DATA_BYTE @DATA"}, points}}), 3, 1},
        {"negative data byte", "II\nNUMBER_OF_POINTS 1\nFIRST_DATA_BYTE -5\n", 4, 0},
    };
    for (const Case& k : cases) {
        c.Reset();
        EXPECT_EQ(GCloud::LoadCloudSteinbichler(Name(Write("bad.ac", k.file)), 1, c.table, nullptr, 0), k.status)
            << k.what;
        EXPECT_EQ(c.Count(), k.clouds) << k.what;
    }
    c.Reset();
    EXPECT_THROW(GCloud::LoadCloudSteinbichler(Name(Path("none.ac")), 1, c.table, nullptr, 0), E_ImpossibleToOpenFile);
}

TEST_F(GCloudVendorFiles, WritersReportAFailedWriteAndLeaveNoPartialFile)
{
    GCloud c;
    long nearIndex = -1;
    // The amount of text has to exceed any stream buffer, so that writing starts to fail while
    // points are still being written.
    for (int i = 0; i < 100000; ++i)
        c.AddPointDensity(GPointDouble(i, i, i), nearIndex, 0);
    // Every write to this device fails once its buffer is flushed.
    EXPECT_EQ(c.SavePts(Name("/dev/full"), 0, nullptr), 4);
    EXPECT_EQ(c.SaveDmis(Name("/dev/full"), Name("n"), 1, nullptr), 4);
    EXPECT_EQ(c.SaveAscii(Name("/dev/full"), ' ', nullptr), 1);

    // An append that fails keeps what the file held.
    const std::string path = Write("kept.pts", "1\r\n1 2 3 0\r\n");
    Thermometer cancelled(100, VtnString("t"), nullptr, [](Thermometer&) {}, true);
    // Setting the cancel mark beforehand makes the writer stop with status 4, the same as for a
    // failed write. The appended part must be taken back and a newly created file removed.
    cancelled.m_Cancel = 1;
    EXPECT_EQ(c.SavePts(Name(path), 1, &cancelled), 4);
    EXPECT_EQ(ReadAll(path), "1\r\n1 2 3 0\r\n");
    EXPECT_EQ(c.SaveDmis(Name(Path("new.dms")), Name("n"), 0, &cancelled), 4);
    EXPECT_FALSE(std::ifstream(Path("new.dms")).good());
}
