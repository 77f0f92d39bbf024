// The label table page and its reports on a document in memory: the table
// (columns, grades, sorting on the excess column, a dragged column kept
// after a rebuild), the CSV export in the four formats read back by
// Python's csv module (RFC 4180 quoting, the formula guard, decimal marks
// in number columns only), the HTML export checked by tidy (escaped texts,
// coloured excess cells, label blocks, the built-in header with its
// banner), failures that leave no file and say so, and the printed pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>

#include "app/commands/inspection/DlgCompareInspect.h"
#include "app/commands/inspection/DlgExportInspect.h"
#include "app/commands/inspection/DlgLabelPrint.h"
#include "app/files/DlgPrintSetupVal.h"
#include "app/files/PrintVal.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GPointDoubleCol.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnHtmlPrinter.h"
#include "platform/ui/VtnListCtrl.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/DLabel.h"
#include "scene/document/DCompTree.h"
#include "scene/document/Preference.h"
#include "tests/app/files/ReportFixture.h"

namespace label_print_test {
namespace {

using P = ::DlgLabelPrint;

class DlgLabelPrint : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        VtnResources::Reset();
        VtnHtmlPrinter::ClearRecords();
        // Deviations 0.04, 0.15 and -0.2 in +-0.1: "+ +", "+0.050 !", "-0.100 !".
        Add(1, 0.04f, "a<b>&\"c\"", "");
        Add(2, 0.15f, "plain", "2.5 mm higher, see \"note\"\nsecond line");
        Add(3, -0.2f, "=SUM(A1)", "-worn");
        auto* shape = new DLabel(GPointDouble(0, 0, 0), 0.1f, -0.1f);
        shape->m_LabelType = 1;
        shape->m_Number = 4;
        shape->SetName(u"Circle <1>");
        shape->m_Headline = DLabel::NoHeadline;
        shape->AddInfo(LABELINFO_RADIUS, 5.0, 5.02, 0.01f, -0.01f, DLabel::ComputeDeviation);
        shape->m_Text = VtnString(u"fit & check");
        m_Doc.CompInsert(shape, 0, m_Doc.m_Root, 0);
    }
    void Add(int number, float deviation, const char* name, const char* comment)
    {
        auto* label = new DLabel(GPointDouble(1.234 * number, 0, -0.0001), 0.1f, -0.1f);
        label->m_Number = number;
        label->m_RefPoint[0] = 1.234 * number;
        label->m_RefPoint[1] = 0.0;
        label->m_RefPoint[2] = -0.0001;
        label->m_MeasPoint[0] = 1.234 * number;
        label->m_MeasPoint[1] = 0.0;
        label->m_MeasPoint[2] = deviation;
        label->m_Deviations[0] = label->m_Deviations[1] = 0.0;
        label->m_Deviations[2] = deviation;
        label->m_Headline = deviation;
        label->SetName(VtnString::FromUtf8(name).m_Wide);
        label->m_Text = VtnString::FromUtf8(comment);
        m_Doc.CompInsert(label, 0, m_Doc.m_Root, 0);
    }
    std::unique_ptr<P> Open(bool nameAndComment = true)
    {
        auto page = std::make_unique<P>(nullptr, &m_Doc);
        page->m_Table.m_Name = page->m_Table.m_Comment = nameAndComment ? 1 : 0;
        page->SaveSettings();
        page->Create();
        return page;
    }
    // UTF-16LE with its byte-order mark, as UTF-8.
    static std::string Text(const std::string& bytes)
    {
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        std::string out;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const unsigned c = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
    static int Tidy(const std::string& html, const std::string& dir, std::string& said)
    {
        const std::string utf8 = dir + "/tidy-in.html";
        Write(utf8, html);
        const int status = std::system(("tidy -q -e -utf8 " + utf8 + " > " + dir + "/tidy.txt 2>&1").c_str());
        said = Read(dir + "/tidy.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
    }
    DCompTree m_Doc;
};

TEST_F(DlgLabelPrint, TableColumnsGradesSortAndDraggedColumns)
{
    auto page = Open();
    VtnListCtrl& list = page->ListCtrl(P::IDC_LIST);
    // Number, name, comment, 3 x 3 coordinates, deviation, two tolerances,
    // excess; the shape label is not a row.
    ASSERT_EQ(list.GetColumnCount(), 16);
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetColumnTitle(3), "Ref. X");
    EXPECT_EQ(list.GetItemText(0, 15), "+ +");
    EXPECT_EQ(list.GetItemText(1, 15), "+0.050 !");
    EXPECT_EQ(list.GetItemText(2, 15), "-0.100 !");
    EXPECT_EQ(list.GetItemText(0, 5), "0.000") << "no -0.000";
    // The first click selects the column for renaming, the second sorts it.
    page->OnColumnClick(15);
    EXPECT_TRUE(page->IsItemEnabled(P::IDC_TITLE));
    EXPECT_EQ(page->GetItemText(P::IDC_TITLE), "Excess");
    page->OnColumnClick(15);
    EXPECT_EQ(page->m_Table.m_SortingType, 16);
    EXPECT_EQ(list.GetItemText(0, 15), "-0.100 !");
    EXPECT_EQ(list.GetItemText(1, 15), "+ +");
    EXPECT_EQ(list.GetItemText(2, 15), "+0.050 !");
    // Renaming reaches the header, then the settings with the layout.
    page->SetItemText(P::IDC_TITLE, "Grade");
    page->OnTitleChange();
    EXPECT_EQ(list.GetColumnTitle(15), "Grade");
    // The high tolerance dragged to the end: after a rebuild the low one
    // stays beside it, the two in their new order.
    std::vector<int> order(16);
    for (int i = 0; i < 16; ++i)
        order[i] = i;
    order.erase(order.begin() + 13);
    order.push_back(13);
    list.SetColumnOrder(order);
    page->FillList();
    EXPECT_EQ(list.GetColumnTitle(14), "Lo.tol");
    EXPECT_EQ(list.GetColumnTitle(15), "Hi.tol");
    EXPECT_EQ(list.GetColumnTitle(13), "Grade");
    EXPECT_EQ(list.GetItemText(0, 13), "-0.100 !") << "still sorted after the rebuild";
}

TEST_F(DlgLabelPrint, CsvInTheFourFormatsReadsBack)
{
    auto page = Open();
    const std::string script =
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],encoding='utf-16',newline=''),delimiter=sys.argv[2]))\n"
        "assert len(rows)==4,rows\n"
        "assert all(len(r)==16 for r in rows),rows\n"
        "assert rows[1][1]=='a<b>&\"c\"',rows[1]\n"
        "assert rows[2][2]=='2.5 mm higher, see \"note\"\\nsecond line',rows[2]\n"
        "assert rows[3][1]==\"'=SUM(A1)\" and rows[3][2]==\"'-worn\",rows[3]\n"
        "assert rows[3][15]=='-0'+sys.argv[3]+'100 !',rows[3]\n"
        "assert rows[1][3]=='1'+sys.argv[3]+'234' and rows[1][5]=='0.000',rows[1]\n";
    const std::string py = m_Dir + "/check.py";
    Write(py, script);
    for (int format = 0; format < 4; ++format) {
        const std::string path = m_Dir + "/table" + std::to_string(format) + ".csv";
        ASSERT_EQ(page->ExportTo(path, m_Dir, "table", format), P::ExportOk) << format;
        const std::string text = Text(Read(path));
        const char sep = format == 1 ? ';' : format >= 2 ? '\t' : ',';
        const std::string mark = format == 1 || format == 3 ? "," : ".";
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text.find('\r'), std::string::npos);
        const std::string command =
            "python3 " + py + " " + path + " '" + std::string(1, sep) + "' '" + mark + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << format << "\n" << text;
    }
    // Format 1: numbers take the comma, a comment starting with a number
    // keeps its points (text columns are left alone).
    const std::string text = Text(Read(m_Dir + "/table1.csv"));
    EXPECT_NE(text.find("\n2;plain;\"2.5 mm higher, see \"\"note\"\"\nsecond line\";2,468;0.000;0.000;"),
              std::string::npos)
        << text;
    // A table with no rows still has its header line.
    P empty(nullptr, nullptr);
    empty.Create();
    ASSERT_EQ(empty.ListCtrl(P::IDC_LIST).GetItemCount(), 0);
    ASSERT_EQ(empty.ExportTo(m_Dir + "/empty.csv", m_Dir, "empty", 0), P::ExportOk);
    const std::string header = Text(Read(m_Dir + "/empty.csv"));
    EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 1) << header;
    empty.DestroyWindow();
}

TEST_F(DlgLabelPrint, HtmlExportEscapesColoursAndBlocks)
{
    auto page = Open();
    // The plain page first: no header, no footer.
    page->GetPrintSetup().m_Template[DlgPrintSetupVal::Header1] = DlgPrintSetupVal::kNoTemplate;
    page->GetPrintSetup().m_Template[DlgPrintSetupVal::Footer1] = DlgPrintSetupVal::kNoTemplate;
    page->GetPrintSetup().m_FontName = "A&B";
    page->GetPrintSetup().m_FontNb = 1;
    const std::string path = m_Dir + "/table.HTML";
    ASSERT_EQ(page->ExportTo(path, m_Dir, "table", 0), P::ExportOk);
    const std::string html = Text(Read(path));
    EXPECT_EQ(html.rfind("<HTML>\n\t<body>\n\t\t<table width=\"100%\" border=\"1\" cellPadding=\"2\" cellspacing=\"0\" "
                         "bordercolor=\"#000000\">\n",
                         0),
              0u)
        << html;
    EXPECT_NE(html.find(">a&lt;b&gt;&amp;&quot;c&quot;</font>"), std::string::npos);
    EXPECT_NE(html.find("face=\"A&amp;B\""), std::string::npos);
    EXPECT_NE(html.find("bgcolor=\"#ff9999\" align=\"right\"><font face=\"A&amp;B\" size=\"1\">+0.050 !</font>"),
              std::string::npos);
    EXPECT_NE(html.find("bgcolor=\"#9fc6ff\" align=\"right\""), std::string::npos);
    EXPECT_EQ(html.find("bgcolor=\"#ff9999\" align=\"right\"><font face=\"A&amp;B\" size=\"1\">+ +"), std::string::npos);
    // The shape label's block: escaped name and comment, its radius row
    // graded in HTML form (markup kept).
    EXPECT_NE(html.find("Label 4 ; Circle &lt;1&gt;"), std::string::npos);
    EXPECT_NE(html.find("<em>fit &amp; check</em>"), std::string::npos);
    EXPECT_NE(html.find("<font size=\"-2\"> 5.020 </font>"), std::string::npos);
    EXPECT_EQ(html.find("&lt;font"), std::string::npos);
    EXPECT_EQ(html.substr(html.size() - 16), "\t</body>\n</HTML>");
    std::string said;
    EXPECT_LT(Tidy(html, m_Dir, said), 2) << said;
    EXPECT_EQ(said.find("Error:"), std::string::npos) << said;

    // The built-in header and footer: the banner beside the page, the 3D
    // view refused without a window, the page framed.
    page->GetPrintSetup().m_Template[DlgPrintSetupVal::Header1] = DlgPrintSetupVal::kDefault;
    page->GetPrintSetup().m_Template[DlgPrintSetupVal::Footer1] = DlgPrintSetupVal::kDefault;
    Script().AnswerMessageBox(IDOK, "framed3DView.jpg !!! -1052 X -868");
    ASSERT_EQ(page->ExportTo(m_Dir + "/framed.htm", m_Dir, "framed", 0), P::ExportOk);
    const std::string framed = Text(Read(m_Dir + "/framed.htm"));
    EXPECT_TRUE(Exists(m_Dir + "/banner.jpg"));
    EXPECT_NE(framed.find("<img src=\"banner.jpg\""), std::string::npos);
    EXPECT_NE(framed.find("<img src=\"framed3DView.jpg\""), std::string::npos);
    EXPECT_NE(framed.find("<SPAN class=hfPage></SPAN>"), std::string::npos);
    EXPECT_NE(framed.find("\t\t\t<tr vAlign=\"bottom\">\n"), std::string::npos);
    EXPECT_LT(Tidy(framed, m_Dir, said), 2) << said;
    EXPECT_EQ(said.find("Error:"), std::string::npos) << said;
}

TEST_F(DlgLabelPrint, FailuresLeaveNoFileAndSaySo)
{
    auto page = Open();
    EXPECT_EQ(page->ExportTo(m_Dir + "/table.txt", m_Dir, "table", 0), P::ExportNothing);
    EXPECT_FALSE(Exists(m_Dir + "/table.txt"));
    // A template whose head never closes, and one without a body.
    const std::string bad = m_Dir + "/bad.htm";
    Write(bad, "<html><head><title>x</title><body>b</body>");
    page->GetPrintSetup().m_Template[DlgPrintSetupVal::Header1] = bad;
    Script().AnswerMessageBox(IDOK, "Impossible to find </head> tag in " + bad);
    EXPECT_EQ(page->ExportTo(m_Dir + "/t.htm", m_Dir, "t", 0), P::ExportFailed);
    EXPECT_FALSE(Exists(m_Dir + "/t.htm"));
    Write(bad, "<html><p>no body</p></html>");
    Script().AnswerMessageBox(IDOK, "Impossible to find <body> or </body> tag in " + bad);
    EXPECT_EQ(page->ExportTo(m_Dir + "/t.htm", m_Dir, "t", 0), P::ExportFailed);
    EXPECT_FALSE(Exists(m_Dir + "/t.htm"));

    // Through the report file dialog: a folder that does not exist fails,
    // string 424 follows, and the chosen format is the preference.
    PrefGlobal.m_CsvFormat = 0;
    const std::string missing = m_Dir + "/no/such/folder/t.csv";
    Script().RunDialog(
        [missing](VtnDialogDriver& d) {
            static_cast<DlgExportInspect&>(d.Dialog()).TakePath(missing);
            d.Click(DlgExportInspect::IDC_FORMAT_2);
            d.Click(IDOK);
        },
        DlgExportInspect::IDD);
    Script().AnswerMessageBox(IDOK, "Warning! Failed to export the inspection report!");
    EXPECT_EQ(page->ExportTable(), P::ExportFailed);
    EXPECT_EQ(PrefGlobal.m_CsvFormat, 2);
    EXPECT_FALSE(Exists(missing));
    PrefGlobal.m_CsvFormat = 0;
}

TEST_F(DlgLabelPrint, PreviewAndPrintHandTheTablesToThePrintView)
{
    auto page = Open(false);
    page->GetPrintSetup().m_Template[DlgPrintSetupVal::Header1] = DlgPrintSetupVal::kNoTemplate;
    page->GetPrintSetup().m_Template[DlgPrintSetupVal::Footer1] = DlgPrintSetupVal::kNoTemplate;
    VtnDialogDriver(*page).Click(P::IDC_PREVIEW);
    VtnDialogDriver(*page).Click(P::IDC_PRINT);
    ASSERT_EQ(VtnHtmlPrinter::Records().size(), 2u);
    EXPECT_EQ(VtnHtmlPrinter::Records()[0].mode, VtnHtmlPrinter::Preview);
    EXPECT_EQ(VtnHtmlPrinter::Records()[1].mode, VtnHtmlPrinter::Print);
    const VtnHtmlPrintJob& job = VtnHtmlPrinter::Records()[0].job;
    EXPECT_NE(job.firstHeader.find("<strong>Ref. X</strong>"), std::string::npos) << job.firstHeader;
    EXPECT_NE(job.body.find("+0.050 !"), std::string::npos);
    EXPECT_NE(job.body.find("Label 4 ; Circle &lt;1&gt;"), std::string::npos);
    EXPECT_EQ(page->HeaderTableText().rfind("<HTML>\n<head><META http-equiv=\"Content-Type\" "
                                            "content=\"text/html;charset=utf-8\"></head>\t<body>\n",
                                            0),
              0u);
    std::string said;
    EXPECT_LT(Tidy(page->BodyText(), m_Dir, said), 2) << said;
    EXPECT_EQ(said.find("Error:"), std::string::npos) << said;
}

// The compare report reads the same page setup: with the built-in header
// and footer its HTML page is framed, the banner beside it; with "No
// header" and "No footer" it is the plain page.
TEST_F(DlgLabelPrint, CompareReportTakesThePageSetupsFrame)
{
    GCloud a(0), b(0);
    for (int i = 0; i < 3; ++i) {
        ColorValue kind, deviation;
        kind.SetValue(0.0f);
        deviation.SetValue(0.25f * i);
        a.AddPointInMemory(GPointDoubleCol(GPointDouble(i, 0, 0), kind));
        b.AddPointInMemory(GPointDoubleCol(GPointDouble(i, 0, 0.25 * i), deviation));
    }
    DlgCompareInspect compare(nullptr, m_Doc);
    compare.m_ExportFileName = m_Dir + "/compare.htm";
    Script().AnswerMessageBox(IDOK, "compare3DView.jpg !!! -1052 X -868");
    ASSERT_EQ(compare.WriteReport(a, b), 0);
    const std::string framed = Text(Read(compare.m_ExportFileName));
    EXPECT_TRUE(Exists(m_Dir + "/banner.jpg"));
    EXPECT_NE(framed.find("<img src=\"banner.jpg\""), std::string::npos) << framed;
    EXPECT_NE(framed.find("<img src=\"compare3DView.jpg\""), std::string::npos);
    EXPECT_NE(framed.find("\t\t\t<tr vAlign=\"bottom\">\n"), std::string::npos);
    std::string said;
    EXPECT_LT(Tidy(framed, m_Dir, said), 2) << said;
    EXPECT_EQ(said.find("Error:"), std::string::npos) << said;

    {
        DlgPrintSetupVal setup;
        setup.m_Template[DlgPrintSetupVal::Header1] = DlgPrintSetupVal::kNoTemplate;
        setup.m_Template[DlgPrintSetupVal::Footer1] = DlgPrintSetupVal::kNoTemplate;
        setup.SaveSettings();
    }
    compare.m_ExportFileName = m_Dir + "/plain.htm";
    ASSERT_EQ(compare.WriteReport(a, b), 0);
    EXPECT_EQ(Text(Read(compare.m_ExportFileName)).rfind("<HTML>\n\t<body>\n\t\t<table width=\"100%\" border=\"1\" ", 0),
              0u);

    // A big page is asked about first: Abort leaves nothing, not even the
    // pictures of the frame.
    {
        DlgPrintSetupVal setup;
        setup.m_Template[DlgPrintSetupVal::Header1] = DlgPrintSetupVal::kDefault;
        setup.SaveSettings();
    }
    GCloud bigA(0), bigB(0);
    for (int i = 0; i < 1201; ++i) {
        ColorValue zero;
        zero.SetValue(0.0f);
        bigA.AddPointInMemory(GPointDoubleCol(GPointDouble(i, 0, 0), zero));
        bigB.AddPointInMemory(GPointDoubleCol(GPointDouble(i, 0, 0), zero));
    }
    const std::string bigDir = m_Dir + "/big";
    ::mkdir(bigDir.c_str(), 0700);
    compare.m_ExportFileName = bigDir + "/big.htm";
    Script().AnswerMessageBox(IDABORT, "The Html file you want to generate is very big!");
    EXPECT_EQ(compare.WriteReport(bigA, bigB), 1);
    EXPECT_FALSE(Exists(bigDir + "/big.htm"));
    EXPECT_FALSE(Exists(bigDir + "/banner.jpg"));
}

}  // namespace
}  // namespace label_print_test
