/*
 * These tests save and load typed values through CIniFile and check the two stores behind it, a
 * profile file and a settings file, which the fixture can also write and read as raw text. In a
 * Save call flag 1 writes the profile and flag 2 the settings file; in a Load call flag 4 reads
 * the profile and flag 8 the settings file, and the second argument is the default. Most tests
 * pick one store at a time with 4 or 8, so that a value kept in the wrong store shows up as the
 * default.
 */
#include "scene/document/CIniFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/system/VtnIniFile.h"
#include "scene/document/SettingsFixture.h"

namespace {

using CIniFileTest = SettingsFixture;

VtnString K(const char16_t* key)
{
    return VtnString(key);
}

std::string Narrow(const VtnString& s)
{
    return s.ToUtf8();
}

TEST_F(CIniFileTest, ReservedProfileValuesReadAsAbsent)
{
    // The markers written by hand as the typed profile values they are.
    Write(ProfilePath(), "[Dlg]\r\nI=dword:1020304050\r\nT=sz:_Nothing_stored in this field\r\n");
    Write(SettingsPath(), "[Dlg]\nI = 17\n");
    CIniFile ini(K(u"Dlg"));
    EXPECT_EQ(ini.Load(K(u"I"), 5L, 4), 5);
    EXPECT_EQ(ini.Load(K(u"I"), 5L, 12), 17);  // the file value replaces the absent one
    EXPECT_EQ(Narrow(ini.Load(K(u"T"), u"def", 4)), "def");
}

TEST_F(CIniFileTest, FlagsChooseWhichStoreWins)
{
    CIniFile ini(K(u"Dlg"));
    ini.Save(K(u"Both"), 1, 1);
    ini.Save(K(u"Both"), 2, 2);
    // Bits 4 and 8 open the stores for reading, and bits 1 and 2 settle which wins when both are
    // open. 14 is 8+4+2, so the settings value 2 wins; 12, 13 and 15 give the profile's 1. With 0
    // neither store is read and the default 9 comes back.
    struct Case {
        unsigned long flags;
        long expected;
    } cases[] = {{15, 1}, {13, 1}, {14, 2}, {12, 1}, {4, 1}, {8, 2}, {0, 9}};
    for (const Case& c : cases)
        EXPECT_EQ(ini.Load(K(u"Both"), 9L, c.flags), c.expected) << "flags " << c.flags;
}

TEST_F(CIniFileTest, TypedLoadsFollowTheirConversions)
{
    Write(SettingsPath(),
          "[Dlg]\r\nEmpty=\r\nTwo=2\r\nBig=300\r\nTrail=42abc\r\nNone=abc\r\nNeg=  -7\r\nHuge=99999999999\r\n");
    CIniFile ini(K(u"Dlg"));
    EXPECT_EQ(ini.Load(K(u"Empty"), 5L, 8), 5);  // empty value counts as absent
    EXPECT_FALSE(ini.Load(K(u"Two"), true, 8));  // only exactly 1 is true
    // 300 does not fit in an unsigned char and keeps its low 8 bits: 300 - 256 = 44.
    EXPECT_EQ(ini.Load(K(u"Big"), static_cast<unsigned char>(1), 8), 44);
    // Parsing stops at the first character that is not part of the number. A value with no digits
    // at all is still present, so the next line expects 0 and not the default 3.
    EXPECT_EQ(ini.Load(K(u"Trail"), 0L, 8), 42);
    EXPECT_EQ(ini.Load(K(u"None"), 3L, 8), 0);
    EXPECT_EQ(ini.Load(K(u"Neg"), 0L, 8), -7);
    // Too large a number is held at the 32-bit maximum, even where long has 64 bits.
    EXPECT_EQ(ini.Load(K(u"Huge"), 0L, 8), 2147483647);
    // The -7 wraps in 32 bits, 4294967296 - 7 = 0xFFFFFFF9, and is not sign-extended to a 64-bit
    // long.
    EXPECT_EQ(ini.Load(K(u"Neg"), 0UL, 8), 0xFFFFFFF9UL);
    // A float default comes back rounded to six digits even though the key is missing; the double
    // default below keeps all its digits.
    EXPECT_DOUBLE_EQ(ini.Load(K(u"Missing"), 0.123456789f, 8), 0.123457);
    EXPECT_DOUBLE_EQ(ini.Load(K(u"Missing"), 0.123456789, 8), 0.123456789);
}

TEST_F(CIniFileTest, NullTextIsStoredEmpty)
{
    CIniFile ini(K(u"Dlg"));
    ini.Save(K(u"Text"), static_cast<const char16_t*>(nullptr), 3);
    // The profile can hold an empty text and returns it, while an empty value in the settings file
    // counts as absent and gives the default.
    EXPECT_EQ(Narrow(ini.Load(K(u"Text"), u"def", 4)), "");
    EXPECT_EQ(Narrow(ini.Load(K(u"Text"), u"def", 8)), "def");
}

TEST_F(CIniFileTest, IntegerAndTextOfTheProfileStayApart)
{
    CIniFile ini(K(u"Dlg"));
    ini.Save(K(u"Number"), 12, 1);
    ini.Save(K(u"Word"), u"12", 1);
    // The profile keeps the type with the value and does not convert: an integer asked for as text
    // gives the default, and so does the text "12" asked for as an integer.
    EXPECT_EQ(Narrow(ini.Load(K(u"Number"), u"none", 4)), "none");
    EXPECT_EQ(ini.Load(K(u"Word"), 3L, 4), 3);
    EXPECT_EQ(ini.Load(K(u"Number"), 3L, 4), 12);
}

TEST_F(CIniFileTest, DoublesFloatsTextsAndColoursRoundTrip)
{
    CIniFile ini(K(u"Dlg"));
    // This sum is not exactly 0.3, so the exact comparison below fails if the stored text drops
    // any significant digit.
    ini.Save(K(u"D"), 0.1 + 0.2, 3);
    ini.Save(K(u"F"), 1.25f, 3);
    ini.Save(K(u"Name"), u"Bl\u00e9 \u4e2d", 3);
    ini.SaveColor(K(u"Col"), 0x00123456, 3);
    for (unsigned long flags : {4UL, 8UL}) {
        EXPECT_EQ(ini.Load(K(u"D"), 0.0, flags), 0.1 + 0.2);
        EXPECT_EQ(ini.Load(K(u"F"), 0.0f, flags), 1.25);
        EXPECT_TRUE(ini.Load(K(u"Name"), u"", flags) == VtnString(u"Bl\u00e9 \u4e2d"));
        EXPECT_EQ(ini.LoadColor(K(u"Col"), 0, flags), 0xFF123456UL);
    }
    // The top byte is set to FF on a default as well as on a stored colour.
    EXPECT_EQ(ini.LoadColor(K(u"Other"), 0x00ABCDEF, 4), 0xFFABCDEFUL);
}

TEST_F(CIniFileTest, MatrixWithAMissingKeyLoadsTheDefault)
{
    CIniFile ini(K(u"Dlg"));
    Matrix3x4 m;
    m.R.m01 = 2.5;
    m.t.z = -4.0;
    ini.Save(K(u"M"), m, 1);
    // A null default is allowed and stands for the identity matrix.
    Matrix3x4 back = ini.Load(K(u"M"), static_cast<Matrix3x4*>(nullptr), 4);
    EXPECT_EQ(back.R.m01, 2.5);
    EXPECT_EQ(back.t.z, -4.0);
    EXPECT_NE(Contents(ProfilePath()).find("Mval[0][1]=sz:2.5"), std::string::npos);
    // Remove one key: the given default, else the identity.
    VtnIniFile file(ProfilePath());
    ASSERT_TRUE(file.Load());
    // Only this element is blanked, yet the whole matrix then comes from the default, as t.x = 7.0
    // shows. The edit goes through a separate VtnIniFile, so the existing ini object must notice a
    // change made to the file outside it.
    file.Set("Dlg", "MVect[2]", "sz:");
    ASSERT_TRUE(file.Save());
    Matrix3x4 def;
    def.t.x = 7.0;
    EXPECT_EQ(ini.Load(K(u"M"), &def, 4).t.x, 7.0);
    const Matrix3x4 identity = ini.Load(K(u"M"), static_cast<Matrix3x4*>(nullptr), 4);
    EXPECT_EQ(identity.R.m01, 0.0);
    EXPECT_EQ(identity.R.m00, 1.0);
}

TEST_F(CIniFileTest, FirstSaveCreatesFolderAndFileForTheOwnerAlone)
{
    CIniFile ini(K(u"Preferences"));
    // Of the flags in 15, bits 1 and 2 matter here: both files must exist afterwards.
    ini.Save(K(u"PREF_Language"), 3, 15);
    struct stat info;
    ASSERT_EQ(::stat(SettingsPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(ProfilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A file made group-writable by someone is saved back for its owner alone.
    ::chmod(SettingsPath().c_str(), 0666);
    // The chmod above is not subject to the umask, so the file really is 0666 when this save
    // starts. The save must replace the old line, not add a second one.
    ini.Save(K(u"PREF_Language"), 4, 2);
    ASSERT_EQ(::stat(SettingsPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Contents(SettingsPath()), "[Preferences]\r\nPREF_Language=4\r\n");
}

TEST_F(CIniFileTest, ReaderAcceptsLineEndsBlanksAndAnyCase)
{
    // The text mixes a lone CR, CRLF and LF, and its last line has no end. The blanks around the
    // key and the value are not part of either.
    Write(SettingsPath(), "; comment\r[other]\rA=1\r\n[DLG]\n  key  =  long value  \r\nNext=2");
    CIniFile ini(K(u"Dlg"));
    EXPECT_EQ(Narrow(ini.Load(K(u"KEY"), u"", 8)), "long value");
    EXPECT_EQ(ini.Load(K(u"next"), 0L, 8), 2);
    // Writing keeps the other lines and adds the key to its section.
    ini.Save(K(u"New"), 5, 2);
    // Each line end is rewritten as CRLF, but kept lines retain their case and inner blanks.
    EXPECT_EQ(Contents(SettingsPath()),
              "; comment\r\n[other]\r\nA=1\r\n[DLG]\r\n  key  =  long value  \r\nNext=2\r\nNew=5\r\n");
}

TEST_F(CIniFileTest, LongValuesAreCutAt999Characters)
{
    Write(SettingsPath(), "[Dlg]\nLong=" + std::string(5000, 'x') + "\n");
    CIniFile ini(K(u"Dlg"));
    EXPECT_EQ(VtnString::Length(ini.Load(K(u"Long"), u"", 8).m_Wide), 999u);
}

TEST_F(CIniFileTest, ValueWithLineEndStaysOnOneLine)
{
    CIniFile ini(K(u"Dlg"));
    ini.Save(K(u"Text"), u"a\r\n[Evil]\nb", 2);
    // CR and LF each become one blank, hence two blanks after the a. Written as they are, they
    // would make [Evil] a section header at the next load.
    EXPECT_EQ(Narrow(ini.Load(K(u"Text"), u"", 8)), "a  [Evil] b");
}

// Python's configparser reads what is written here, and writes what is read here.
TEST_F(CIniFileTest, ConfigparserAgreesBothWays)
{
    CIniFile ini(K(u"Dlg"));
    ini.Save(K(u"Count"), -12, 2);
    ini.Save(K(u"Ratio"), 2.5, 2);
    ini.Save(K(u"Name"), u"caf\u00e9", 2);
    const std::string out = m_Dir + "/py.txt";
    // By default configparser lower-cases keys, so 'count' finds Count; optionxform=str keeps the
    // case of the keys it writes. Without interpolation a % sign is plain text.
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None)\n"
        "c.read(sys.argv[1],encoding='utf-8')\n"
        "s=c['Dlg']\n"
        "open(sys.argv[2],'w',encoding='utf-8').write('%d|%r|%s'%(int(s['count']),float(s['ratio']),s['name']))\n"
        "w=configparser.ConfigParser(interpolation=None)\n"
        "w.optionxform=str\n"
        "w['Written']={'Width':'640','Label':'Mesh \\u00e9','Scale':'0.75'}\n"
        "w.write(open(sys.argv[3],'w',encoding='utf-8'))\n";
    const std::string scriptPath = m_Dir + "/check.py";
    Write(scriptPath, script);
    const std::string written = m_Dir + "/data/Ostrandel/fromPython.ini";
    const std::string command = "python3 '" + scriptPath + "' '" + SettingsPath() + "' '" + out + "' '" + written + "'";
    // A missing python3 or an exception in the script gives a non-zero status and ends the test
    // here, before its output is read.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Contents(out), "-12|2.5|caf\u00e9");
    // Read the Python file as the settings file.
    std::filesystem::rename(written, SettingsPath());
    CIniFile py(K(u"Written"));
    EXPECT_EQ(py.Load(K(u"Width"), 0L, 8), 640);
    EXPECT_TRUE(py.Load(K(u"Label"), u"", 8) == VtnString(u"Mesh \u00e9"));
    EXPECT_EQ(py.Load(K(u"Scale"), 0.0, 8), 0.75);
}

}  // namespace
