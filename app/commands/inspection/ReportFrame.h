#pragma once
// ReportFrame: the frame of an HTML report page (the compare report, the
// label table export): the first-page header and footer of the report page
// setup, filled with the placeholder values and the 3D view picture, above
// and below the report's tables. The pictures go beside the report: the 3D
// view as <base>3DView.jpg, and the banner as banner.jpg when the built-in
// header (which shows it) is in use.
#include <string>

class DlgPrintSetupVal;
class OpenGLScene;

class ReportFrame {
public:
    // Loads the first-page header and footer (once more from the built-in
    // templates when a choice fails) and fills their bodies. 0, or 1 after
    // a message: string 398 (a template unreadable twice), 411 (a head not
    // closed), 412 (no body), or the banner's. A 3D view picture that
    // cannot be made only shows string 440.
    static int Make(DlgPrintSetupVal& setup, const std::string& folder, const std::string& base, OpenGLScene* view,
                    std::string& header, std::string& footer);
};
