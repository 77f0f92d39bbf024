/*
 * Builds a print job from two finished HTML pages, the column titles and the values, framed by the
 * header and footer templates chosen in the setup dialog. Print and PrintPreview both go through
 * Run, which has PreparePage fill the job and then hands it to the printer. PreparePage fills the
 * templates first, because they tell how large the 3D picture must be, and makes the picture
 * afterwards. The temporary files it writes are listed in m_TempFiles and stay on disk until the
 * next run or the end of the object.
 */
#include "app/files/PrintVal.h"

#include <algorithm>
#include <cstdio>

#include "app/files/DlgPrintSetupVal.h"
#include "app/files/HtmlTemplate.h"
#include "app/files/VtnFileStrings.h"
#include "app/files/VtnScenePicture.h"
#include "app/shell/DlgSettings.h"
#include "platform/ui/VtnHtmlPrinter.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiBackend.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnWaitCursor.h"

namespace {

// from must not be empty, or the search would not end.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// What a page shows between its body tags (the whole text when it has none).
std::string Inside(const std::string& page)
{
    std::string body;
    return HtmlTemplateBody(page, body) == 0 ? body : page;
}

// The printer's page-number fields in place of the print spans.
std::string PageFields(std::string html)
{
    ReplaceAll(html, "<SPAN class=hfPage></SPAN>", "@PAGENUM@");
    ReplaceAll(html, "<SPAN class=hfPageTotal></SPAN>", "@PAGESCNT@");
    return html;
}

// HasBackend is asked first, so Backend is not called when there is none.
bool HasWindowedViews() { return VtnUi::HasBackend() && std::string(VtnUi::Backend().Name()) == "wx"; }

}  // namespace

// The dialog object lives as long as this one, so choices made in PrintSetup are still there for
// later prints.
PrintVal::PrintVal() : m_Setup(std::make_unique<DlgPrintSetupVal>()) {}

PrintVal::~PrintVal() { DeleteTempFiles(); }

void PrintVal::DeleteTempFiles()
{
    for (const std::string& file : m_TempFiles)
        std::remove(file.c_str());
    m_TempFiles.clear();
}

int PrintVal::PrintSetup() { return m_Setup->DoModal(); }

int PrintVal::Print() { return Run(false); }

int PrintVal::PrintPreview() { return Run(true); }

int PrintVal::Run(bool preview)
{
    VtnHtmlPrintJob job;
    if (PreparePage(job) != 0) {
        VtnFileMessage(441, {}, MB_ICONERROR);
        return 1;
    }
    VtnHtmlPrinter::Run(job, preview ? VtnHtmlPrinter::Preview : VtnHtmlPrinter::Print);
    return 0;
}

int PrintVal::PreparePage(VtnHtmlPrintJob& job)
{
    VtnWaitCursor wait;
    // Cleans up at the start and not at the end, since the job refers to the temporary folder
    // after this method returns.
    DeleteTempFiles();
    const std::string tmp = DlgSettings::GetTmpDirectory().ToUtf8();
    if (tmp.empty())
        return 1;
    // The path is listed before the file is written, so a partly written file is removed too. The
    // lambda returns a copy, which stays valid when the list grows.
    auto enter = [this, &tmp](const char* name) {
        m_TempFiles.push_back(tmp + "/" + name);
        return m_TempFiles.back();
    };
    DlgPrintSetupVal& setup = *m_Setup;
    // The path is fixed before the picture exists, so the templates can already name it as their
    // image source.
    const std::string picture = tmp + "/3DVortana3DView.jpg";
    int boxHeight = 0, boxWidth = 0;

    // A header or footer slot, loaded once more from the built-in template
    // when its choice fails.
    auto load = [&setup](int which) {
        if (setup.LoadTemplate(which) == 0)
            return true;
        // Clearing the choice makes the second attempt use the built-in template, and the choice
        // stays cleared for later prints.
        setup.m_Template[which].clear();
        if (setup.LoadTemplate(which) == 0)
            return true;
        VtnFileMessage(398, {}, MB_ICONERROR);
        return false;
    };
    // A loaded slot filled, and its file written.
    auto fill = [&](int which, const char* file, std::string& html) {
        html.clear();
        // A slot without text gives empty HTML and no file.
        if (setup.m_TemplateText[which].empty())
            return;
        setup.CollectPlaceholders();
        std::string folder = setup.GetFolder(which);
        if (folder.empty())
            folder = tmp;  // the built-in templates' pictures are written there
        int h = 0, w = 0;
        std::string page;
        FillHtmlTemplate(page, setup.m_TemplateText[which], &setup.m_Placeholders, &setup.m_Values, folder, picture,
                         h, w);
        boxHeight = std::max(boxHeight, h);
        boxWidth = std::max(boxWidth, w);
        int h2 = 0, w2 = 0;
        // The page is already filled, so no names, folder or picture are passed; this call encodes
        // and stores it.
        WriteHtmlTemplate(enter(file), page, nullptr, nullptr, {}, {}, h2, w2);
        // The printer's fields go into the job's HTML, while the file keeps the spans.
        html = PageFields(Inside(page));
    };
    // The first page's slot, then the next pages' (the same file once
    // when both hold the same text; none when the first page has none).
    auto pair = [&](int first, int next, const char* firstFile, const char* nextFile, std::string& firstHtml,
                    std::string& nextHtml) {
        // False means that a template failed to load even on the second attempt, and PreparePage
        // then gives up. An empty first slot returns true and leaves the next pages' slot empty as
        // well.
        if (!load(first))
            return false;
        fill(first, firstFile, firstHtml);
        if (firstHtml.empty())
            return true;
        if (!load(next))
            return false;
        if (setup.m_TemplateText[next] == setup.m_TemplateText[first])
            nextHtml = firstHtml;
        else
            fill(next, nextFile, nextHtml);
        return true;
    };
    std::string header1, header2, footer1, footer2;
    if (!pair(DlgPrintSetupVal::Header1, DlgPrintSetupVal::Header2, "3DVortanaHeader1Temp.htm",
              "3DVortanaHeader2Temp.htm", header1, header2) ||
        !pair(DlgPrintSetupVal::Footer1, DlgPrintSetupVal::Footer2, "3DVortanaFooter1Temp.htm",
              "3DVortanaFooter2Temp.htm", footer1, footer2))
        return 1;
    // Holds when a loaded header or footer has the 3D view tag with a height and a width;
    // otherwise no picture is made.
    if (boxHeight > 0 && boxWidth > 0) {
        // Four times the box, with a negative sign: a box 150 high and 200 wide asks for -600 and
        // -800.
        long h = -4L * boxHeight, w = -4L * boxWidth;
        // Without a window for the view there is no picture to make.
        const bool windowed = m_View && HasWindowedViews();
        // MakePicture is reached only with a windowed view. A missing picture is reported, but
        // printing goes on without it.
        if (!windowed || VtnScenePicture::MakePicture(m_View, true, picture, h, w, 1.0f, 0, 1, 0.0f, 1) != 0)
            VtnFileMessage(440, {picture, std::to_string(h), std::to_string(w)}, MB_ICONERROR);
        else
            enter("3DVortana3DView.jpg");
    }
    if (ExtractResourceToFile("BANNER.JPG", "Picture", "BANNER.JPG resource", enter("banner.jpg")) != 0)
        return 1;

    int h = 0, w = 0;
    if (WriteHtmlTemplate(enter("3DVortanaTitleTemp.htm"), m_SubHeaderPage, nullptr, nullptr, {}, {}, h, w) != 0 ||
        WriteHtmlTemplate(enter("3DVortanaValTemp.htm"), m_ValuePage, nullptr, nullptr, {}, {}, h, w) != 0)
        return 1;
    // The column titles head every page, under the page's header.
    const std::string titles = Inside(m_SubHeaderPage);
    job.title = m_DocumentTitle.empty() ? std::string("3DVortana") : m_DocumentTitle;
    job.body = m_ValuePage;
    job.basePath = tmp;
    job.firstHeader = header1 + titles;
    job.nextHeader = header2 + titles;
    job.firstFooter = footer1;
    job.nextFooter = footer2;
    job.landscape = setup.m_Orientation == 1;
    job.paper = setup.m_PaperSize;
    // Unit 1 means margins in inches, and the job takes millimetres: a margin of 0.5 becomes 12.7.
    const float mm = setup.m_Unit == 1 ? 25.4f : 1.0f;
    job.left = setup.m_MarginLeft * mm;
    job.top = setup.m_MarginTop * mm;
    job.right = setup.m_MarginRight * mm;
    job.bottom = setup.m_MarginBottom * mm;
    job.backgrounds = setup.m_PrintBackground != 0;
    return 0;
}
