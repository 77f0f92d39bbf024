// The comparison report: exact CSV bytes in the four formats and the HTML
// page of a 3-point fixture with an undefined point, read back by Python's
// csv module and checked by tidy; the formula guard and RFC 4180 quoting;
// thinning a large page; failures leave no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/commands/inspection/InspectionReport.h"
#include "app/commands/inspection/ReportFile.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GPointDoubleCol.h"
#include "platform/ui/VtnUiIds.h"
#include "tests/scene/document/SettingsFixture.h"

namespace {

using R = InspectionReport;

// Returns the raw bytes, with no newline or encoding conversion. A path that cannot be opened
// gives an empty string, which the abort test below relies on.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Appends one point whose colour word carries a float. The tests call it in pairs, since the
// report matches the two clouds by index.
void Add(GCloud& cloud, double x, double y, double z, float value)
{
    ColorValue word;
    word.SetValue(value);
    cloud.AddPointInMemory(GPointDoubleCol(GPointDouble(x, y, z), word));
}

// Holds two clouds of three pairs, the reference points in m_A and the measured ones in m_B.
// GoogleTest builds a new fixture for each test, so the clouds start empty before SetUp fills
// them.
class InspectionReportTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The folder is named after the running test, so tests that reuse a file name such as
        // check.py do not overwrite each other's files.
        m_Dir = ::testing::TempDir() + "report_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::mkdir(m_Dir.c_str(), 0755);
        // In m_A the value selects the comment: 0 gives "Projection on surface" and 1 gives
        // "Projection on Curve". In m_B it is the deviation printed in the Dev. column.
        Add(m_A, 1, 2, 3, 0);
        Add(m_B, 1.5, 2, 3, 0.5f);
        // The pair that reads as undefined: 3 on the reference side and 1e37f on the measured
        // side. Its measured coordinates 4, 5, 6 are still printed.
        Add(m_A, 0, 0, 0, 3);
        Add(m_B, 4, 5, 6, 1e37f);
        Add(m_A, -1, -2, -3, 1);
        Add(m_B, -1, -1.875, -3.25, -0.25f);
    }
    // The text of a UTF-16LE file with its byte-order mark, as UTF-8 (the
    // fixture's texts are ASCII but the first title's degree sign).
    static std::string Text(const std::string& bytes)
    {
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        std::string out;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            // The low byte comes first. Without the casts to unsigned char, a byte of 0x80 or
            // above could be sign-extended and spoil the code unit.
            const unsigned c = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                // The two-byte UTF-8 form, good up to U+07FF. The degree sign U+00B0 becomes 0xC2
                // 0xB0, as the expected titles below spell it; a character beyond that range would
                // need a longer form.
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
    GCloud m_A{0}, m_B{0};
    std::string m_Dir;
};

TEST_F(InspectionReportTest, CsvInTheFourFormats)
{
    // The formats pair a separator with a decimal mark: 0 is comma and point, 1 semicolon and
    // comma, 2 tab and point, 3 tab and comma. A text that stands for three coordinates is
    // followed by two empty cells, so the undefined row keeps its 12 columns.
    const struct {
        int format;
        const char* text;
    } cases[] = {
        {0, "N\xC2\xB0,Ref. X,Ref. Y,Ref. Z,Meas. X,Meas. Y,Meas. Z,Dev. X,Dev. Y,Dev. Z,Dev.,Comment\n"
            "1,1.000,2.000,3.000,1.500,2.000,3.000,0.500,0.000,0.000,0.500,Projection on surface\n"
            "2,Undefined,,,4.000,5.000,6.000,Measurement point not compensated.,,,Undefined,Undefined\n"
            "3,-1.000,-2.000,-3.000,-1.000,-1.875,-3.250,0.000,0.125,-0.250,-0.250,Projection on Curve\n"},
        {1, "N\xC2\xB0;Ref. X;Ref. Y;Ref. Z;Meas. X;Meas. Y;Meas. Z;Dev. X;Dev. Y;Dev. Z;Dev.;Comment\n"
            "1;1,000;2,000;3,000;1,500;2,000;3,000;0,500;0,000;0,000;0,500;Projection on surface\n"
            "2;Undefined;;;4,000;5,000;6,000;Measurement point not compensated.;;;Undefined;Undefined\n"
            "3;-1,000;-2,000;-3,000;-1,000;-1,875;-3,250;0,000;0,125;-0,250;-0,250;Projection on Curve\n"},
        {2, "N\xC2\xB0\tRef. X\tRef. Y\tRef. Z\tMeas. X\tMeas. Y\tMeas. Z\tDev. X\tDev. Y\tDev. Z\tDev.\tComment\n"
            "1\t1.000\t2.000\t3.000\t1.500\t2.000\t3.000\t0.500\t0.000\t0.000\t0.500\tProjection on surface\n"
            "2\tUndefined\t\t\t4.000\t5.000\t6.000\tMeasurement point not compensated.\t\t\tUndefined\tUndefined\n"
            "3\t-1.000\t-2.000\t-3.000\t-1.000\t-1.875\t-3.250\t0.000\t0.125\t-0.250\t-0.250\tProjection on Curve\n"},
        {3, "N\xC2\xB0\tRef. X\tRef. Y\tRef. Z\tMeas. X\tMeas. Y\tMeas. Z\tDev. X\tDev. Y\tDev. Z\tDev.\tComment\n"
            "1\t1,000\t2,000\t3,000\t1,500\t2,000\t3,000\t0,500\t0,000\t0,000\t0,500\tProjection on surface\n"
            "2\tUndefined\t\t\t4,000\t5,000\t6,000\tMeasurement point not compensated.\t\t\tUndefined\tUndefined\n"
            "3\t-1,000\t-2,000\t-3,000\t-1,000\t-1,875\t-3,250\t0,000\t0,125\t-0,250\t-0,250\tProjection on Curve\n"},
    };
    const R::Layout layout;
    for (const auto& c : cases) {
        // The capital extension also checks that .CSV is accepted like .csv.
        const std::string path = m_Dir + "/report" + std::to_string(c.format) + ".CSV";
        ASSERT_EQ(R::Write(m_A, m_B, path, true, c.format, layout, {}), R::Ok) << c.format;
        EXPECT_EQ(Text(Read(path)), c.text) << c.format;
        // Read by Python's csv module: 12 columns in every line.
        const char delimiter = ReportFile::Separator(c.format);
        // Python's utf-16 codec takes the byte order from the mark, and newline='' leaves line
        // ends to the csv module. Four rows are the header and the three pairs.
        const std::string script = "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='utf-16',newline=''),"
                                   "delimiter=sys.argv[2]))\nassert len(rows)==4,rows\nassert all(len(r)==12 for r in rows),rows\n";
        const std::string py = m_Dir + "/check.py";
        std::ofstream(py) << script;
        // The delimiter is quoted for the shell, which would otherwise end the command at a
        // semicolon and drop a tab as white space.
        const std::string command = "python3 " + py + " " + path + " '" + std::string(1, delimiter) + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << c.format;
    }
    // Undefined rows left out keep the numbers of the others.
    const std::string path = m_Dir + "/without.csv";
    // The fourth argument, false here, leaves out undefined pairs. Row 3 must not be renumbered to
    // 2.
    ASSERT_EQ(R::Write(m_A, m_B, path, false, 0, layout, {}), R::Ok);
    const std::string text = Text(Read(path));
    EXPECT_EQ(text.find("\n2,"), std::string::npos);
    EXPECT_NE(text.find("\n3,-1.000"), std::string::npos);
}

// Numbers read as printf's "%.3f" of the stored values: halves of a
// thousandth (exact in the deviations, which keep their float, or just
// beside), sub-thousandth noise shown as 0.000, values too large for the
// integer path.
TEST_F(InspectionReportTest, NumbersAsPrintfGivesThem)
{
    // The reference formatter. Values strictly inside ±0.0005 become plain zero first, so no
    // "-0.000" is expected. An exact tie such as 0.0625 is left to snprintf, which under
    // round-half-to-even gives 0.062, while 0.1875 gives 0.188.
    auto printed = [](double v) {
        if (v > -0.0005 && v < 0.0005)
            v = 0.0;
        std::vector<char> buffer(400);
        std::snprintf(buffer.data(), buffer.size(), "%.3f", v);
        return std::string(buffer.data());
    };
    // Two clouds: the large values would take the small ones' exactness.
    const std::vector<double> sets[] = {{0.0625, -0.0625, 0.1875, -2.4375, 1.0625, 2.0005, -2.0005, 0.0005, -0.0005,
                                         0.00049, -0.00049, 0.0015, -1.9995, 1.0 / 3, 123.4565, -999.9995, 0.1},
                                        {1e9 + 0.5, 4e11, 1e13 + 0.0625, -1e15, 1e20}};
    for (const std::vector<double>& values : sets) {
        GCloud a(0), b(0);
        for (double v : values) {
            // With these coordinates the X deviation is 0, Y is 2v and Z is -2v, so one value
            // exercises both signs and several magnitudes.
            Add(a, v, -v, v * 3, 0);
            Add(b, v, v, v, static_cast<float>(v));
        }
        const std::string path = m_Dir + "/numbers" + std::to_string(values.size()) + ".csv";
        ASSERT_EQ(R::Write(a, b, path, true, 0, R::Layout(), {}), R::Ok);
        const std::string text = Text(Read(path));
        size_t line = text.find('\n') + 1;
        for (unsigned long i = 0; i < a.GetNumber(); ++i) {
            // The expected line is built from the points as the cloud gives them back, not from v,
            // so rounding done by the storage counts on both sides.
            const GPointDoubleCol p = a.GetPoint(i), q = b.GetPoint(i);
            const std::string expected = std::to_string(i + 1) + "," + printed(p.x) + "," + printed(p.y) + "," +
                                         printed(p.z) + "," + printed(q.x) + "," + printed(q.y) + "," +
                                         printed(q.z) + "," + printed(q.x - p.x) + "," + printed(q.y - p.y) + "," +
                                         printed(q.z - p.z) + "," + printed(q.color.GetValueF()) +
                                         ",Projection on surface\n";
            // One past the line end. If a line is missing, npos + 1 wraps to 0 and the comparison
            // fails instead of reading out of range.
            const size_t end = text.find('\n', line) + 1;
            EXPECT_EQ(text.substr(line, end - line), expected) << values[i];
            line = end;
        }
    }
}

// Titles and comments with separators, quotes, line ends and formula
// starts stay one cell each.
TEST_F(InspectionReportTest, CsvQuotingAndFormulaGuard)
{
    // Quotes appear only when the cell holds the separator in use, a quote or a line end. The
    // guard's apostrophe goes in first, inside the quotes: -2,5 with a comma separator becomes
    // '-2,5 and is then quoted whole.
    const struct {
        const char* in;
        char sep;
        const char* out;
    } cells[] = {{"Dev;Tot", ';', "\"Dev;Tot\""},      {"Dev;Tot", ',', "Dev;Tot"},
                 {"a \"b\"", ',', "\"a \"\"b\"\"\""}, {"two\nlines", ',', "\"two\nlines\""},
                 {"=SUM(A1)", ',', "'=SUM(A1)"},     {"+1", ',', "'+1"},
                 {"-2,5", ',', "\"'-2,5\""},          {"@x", '\t', "'@x"},
                 {"\tx", '\t', "\"'\tx\""},           {"\rx", ',', "\"'\rx\""}};
    for (const auto& c : cells)
        EXPECT_EQ(ReportFile::CsvText(c.in, c.sep), c.out) << c.in;
    R::Layout layout;
    // Titles pass through the same guard and quoting as other texts. Python gives the apostrophe
    // back as part of the cell, hence '=cmd in column 0.
    layout.titles[R::Comment] = "Note, \"free\"\ntext";
    layout.titles[R::Num] = "=cmd";
    const std::string path = m_Dir + "/quoted.csv";
    ASSERT_EQ(R::Write(m_A, m_B, path, true, 0, layout, {}), R::Ok);
    const std::string py = m_Dir + "/check.py";
    std::ofstream(py) << "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='utf-16',newline='')))\n"
                         "assert len(rows)==4 and all(len(r)==12 for r in rows),rows\n"
                         "assert rows[0][11]=='Note, \"free\"\\ntext' and rows[0][0]==\"'=cmd\",rows[0]\n";
    EXPECT_EQ(std::system(("python3 " + py + " " + path).c_str()), 0);
}

TEST_F(InspectionReportTest, HtmlPageEscapedAndValid)
{
    R::Layout layout;
    layout.titles[R::Comment] = "Comment <&> \"x\"";
    layout.fontName = "A&B";
    const std::string path = m_Dir + "/report.html";
    ASSERT_EQ(R::Write(m_A, m_B, path, true, 0, layout, {}), R::Ok);
    const std::string text = Text(Read(path));
    // rfind with position 0 can only match at the start, so this checks how the page begins.
    EXPECT_EQ(text.rfind("<HTML>\n\t<body>\n\t\t<table width=\"100%\" border=\"1\" cellPadding=\"2\" cellspacing=\"0\">\n", 0),
              0u);
    EXPECT_NE(text.find("<strong>Comment &lt;&amp;&gt; &quot;x&quot;</strong>"), std::string::npos);
    EXPECT_NE(text.find("face=\"A&amp;B\""), std::string::npos);
    // In HTML the undefined reference is one cell spanning three columns, where the CSV has a text
    // and two empty cells.
    EXPECT_NE(text.find("<td colspan=\"3\" align=\"center\"><font face=\"A&amp;B\" size=\"2\">Undefined</font></td>"),
              std::string::npos);
    EXPECT_NE(text.find(">Measurement point not compensated.<"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 16), "\t</body>\n</HTML>");
    // Widths 40, 3 x 55 three times, 55, 140: 730 in all.
    EXPECT_NE(text.find("<td width=\"5%\" align=\"center\">"), std::string::npos);
    // Widths are whole percentages of the total: 40 of 730 is 5.48, written 5%, and 140 of 730 is
    // 19.18, written 19%.
    EXPECT_NE(text.find("<td width=\"19%\" align=\"left\">"), std::string::npos);
    const std::string utf8 = m_Dir + "/report-utf8.html";
    std::ofstream(utf8, std::ios::binary) << text;
    const std::string command = "tidy -q -e -utf8 " + utf8 + " > " + m_Dir + "/tidy.txt 2>&1";
    const int status = std::system(command.c_str());
    const std::string said = Read(m_Dir + "/tidy.txt");
    // tidy exits with 0 when it has nothing to report, 1 for warnings and 2 for errors, so
    // warnings are accepted.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << said;
    EXPECT_EQ(said.find("Error:"), std::string::npos) << said;
}

// 1201 points: Retry keeps every second row (1, 3, 5, ...), Abort writes
// nothing; other failures leave no file either.
TEST_F(InspectionReportTest, LargePagesAndFailures)
{
    GCloud a(0), b(0);
    for (int i = 0; i < 1201; ++i) {
        Add(a, i, 0, 0, 0);
        Add(b, i, 0, 1, 1);
    }
    const std::string path = m_Dir + "/big.htm";
    int asked = 0;
    // The callback counts its calls as well as answering, to prove that the question is put once
    // for the whole page and not once per row.
    ASSERT_EQ(R::Write(a, b, path, false, 0, R::Layout(), [&] { return ++asked, IDRETRY; }), R::Ok);
    EXPECT_EQ(asked, 1);
    const std::string text = Text(Read(path));
    // Each data row carries the colour #999999 once, so counting it counts rows: 1, 3, ... 1201
    // makes 601.
    size_t rows = 0;
    for (size_t at = text.find("#999999"); at != std::string::npos; at = text.find("#999999", at + 1))
        ++rows;
    EXPECT_EQ(rows, 601u);
    // The pattern takes in a cell's whole text, so a coordinate such as 2.000 cannot be mistaken
    // for row number 2.
    EXPECT_NE(text.find(">1</font>"), std::string::npos);
    EXPECT_NE(text.find(">3</font>"), std::string::npos);
    EXPECT_EQ(text.find(">2</font>"), std::string::npos);

    const std::string none = m_Dir + "/aborted.htm";
    EXPECT_EQ(R::Write(a, b, none, false, 0, R::Layout(), [] { return IDABORT; }), R::Aborted);
    EXPECT_EQ(Read(none), "");
    EXPECT_EQ(R::Write(m_A, m_B, m_Dir + "/report.txt", false, 0, R::Layout(), {}), R::BadExtension);
    // An empty cloud against three points: clouds of different length are refused, as rows are
    // matched by index.
    GCloud shorter(0);
    EXPECT_EQ(R::Write(m_A, shorter, m_Dir + "/short.csv", false, 0, R::Layout(), {}), R::CountMismatch);
    EXPECT_EQ(R::Write(m_A, m_B, m_Dir + "/no/such/folder.csv", false, 0, R::Layout(), {}), R::OpenFailed);
    // A failed report leaves a former file as it was.
    const std::string kept = m_Dir + "/kept.htm";
    // The question has to be answered before the target is opened for writing; opening it earlier
    // would already have emptied the old report.
    std::ofstream(kept) << "old";
    EXPECT_EQ(R::Write(a, b, kept, false, 0, R::Layout(), [] { return IDABORT; }), R::Aborted);
    EXPECT_EQ(Read(kept), "old");
}

}  // namespace
