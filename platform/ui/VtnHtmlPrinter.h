#pragma once
// VtnHtmlPrinter: prints or previews an HTML document on pages, with a
// header and a footer for the first page and another pair for the pages
// after it, all HTML. In a header or footer, @PAGENUM@ becomes the page
// number and @PAGESCNT@ the page count. On the wx backend the pages are
// laid out by wx's HTML printing (print dialog, or a preview frame that
// stays open); on the in-memory backend the job is kept for tests.
#include <string>
#include <vector>

struct VtnHtmlPrintJob {
    std::string title;
    std::string body;      // the document, UTF-8
    std::string basePath;  // the folder relative sources are read from
    std::string firstHeader, nextHeader, firstFooter, nextFooter;
    bool landscape = false;
    // Paper: 0 A4, 1 Letter, 2 A3, 3 Legal.
    int paper = 0;
    // Margins in millimetres.
    float left = 6, top = 6, right = 6, bottom = 6;
    bool backgrounds = true;
};

class VtnHtmlPrinter {
public:
    enum Mode { Print, Preview };
    // False when the job could not be started (no page could be made, or
    // the user cancelled the print dialog).
    static bool Run(const VtnHtmlPrintJob& job, Mode mode);

    // The jobs run on the in-memory backend, oldest first.
    struct Record {
        Mode mode;
        VtnHtmlPrintJob job;
    };
    static const std::vector<Record>& Records();
    static void ClearRecords();
};
