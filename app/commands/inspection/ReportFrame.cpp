/*
 * Turns the first-page header and footer templates into finished HTML for a report page. Make
 * loads both templates and extracts their bodies, and stops before writing any file if one is
 * unusable; only then does it fill in the placeholders and put the pictures beside the report. A
 * result of 1 means the frame could not be made, while a missing 3D picture still counts as
 * success.
 */
#include "app/commands/inspection/ReportFrame.h"

#include <algorithm>

#include "app/files/DlgPrintSetupVal.h"
#include "app/files/HtmlTemplate.h"
#include "app/files/VtnFileStrings.h"
#include "app/files/VtnScenePicture.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiBackend.h"
#include "platform/ui/VtnUiIds.h"

namespace {

int Load(DlgPrintSetupVal& setup, int which)
{
    if (setup.LoadTemplate(which) == 0)
        return 0;
    // This changes the caller's setup, and Make later reads the same field to decide whether the
    // banner is needed.
    setup.m_Template[which].clear();
    if (setup.LoadTemplate(which) == 0)
        return 0;
    VtnFileMessage(398, {}, MB_ICONERROR);
    return 1;
}

int Body(const DlgPrintSetupVal& setup, int which, std::string& body)
{
    body.clear();
    const std::string& text = setup.m_TemplateText[which];
    // An empty template is a valid choice, not an error, and gives an empty body.
    if (text.empty())
        return 0;
    const int result = HtmlTemplateBody(text, body);
    if (result == 1)
        VtnFileMessage(411, {setup.m_Template[which]}, MB_ICONERROR);
    else if (result == 2)
        VtnFileMessage(412, {setup.m_Template[which]}, MB_ICONERROR);
    return result == 0 ? 0 : 1;
}

}  // namespace

int ReportFrame::Make(DlgPrintSetupVal& setup, const std::string& reportFolder, const std::string& base,
                      OpenGLScene* view, std::string& header, std::string& footer)
{
    // A report named without a folder lies in the current one.
    const std::string folder = reportFolder.empty() ? std::string(".") : reportFolder;
    header.clear();
    footer.clear();
    if (Load(setup, DlgPrintSetupVal::Header1) != 0 || Load(setup, DlgPrintSetupVal::Footer1) != 0)
        return 1;
    std::string headerBody, footerBody;
    if (Body(setup, DlgPrintSetupVal::Header1, headerBody) != 0 || Body(setup, DlgPrintSetupVal::Footer1, footerBody) != 0)
        return 1;
    // Both strings stay empty here, which FrameOpening and FrameClosing in ReportFile turn into
    // the plain page.
    if (headerBody.empty() && footerBody.empty())
        return 0;
    setup.CollectPlaceholders();
    const std::string picture = base + "3DView.jpg";
    if (setup.m_Template[DlgPrintSetupVal::Header1] == DlgPrintSetupVal::kDefault &&
        ExtractResourceToFile("BANNER.JPG", "Picture", "BANNER.JPG resource", folder + "/banner.jpg") != 0)
        return 1;
    int h1 = 0, w1 = 0, h2 = 0, w2 = 0;
    const std::string headerFolder = setup.GetHeader1Folder(), footerFolder = setup.GetFooter1Folder();
    FillHtmlTemplate(header, headerBody, &setup.m_Placeholders, &setup.m_Values,
                     headerFolder != folder ? headerFolder : std::string(), picture, h1, w1);
    FillHtmlTemplate(footer, footerBody, &setup.m_Placeholders, &setup.m_Values,
                     footerFolder != folder ? footerFolder : std::string(), picture, h2, w2);
    // Header and footer share one picture file, so each dimension takes the larger request: 160 by
    // 120 and 200 by 90 give 200 by 120, passed on as -800 and -480. When no size above zero comes
    // back, no picture is made.
    const int w = std::max({0, w1, w2}), h = std::max({0, h1, h2});
    if (w > 0 && h > 0) {
        const bool windowed = view && VtnUi::HasBackend() && std::string(VtnUi::Backend().Name()) == "wx";
        const long width = -4L * w, height = -4L * h;
        // Without a window for the view there is no picture to make.
        if (!windowed ||
            VtnScenePicture::MakePicture(view, true, folder + "/" + picture, height, width, 1.0f, 0, 1, 0.0f, 1) != 0)
            VtnFileMessage(440, {picture, std::to_string(width), std::to_string(height)}, MB_ICONERROR);
    }
    return 0;
}
