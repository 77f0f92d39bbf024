/*
 * Lists the labels of a document in a list view and turns that list into a preview, a printout, a
 * CSV file or an HTML report. The check boxes and radio buttons write their state into m_Table,
 * which then fills the list; any change of them refills it. The reports take their table from the
 * list as it stands on screen, so the order, widths and titles of the columns carry over.
 * ReadLayout takes that snapshot, HeaderTable and BodyTable render it, and WriteLabelBlocks adds a
 * detailed block per label, collected afresh from the document. CSV output holds the table alone.
 */
#include "app/commands/inspection/DlgLabelPrint.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/commands/inspection/DlgExportInspect.h"
#include "app/commands/inspection/LabelTable.h"
#include "app/commands/inspection/ReportFile.h"
#include "app/commands/inspection/ReportFrame.h"
#include "app/files/DlgPrintSetupVal.h"
#include "app/files/PrintVal.h"
#include "core/runtime/VtnString.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnListCtrl.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnWaitCursor.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/DLabel.h"
#include "scene/document/DCompTree.h"
#include "scene/document/Preference.h"

namespace {

const CmdTextEntry kTexts[] = {
    {424, "Warning! Failed to export the inspection report!"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// A label whose m_Headline equals this value has no 3D row. The test in WriteLabelBlocks is an
// exact comparison, so the value must be stored unchanged, not rounded or scaled.
constexpr float kNoDeviation = 1e10f;

std::string Html(const std::string& text) { return ReportFile::EscapeHtml(text); }

// Depends on the order of the LabelTable types: everything from RefX upward counts as a number. A
// text column type added there would be handled as a number in the CSV export.
bool IsNumericType(int type) { return type == LabelTable::Num || type >= LabelTable::RefX; }

struct Option {
    int id;
    int LabelTable::*member;
};

// The constructor takes the click handlers from this table and DoDataExchange the transfer of the
// flags. A new option needs its entry here and its own AddCheckBox call in the constructor.
const Option kOptions[] = {
    {DlgLabelPrint::IDC_NUMBER, &LabelTable::m_Number},
    {DlgLabelPrint::IDC_NAME, &LabelTable::m_Name},
    {DlgLabelPrint::IDC_COMMENT, &LabelTable::m_Comment},
    {DlgLabelPrint::IDC_XYZ_REF, &LabelTable::m_XYZRef},
    {DlgLabelPrint::IDC_XYZ_MEAS, &LabelTable::m_XYZMeas},
    {DlgLabelPrint::IDC_XYZ_DEV, &LabelTable::m_XYZDev},
    {DlgLabelPrint::IDC_TOT_DEV, &LabelTable::m_TotDev},
    {DlgLabelPrint::IDC_TOLERANCE, &LabelTable::m_Tolerance},
    {DlgLabelPrint::IDC_ACCURACY, &LabelTable::m_Accuracy},
};

}  // namespace

// The table as the reports see it: list columns in display order with
// their types, titles and percentages, and the font settings.
struct DlgLabelPrint::Layout {
    // The four vectors run in parallel: index i is the i-th column as displayed, and columns[i] is
    // its index in the list control, which is what GetItemText expects. With the order 2, 0, 1 on
    // screen, columns[0] is 2.
    std::vector<int> columns;
    std::vector<int> types;
    std::vector<std::string> titles;
    std::vector<int> percent;
    // Left without its closing bracket, which HeaderTable and BodyTable append themselves.
    std::string font;  // the font opening
    int gridLines = 1;
};

DlgLabelPrint::DlgLabelPrint(VtnDialog* owner, DCompTree* doc)
    : VtnDialog(IDD, "Print / Export"), m_Owner(owner), m_Doc(doc), m_PrintVal(std::make_unique<PrintVal>())
{
    TemplateSize(330, 230);
    AddGroupBox(9201, "Information");
    AddCheckBox(IDC_NUMBER, "Number", 0, 9201);
    AddCheckBox(IDC_NAME, "Name", VtnStyleSameRow, 9201);
    AddCheckBox(IDC_COMMENT, "Comment", VtnStyleSameRow, 9201);
    AddCheckBox(IDC_XYZ_REF, "XYZ Reference", 0, 9201);
    AddCheckBox(IDC_XYZ_MEAS, "XYZ Measured", VtnStyleSameRow, 9201);
    AddCheckBox(IDC_XYZ_DEV, "XYZ Deviation", VtnStyleSameRow, 9201);
    AddCheckBox(IDC_TOT_DEV, "Total deviation", 0, 9201);
    AddCheckBox(IDC_TOLERANCE, "Tolerances", VtnStyleSameRow, 9201);
    AddCheckBox(IDC_ACCURACY, "Excess", VtnStyleSameRow, 9201);
    AddGroupBox(9202, "Labels", VtnStyleSameRow);
    AddRadio(IDC_ALL_LABELS, "All labels", VtnStyleGroup, 9202);
    AddRadio(IDC_VISIBLE_LABELS, "Only visible labels", 0, 9202);
    // Columns can be dragged, so display order and column index may differ; ReadLayout therefore
    // asks the list for its order.
    AddListView(IDC_LIST, VtnStyleGrow | VtnStyleColumnDrag).Extent(320, 110);
    AddLabel(9203, "Column title:");
    // Starts disabled because there is nothing to rename until a click on a column header has
    // chosen a column.
    AddEdit(IDC_TITLE, VtnStyleSameRow | VtnStyleDisabled | VtnStyleGrow).Extent(120);
    AddButton(IDC_PREVIEW, "Preview...");
    AddButton(IDC_PRINT, "Print...", VtnStyleSameRow);
    AddButton(IDC_SETUP, "Setup...", VtnStyleSameRow);
    AddButton(IDC_EXPORT, "Export...", VtnStyleSameRow);
    for (const Option& o : kOptions)
        OnClicked(o.id, [this] { FillList(); });
    OnClicked(IDC_ALL_LABELS, [this] { FillList(); });
    OnClicked(IDC_VISIBLE_LABELS, [this] { FillList(); });
    OnChanged(IDC_TITLE, [this] { OnTitleChange(); });
    OnClicked(IDC_PREVIEW, [this] { OnPreview(); });
    OnClicked(IDC_PRINT, [this] { OnPrint(); });
    OnClicked(IDC_SETUP, [this] { OnSetup(); });
    OnClicked(IDC_EXPORT, [this] { ExportTable(); });
    // Gives m_Table its settings even before the page exists; OnInitDialog loads them again once
    // the check box captions can be read.
    LoadSettings();
}

DlgLabelPrint::~DlgLabelPrint() = default;

// This is the same object that ReadLayout, WriteLabelBlocks and ExportTo read, so a change made
// through the reference shows in the next report.
DlgPrintSetupVal& DlgLabelPrint::GetPrintSetup() { return m_PrintVal->Setup(); }

std::string DlgLabelPrint::Section() { return LabelTable::Section(); }

void DlgLabelPrint::LoadSettings()
{
    // Once the page exists, the excess column's default title is the
    // caption of its check box.
    m_Table.LoadSettings(IsWindow() ? GetItemText(IDC_ACCURACY) : LabelTable::DefaultTitle(LabelTable::Accur));
}

void DlgLabelPrint::SaveSettings() { m_Table.SaveSettings(); }

bool DlgLabelPrint::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    EnableItem(IDC_TITLE, false);
    ListCtrl(IDC_LIST).OnColumnClick([this](int column) { OnColumnClick(column); });
    LoadSettings();
    // Must come between LoadSettings and FillList. FillList starts by reading the controls back
    // into m_Table, so controls not yet set would overwrite the settings just loaded.
    UpdateData(false);
    FillList();
    return true;
}

// Serves both directions: UpdateData(false) sets the controls from m_Table, UpdateData(true) reads
// them back.
void DlgLabelPrint::DoDataExchange(VtnDataExchange& dx)
{
    for (const Option& o : kOptions)
        dx.Check(o.id, m_Table.*o.member);
    dx.Radio(IDC_ALL_LABELS, m_Table.m_WhichLabel);
}

void DlgLabelPrint::OnShown()
{
    // Labels may have changed while the page was hidden, so the list is rebuilt. This also drops
    // the chosen column and empties the title field.
    if (IsWindow())
        FillList();
}

void DlgLabelPrint::OnHidden() {}

void DlgLabelPrint::ReadHeaderLayout()
{
    if (IsWindow())
        m_Table.ReadHeaderLayout(ListCtrl(IDC_LIST));
}

void DlgLabelPrint::FillList()
{
    if (!IsWindow())
        return;
    // The fill works from the flags in m_Table, so the state of the controls has to be fetched
    // first.
    UpdateData(true);
    // No column is chosen while the title field is emptied (its change
    // would rename the column).
    m_Table.m_SelectedColumn = -1;
    SetItemText(IDC_TITLE, "");
    EnableItem(IDC_TITLE, false);
    m_Table.FillList(ListCtrl(IDC_LIST), m_Doc);
}

void DlgLabelPrint::OnColumnClick(int column)
{
    if (!IsWindow())
        return;
    VtnListCtrl& list = ListCtrl(IDC_LIST);
    // The title field opens for editing, filled with the column's present title, when the table
    // accepts the click. Otherwise the field stays as it was.
    if (m_Table.ColumnClick(list, column)) {
        SetItemText(IDC_TITLE, list.GetColumnTitle(column));
        EnableItem(IDC_TITLE, true);
    }
}

void DlgLabelPrint::OnTitleChange()
{
    if (IsWindow())
        m_Table.Rename(ListCtrl(IDC_LIST), GetItemText(IDC_TITLE));
}

// Without a window the layout stays empty: the tables then have no cells, and a CSV file gets a
// single blank title line.
DlgLabelPrint::Layout DlgLabelPrint::ReadLayout()
{
    Layout layout;
    if (!IsWindow())
        return layout;
    // Has to run before m_WidthVAL is used below, so that the percentages follow the header as it
    // is now.
    ReadHeaderLayout();
    VtnListCtrl& list = ListCtrl(IDC_LIST);
    // The smaller of the two counts, so that an index below n is valid both in the list and in
    // m_Columns. Entries outside that range are then dropped from the order: with n = 4, the order
    // 4, 0, 2, 1, 3 becomes 0, 2, 1, 3.
    const int n = std::min(list.GetColumnCount(), static_cast<int>(m_Table.m_Columns.size()));
    std::vector<int> order = list.GetColumnOrder();
    order.erase(std::remove_if(order.begin(), order.end(), [n](int c) { return c < 0 || c >= n; }), order.end());
    // The denominator of the percentages below. Integer division cuts off fractions, so the shares
    // may add up to less than 100: widths of 50, 100 and 150 give 16, 33 and 50.
    long total = 0;
    for (int c = 0; c < n; ++c)
        total += list.GetColumnWidth(c);
    for (int c : order) {
        // The type, not the position, picks the stored width, at index t - 1; types of listed
        // columns must therefore start at 1.
        const int t = m_Table.m_Columns[static_cast<size_t>(c)].type;
        layout.columns.push_back(c);
        layout.types.push_back(t);
        layout.titles.push_back(list.GetColumnTitle(c));
        // No widths at all: equal shares.
        layout.percent.push_back(total > 0 ? static_cast<int>(m_Table.m_WidthVAL[t - 1] * 100L / total) : 100 / std::max(1, n));
    }
    const DlgPrintSetupVal& setup = m_PrintVal->Setup();
    layout.font = "<font";
    // With no font chosen the face is left out and the viewer's default applies; the size is
    // written either way.
    if (setup.m_FontNb > 0)
        layout.font += " face=\"" + Html(setup.m_FontName) + "\"";
    layout.font += " size=\"" + std::to_string(setup.m_TextHeigth) + "\"";
    layout.gridLines = setup.m_GridLines;
    return layout;
}

// Uses the same percentages as BodyTable, which keeps the columns of the two separate tables in
// line. Its border does not depend on the grid line setting.
std::string DlgLabelPrint::HeaderTable(const Layout& layout) const
{
    std::string html = "\t\t<table width=\"100%\" border=\"1\" cellPadding=\"2\" cellspacing=\"0\" "
                       "bordercolor=\"#000000\">\n\t\t\t<tr>\n";
    for (size_t i = 0; i < layout.columns.size(); ++i)
        html += "\t\t\t\t<td width=\"" + std::to_string(layout.percent[i]) + "%\" align=\"center\">" + layout.font +
                "><strong>" + Html(layout.titles[i]) + "</strong></font></td>\n";
    return html + "\t\t\t</tr>\n\t\t</table>\n";
}

std::string DlgLabelPrint::BodyTable(const Layout& layout) const
{
    std::string html = std::string("\t\t<table width=\"100%\" ") + (layout.gridLines ? "border=\"1\" " : "") +
                       "cellPadding=\"2\" cellspacing=\"0\">\n";
    if (!IsWindow())
        return html + "\t\t</table>\n";
    // The cast is needed because this method is const and ListCtrl is not; the list is only read
    // here.
    VtnListCtrl& list = const_cast<DlgLabelPrint*>(this)->ListCtrl(IDC_LIST);
    for (int r = 0; r < list.GetItemCount(); ++r) {
        html += "\t\t\t<tr>\n";
        for (size_t i = 0; i < layout.columns.size(); ++i) {
            const int t = layout.types[i];
            const std::string text = list.GetItemText(r, layout.columns[i]);
            std::string colour;
            // An exclamation mark in the excess text marks the cell for colouring, and a minus
            // sign anywhere in it picks blue over red: "-0.050 !" turns blue, "0.050 !" red. A
            // change to that text format must be matched here.
            if (t == LabelTable::Accur && text.find('!') != std::string::npos)
                colour = text.find('-') != std::string::npos ? "#9fc6ff" : "#ff9999";
            const char* align = t == LabelTable::Name || t == LabelTable::Comment ? "center" : "right";
            // An empty cell gets a non-breaking space, since some viewers draw no border around a
            // cell without content.
            html += "\t\t\t\t<td width=\"" + std::to_string(layout.percent[i]) + "%\" " +
                    (colour.empty() ? std::string() : "bgcolor=\"" + colour + "\" ") + "align=\"" + align + "\">" +
                    layout.font + ">" + (text.empty() ? std::string("&nbsp;") : Html(text)) + "</font></td>\n";
        }
        html += "\t\t\t</tr>\n";
    }
    return html + "\t\t</table>\n";
}

std::string DlgLabelPrint::WriteLabelBlocks()
{
    const DlgPrintSetupVal& setup = m_PrintVal->Setup();
    std::vector<DLabel*> labels = m_Table.CollectLabels(m_Doc);
    // Labels of type 0 get no block, so there can be fewer blocks than labels collected.
    labels.erase(std::remove_if(labels.begin(), labels.end(), [](DLabel* l) { return l->m_LabelType == 0; }),
                 labels.end());
    auto v = [](double value) {
        // Large enough for any double: the longest has 309 digits before the point, which with
        // sign, decimals and the surrounding markup comes to about 340 characters.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "<font size=\"-2\"> %.3f </font>", value);
        return std::string(buffer);
    };
    // Takes the lower tolerance first, while the printed columns show the upper one first; keep
    // the two orders apart when editing the calls. The grade number returned in g is not used.
    auto grade = [](float low, float high, double value) {
        int g = 0;
        return DLabel::GradeText(low, high, value, &g, 1).ToUtf8();
    };
    const std::string sep = "</td> \n <td align = \"center\">";
    std::string html;
    for (size_t k = 0; k < labels.size(); ++k) {
        const DLabel& label = *labels[k];
        html += "<p>\n<font";
        html += setup.m_FontNb > 0 ? " face=\"" + Html(setup.m_FontName) + "\" >" : std::string(" >");
        html += "<p> <font >";
        html += "Label " + std::to_string(label.m_Number) + " ; " + Html(label.GetName().ToUtf8());
        html += "\n</font></p>\n<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"> \t\t\t\t<tr> "
                "\t\t\t\t<td> \t\t\t\t<table width=\"90%\" border=\"0\" cellspacing=\"4\" cellpadding=\"0\"> ";
        // Titles and values sit in two separate nested tables. Both test this flag and then walk
        // m_Infos in the same order, so that each title has its row of values.
        const bool has3D = label.m_Headline != kNoDeviation;
        if (has3D)
            html += "<tr> \n <td align=\"right\"> \t\t\t\t\t<font size=\"-2\">3D</font> \t\t\t\t\t</td>\n </tr>";
        for (unsigned long i = 0; i < label.m_Infos.m_Count; ++i)
            html += "<tr> \n <td align=\"right\"> <font size=\"-2\">" + Html(label.m_Infos.GetAt(i)->GetTitle().ToUtf8()) +
                    "</font> </td> \n </tr>";
        html += "</table> \t\t\t\t</td> \t\t\t\t<td width=\"66%\"> \t\t\t\t<table width=\"100%\" border=\"1\" "
                "cellspacing=\"0\" cellpadding=\"0\"> \t\t\t\t<tr> \t\t\t\t";
        for (const char* title : {"Reference", "Measure", "Deviation", "HiTol", "LoTol", "Excess"})
            html += std::string("<th width=\"16.66%\" scope=\"col\" align=\"center\"><font size=\"-2\">") + title +
                    "</font></th>\t\t\t\t";
        html += "</tr> ";
        // The 3D row has a deviation but no single reference or measured value, hence the slashes
        // in the first two cells.
        if (has3D)
            html += "<tr> \n <td align = \"center\"> \n <font size=\"-2\"> / </font> \n </td> \n <td align = "
                    "\"center\"> \n <font size=\"-2\"> / </font> </td> \n <td align = \"center\">" +
                    v(label.m_Headline) + sep + v(label.m_TolMax) + sep + v(label.m_TolMin) +
                    "</td> \n <td align = \"center\"> <font size=\"-2\">" +
                    grade(label.m_TolMin, label.m_TolMax, label.m_Headline) + "</font> </td> \n </tr>";
        for (unsigned long i = 0; i < label.m_Infos.m_Count; ++i) {
            const LabelInfo& row = *label.m_Infos.GetAt(i);
            html += "<tr> \n <td align = \"center\">" + v(row.m_Ref) + sep + v(row.m_Meas) + sep + v(row.m_Dev) + sep +
                    v(row.m_TolMax) + sep + v(row.m_TolMin) + "</td> \n <td align = \"center\"> <font size=\"-2\">" +
                    grade(row.m_TolMin, row.m_TolMax, row.m_Dev) + "</font> </td> \n </tr>";
        }
        html += "</table> \t\t\t\t</td> \t\t\t\t</tr> \t\t\t\t</table> ";
        const std::string comment = label.m_Text.ToUtf8();
        if (!comment.empty())
            html += "<p align=\"right\"> <font align=\"right\" size=\"-2\"> <em>" + Html(comment) + "</em></font></p>";
        html += "</font> </p>";
        // A rule goes between blocks but not after the last one: three labels get two rules.
        if (k + 1 < labels.size())
            html += "<hr>";
    }
    return html;
}

void DlgLabelPrint::BuildReportTexts()
{
    // Read once for both texts, so header and body agree on columns and widths. Each text is a
    // complete HTML document, as m_PrintVal receives them as separate pages.
    const Layout layout = ReadLayout();
    const std::string head =
        "<HTML>\n<head><META http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\"></head>\t<body>\n";
    m_HeaderTableText = head + HeaderTable(layout) + "\t</body>\n</HTML>";
    m_BodyText = head + BodyTable(layout) + WriteLabelBlocks() + "\t</body>\n</HTML>";
}

OpenGLScene* DlgLabelPrint::ActiveView() const { return m_Doc ? m_Doc->m_CurScene : nullptr; }

DlgLabelPrint::ExportResult DlgLabelPrint::ExportTable()
{
    DlgExportInspect dialog;
    if (dialog.DoModal() != IDOK)
        return ExportCancelled;
    // Stored before the export runs, so the chosen format is kept even if writing fails.
    PrefGlobal.m_CsvFormat = dialog.m_CsvFormat;
    const ExportResult result = ExportTo(dialog.m_FilePath, dialog.m_FileFolder, dialog.m_FileBase, dialog.m_CsvFormat);
    // A cancelled dialog or an unsupported extension ends without a message; only a real failure
    // warns.
    if (result == ExportFailed)
        VtnUi::MessageBox(Text(424), MB_ICONWARNING);
    return result;
}

// The extension decides the format, and one other than csv, htm or html returns ExportNothing
// before a file is opened. ExportOk requires a successful Commit. Exceptions are turned into
// ExportFailed, so callers need to check just the result.
DlgLabelPrint::ExportResult DlgLabelPrint::ExportTo(const std::string& path, const std::string& folder,
                                                    const std::string& base, int csvFormat)
{
    VtnWaitCursor wait;
    try {
        const std::string ext = ReportFile::Extension(path);
        const bool csv = ext == "csv";
        if (!csv && ext != "htm" && ext != "html")
            return ExportNothing;
        const Layout layout = ReadLayout();
        ReportFile out;
        if (csv) {
            if (!out.Open(path))
                return ExportFailed;
            const char sep = ReportFile::Separator(csvFormat), mark = ReportFile::DecimalMark(csvFormat);
            std::string line;
            for (size_t i = 0; i < layout.titles.size(); ++i)
                line += (i ? std::string(1, sep) : std::string()) + ReportFile::CsvText(layout.titles[i], sep);
            out.Put(line + "\n");
            // Without a window there are no rows to write, and the file ends after the title line.
            VtnListCtrl* list = IsWindow() ? &ListCtrl(IDC_LIST) : nullptr;
            for (int r = 0; list && r < list->GetItemCount(); ++r) {
                line.clear();
                for (size_t i = 0; i < layout.columns.size(); ++i) {
                    std::string text = list->GetItemText(r, layout.columns[i]);
                    const bool numeric = IsNumericType(layout.types[i]);
                    if (numeric && mark != '.' && std::strtod(text.c_str(), nullptr) != 0.0)
                        text = ReportFile::CsvNumber(text, mark);
                    line += (i ? std::string(1, sep) : std::string()) + ReportFile::CsvText(text, sep, !numeric);
                }
                out.Put(line + "\n");
            }
            return out.Commit() ? ExportOk : ExportFailed;
        }
        const std::string tables = HeaderTable(layout) + BodyTable(layout) + WriteLabelBlocks();
        std::string header, footer;
        // Tables and frame are complete before the file is opened, so a failure in building them
        // leaves the target path unopened.
        if (ReportFrame::Make(m_PrintVal->Setup(), folder, base, ActiveView(), header, footer) != 0)
            return ExportFailed;
        if (!out.Open(path))
            return ExportFailed;
        // Opening and closing must receive the same header and footer, as together they enclose
        // the tables.
        out.Put(ReportFile::FrameOpening(header, footer));
        out.Put(tables);
        out.Put(ReportFile::FrameClosing(header, footer));
        return out.Commit() ? ExportOk : ExportFailed;
    } catch (const std::exception&) {
        return ExportFailed;
    } catch (...) {
        return ExportFailed;
    }
}

void DlgLabelPrint::OnPreview()
{
    try {
        // The texts are rebuilt for each preview, so it shows the list as it is now. The pages and
        // the view must be set before PrintPreview is called.
        BuildReportTexts();
        m_PrintVal->m_SubHeaderPage = m_HeaderTableText;
        m_PrintVal->m_ValuePage = m_BodyText;
        m_PrintVal->m_View = ActiveView();
        m_PrintVal->PrintPreview();
    } catch (...) {
    }
}

// Hands over the same pages and view as OnPreview; a change to one belongs in the other too, or
// the printout will differ from its preview.
void DlgLabelPrint::OnPrint()
{
    try {
        BuildReportTexts();
        m_PrintVal->m_SubHeaderPage = m_HeaderTableText;
        m_PrintVal->m_ValuePage = m_BodyText;
        m_PrintVal->m_View = ActiveView();
        m_PrintVal->Print();
    } catch (...) {
    }
}

// Nothing has to be refreshed afterwards, because the font and grid line settings are read again
// for each report.
void DlgLabelPrint::OnSetup() { m_PrintVal->PrintSetup(); }
