/*
 * Lets the user pick the file a report is written to and, for CSV output, one of four separator
 * styles. A path arrives from the save dialog or from a drop, and both routes end in TakePath,
 * which splits it into its parts, enables OK and refreshes the CSV controls. Results stay in the
 * public members for the caller to read once the dialog closes.
 */
#include "app/commands/inspection/DlgExportInspect.h"

#include "app/commands/inspection/ReportFile.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnFileDialog.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdText.h"
#include "scene/document/Preference.h"

namespace {

const CmdTextEntry kTexts[] = {
    {139, "ERROR ! an exception has interrupted the treatment."},
    {409, "Export value list"},
    {410, "Excel compatible file (*.csv)|*.csv|HTML file (*.htm,*.html)|*.htm;*.html||"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// The index in this table is the value of m_CsvFormat. The control ids are not consecutive, so
// loops over the radios go through the table, not through id arithmetic.
const int kFormats[4] = {DlgExportInspect::IDC_FORMAT_0, DlgExportInspect::IDC_FORMAT_1, DlgExportInspect::IDC_FORMAT_2,
                         DlgExportInspect::IDC_FORMAT_3};

}  // namespace

DlgExportInspect::DlgExportInspect() : VtnDialog(IDD, "Set report file")
{
    // A stored preference outside 0 to 3 matches none of the four radios, so it falls back to
    // format 0.
    m_CsvFormat = PrefGlobal.m_CsvFormat >= 0 && PrefGlobal.m_CsvFormat <= 3 ? PrefGlobal.m_CsvFormat : 0;
    AddLabel(-1, "Click the Browse to select the report file. You can also drag/drop the file from the explorer.");
    AddListBox(IDC_FILE).Extent(300, 12);
    AddButton(IDC_BROWSE, "Browse...");
    AddGroupBox(IDC_CSV_GROUP, "CSV format specification");
    AddRadio(IDC_FORMAT_0, "\" , \" as column separator and \" . \" for fractional numbers: 1.23,4.35,6.78", VtnStyleGroup,
             IDC_CSV_GROUP);
    AddRadio(IDC_FORMAT_1, "\" ; \" as column separator and \" , \" for fractional numbers: 1,23;4,35;6,78", 0,
             IDC_CSV_GROUP);
    AddRadio(IDC_FORMAT_2, "Tabulation as column separator and \" . \" for fractional numbers: 1.23      4.35      6.78",
             0, IDC_CSV_GROUP);
    AddRadio(IDC_FORMAT_3, "Tabulation as column separator and \" , \" for fractional numbers: 1,23      4,35      6,78",
             0, IDC_CSV_GROUP);
    AddButton(IDOK, "OK", VtnStyleDefault | VtnStyleDisabled);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    for (int f = 0; f < 4; ++f)
        OnClicked(kFormats[f], [this, f] { m_CsvFormat = f; });
    OnClicked(IDC_BROWSE, [this] { OnBrowse(); });
    DragAcceptFiles([this](const std::vector<std::string>& paths) { OnDropFiles(paths); });
}

bool DlgExportInspect::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    // TakePath touches the controls only when the window exists, so a path set earlier has its
    // effect on OK here.
    EnableItem(IDOK, !m_FilePath.empty());
    ShowCsvControls();
    return true;
}

void DlgExportInspect::DoDataExchange(VtnDataExchange& dx) { dx.Radio(IDC_FORMAT_0, m_CsvFormat); }

void DlgExportInspect::ShowCsvControls()
{
    // With no file chosen yet the CSV choices are shown as well; they disappear once a path with
    // another extension is taken.
    const bool show = m_FilePath.empty() || ReportFile::Extension(m_FilePath) == "csv";
    ShowItem(IDC_CSV_GROUP, show);
    for (int id : kFormats)
        ShowItem(id, show);
}

void DlgExportInspect::TakePath(const std::string& path)
{
    m_FilePath = path;
    const size_t slash = path.find_last_of("/\\");
    m_FileName = slash == std::string::npos ? path : path.substr(slash + 1);
    m_FileFolder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    // The dot is searched in the file name alone, so a dot in a folder name does not count.
    // "/data.v2/r1.csv" gives folder "/data.v2", base "r1" and extension "csv".
    const size_t dot = m_FileName.rfind('.');
    m_FileExt = dot == std::string::npos ? m_FileName : m_FileName.substr(dot + 1);
    m_FileBase = dot == std::string::npos ? m_FileName : m_FileName.substr(0, dot);
    if (IsWindow()) {
        ResetContent(IDC_FILE);
        AddString(IDC_FILE, path);
        EnableItem(IDOK, true);
        ShowCsvControls();
    }
}

void DlgExportInspect::OnBrowse()
{
    VtnFileDialog dialog(false, "htm", {}, 0x806, Text(410));
    dialog.SetTitle(Text(409));
    const int result = dialog.DoModal();
    // Result 3 is reported as an interruption; other results than OK end quietly and keep the
    // earlier path.
    if (result == 3) {
        VtnUi::MessageBox(Text(139), MB_OK);
        return;
    }
    if (result != IDOK || dialog.Request().paths.empty())
        return;
    TakePath(dialog.Request().paths.front());
}

void DlgExportInspect::OnDropFiles(const std::vector<std::string>& paths)
{
    if (!paths.empty())
        TakePath(paths.front());
}
