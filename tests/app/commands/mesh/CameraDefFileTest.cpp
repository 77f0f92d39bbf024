// Camera definition files: the round trip, files written by other programs
// (Python's configparser, a UTF-16LE copy made by iconv), the rows read
// below "NbValues" only, the CCD check, and texts that are not numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/commands/mesh/CameraDefFile.h"
#include "platform/system/VtnIniFile.h"
#include "tests/scene/document/SettingsFixture.h"

namespace {

// The fixture adds no state of its own. Each test writes real files below m_Dir and reads them
// back, so raw bytes, line ends and encodings are part of what is tested.
class CameraDefFileTest : public SettingsFixture {
protected:
    std::string Path(const char* name) const { return m_Dir + "/" + name; }
    static void Write(const std::string& path, const std::string& bytes)
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test reads it. An existing file is replaced, and binary mode keeps
        // "\r\n" and encoding marks exactly as given.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The command goes through the shell, so callers put paths in single quotes. Exit status 0
    // counts as success.
    static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
    // Importing the module, instead of just looking for the interpreter, makes a python3 without
    // configparser count as absent too.
    static bool HavePython() { return Run("python3 -c 'import configparser' >/dev/null 2>&1"); }

    static CameraDefFile::Values Sample()
    {
        CameraDefFile::Values v;
        v.origin[0] = 1234.56789012345;
        v.origin[1] = -0.000123456789012345;
        v.origin[2] = 98.7654321;
        v.convention = 2;
        v.unit = 1;
        v.angles[0] = 12.3456789;
        v.angles[1] = -45.5;
        // The seventh decimal is there to be lost: six decimals leave 0.123456, which is 4e-7 away
        // and still inside the 5e-7 the round trip allows.
        v.angles[2] = 0.1234564;
        v.focal = 35.25;
        v.pixelSize = 0.012;
        v.ccd[0] = 36.0;
        v.ccd[1] = 24.0;
        v.ppa[0] = 0.05;
        v.ppa[1] = -0.02;
        v.rows = {{1.5, 0.001}, {3.0, -2.5e-4}, {4.25, 0.333333333333333}};
        return v;
    }
    // The tolerance covers only the fields saved with six decimals. Origin and rows are compared
    // as doubles whatever tolerance is passed, since they must come back whole.
    static void ExpectSame(const CameraDefFile::Values& a, const CameraDefFile::Values& b, double tolerance)
    {
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(a.origin[i], b.origin[i]) << i;
            EXPECT_NEAR(a.angles[i], b.angles[i], tolerance) << i;
        }
        EXPECT_EQ(a.convention, b.convention);
        EXPECT_EQ(a.unit, b.unit);
        EXPECT_NEAR(a.focal, b.focal, tolerance);
        EXPECT_NEAR(a.pixelSize, b.pixelSize, tolerance);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(a.ccd[i], b.ccd[i], tolerance);
            EXPECT_NEAR(a.ppa[i], b.ppa[i], tolerance);
        }
        // Lists of unequal length would make the loop below index past the end of the shorter one.
        // The assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(a.rows.size(), b.rows.size());
        for (size_t i = 0; i < a.rows.size(); ++i) {
            EXPECT_DOUBLE_EQ(a.rows[i].first, b.rows[i].first);
            EXPECT_DOUBLE_EQ(a.rows[i].second, b.rows[i].second);
        }
    }
};

}  // namespace

TEST_F(CameraDefFileTest, RoundTripKeepsTheOriginAndRowsWholeAndRoundsTheRestToSixDecimals)
{
    const std::string path = Path("a.cam");
    // Another section of an existing file survives the save.
    Write(path, "[Notes]\r\nWho=me\r\n");
    const CameraDefFile::Values written = Sample();
    ASSERT_TRUE(CameraDefFile::Write(path, written));
    const std::string text = Contents(path);
    EXPECT_NE(text.find("[Camera origin]\r\nX=1234.56789012345\r\n"), std::string::npos) << text;
    // 12.3456789 rounds up in the sixth decimal, to 12.345679.
    EXPECT_NE(text.find("Omega=12.345679\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("NbValues=3\r\nPoint0 Distance=1.5\r\nPoint0 Distortion=0.001\r\n"), std::string::npos)
        << text;
    // Offset 0 means that the foreign section also keeps its place at the top, with the camera
    // sections behind it.
    EXPECT_EQ(text.find("[Notes]\r\nWho=me\r\n"), 0u);
    CameraDefFile::Values read;
    ASSERT_TRUE(CameraDefFile::Read(path, read));
    // Half a unit of the sixth decimal is the most that rounding can move a value.
    ExpectSame(read, written, 5e-7);
    // The tolerance above would also accept the unrounded 0.1234564, so this line pins the
    // rounding itself.
    EXPECT_DOUBLE_EQ(read.angles[2], 0.123456);

    // Fewer rows over a longer file: the old rows stay but are not read.
    CameraDefFile::Values shorter = written;
    shorter.rows.resize(1);
    ASSERT_TRUE(CameraDefFile::Write(path, shorter));
    EXPECT_NE(Contents(path).find("Point2 Distance"), std::string::npos);
    ASSERT_TRUE(CameraDefFile::Read(path, read));
    // The variable still held three rows from the first load, so a size of 1 also shows that a
    // load replaces the list and does not append to it.
    EXPECT_EQ(read.rows.size(), 1u);
}

// In the first case a count of 3 admits points 0 to 2: point 1 is absent, point 3 lies beyond the
// count, and 2 rows remain. A negative count admits none. The count of 2000000000 must give the
// single row present, so it bounds the point numbers and is not the size of the list. The last
// case needs keys matched without regard to case, and blanks around "=" ignored.
TEST_F(CameraDefFileTest, RowsAreReadBelowTheCountWhenBothCellsAreNumbers)
{
    struct Case {
        const char* rows;
        size_t expected;
    } cases[] = {
        {"NbValues=3\nPoint0 Distance=1\nPoint0 Distortion=2\nPoint2 Distance=5\nPoint2 Distortion=6\n"
         "Point3 Distance=7\nPoint3 Distortion=8\n",
         2},
        {"NbValues=-4\nPoint0 Distance=1\nPoint0 Distortion=2\n", 0},
        {"NbValues=2000000000\nPoint1 Distance=1\nPoint1 Distortion=2\n", 1},
        {"NbValues=2\nPoint0 Distance=1\nPoint0 Distortion=two\nPoint1 Distance=3\nPoint1 Distortion=\n", 0},
        {"nbvalues=1\npoint0 distance = 4 \nPOINT0 DISTORTION=5\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        Write(Path("rows.cam"), std::string("[Radial Lens Distortion]\n") + c.rows);
        CameraDefFile::Values v;
        // Four filler rows match none of the expected counts, so rows left over from before the
        // load would show up.
        v.rows = {{9, 9}, {9, 9}, {9, 9}, {9, 9}};
        v.focal = 50;
        ASSERT_TRUE(CameraDefFile::Read(Path("rows.cam"), v));
        EXPECT_EQ(v.rows.size(), c.expected);
        EXPECT_DOUBLE_EQ(v.focal, 50);  // missing keys keep their values
    }
    CameraDefFile::Values v;
    Write(Path("rows.cam"), "[Radial Lens Distortion]\nNbValues=3\nPoint0 Distance=1\nPoint0 Distortion=2\n"
                            "Point2 Distance=5\nPoint2 Distortion=6\n");
    ASSERT_TRUE(CameraDefFile::Read(Path("rows.cam"), v));
    ASSERT_EQ(v.rows.size(), 2u);
    // Point 2 lands at index 1: the gap left by point 1 is closed, so an index in the list is not
    // the point number in the file.
    EXPECT_DOUBLE_EQ(v.rows[1].first, 5);
    // Without "NbValues" the rows stay.
    Write(Path("rows.cam"), "[Geometry]\nFocalLength=12abc\nPixelSize=abc\nX=" + std::string(300, '7') + "\n");
    ASSERT_TRUE(CameraDefFile::Read(Path("rows.cam"), v));
    EXPECT_EQ(v.rows.size(), 2u);
    // A plain field takes the leading number of its text, 12 from "12abc", and gives 0 when there
    // is none. A row cell without a number drops its whole row instead.
    EXPECT_DOUBLE_EQ(v.focal, 12);
    EXPECT_DOUBLE_EQ(v.pixelSize, 0);
    // 300 sevens are about 7.8e299, which a double still holds. Losing even two digits would fall
    // below the bound.
    EXPECT_GT(v.ccd[0], 1e298);  // a long value is read whole
    EXPECT_FALSE(CameraDefFile::Read(Path("missing.cam"), v));
}

TEST_F(CameraDefFileTest, TheCcdCheckComparesTheSizeWithThePhotoAtThePixelSize)
{
    CameraDefFile::Values v;
    v.pixelSize = 0.012;
    v.ccd[0] = 36.0;
    v.ccd[1] = 24.0;
    // 3000 * 0.012 = 36 and 2000 * 0.012 = 24, so both sides agree.
    EXPECT_FALSE(CameraDefFile::CcdMismatch(v, 3000, 2000));
    EXPECT_TRUE(CameraDefFile::CcdMismatch(v, 3000, 2001));
    v.ccd[0] = 36.01;
    // 36.01 is off by 0.01, less than one pixel of 0.012, and must still be reported.
    EXPECT_TRUE(CameraDefFile::CcdMismatch(v, 3000, 2000));
    v.pixelSize = 0;
    v.ccd[0] = 36.0;
    // With a pixel size of 0 the photo measures 0 by 0, which cannot match 36 by 24.
    EXPECT_TRUE(CameraDefFile::CcdMismatch(v, 3000, 2000));
}

TEST_F(CameraDefFileTest, FilesOfOtherProgramsReadTheSameAndAUtf16FileStaysUtf16)
{
    // The skip comes first, so without Python the Latin-1 part further down does not run either.
    if (!HavePython())
        GTEST_SKIP() << "python3 with configparser is not installed";
    const std::string theirs = Path("theirs.cam");
    const std::string script = Path("write.py");
    // configparser lowercases keys unless optionxform is replaced. The doubled backslashes leave
    // the accents as escapes for Python to decode, so the script itself is plain ASCII.
    Write(script,
          "import configparser, sys\n"
          "c = configparser.ConfigParser()\n"
          "c.optionxform = str\n"
          "c['Camera origin'] = {'X': '1234.56789012345', 'Y': '-0.000123456789012345', 'Z': '98.7654321'}\n"
          "c['Angle Parameters'] = {'Convention': '2', 'Unit': '1', 'Omega': '12.345679', 'Phi': '-45.500000',"
          " 'Kappa': '0.123456'}\n"
          "c['Geometry'] = {'FocalLength': '35.25', 'PixelSize': '0.012', 'X': '36', 'Y': '24', 'Xppa': '0.05',"
          " 'Yppa': '-0.02'}\n"
          "c['Radial Lens Distortion'] = {'NbValues': '3', 'Point0 Distance': '1.5', 'Point0 Distortion': '0.001',"
          " 'Point1 Distance': '3', 'Point1 Distortion': '-0.00025', 'Point2 Distance': '4.25',"
          " 'Point2 Distortion': '0.333333333333333'}\n"
          "c['Caf\\u00e9'] = {'Note': 'cr\\u00e8me'}\n"
          "with open(sys.argv[1], 'w', encoding='utf-8') as f: c.write(f)\n");
    ASSERT_TRUE(Run("python3 '" + script + "' '" + theirs + "'"));
    CameraDefFile::Values fromPython;
    ASSERT_TRUE(CameraDefFile::Read(theirs, fromPython));
    CameraDefFile::Values expected = Sample();
    // The script already holds these two angles at six decimals, unlike Sample(), which is why
    // 1e-9 is enough below.
    expected.angles[0] = 12.345679;
    expected.angles[2] = 0.123456;
    ExpectSame(fromPython, expected, 1e-9);

    const std::string wide = Path("wide.cam");
    // iconv writes no byte order mark when asked for UTF-16LE by name, so printf puts FF FE in
    // front, given in octal.
    ASSERT_TRUE(Run("(printf '\\377\\376'; iconv -f UTF-8 -t UTF-16LE '" + theirs + "') > '" + wide + "'"));
    CameraDefFile::Values fromWide;
    ASSERT_TRUE(CameraDefFile::Read(wide, fromWide));
    // Both files hold the same digits, so the values must be equal with no tolerance.
    ExpectSame(fromWide, fromPython, 0.0);
    // A save keeps the file UTF-16LE, its other section included.
    fromWide.focal = 70.0;
    ASSERT_TRUE(CameraDefFile::Write(wide, fromWide));
    VtnIniFile file(wide);
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.FileEncoding(), VtnIniFile::Encoding::Utf16Le);
    std::string note;
    // Section, key and value are UTF-8 here although the file is UTF-16LE.
    EXPECT_TRUE(file.Get("Caf\xC3\xA9", "Note", note));
    EXPECT_EQ(note, "cr\xC3\xA8me");
    EXPECT_EQ(Contents(wide).compare(0, 2, "\xFF\xFE"), 0);

    // A Latin-1 file is read as such and stays Latin-1.
    const std::string latin = Path("latin.cam");
    // A lone E9 followed by "]" is not valid UTF-8, so the file cannot pass for that encoding.
    Write(latin, "[Caf\xE9]\r\nNote=cr\xE8me\r\n");
    ASSERT_TRUE(CameraDefFile::Write(latin, Sample()));
    VtnIniFile latinFile(latin);
    ASSERT_TRUE(latinFile.Load());
    EXPECT_EQ(latinFile.FileEncoding(), VtnIniFile::Encoding::Latin1);
    // The eight bytes include E9 as a single byte; a save in UTF-8 would need two for it.
    EXPECT_EQ(Contents(latin).compare(0, 8, "[Caf\xE9]\r\n"), 0);

    // configparser reads ours, a new file in UTF-8.
    const std::string ours = Path("ours.cam");
    ASSERT_TRUE(CameraDefFile::Write(ours, Sample()));
    const std::string check = Path("read.py");
    Write(check,
          "import configparser, sys\n"
          "c = configparser.ConfigParser()\n"
          "c.read(sys.argv[1], encoding='utf-8')\n"
          "assert c['Camera origin']['X'] == '1234.56789012345'\n"
          "assert c['Angle Parameters']['Convention'] == '2'\n"
          "assert float(c['Geometry']['FocalLength']) == 35.25\n"
          "assert c['Radial Lens Distortion']['Point2 Distortion'] == '0.333333333333333'\n");
    // A failed assert ends Python with a nonzero status, which makes Run() return false.
    EXPECT_TRUE(Run("python3 '" + check + "' '" + ours + "'"));
}
