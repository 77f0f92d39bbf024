// The value report's preview under Xvfb: wx's HTML printing lays the rows
// out on pages under the built-in first-page header (banner, column
// titles) and footer (page fields), and the preview frame shows them.
#include <gtest/gtest.h>

#include <wx/html/htmprint.h>
#include <wx/print.h>

#include <string>

#include "app/WxGuiTest.h"
#include "app/files/PrintVal.h"
#include "platform/ui/VtnHtmlPrinter.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "tests/scene/document/SettingsFixture.h"

namespace {

// Renders a small value report through the wx backend and checks that the resulting preview has
// several pages. The fixture installs that backend and sends wx log output to stderr while a test
// runs, then undoes both. The test fills the view's page strings, asks for the preview and finds
// the frame among the open top-level windows, because the call itself returns only a status code.
class PrintValGui : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        VtnUi::Install(std::make_unique<VtnUiWxBackend>());
        m_Log = wxLog::SetActiveTarget(new wxLogStderr);
    }
    void TearDown() override
    {
        // SetActiveTarget returns the target it replaces, so this restores the saved log and
        // deletes the stderr one in a single step.
        delete wxLog::SetActiveTarget(m_Log);
        VtnUi::Install(nullptr);
        SettingsFixture::TearDown();
    }
    wxLog* m_Log = nullptr;
};

TEST_F(PrintValGui, PreviewShowsThePagesInAFrame)
{
    PrintVal view;
    std::string rows;
    for (int i = 1; i <= 150; ++i)
        rows += "<tr><td>" + std::to_string(i) + "</td><td>" + std::to_string(0.001 * i) + "</td></tr>\n";
    view.m_SubHeaderPage = "<HTML><body><table border=\"1\" width=\"100%\"><tr><td><strong>N</strong></td>"
                           "<td><strong>Dev.</strong></td></tr></table></body></HTML>";
    view.m_ValuePage = "<HTML><body><table border=\"1\" width=\"100%\">" + rows + "</table></body></HTML>";
    view.m_DocumentTitle = "Report";
    ASSERT_EQ(view.PrintPreview(), 0);
    wxPreviewFrame* frame = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* f = dynamic_cast<wxPreviewFrame*>(w))
            frame = f;
    ASSERT_NE(frame, nullptr);
    wxPrintPreviewBase* preview = nullptr;
    for (wxWindow* child : frame->GetChildren())
        if (auto* bar = dynamic_cast<wxPreviewControlBar*>(child))
            preview = bar->GetPrintPreview();
    ASSERT_NE(preview, nullptr);
    int first = 0, last = 0, from = 0, to = 0;
    // Page limits come from the printout, which counts its pages only once the layout has been
    // done for the preview.
    preview->GetPrintout()->GetPageInfo(&first, &last, &from, &to);
    EXPECT_GE(last, 2) << "150 rows under a tall header take more than one page";
    KeepScreenshot(WindowShot(frame), "printval-preview.png");
    // Destroying a top-level window is deferred, so pending events run here while the backend is
    // still installed.
    frame->Destroy();
    wxYield();
}

}  // namespace
