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
#include "scene/annotation/DlgGenericLabel.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/Preference.h"

namespace {

const CmdTextEntry kTexts[] = {
    {424, "Warning! Failed to export the inspection report!"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

constexpr unsigned long kProfile = CIniFile::SaveProfile | CIniFile::LoadProfile;
constexpr float kNoDeviation = 1e10f;

std::string Fixed3(double v)
{
    char buffer[400];
    return std::string(buffer, ReportFile::Number(v, buffer));
}

std::string Html(const std::string& text) { return ReportFile::EscapeHtml(text); }

bool IsNumericType(int type) { return type == LabelTable::Num || type >= LabelTable::RefX; }

struct Option {
    int id;
    const char* key;
    int DlgLabelPrint::*member;
};

const Option kOptions[] = {
    {DlgLabelPrint::IDC_NUMBER, "m_Number", &DlgLabelPrint::m_Number},
    {DlgLabelPrint::IDC_NAME, "m_Name", &DlgLabelPrint::m_Name},
    {DlgLabelPrint::IDC_COMMENT, "m_Comment", &DlgLabelPrint::m_Comment},
    {DlgLabelPrint::IDC_XYZ_REF, "m_XYZRef", &DlgLabelPrint::m_XYZRef},
    {DlgLabelPrint::IDC_XYZ_MEAS, "m_XYZMeas", &DlgLabelPrint::m_XYZMeas},
    {DlgLabelPrint::IDC_XYZ_DEV, "m_XYZDev", &DlgLabelPrint::m_XYZDev},
    {DlgLabelPrint::IDC_TOT_DEV, "m_TotDev", &DlgLabelPrint::m_TotDev},
    {DlgLabelPrint::IDC_TOLERANCE, "m_Tolerance", &DlgLabelPrint::m_Tolerance},
    {DlgLabelPrint::IDC_ACCURACY, "m_Accuracy", &DlgLabelPrint::m_Accuracy},
};

}  // namespace

// The table as the reports see it: list columns in display order with
// their types, titles and percentages, and the font settings.
struct DlgLabelPrint::Layout {
    std::vector<int> columns;
    std::vector<int> types;
    std::vector<std::string> titles;
    std::vector<int> percent;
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
    AddListView(IDC_LIST, VtnStyleGrow | VtnStyleColumnDrag).Extent(320, 110);
    AddLabel(9203, "Column title:");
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
    LoadSettings();
}

DlgLabelPrint::~DlgLabelPrint() = default;

DlgPrintSetupVal& DlgLabelPrint::GetPrintSetup() { return m_PrintVal->Setup(); }

std::string DlgLabelPrint::Section()
{
    const int language = PrefGlobal.m_Language >= 0 && PrefGlobal.m_Language < 26 ? PrefGlobal.m_Language : 0;
    return std::string("DlgLabelPrint") + static_cast<char>('A' + language);
}

void DlgLabelPrint::LoadSettings()
{
    CIniFile ini{VtnString::FromUtf8(Section().c_str())};
    for (int t = 1; t <= LabelTable::TypeCount; ++t) {
        const std::string s = LabelTable::Suffix(t);
        m_Order[t - 1] = static_cast<int>(ini.Load(VtnString::FromUtf8(("m_OrderVAL_" + s).c_str()), long(t), kProfile));
        const long w = ini.Load(VtnString::FromUtf8(("m_WidthVAL_" + s).c_str()), long(LabelTable::DefaultWidth(t)),
                                kProfile);
        m_Width[t - 1] = w >= 0 && w < 100000 ? static_cast<int>(w) : LabelTable::DefaultWidth(t);
        const VtnString def = VtnString::FromUtf8(LabelTable::DefaultTitle(t).c_str());
        m_Title[t - 1] = ini.Load(VtnString::FromUtf8(("m_TitleVAL_" + s).c_str()), def.m_Wide, kProfile).ToUtf8();
    }
    m_SortingType = static_cast<int>(ini.Load(VtnString(u"m_SortingType"), 0L, kProfile));
    if (m_SortingType < -LabelTable::TypeCount || m_SortingType > LabelTable::TypeCount)
        m_SortingType = 0;
    for (const Option& o : kOptions)
        this->*o.member = ini.Load(VtnString::FromUtf8(o.key), static_cast<long>(this->*o.member), kProfile) ? 1 : 0;
    m_WhichLabel = ini.Load(VtnString(u"m_WhichLabel"), static_cast<long>(m_WhichLabel), kProfile) == 1 ? 1 : 0;
}

void DlgLabelPrint::SaveSettings()
{
    CIniFile ini{VtnString::FromUtf8(Section().c_str())};
    for (int t = 1; t <= LabelTable::TypeCount; ++t) {
        const std::string s = LabelTable::Suffix(t);
        ini.Save(VtnString::FromUtf8(("m_OrderVAL_" + s).c_str()), m_Order[t - 1], kProfile);
        ini.Save(VtnString::FromUtf8(("m_WidthVAL_" + s).c_str()), m_Width[t - 1], kProfile);
        const VtnString title = VtnString::FromUtf8(m_Title[t - 1].c_str());
        ini.Save(VtnString::FromUtf8(("m_TitleVAL_" + s).c_str()), title.m_Wide ? title.m_Wide : u"", kProfile);
    }
    ini.Save(VtnString(u"m_SortingType"), m_SortingType, kProfile);
    for (const Option& o : kOptions)
        ini.Save(VtnString::FromUtf8(o.key), this->*o.member, kProfile);
    ini.Save(VtnString(u"m_WhichLabel"), m_WhichLabel, kProfile);
}

bool DlgLabelPrint::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    EnableItem(IDC_TITLE, false);
    ListCtrl(IDC_LIST).OnColumnClick([this](int column) { OnColumnClick(column); });
    LoadSettings();
    UpdateData(false);
    FillList();
    return true;
}

void DlgLabelPrint::DoDataExchange(VtnDataExchange& dx)
{
    for (const Option& o : kOptions)
        dx.Check(o.id, this->*o.member);
    dx.Radio(IDC_ALL_LABELS, m_WhichLabel);
}

void DlgLabelPrint::OnShown()
{
    if (IsWindow())
        FillList();
}

void DlgLabelPrint::OnHidden() {}

void DlgLabelPrint::ReadHeaderLayout()
{
    if (!IsWindow())
        return;
    VtnListCtrl& list = ListCtrl(IDC_LIST);
    const int n = list.GetColumnCount();
    const std::vector<int> order = list.GetColumnOrder();
    for (int i = 0; i < n && static_cast<size_t>(i) < m_Columns.size(); ++i) {
        const int t = m_Columns[static_cast<size_t>(i)].type;
        if (t < 1 || t > LabelTable::TypeCount)
            continue;
        m_Width[t - 1] = list.GetColumnWidth(i);
        m_Title[t - 1] = list.GetColumnTitle(i).substr(0, 127);
        const auto at = std::find(order.begin(), order.end(), i);
        m_Order[t - 1] = at == order.end() ? i : static_cast<int>(at - order.begin());
    }
    for (int first : {int(LabelTable::RefX), int(LabelTable::MeasX), int(LabelTable::DevX)}) {
        const int mean = (m_Width[first - 1] + m_Width[first] + m_Width[first + 1]) / 3;
        m_Width[first - 1] = m_Width[first] = m_Width[first + 1] = mean;
    }
    const int tol = (m_Width[LabelTable::UTol - 1] + m_Width[LabelTable::LTol - 1]) / 2;
    m_Width[LabelTable::UTol - 1] = m_Width[LabelTable::LTol - 1] = tol;
}

std::vector<DLabel*> DlgLabelPrint::CollectLabels() const
{
    std::vector<DLabel*> labels;
    if (!m_Doc)
        return labels;
    TableSimpleOf<DLabel> list;
    DlgGenericLabel::MakeLabList(m_WhichLabel == 1 ? 1 : 2, 3, list, m_Doc);
    for (unsigned long i = 0; i < list.m_Count; ++i)
        labels.push_back(list.GetAt(i));
    return labels;
}

void DlgLabelPrint::FillList()
{
    if (!IsWindow())
        return;
    UpdateData(true);
    ReadHeaderLayout();
    VtnListCtrl& list = ListCtrl(IDC_LIST);
    // No column is selected while the title field is emptied.
    m_SelectedColumn = -1;
    list.DeleteAllItems();
    while (list.GetColumnCount() > 0)
        list.DeleteColumn(0);
    SetItemText(IDC_TITLE, "");
    EnableItem(IDC_TITLE, false);
    m_Columns.clear();

    std::vector<int> enabled;
    auto enable = [&enabled](int on, std::initializer_list<int> types) {
        if (on)
            enabled.insert(enabled.end(), types);
    };
    enable(m_Number, {LabelTable::Num});
    enable(m_Name, {LabelTable::Name});
    enable(m_Comment, {LabelTable::Comment});
    enable(m_XYZRef, {LabelTable::RefX, LabelTable::RefY, LabelTable::RefZ});
    enable(m_XYZMeas, {LabelTable::MeasX, LabelTable::MeasY, LabelTable::MeasZ});
    enable(m_XYZDev, {LabelTable::DevX, LabelTable::DevY, LabelTable::DevZ});
    enable(m_TotDev, {LabelTable::DevTot});
    enable(m_Tolerance, {LabelTable::UTol, LabelTable::LTol});
    enable(m_Accuracy, {LabelTable::Accur});
    std::sort(enabled.begin(), enabled.end());
    const std::vector<int> ordered = LabelTable::Columns(enabled, std::vector<int>(m_Order, m_Order + 16));
    bool sortPresent = false;
    for (size_t i = 0; i < ordered.size(); ++i) {
        const int t = ordered[i];
        m_Columns.push_back({static_cast<float>(i), static_cast<int>(i), t});
        list.InsertColumn(static_cast<int>(i), m_Title[t - 1],
                          LabelTable::AlignLeft(t) ? VtnListAlign::Left : VtnListAlign::Right, m_Width[t - 1]);
        sortPresent = sortPresent || t == std::abs(m_SortingType);
    }
    if (!m_Columns.empty()) {
        int row = 0;
        for (DLabel* label : CollectLabels()) {
            if (label->m_LabelType != 0)
                continue;
            for (size_t c = 0; c < m_Columns.size(); ++c) {
                std::string text;
                switch (const int t = m_Columns[c].type) {
                case LabelTable::Num: text = std::to_string(label->m_Number); break;
                case LabelTable::Name: text = label->GetName().ToUtf8(); break;
                case LabelTable::Comment: text = label->m_Text.ToUtf8(); break;
                case LabelTable::RefX: case LabelTable::RefY: case LabelTable::RefZ:
                    text = Fixed3(label->m_RefPoint[t - LabelTable::RefX]);
                    break;
                case LabelTable::MeasX: case LabelTable::MeasY: case LabelTable::MeasZ:
                    text = Fixed3(label->m_MeasPoint[t - LabelTable::MeasX]);
                    break;
                case LabelTable::DevX: case LabelTable::DevY: case LabelTable::DevZ:
                    text = Fixed3(label->m_Deviations[t - LabelTable::DevX]);
                    break;
                case LabelTable::DevTot: text = Fixed3(label->m_Headline); break;
                case LabelTable::UTol: text = Fixed3(label->m_TolMax); break;
                case LabelTable::LTol: text = Fixed3(label->m_TolMin); break;
                case LabelTable::Accur:
                    text = LabelTable::ExcessGrade(label->m_Headline, label->m_TolMax, label->m_TolMin);
                    break;
                default: break;
                }
                if (c == 0) {
                    list.InsertItem(row, text);
                    list.SetItemData(row, row);
                } else {
                    list.SetItemText(row, static_cast<int>(c), text);
                }
            }
            ++row;
        }
    }
    if (sortPresent)
        SortRows();
}

void DlgLabelPrint::SortRows()
{
    VtnListCtrl& list = ListCtrl(IDC_LIST);
    int column = -1;
    for (size_t c = 0; c < m_Columns.size(); ++c)
        if (m_Columns[c].type == std::abs(m_SortingType))
            column = static_cast<int>(c);
    const int n = list.GetItemCount();
    std::vector<std::string> texts(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        list.SetItemData(r, r);
        if (column >= 0)
            texts[static_cast<size_t>(r)] = list.GetItemText(r, column);
    }
    if (column < 0)
        return;
    const int type = m_Columns[static_cast<size_t>(column)].type, s = m_SortingType;
    list.SortItems([&](intptr_t a, intptr_t b) {
        return LabelTable::Compare(type, texts[static_cast<size_t>(a)], texts[static_cast<size_t>(b)], s);
    });
}

void DlgLabelPrint::OnColumnClick(int column)
{
    if (column < 0 || static_cast<size_t>(column) >= m_Columns.size())
        return;
    VtnListCtrl& list = ListCtrl(IDC_LIST);
    if (column != m_SelectedColumn) {
        m_SelectedColumn = column;
        SetItemText(IDC_TITLE, list.GetColumnTitle(column));
        EnableItem(IDC_TITLE, true);
        return;
    }
    const int type = m_Columns[static_cast<size_t>(column)].type;
    m_SortingType = m_SortingType > 0 ? -type : type;
    SortRows();
}

void DlgLabelPrint::OnTitleChange()
{
    if (m_SelectedColumn < 0 || !IsWindow())
        return;
    ListCtrl(IDC_LIST).SetColumnTitle(m_SelectedColumn, GetItemText(IDC_TITLE).substr(0, 127));
}

DlgLabelPrint::Layout DlgLabelPrint::ReadLayout()
{
    Layout layout;
    if (!IsWindow())
        return layout;
    ReadHeaderLayout();
    VtnListCtrl& list = ListCtrl(IDC_LIST);
    const int n = std::min(list.GetColumnCount(), static_cast<int>(m_Columns.size()));
    std::vector<int> order = list.GetColumnOrder();
    order.erase(std::remove_if(order.begin(), order.end(), [n](int c) { return c < 0 || c >= n; }), order.end());
    long total = 0;
    for (int c = 0; c < n; ++c)
        total += list.GetColumnWidth(c);
    for (int c : order) {
        const int t = m_Columns[static_cast<size_t>(c)].type;
        layout.columns.push_back(c);
        layout.types.push_back(t);
        layout.titles.push_back(list.GetColumnTitle(c));
        // No widths at all: equal shares.
        layout.percent.push_back(total > 0 ? static_cast<int>(m_Width[t - 1] * 100L / total) : 100 / std::max(1, n));
    }
    const DlgPrintSetupVal& setup = m_PrintVal->Setup();
    layout.font = "<font";
    if (setup.m_FontNb > 0)
        layout.font += " face=\"" + Html(setup.m_FontName) + "\"";
    layout.font += " size=\"" + std::to_string(setup.m_TextHeigth) + "\"";
    layout.gridLines = setup.m_GridLines;
    return layout;
}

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
    VtnListCtrl& list = const_cast<DlgLabelPrint*>(this)->ListCtrl(IDC_LIST);
    for (int r = 0; r < list.GetItemCount(); ++r) {
        html += "\t\t\t<tr>\n";
        for (size_t i = 0; i < layout.columns.size(); ++i) {
            const int t = layout.types[i];
            const std::string text = list.GetItemText(r, layout.columns[i]);
            std::string colour;
            if (t == LabelTable::Accur && text.find('!') != std::string::npos)
                colour = text.find('-') != std::string::npos ? "#9fc6ff" : "#ff9999";
            const char* align = t == LabelTable::Name || t == LabelTable::Comment ? "center" : "right";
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
    std::vector<DLabel*> labels = CollectLabels();
    labels.erase(std::remove_if(labels.begin(), labels.end(), [](DLabel* l) { return l->m_LabelType == 0; }),
                 labels.end());
    auto v = [](double value) {
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "<font size=\"-2\"> %.3f </font>", value);
        return std::string(buffer);
    };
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
        if (k + 1 < labels.size())
            html += "<hr>";
    }
    return html;
}

void DlgLabelPrint::BuildReportTexts()
{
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
    PrefGlobal.m_CsvFormat = dialog.m_CsvFormat;
    const ExportResult result = ExportTo(dialog.m_FilePath, dialog.m_FileFolder, dialog.m_FileBase, dialog.m_CsvFormat);
    if (result == ExportFailed)
        VtnUi::MessageBox(Text(424), MB_ICONWARNING);
    return result;
}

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
        if (ReportFrame::Make(m_PrintVal->Setup(), folder, base, ActiveView(), header, footer) != 0)
            return ExportFailed;
        if (!out.Open(path))
            return ExportFailed;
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
        BuildReportTexts();
        m_PrintVal->m_SubHeaderPage = m_HeaderTableText;
        m_PrintVal->m_ValuePage = m_BodyText;
        m_PrintVal->m_View = ActiveView();
        m_PrintVal->PrintPreview();
    } catch (...) {
    }
}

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

void DlgLabelPrint::OnSetup() { m_PrintVal->PrintSetup(); }
