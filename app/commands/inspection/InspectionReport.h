#pragma once
// InspectionReport: the report of a comparison, one row per compared point,
// as CSV or as an HTML page chosen by the file's extension. Rows come from
// the comparison's two clouds: A the point on the reference with its
// projection kind as value, B the measured point with its deviation (1e37
// or more: undefined). Columns, titles and widths are the label table's.
//
// Both forms are UTF-16LE text with a byte-order mark (FF FE), lines ended
// by LF. CSV follows RFC 4180: a field holding the separator, a double
// quote, CR or LF is quoted, its quotes doubled; a text cell starting with
// = + - @, TAB or CR takes a leading ' so that no spreadsheet reads it as a
// formula; the decimal mark "," replaces "." in the numeric columns only.
// HTML texts (titles, names, comments, the font list) are escaped. The file
// is a ReportFile: a failed report leaves no file (and an existing one as
// it was).
#include <functional>
#include <string>

class GCloud;

class InspectionReport {
public:
    enum Column { Num, RefX, RefY, RefZ, MeasX, MeasY, MeasZ, DevX, DevY, DevZ, DevTot, Comment, ColumnCount };
    struct Layout {
        std::string titles[ColumnCount];
        int widths[ColumnCount];
        std::string fontName = "Verdana, Arial, Helvetica, sans-serif";
        int fontNb = 1;
        int textHeight = 2;
        int gridLines = 1;
        // Filled page header and footer bodies (HTML as they are); empty:
        // the plain page.
        std::string headerBody, footerBody;
        Layout();
        // The label table's titles and widths of the current language, and
        // the HTML page setup, from the settings.
        static Layout Load();
    };
    enum Result { Ok = 0, CountMismatch, BadExtension, Aborted, OpenFailed, WriteFailed };
    // The question for a page of more than 1200 rows: IDABORT, IDRETRY
    // (every n / 600th row) or IDIGNORE.
    using AskBig = std::function<int()>;

    static Result Write(GCloud& a, GCloud& b, const std::string& path, bool includeUndefined, int csvFormat,
                        const Layout& layout, const AskBig& askBig);
};
