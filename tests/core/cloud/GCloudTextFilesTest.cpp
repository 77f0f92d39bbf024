/*
 * Checks how GCloud reads and writes text point files: column text with detected or given columns,
 * microscope grids, scans with a pose, raw number streams and tool paths, plus the CSV splitter. A
 * typical test writes a small text into a temporary folder, loads it into a fresh cloud and
 * compares the point count, type, coordinates, and colours or value range. Save tests run the
 * other way and read the written file back. The type numbers recur throughout: 0 is bare points, 1
 * points with an intensity, 2 points with colours and 3 both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/cloud/PointFileTestSupport.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "support/TempFolderEnvTest.h"

namespace {

// Cuts the text at each '\n' and drops every '\r', so LF and CRLF files give the same lines. An
// empty line inside the text stays as an empty string, and a last line without a line end is kept,
// while a final '\n' adds nothing: "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line.push_back(c);
        }
    }
    if (!line.empty())
        out.push_back(line);
    return out;
}

void Rgb(GCloud& c, unsigned long i, long& r, long& g, long& b) { c.GetPoint(i).color.GetRGB(r, g, b); }

class GCloudTextFiles : public TempFolderEnvTest {
protected:
    // Binary mode keeps CR, CRLF and raw bytes exactly as the test spelled them. The temporary
    // stream closes at the end of its statement, so the file is complete when the path is
    // returned. A second call with the same name replaces the earlier content.
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Each call overwrites the same "in.txt", so a text lasts only until the next call. A null
    // format makes the reader find the columns itself, while a string such as "XYZI" names them.
    // The cloud is not cleared here, so a test can read a second file into one that already holds
    // values.
    void ReadAscii(GCloud& c, const std::string& text, char* format = nullptr)
    {
        c.LoadCloudAscii(Name(Write("in.txt", text)), nullptr, 0, format);
    }
};

}  // namespace

TEST_F(GCloudTextFiles, ColumnDetectionPicksTheCommonestCountAndSkipsOtherLines)
{
    // The expected type follows from the commonest count of numbers in a line: two or three give
    // bare points, four add an intensity and seven add an intensity and a colour. Commas and
    // semicolons separate numbers just as spaces do.
    struct Case {
        const char* text;
        unsigned long points;
        short type;
    } cases[] = {
        // A title line of letters is skipped.
        {"X Y Z\n1 2 3\n4 5 6\n7 8 9\n", 3, 0},
        // Mixed line ends, a comment and a labelled line with a fourth number.
        {"# scan\r\n1 2 3\r4 5 6\nP12 7 8 9\n10 11 12\n", 3, 0},
        {"1 2\n3 4\n", 2, 0},
        {"1,2,3,0.5\n4;5;6;1.5\n", 2, 1},
        {"1 2 3 9 255 200 100\n4 5 6 9 255 200 100\n", 2, 3},
    };
    for (const Case& k : cases) {
        GCloud c;
        ReadAscii(c, k.text);
        EXPECT_EQ(c.GetNumber(), k.points) << k.text;
        EXPECT_EQ(c.GetType(), k.type) << k.text;
    }
    // Two columns are x and y, and the missing z becomes 0.
    GCloud two;
    ReadAscii(two, "1 2\n3 4\n");
    ExpectPoint(two, 1, 3, 4, 0);
}

TEST_F(GCloudTextFiles, SixColumnsAreIntegerColoursOnlyWhenLargeAndWhole)
{
    // The colour sums here are 350 on whole numbers, so the columns are taken as bytes and 200 100
    // 50 comes back unchanged.
    GCloud big;
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += std::to_string(i) + " 0 0 200 100 50\n";
    ReadAscii(big, text);
    ASSERT_EQ(big.GetNumber(), 6u);
    long r, g, b;
    Rgb(big, 0, r, g, b);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 100);
    EXPECT_EQ(b, 50);

    // A fraction is scaled by 255 and cut down, not rounded: 0.5 gives 127.5 and is stored as 127.
    GCloud fractions;
    ReadAscii(fractions, "0 0 0 1 0.5 0\n1 0 0 1 0.5 0\n");
    Rgb(fractions, 0, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 127);
    EXPECT_EQ(b, 0);

    // Whole but small sums: still read as fractions, so 1 is full intensity.
    GCloud small;
    ReadAscii(small, "0 0 0 1 0 1\n1 0 0 1 0 1\n");
    Rgb(small, 1, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 255);
}

TEST_F(GCloudTextFiles, NormalColumnsAreNoColoursAndColoursAreNeverWrapped)
{
    // x y z nx ny nz, as scanners write them: the normals run from -1 to 1,
    // which no colour byte holds; they are read and left out.
    const std::string normals = "0 0 0 -0.069 0.5 0.9974\n1 0 0 0.0 -1.0 0.0\n2 0 0 0.6 0.0 0.8\n";
    GCloud c;
    ReadAscii(c, normals);
    ASSERT_EQ(c.GetNumber(), 3u);
    EXPECT_EQ(c.GetType(), 0);
    ExpectPoint(c, 2, 2, 0, 0);
    // The round trip keeps the points and writes no colour.
    const std::string asc = Path("normals.asc");
    ASSERT_EQ(c.SaveAscii(Name(asc), ' ', nullptr), 0);
    const auto lines = Lines(ReadAll(asc));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "0.000000 0.000000 0.000000");
    GCloud back;
    back.LoadCloudAscii(Name(asc), nullptr, 0, nullptr);
    ASSERT_EQ(back.GetNumber(), 3u);
    ExpectPoint(back, 1, 1, 0, 0);

    // With an intensity column first the values stay.
    GCloud seven;
    // Seven columns would normally give type 3. The negative values in the last three rule out
    // colours, so only the intensity is kept and the type is 1.
    ReadAscii(seven, "0 0 0 5 -0.069 0.5 0.9974\n1 0 0 7 0.0 -1.0 0.0\n");
    ASSERT_EQ(seven.GetNumber(), 2u);
    EXPECT_EQ(seven.GetType(), 1);

    // Colours out of range past the lines the detection samples are
    // clamped to their byte, never wrapped (-0.069 is not 239).
    struct Case {
        const char* colours;  // of 1000 lines, then the odd line's
        const char* odd;
        long r, g, b;
    } cases[] = {
        {" 0.5 0.5 0.5\n", " -0.069 1.5 0.25\n", 0, 255, 63},
        {" 200 100 50\n", " -20 300 128\n", 0, 255, 128},
    };
    for (const Case& k : cases) {
        std::string text;
        for (int i = 0; i < 1000; ++i)
            text += std::to_string(i) + " 0 0" + k.colours;
        // The other lines have x from 0 to 999, so x = -9 marks the odd line.
        text += std::string("-9 0 0") + k.odd;
        GCloud col;
        ReadAscii(col, text);
        ASSERT_EQ(col.GetNumber(), 1001u) << k.odd;
        EXPECT_EQ(col.GetType(), 2) << k.odd;
        unsigned long odd = 0;
        // The odd point is looked up by its x, so the test does not depend on where the reader
        // stores it. The check after the loop stops the test if the point was dropped.
        while (odd < col.GetNumber() && col.GetPoint(odd).x != -9.0)
            ++odd;
        ASSERT_LT(odd, col.GetNumber());
        long r, g, b;
        Rgb(col, odd, r, g, b);
        EXPECT_EQ(r, k.r) << k.odd;
        EXPECT_EQ(g, k.g) << k.odd;
        EXPECT_EQ(b, k.b) << k.odd;
    }
}

TEST_F(GCloudTextFiles, BinaryBytesAreRefusedWithTheFormatError)
{
    // A binary PLY of 45 points: a text header, then little-endian floats.
    std::string ply = "ply\nformat binary_little_endian 1.0\nelement vertex 45\nproperty float x\n"
                      "property float y\nproperty float z\nend_header\n";
    // Each point adds 12 raw bytes in the machine's own byte order, which matches the header on a
    // little-endian machine. The first x is 0.0f, so zero bytes follow directly after the text
    // header.
    for (int i = 0; i < 45; ++i) {
        const float xyz[3] = {static_cast<float>(i), 0.5f * i, 2.0f};
        ply.append(reinterpret_cast<const char*>(xyz), sizeof xyz);
    }
    const VtnString path = Name(Write("scan.ply", ply));
    char nxyz[] = "NXYZ";
    struct Reader {
        const char* name;
        // One call signature for all the loaders lets the loop below treat them alike, although
        // their parameters differ.
        std::function<void(GCloud&)> read;
    } readers[] = {
        {"column text", [&](GCloud& c) { c.LoadCloudAscii(path, nullptr, 0, nullptr); }},
        {"column text NXYZ", [&](GCloud& c) { c.LoadCloudAscii(path, nullptr, 0, nxyz); }},
        {"raw", [&](GCloud& c) { c.LoadCloudRaw(path); }},
        {"tool path", [&](GCloud& c) { c.LoadCloudIso(path); }},
        {"ShapeGrabber", [&](GCloud& c) { c.LoadCloud3PI(path, nullptr, 0); }},
        {"DMIS", [&](GCloud& c) { c.LoadCloudDmis(path); }},
    };
    // Each reader has to throw E_UnknownFormat, name the file in its wide message and leave the
    // cloud empty. Any other exception escapes the handler and fails the test.
    for (const Reader& r : readers) {
        GCloud c;
        try {
            r.read(c);
            ADD_FAILURE() << r.name << " read " << c.GetNumber() << " points";
        } catch (const E_UnknownFormat& e) {
            EXPECT_NE(VtnString(e.m_WideMessage).ToUtf8().find("scan.ply"), std::string::npos) << r.name;
        }
        EXPECT_EQ(c.GetNumber(), 0u) << r.name;
    }
    // Tabs, form feeds, CR line ends, Latin-1 in a comment and the end mark
    // of old systems are text.
    GCloud text;
    // The three points are parted by a CR alone and by a form feed before the LF, and the last
    // byte follows the final line end. None of these may trip the check that refuses binary data.
    ReadAscii(text, "# r\xe9sum\xe9\n1\t2\t3\r4 5 6\f\n7 8 9\n\x1a");
    EXPECT_EQ(text.GetNumber(), 3u);
}

TEST_F(GCloudTextFiles, FilesWithoutUsableColumnsAreRefused)
{
    // Five, eight and one number per line match no known layout, and neither an empty file nor one
    // of letters holds a number at all.
    for (const char* text : {"1 2 3 4 5\n1 2 3 4 5\n", "1 2 3 4 5 6 7 8\n", "1\n2\n3\n", "", "x y z\n"}) {
        GCloud c;
        EXPECT_THROW(ReadAscii(c, text), E_UnknownFormat) << text;
    }
    // An empty format differs from a null one: null starts the detection, while "" names no column
    // and is refused even though the text itself is good.
    char empty[] = "";
    GCloud c;
    EXPECT_THROW(ReadAscii(c, "1 2 3\n", empty), E_UnknownFormat);
    EXPECT_THROW(c.LoadCloudAscii(Name(Path("missing.xyz")), nullptr, 0, nullptr), E_ImpossibleToOpenFile);
}

TEST_F(GCloudTextFiles, GivenFormatIgnoresOtherLettersAndWantsExactCounts)
{
    // The N takes up the first number of a line without using it, so 1 10 20 30 becomes the point
    // 10 20 30. The last two lines hold three and five numbers instead of four and are left out.
    char format[] = "NXYZ";
    GCloud c;
    ReadAscii(c, "1 10 20 30\n2 11 21 31\n3 12 22\n4 1 2 3 4\n", format);
    ASSERT_EQ(c.GetNumber(), 2u);
    ExpectPoint(c, 0, 10, 20, 30);
    ExpectPoint(c, 1, 11, 21, 31);
}

TEST_F(GCloudTextFiles, IntensitiesSetTheGradientRange)
{
    // The range comes from the smallest and largest intensity met, -2 and 7.5, whatever the order
    // of the lines.
    GCloud c;
    ReadAscii(c, "0 0 0 -2\n1 0 0 7.5\n2 0 0 3\n");
    float lo = 0, hi = 0;
    ASSERT_EQ(c.GetGradientRange(lo, hi), 0);
    EXPECT_FLOAT_EQ(lo, -2.0f);
    EXPECT_FLOAT_EQ(hi, 7.5f);
    EXPECT_FLOAT_EQ(c.GetPoint(1).color.GetValueF(), 7.5f);

    // A file read into a value cloud widens the range the cloud had.
    ReadAscii(c, "5 0 0 10\n");
    // Only the upper end moves, from 7.5 to 10, because -2 from the first file is still the
    // smallest value.
    c.GetGradientRange(lo, hi);
    EXPECT_FLOAT_EQ(lo, -2.0f);
    EXPECT_FLOAT_EQ(hi, 10.0f);

    // No line matches the format, so no intensity enters the range. It comes back inverted, with
    // the low end far above the high end, and the call still returns 0. Code that uses the range
    // has to expect this for a cloud without values.
    char format[] = "XYZI";
    GCloud none;
    none.SetType(1, 0.0f, 0.0f, nullptr);
    ReadAscii(none, "a line\n", format);
    ASSERT_EQ(none.GetGradientRange(lo, hi), 0);
    EXPECT_FLOAT_EQ(lo, 2e37f);
    EXPECT_FLOAT_EQ(hi, -2e37f);

    // Intensity with colours and no point: a colour cloud all the same,
    // whose storage holds colour words.
    char withColours[] = "XYZIrgb";
    GCloud emptyBoth;
    ReadAscii(emptyBoth, "nothing here\n", withColours);
    EXPECT_EQ(emptyBoth.GetType(), 3);
    // The type has to be right before the first point is added. The added red must come back as
    // 255, which shows that the empty cloud already stores colours and not plain values.
    long nearIndex = -1;
    ColorValue red;
    red.SetRGB(static_cast<unsigned char>(255), static_cast<unsigned char>(0), static_cast<unsigned char>(0));
    emptyBoth.AddPointDensity(GPointDoubleCol(1, 2, 3, red), nearIndex, 0);
    unsigned char r, g, b;
    emptyBoth.GetPoint(0).color.GetRGB(r, g, b);
    EXPECT_EQ(r, 255);

    // Intensity with colours: an RGB cloud whose value components span the
    // intensities.
    GCloud both;
    ReadAscii(both, "0 0 0 0 10 20 30\n1 0 0 100 10 20 30\n");
    EXPECT_EQ(both.GetType(), 3);
    both.GetGradientRange(lo, hi);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 100.0f);
    // The value is recovered relative to the range passed in, so it is compared with a tolerance
    // of 1 and not exactly.
    EXPECT_NEAR(both.GetPoint(1).color.GetValue(lo, hi), 100.0f, 1.0f);
}

TEST_F(GCloudTextFiles, SaveAsciiWritesTheColumnsOfTheTypeAndReadsBack)
{
    GCloud plain;
    long nearIndex = -1;
    // The steps 1.25 and 0.5 are exact at six decimals, so nothing is lost in the text. In -i *
    // 0.5 the minus applies to an int, so the first y is plain zero and prints without a sign.
    for (int i = 0; i < 5; ++i)
        plain.AddPointDensity(GPointDouble(i * 1.25, -i * 0.5, 1000.0 + i), nearIndex, 0);
    const std::string asc = Path("plain.asc");
    ASSERT_EQ(plain.SaveAscii(Name(asc), ' ', nullptr), 0);
    const std::string text = ReadAll(asc);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "0.000000 0.000000 1000.000000\r\n");
    GCloud back;
    back.LoadCloudAscii(Name(asc), nullptr, 0, nullptr);
    ASSERT_EQ(back.GetNumber(), 5u);
    // Here i is unsigned, so the minus has to stand outside the product; -i would wrap to a huge
    // number before the multiplication.
    for (unsigned long i = 0; i < 5; ++i)
        ExpectPoint(back, i, i * 1.25, -(i * 0.5), 1000.0 + i);

    GCloud values;
    values.SetType(1, 0.0f, 0.0f, nullptr);
    GCloud colours;
    GCloud both;
    for (int i = 0; i < 3; ++i) {
        ColorValue v;
        v.SetValue(static_cast<float>(i));
        values.AddPointDensity(GPointDoubleCol(i, 0, 0, v), nearIndex, 0);
        ColorValue rgb;
        rgb.SetRGB(static_cast<unsigned char>(10 * i), static_cast<unsigned char>(20), static_cast<unsigned char>(30));
        colours.AddPointDensity(GPointDoubleCol(i, 0, 0, rgb), nearIndex, 0);
    }
    // Copying the colour cloud and then setting type 3 gives the third layout, colours with a
    // value, from the same points.
    both = colours;
    both.SetType(3, 0.0f, 10.0f, nullptr);
    // The column count is three coordinates, plus one for an intensity, plus three for a colour:
    // 4, 6 and 7 for the types 1, 2 and 3.
    struct Case {
        GCloud* cloud;
        char separator;
        std::size_t columns;
    } cases[] = {{&values, ',', 4}, {&colours, ';', 6}, {&both, ' ', 7}};
    // All three clouds are saved to the same path. Finding three lines each time shows that
    // SaveAscii replaces the file and does not append.
    for (const Case& k : cases) {
        const std::string path = Path("typed.csv");
        ASSERT_EQ(k.cloud->SaveAscii(Name(path), static_cast<unsigned short>(k.separator), nullptr), 0);
        const auto lines = Lines(ReadAll(path));
        ASSERT_EQ(lines.size(), 3u);
        // A line of n columns has n - 1 separators, so one is added to the count. A trailing
        // separator would show up as an extra column.
        EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), k.separator) + 1,
                  static_cast<long>(k.columns))
            << lines[2];
    }
    // The file still holds the last case, the cloud with colours and values written with spaces,
    // so the text found is the green and blue of its first point.
    EXPECT_NE(Lines(ReadAll(Path("typed.csv")))[0].find(" 20 30"), std::string::npos);

    // An empty cloud is saved with status 0 and gives an empty file. A folder that does not exist
    // gives status 1 and no exception.
    GCloud empty;
    ASSERT_EQ(empty.SaveAscii(Name(Path("empty.asc")), ' ', nullptr), 0);
    EXPECT_TRUE(ReadAll(Path("empty.asc")).empty());
    EXPECT_EQ(empty.SaveAscii(Name(Path("no/such/folder.asc")), ' ', nullptr), 1);
}

TEST_F(GCloudTextFiles, SplitCsvStringHandlesQuotes)
{
    TableSimpleOf<char> fields;
    // The comma inside the quotes does not split the field, a doubled quote stands for one quote,
    // and the line end is not part of the last field.
    char line[] = "a,\"b,\"\"c\"\"\",d\n";
    EXPECT_EQ(Util1::SplitCsvString(line, ',', fields), 0);
    ASSERT_EQ(fields.m_Count, 3u);
    EXPECT_STREQ(fields[0], "a");
    EXPECT_STREQ(fields[1], "b,\"c\"");
    EXPECT_STREQ(fields[2], "d");

    // Text after a closing quote is an error, yet the table still holds the two fields of this
    // line. The count of 2 also shows that each call starts the table afresh.
    char bad[] = "\"a\"x,b";
    EXPECT_EQ(Util1::SplitCsvString(bad, ',', fields), 1);
    EXPECT_EQ(fields.m_Count, 2u);

    // An empty line counts as one empty field, not as none. An index beyond the count gives a null
    // pointer.
    char empty[] = "";
    EXPECT_EQ(Util1::SplitCsvString(empty, ';', fields), 0);
    ASSERT_EQ(fields.m_Count, 1u);
    EXPECT_STREQ(fields[0], "");
    EXPECT_EQ(fields[5], nullptr);
}

TEST_F(GCloudTextFiles, MicroscopeGridsPlaceRowsAndColumns)
{
    // Row r and column k give X = 2 x (k - 1), Y = 0.5 x r and Z = value + 100. The first data row
    // ends with 3 in column 3, hence 4, 0, 103. The row labels 7, 8 and 9 and the Step line do not
    // affect the coordinates. Point 5 is the second row's first column: 0, 0.5, 104.
    const std::string stepped = Write("grid.csv",
                                      "Xcv = 2\nYcv = 0.5\nStep = 9\nZ Calibration = 100\n"
                                      "Y,c0,c1,c2\n"
                                      "7,1,2,3\n8,4,5,6\n9,7,8,9\n");
    GCloud c;
    c.LoadCloudCSLM(Name(stepped), ',', nullptr);
    ASSERT_EQ(c.GetNumber(), 9u);
    // Columns from the last to the first: X = Xcv x (column - 1).
    ExpectPoint(c, 0, 4.0, 0.0, 103.0);
    ExpectPoint(c, 2, 0.0, 0.0, 101.0);
    ExpectPoint(c, 5, 0.0, 0.5, 104.0);
    ExpectPoint(c, 8, 0.0, 1.0, 107.0);

    // Without steps: Y from field 0 and the column index as X.
    GCloud plain;
    plain.LoadCloudCSLM(Name(Write("plain.csv", "title;a;b\n2.5;10;20\n")), ';', nullptr);
    ASSERT_EQ(plain.GetNumber(), 2u);
    ExpectPoint(plain, 0, 1.0, 2.5, 20.0);
    ExpectPoint(plain, 1, 0.0, 2.5, 10.0);

    // The first text has a row with fewer fields than its heading, the second a quote followed by
    // stray text. Both are refused as a whole.
    for (const char* text : {"Y,a,b\n1,2\n", "Y,a,b\n\"1\"x,2,3\n"}) {
        GCloud bad;
        EXPECT_THROW(bad.LoadCloudCSLM(Name(Write("bad.csv", text)), ',', nullptr), E_UnknownFormat) << text;
    }
}

TEST_F(GCloudTextFiles, ScanFilesApplyTheirPoseOnRequestAndRefuseBadFiles)
{
    // The four lines after the pose keyword are a matrix, not points. It maps (1, 0, 0) to (0 +
    // 10, 1 + 20, 30) and (0, 2, 0) to (-2 + 10, 20, 30). The fourth number of each point line is
    // its intensity and is not transformed, so the range is 5 to 7.
    const std::string posed = Write("posed.3pi",
                                    "# a comment\n"
                                    "#:Pose Transformation\n"
                                    "0 -1 0 10\n1 0 0 20\n0 0 1 30\n0 0 0 1\n"
                                    "1 0 0 5\n0 2 0 7\n");
    GCloud with;
    with.LoadCloud3PI(Name(posed), nullptr, 1);
    ASSERT_EQ(with.GetNumber(), 2u);
    ExpectPoint(with, 0, 10, 21, 30);
    ExpectPoint(with, 1, 8, 20, 30);
    float lo, hi;
    ASSERT_EQ(with.GetGradientRange(lo, hi), 0);
    EXPECT_FLOAT_EQ(lo, 5.0f);
    EXPECT_FLOAT_EQ(hi, 7.0f);
    // Without the request the matrix lines are still recognised and skipped, so there are two
    // points and not six, with their raw coordinates.
    GCloud without;
    without.LoadCloud3PI(Name(posed), nullptr, 0);
    ASSERT_EQ(without.GetNumber(), 2u);
    ExpectPoint(without, 1, 0, 2, 0);

    // Builds a file of the given number of lines in which a run of bad lines starts at badFrom,
    // counted from 1. Every call replaces the previous file.
    auto file = [&](int lines, int bad, int badFrom) {
        std::string text;
        for (int i = 1; i <= lines; ++i)
            text += i >= badFrom && i < badFrom + bad ? "bad\n" : "1 2 3 4\n";
        return Write("lines.3pi", text);
    };
    GCloud c;
    // Five bad lines in 40 are too many, but the same five in 60 are accepted. The cloud is
    // reused, and its 55 points are those of the second file alone, so the refused read left
    // nothing behind.
    EXPECT_THROW(c.LoadCloud3PI(Name(file(40, 5, 10)), nullptr, 0), E_SyntaxError);
    EXPECT_NO_THROW(c.LoadCloud3PI(Name(file(60, 5, 10)), nullptr, 0));
    EXPECT_EQ(c.GetNumber(), 55u);
    // The eleventh bad line at line 100 refuses the file at once, naming
    // the first bad line.
    try {
        c.LoadCloud3PI(Name(file(2000, 11, 90)), nullptr, 0);
        FAIL();
    } catch (E_SyntaxError& e) {
        EXPECT_NE(std::string(e.m_Message).find("number : 90"), std::string::npos) << e.m_Message;
    }
}

TEST_F(GCloudTextFiles, RawStreamsAndToolPaths)
{
    // Line ends mean nothing here: the numbers are taken in threes across them, giving 1 2 3 and 4
    // 5 6. The leftover 7 does not make a point.
    GCloud raw;
    raw.LoadCloudRaw(Name(Write("a.raw", "1 2\n3 4 5\n6,7")));
    ASSERT_EQ(raw.GetNumber(), 2u);
    ExpectPoint(raw, 1, 4, 5, 6);
    GCloud one;
    one.LoadCloudRaw(Name(Write("b.raw", "1 2 3")));
    EXPECT_EQ(one.GetNumber(), 1u);

    // An axis that is not named keeps its last value. The G0 line moves without giving a point,
    // then G1 X2 gives 2 1 1, and Y3 still counts as a G1 move and gives 2 3 1.
    GCloud path;
    path.LoadCloudIso(Name(Write("a.iso", "G0 X1 Y1 Z1\nG1 X2\nY3\n")));
    ASSERT_EQ(path.GetNumber(), 2u);
    ExpectPoint(path, 0, 2, 1, 1);
    ExpectPoint(path, 1, 2, 3, 1);
    GCloud bare;
    // With no G word at all each line gives a point. The text in brackets is skipped, so the last
    // line only changes z: 4 2 5.
    bare.LoadCloudIso(Name(Write("b.iso", "X1 Y2 Z3\nX4\n(comment) Z5\n")));
    ASSERT_EQ(bare.GetNumber(), 3u);
    ExpectPoint(bare, 2, 4, 2, 5);
    EXPECT_THROW(bare.LoadCloudRaw(Name(Path("none.raw"))), E_ImpossibleToOpenFile);
}

// Files written by another program's ASCII exporter: float coordinates with
// twelve decimals, integer colours, a scalar column, a commented header.
TEST_F(GCloudTextFiles, ReadsFilesWrittenByAnotherProgram)
{
    // The input file, read by the same loader, serves as the reference for both exported files, so
    // coordinates and packed colours are compared point by point.
    GCloud reference;
    reference.LoadCloudAscii(Name(DataFile("cc-input-rgb.txt")), nullptr, 0, nullptr);
    ASSERT_EQ(reference.GetNumber(), 20u);
    for (const char* name : {"cc-written-rgb.asc", "cc-written-rgb-header.csv"}) {
        GCloud c;
        c.LoadCloudAscii(Name(DataFile(name)), nullptr, 0, nullptr);
        ASSERT_EQ(c.GetNumber(), 20u) << name;
        EXPECT_EQ(c.GetType(), 2) << name;
        for (unsigned long i = 0; i < 20; ++i) {
            const GPointDoubleCol a = reference.GetPoint(i), b = c.GetPoint(i);
            ExpectPoint(c, i, a.x, a.y, a.z);
            EXPECT_EQ(a.color.GetColorRef(), b.color.GetColorRef()) << name << " " << i;
        }
    }
    GCloud values;
    values.LoadCloudAscii(Name(DataFile("cc-written-value.xyz")), nullptr, 0, nullptr);
    ASSERT_EQ(values.GetNumber(), 20u);
    EXPECT_EQ(values.GetType(), 1);
    EXPECT_FLOAT_EQ(values.GetPoint(5).color.GetValueF(), 10.5f);
}

// The other program, when installed, reads what this system writes.
TEST_F(GCloudTextFiles, AnotherProgramReadsTheWrittenFiles)
{
    if (std::system("command -v CloudCompare > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "the third-party reader is not installed";
    GCloud c;
    long nearIndex = -1;
    // The largest red is 49 x 5 = 245, which still fits in a byte.
    for (int i = 0; i < 50; ++i) {
        ColorValue rgb;
        rgb.SetRGB(static_cast<unsigned char>(i * 5), static_cast<unsigned char>(100), static_cast<unsigned char>(200));
        c.AddPointDensity(GPointDoubleCol(i * 0.1, std::sin(i * 0.1), 3.0 - i, rgb), nearIndex, 0);
    }
    const std::string xyz = Path("ours.xyz"), pts = Path("ours.pts");
    ASSERT_EQ(c.SaveAscii(Name(xyz), ' ', nullptr), 0);
    ASSERT_EQ(c.SavePts(Name(pts), 0, nullptr), 0);
    for (const std::string& in : {xyz, pts}) {
        const std::string out = in + ".asc";
        // The command runs inside the temporary folder, and the offscreen platform lets the Qt
        // program start without a display.
        const std::string command = "cd '" + m_Dir + "' && QT_QPA_PLATFORM=offscreen CloudCompare -SILENT -AUTO_SAVE OFF -O '" +
                                    in + "' -C_EXPORT_FMT ASC -SAVE_CLOUDS FILE '" + out + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << in;
        std::istringstream lines(ReadAll(out));
        std::string line;
        unsigned long i = 0;
        while (std::getline(lines, line) && i < 60) {
            double x, y, z;
            // Only the first three numbers of a line are read, so further columns such as colours
            // do not matter.
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &x, &y, &z), 3) << line;
            ExpectPoint(c, i++, x, y, z);
        }
        EXPECT_EQ(i, 50u) << in;
    }
}

TEST_F(GCloudTextFiles, MaximumPointCountThinsTheCloudAndKeepsItsValues)
{
    std::string values, colours;
    char line[96];
    // The grid has 60 x 50 = 3000 points, well above the limits used below. The intensity is i and
    // runs from 0 to 59.
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 50; ++j) {
            std::snprintf(line, sizeof line, "%d %d %.4f %d\n", i, j, std::sin(i * 0.1), i);
            values += line;
            std::snprintf(line, sizeof line, "%d %d %.4f %d 10 20 30\n", i, j, std::sin(i * 0.1), i);
            colours += line;
        }
    GCloud c;
    c.LoadCloudAscii(Name(Write("values.xyz", values)), nullptr, 400, nullptr);
    // The limit is an upper bound that need not be met exactly, but the result must not fall to
    // half of it. The value range still has to span all 3000 lines, from 0 to 59.
    EXPECT_LE(c.GetNumber(), 400u);
    EXPECT_GT(c.GetNumber(), 200u);
    EXPECT_EQ(c.GetType(), 1);
    float lo, hi;
    ASSERT_EQ(c.GetGradientRange(lo, hi), 0);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 59.0f);

    GCloud both;
    both.LoadCloudAscii(Name(Write("colours.xyz", colours)), nullptr, 400, nullptr);
    EXPECT_LE(both.GetNumber(), 400u);
    EXPECT_GT(both.GetNumber(), 200u);
    EXPECT_EQ(both.GetType(), 3);
    both.GetGradientRange(lo, hi);
    EXPECT_FLOAT_EQ(hi, 59.0f);
    long r, g, b;
    Rgb(both, both.GetNumber() - 1, r, g, b);
    EXPECT_EQ(g, 20);

    TableSimpleOf<GCloud>* scans = nullptr;
    // The second scan announces one point but is followed by 3000 lines. Both scans must end up
    // between 250 and 500 points, so the limit applies per scan and the announced count does not
    // cut the points off.
    ASSERT_EQ(GCloud::LoadCloudPts(Name(Write("big.pts", "3000\n" + values + "1\n" + values)), 1, scans, nullptr,
                                   500),
              0);
    ASSERT_EQ(scans->m_Count, 2u);
    for (unsigned long k = 0; k < 2; ++k) {
        EXPECT_LE(scans->GetAt(k)->GetNumber(), 500u);
        EXPECT_GT(scans->GetAt(k)->GetNumber(), 250u);
    }
    scans->DeleteAll();
    delete scans;
}

// Another process cuts the file while a reader is in the middle of it: the
// reader ends with its own error and the program goes on.
TEST_F(GCloudTextFiles, AFileCutWhileAnotherThreadReadsItGivesTheReadersError)
{
    std::string content;
    for (int i = 0; content.size() < 4000000; ++i)
        content += std::to_string(i % 1000) + ".25 " + std::to_string(i % 777) + ".5 1.75\n";
    // The reader's thread waits in its first progress report until the
    // file has been cut, so the cut always falls inside the reading.
    struct Pause {
        // The lock guards both flags. They are never reset, so once the file has been cut the
        // later progress reports pass without waiting.
        std::mutex lock;
        std::condition_variable changed;
        bool reading = false;
        bool cut = false;
    };
    struct Case {
        const char* what;
        std::function<std::string(const VtnString&, Thermometer*)> read;
    };
    // Each entry turns its reader's way of failing into a string. This has to happen inside the
    // call, because an exception that leaves a std::thread ends the whole program. The column
    // reader throws, while the pts reader returns a status and may leave a table that must be
    // freed.
    const std::vector<Case> cases = {
        {"column text",
         [](const VtnString& path, Thermometer* progress) -> std::string {
             GCloud c;
             try {
                 c.LoadCloudAscii(path, progress, 0, nullptr);
             } catch (const E_PrematureEOF&) {
                 return "premature end";
             }
             return "read " + std::to_string(c.GetNumber());
         }},
        {"pts",
         [](const VtnString& path, Thermometer* progress) -> std::string {
             TableSimpleOf<GCloud>* scans = nullptr;
             const long result = GCloud::LoadCloudPts(path, 1, scans, progress, 0);
             if (scans) {
                 scans->DeleteAll();
                 delete scans;
             }
             return "status " + std::to_string(result);
         }},
    };
    const std::vector<std::string> expected = {"premature end", "status 2"};
    for (std::size_t k = 0; k < cases.size(); ++k) {
        // The previous round has shortened the file, so the full content is written again.
        const std::string path = Write("cut.xyz", content);
        Pause pause;
        Thermometer progress(
            100, VtnString("read"), &pause,
            [](Thermometer& t) {
                Pause& p = *static_cast<Pause*>(t.m_Owner);
                std::unique_lock<std::mutex> hold(p.lock);
                p.reading = true;
                p.changed.notify_all();
                // Waiting releases the lock, which lets the test thread see the reading flag and
                // cut the file. The time limit keeps a failure from hanging the test.
                p.changed.wait_for(hold, std::chrono::seconds(60), [&] { return p.cut; });
            },
            true);
        std::string outcome;
        std::thread reader([&] { outcome = cases[k].read(Name(path), &progress); });
        {
            // While this lock is held the reader cannot leave its report, so resizing and setting
            // the flag happen as one step for it. The wait uses EXPECT and not ASSERT: returning
            // early would destroy a thread that has not been joined, which ends the program.
            std::unique_lock<std::mutex> hold(pause.lock);
            EXPECT_TRUE(pause.changed.wait_for(hold, std::chrono::seconds(60), [&] { return pause.reading; }))
                << cases[k].what;
            std::filesystem::resize_file(path, 100000);
            pause.cut = true;
            pause.changed.notify_all();
        }
        // The outcome is written by the other thread and may only be read after the join.
        reader.join();
        EXPECT_EQ(outcome, expected[k]) << cases[k].what;
    }
}
