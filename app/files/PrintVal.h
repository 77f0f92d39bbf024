#pragma once
// PrintVal: the print view of the value reports. The label table page
// hands it two complete HTML pages (the column titles, repeated on every
// page, and the rows) and the 3D view to picture; it frames them with the
// page setup's headers and footers (placeholders, page numbers, the 3D
// view picture, the banner), writes the pages into the temporary folder
// (files named "3DVortana...", deleted before the next print and when the
// view goes) and prints or previews them through the window layer's HTML
// printing. PrintSetup runs the page setup (dialog 368).
#include <memory>
#include <string>
#include <vector>

class DlgPrintSetupVal;
class OpenGLScene;
struct VtnHtmlPrintJob;

class PrintVal {
public:
    PrintVal();
    ~PrintVal();
    PrintVal(const PrintVal&) = delete;
    PrintVal& operator=(const PrintVal&) = delete;

    // 0 when the pages went to the printer (or the preview), 1 after a
    // message (string 441) when they could not be prepared.
    int Print();
    int PrintPreview();
    // The page setup's modal run: IDOK or IDCANCEL.
    int PrintSetup();

    // Writes the files of one print and fills the job; 0, or 1 on failure
    // (string 398 already shown for unreadable templates).
    int PreparePage(VtnHtmlPrintJob& job);
    void DeleteTempFiles();

    DlgPrintSetupVal& Setup() { return *m_Setup; }
    const std::vector<std::string>& TempFiles() const { return m_TempFiles; }

    OpenGLScene* m_View = nullptr;
    std::string m_DocumentTitle;
    std::string m_SubHeaderPage;
    std::string m_ValuePage;

private:
    int Run(bool preview);
    std::unique_ptr<DlgPrintSetupVal> m_Setup;
    std::vector<std::string> m_TempFiles;
};
