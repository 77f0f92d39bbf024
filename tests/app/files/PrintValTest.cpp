// The value report print view and its page setup: the pages of one print
// framed by the built-in headers and footers (placeholders, page fields,
// the banner, the 3D view picture asked at four times the largest box),
// "No header", one file chosen for both headers, the temporary files, and
// the page setup's own rules (text size bounds, hidden next-pages
// controls, the default font, settings kept on OK and put back on Cancel).
#include <gtest/gtest.h>

#include <string>

#include "app/files/DlgPrintSetupVal.h"
#include "app/files/HtmlTemplate.h"
#include "app/files/PrintVal.h"
#include "app/shell/DlgSettings.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnHtmlPrinter.h"
#include "platform/ui/VtnUiIds.h"
#include "tests/app/files/ReportFixture.h"

namespace print_val_test {
namespace {

using S = ::DlgPrintSetupVal;
using V = ::PrintVal;

class PrintVal : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        VtnHtmlPrinter::ClearRecords();
    }
    static void Pages(V& view)
    {
        view.m_SubHeaderPage = "<HTML>\n<head></head>\t<body>\n<table><tr><td>TITLES</td></tr></table>\t</body>\n</HTML>";
        view.m_ValuePage = "<HTML>\n<head></head>\t<body>\n<table><tr><td>ROWS</td></tr></table>\t</body>\n</HTML>";
    }
};

TEST_F(PrintVal, BuiltInTemplatesFrameThePages)
{
    const std::string tmp = DlgSettings::GetTmpDirectory().ToUtf8();
    std::vector<std::string> names = {"|?Product name?|"}, values = {""};
    SavePlaceholderValues(names, values, {"Bracket"});
    {
        V view;
        Pages(view);
        // No window for the 3D view: the picture of the largest box (217 x
        // 263 of the first header) is refused and the print goes on.
        Script().AnswerMessageBox(IDOK, "3DVortana3DView.jpg !!! -868 X -1052");
        ASSERT_EQ(view.PrintPreview(), 0);
        ASSERT_EQ(VtnHtmlPrinter::Records().size(), 1u);
        const VtnHtmlPrinter::Record& r = VtnHtmlPrinter::Records()[0];
        EXPECT_EQ(r.mode, VtnHtmlPrinter::Preview);
        const VtnHtmlPrintJob& job = r.job;
        EXPECT_NE(job.firstHeader.find("src=\"" + tmp + "/banner.jpg\""), std::string::npos) << job.firstHeader;
        EXPECT_NE(job.firstHeader.find("src=\"" + tmp + "/3DVortana3DView.jpg\""), std::string::npos);
        EXPECT_NE(job.firstHeader.find("Customer"), std::string::npos);
        EXPECT_NE(job.firstHeader.find(">Bracket<"), std::string::npos);
        EXPECT_NE(job.nextHeader.find("<strong>Bracket</strong>"), std::string::npos) << job.nextHeader;
        EXPECT_NE(job.firstHeader.find("|?Customer ??|"), std::string::npos) << "no value: the placeholder stays";
        EXPECT_NE(job.firstHeader.find("TITLES"), std::string::npos);
        EXPECT_NE(job.nextHeader.find("TITLES"), std::string::npos);
        EXPECT_NE(job.firstFooter.find("Page @PAGENUM@ / @PAGESCNT@"), std::string::npos) << job.firstFooter;
        EXPECT_NE(job.nextFooter.find("Page @PAGENUM@ / @PAGESCNT@"), std::string::npos);
        EXPECT_NE(job.body.find("ROWS"), std::string::npos);
        EXPECT_FALSE(job.landscape);
        EXPECT_FLOAT_EQ(job.left, 6.0f);
        EXPECT_TRUE(Exists(tmp + "/banner.jpg"));
        EXPECT_TRUE(Exists(tmp + "/3DVortanaValTemp.htm"));
        EXPECT_FALSE(view.TempFiles().empty());
    }
    // The view takes its files with it.
    EXPECT_FALSE(Exists(tmp + "/banner.jpg"));
    EXPECT_FALSE(Exists(tmp + "/3DVortanaValTemp.htm"));
}

TEST_F(PrintVal, NoHeaderAndOneFileForBothHeaders)
{
    V view;
    Pages(view);
    S& setup = view.Setup();
    setup.m_Template[S::Header1] = S::kNoTemplate;
    setup.m_Template[S::Header2] = S::kDefault;
    setup.m_Template[S::Footer1] = S::kNoTemplate;
    VtnHtmlPrintJob job;
    ASSERT_EQ(view.PreparePage(job), 0);
    EXPECT_EQ(job.firstHeader.find("banner"), std::string::npos);
    EXPECT_EQ(job.nextHeader.find("banner"), std::string::npos) << "no first header: no header at all";
    EXPECT_TRUE(job.firstFooter.empty());
    EXPECT_TRUE(job.nextFooter.empty());

    const std::string file = m_Dir + "/head.htm";
    Write(file, "<html><body><b>|?Lot?|</b></body></html>");
    setup.m_Template[S::Header1] = file;
    setup.m_Template[S::Header2] = file;
    ASSERT_EQ(view.PreparePage(job), 0);
    EXPECT_EQ(job.firstHeader, job.nextHeader);
    EXPECT_EQ(job.firstHeader.rfind("<b>|?Lot?|</b>", 0), 0u);
    EXPECT_FALSE(Exists(DlgSettings::GetTmpDirectory().ToUtf8() + "/3DVortanaHeader2Temp.htm"));

    // A chosen header gone since: the built-in one takes its place.
    setup.m_Template[S::Header1] = m_Dir + "/gone.htm";
    Script().AnswerMessageBox(IDOK, "Impossible to generate the 3D view file");
    ASSERT_EQ(view.PreparePage(job), 0);
    EXPECT_EQ(setup.m_Template[S::Header1], S::kDefault);
    EXPECT_NE(job.firstHeader.find("banner.jpg"), std::string::npos);
}

class DlgPrintSetupVal : public ReportFixture {};

TEST_F(DlgPrintSetupVal, TextSizeTemplatesFontAndCancel)
{
    S setup;
    EXPECT_EQ(setup.m_TextHeigth, 1);
    EXPECT_EQ(setup.m_FontNb, 5);
    Script().RunDialog(
        [](VtnDialogDriver& d) {
            EXPECT_TRUE(d.Dialog().IsItemVisible(S::IDC_HEADER2));
            // The text size stays within 1..7, beeping at the ends.
            d.Dialog().SetItemText(S::IDC_TEXT_HEIGHT, "1");
            static_cast<S&>(d.Dialog()).OnTextSizeStep(1);
            EXPECT_EQ(d.Dialog().GetItemText(S::IDC_TEXT_HEIGHT), "1");
            static_cast<S&>(d.Dialog()).OnTextSizeStep(-1);
            EXPECT_EQ(d.Dialog().GetItemText(S::IDC_TEXT_HEIGHT), "2");
            // "No header" hides the next pages' header and its placeholders.
            const int rowsBefore = d.Dialog().IsItemVisible(S::IDC_ROW_NAME + 2 * 4);
            d.Dialog().SetCurSel(S::IDC_HEADER1, d.Dialog().GetCount(S::IDC_HEADER1) - 1);
            d.Dialog().Dispatch(VtnControlEvent::SelChange, S::IDC_HEADER1);
            EXPECT_FALSE(d.Dialog().IsItemVisible(S::IDC_HEADER2));
            EXPECT_TRUE(rowsBefore);
            EXPECT_FALSE(d.Dialog().IsItemVisible(S::IDC_ROW_NAME + 2 * 4));
            d.Dialog().SetCurSel(S::IDC_FONT, 0);
            d.Click(IDOK);
        },
        S::IDD);
    ASSERT_EQ(setup.DoModal(), IDOK);
    EXPECT_EQ(setup.m_TextHeigth, 2);
    EXPECT_EQ(setup.m_Template[S::Header1], S::kNoTemplate);
    EXPECT_EQ(setup.m_FontName, "") << "the default font names no face";
    S reloaded;
    EXPECT_EQ(reloaded.m_TextHeigth, 2);
    EXPECT_EQ(reloaded.m_FontNb, 0);
    EXPECT_EQ(reloaded.m_Template[S::Header1], S::kNoTemplate);

    Script().RunDialog(
        [](VtnDialogDriver& d) {
            d.Dialog().SetItemText(S::IDC_MARGIN_LEFT, "20");
            d.Click(S::IDC_LANDSCAPE);
            d.Click(IDCANCEL);
        },
        S::IDD);
    ASSERT_EQ(reloaded.DoModal(), IDCANCEL);
    EXPECT_EQ(reloaded.m_Orientation, 0);
    EXPECT_FLOAT_EQ(reloaded.m_MarginLeft, 6.0f);
}

}  // namespace
}  // namespace print_val_test
