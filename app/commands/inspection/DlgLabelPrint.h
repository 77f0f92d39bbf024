#pragma once
// DlgLabelPrint: the "Print / Export" page of the label tools dialog. It
// shows the document's deviation labels as a table (one row per label, one
// column per chosen item of information, columns dragged, resized, renamed
// and sorted by the user; the layout kept per interface language in the
// section "DlgLabelPrint" + language letter), and turns that table into
// reports: a printed or previewed page (through its PrintVal), a CSV file
// or an HTML page framed by the report page setup's header and footer.
// Labels that are not deviation labels are listed after the table, one
// block each, in both HTML forms.
//
// The host makes the page with CreatePage and calls OnShown / OnHidden when
// its tab is shown or left; its OK calls ReadHeaderLayout then
// SaveSettings. Without a window (the compare report, its page setup) the
// page only loads its settings.
//
// Exports go through the reports' own file writer: UTF-16LE with FF FE,
// RFC 4180 quoting, formula guard on text cells, written beside the target
// and renamed on success, so a failed export leaves no file; a failure the
// user was not told of shows string 424 after its cause.
#include <memory>
#include <string>
#include <vector>

#include "app/commands/inspection/LabelTable.h"
#include "platform/ui/VtnDialog.h"

class DCompTree;
class DLabel;
class DlgExportInspect;
class DlgPrintSetupVal;
class OpenGLScene;
class PrintVal;

class DlgLabelPrint : public VtnDialog {
public:
    enum : int {
        IDD = 366,
        IDC_LIST = 1028,
        IDC_PREVIEW = 1066,
        IDC_ACCURACY = 1107,
        IDC_NUMBER = 1262,
        IDC_COMMENT = 1265,
        IDC_SETUP = 1314,
        IDC_PRINT = 1315,
        IDC_NAME = 1320,
        IDC_XYZ_REF = 1323,
        IDC_XYZ_MEAS = 1324,
        IDC_XYZ_DEV = 1325,
        IDC_TOT_DEV = 1326,
        IDC_TOLERANCE = 1327,
        IDC_ALL_LABELS = 1330,
        IDC_VISIBLE_LABELS = 1331,
        IDC_TITLE = 1332,
        IDC_EXPORT = 1380
    };
    // Outcome of an export.
    enum ExportResult { ExportOk = 0, ExportCancelled, ExportNothing, ExportFailed };

    // owner: the host dialog (may be null); doc: the labels' document (may
    // be null: no rows).
    DlgLabelPrint(VtnDialog* owner, DCompTree* doc);
    ~DlgLabelPrint() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    // The page's tab was shown (the table is rebuilt) or left.
    void OnShown();
    void OnHidden();

    // ---- Table ----
    // The settings of the current language (titles, widths, orders, options).
    void LoadSettings();
    void SaveSettings();
    // Widths, titles and display order read back from the list's header;
    // coordinate triples and the two tolerances take their averages.
    // Each goes to the table's state (LabelTable) with the page's list.
    void ReadHeaderLayout();
    void FillList();
    void OnColumnClick(int column);
    void OnTitleChange();
    // The section of the current language: "DlgLabelPrint" + 'A' + language.
    static std::string Section();

    // ---- Reports ----
    // The two pages handed to the print view: the column titles and the
    // rows with the label blocks.
    void BuildReportTexts();
    std::string WriteLabelBlocks();
    // Runs the report file dialog, then ExportTo. ExportCancelled when the
    // dialog was not left with OK.
    ExportResult ExportTable();
    // Writes the table to path as CSV (csvFormat 0..3) or HTML by its
    // extension (csv, htm, html; any other: ExportNothing). folder and base
    // are the path's folder and name without extension (the HTML page's
    // pictures go beside it).
    ExportResult ExportTo(const std::string& path, const std::string& folder, const std::string& base,
                          int csvFormat);
    void OnPreview();
    void OnPrint();
    void OnSetup();

    PrintVal& GetPrintVal() { return *m_PrintVal; }
    DlgPrintSetupVal& GetPrintSetup();
    const std::string& HeaderTableText() const { return m_HeaderTableText; }
    const std::string& BodyText() const { return m_BodyText; }

    // The table's state: options, per-type layout, the columns shown, the
    // sort and the column chosen for renaming.
    LabelTable m_Table;

private:
    struct Layout;
    Layout ReadLayout();
    std::string HeaderTable(const Layout& layout) const;
    std::string BodyTable(const Layout& layout) const;
    OpenGLScene* ActiveView() const;

    VtnDialog* m_Owner;
    DCompTree* m_Doc;
    std::unique_ptr<PrintVal> m_PrintVal;
    std::string m_HeaderTableText, m_BodyText;
};
