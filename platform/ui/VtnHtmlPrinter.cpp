/*
 * Sends an HTML print job to the wx print dialog or a preview window, or only stores it when the
 * wx backend is not in use. Run picks the path; for wx it takes shared page settings from
 * PrintData and wraps the job in a Printout, which swaps headers and footers as pages are drawn.
 */
#include "platform/ui/VtnHtmlPrinter.h"

#include <wx/html/htmprint.h>
#include <wx/print.h>

#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiBackend.h"
#include "platform/ui/VtnWxText.h"

namespace {

std::vector<VtnHtmlPrinter::Record>& Kept()
{
    static std::vector<VtnHtmlPrinter::Record> records;
    return records;
}

// wx's HTML printout keeps one header and footer for every page (or one
// for odd and one for even pages); this one switches them between the
// first page and the others. The room kept for them is measured on the
// first page's pair.
class Printout : public wxHtmlPrintout {
public:
    explicit Printout(const VtnHtmlPrintJob& job) : wxHtmlPrintout(VtnWxText::ToWx(job.title)), m_Job(job)
    {
        SetMargins(job.top, job.bottom, job.left, job.right, 2);
        SetHtmlText(VtnWxText::ToWx(job.body), VtnWxText::ToWx(job.basePath), true);
        // Sets the first page's pair before wx lays out the pages.
        Use(true);
    }
    bool OnPrintPage(int page) override
    {
        // Chosen again for the page being drawn, since a preview can go back to page 1 after later
        // pages.
        Use(page <= 1);
        return wxHtmlPrintout::OnPrintPage(page);
    }

private:
    void Use(bool first)
    {
        SetHeader(VtnWxText::ToWx(first ? m_Job.firstHeader : m_Job.nextHeader));
        SetFooter(VtnWxText::ToWx(first ? m_Job.firstFooter : m_Job.nextFooter));
    }
    // A copy, because a preview's printouts live on after Run has returned.
    VtnHtmlPrintJob m_Job;
};

wxPrintData& PrintData(const VtnHtmlPrintJob& job)
{
    // Static, so settings picked in the print dialog carry over to later jobs. Orientation and
    // paper are still set from the job at hand; a paper number outside 0 to 3 falls back to A4.
    static wxPrintData data;
    static const wxPaperSize papers[4] = {wxPAPER_A4, wxPAPER_LETTER, wxPAPER_A3, wxPAPER_LEGAL};
    data.SetOrientation(job.landscape ? wxLANDSCAPE : wxPORTRAIT);
    data.SetPaperId(papers[job.paper >= 0 && job.paper < 4 ? job.paper : 0]);
    return data;
}

}  // namespace

bool VtnHtmlPrinter::Run(const VtnHtmlPrintJob& job, Mode mode)
{
    if (!VtnUi::HasBackend() || std::string(VtnUi::Backend().Name()) != "wx") {
        Kept().push_back({mode, job});
        return true;
    }
    // wx takes ownership of the handler, and the lookup keeps it from being added twice.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    wxPrintData& data = PrintData(job);
    if (mode == Print) {
        wxPrintDialogData dialogData(data);
        wxPrinter printer(&dialogData);
        Printout printout(job);
        const bool printed = printer.Print(parent, &printout, true);
        // data refers to the static settings, so this keeps what the user chose; a cancelled or
        // failed print leaves them alone.
        if (printed)
            data = printer.GetPrintDialogData().GetPrintData();
        return printed;
    }
    // One printout draws the preview and the other prints from it. The preview owns both, so
    // deleting it on failure frees them, and on success the frame takes over the preview.
    auto* preview = new wxPrintPreview(new Printout(job), new Printout(job), &data);
    if (!preview->IsOk()) {
        delete preview;
        return false;
    }
    auto* frame = new wxPreviewFrame(preview, parent, VtnWxText::ToWx(job.title), wxDefaultPosition, wxSize(800, 700));
    frame->Initialize();
    frame->Show(true);
    return true;
}

const std::vector<VtnHtmlPrinter::Record>& VtnHtmlPrinter::Records() { return Kept(); }

void VtnHtmlPrinter::ClearRecords() { Kept().clear(); }
