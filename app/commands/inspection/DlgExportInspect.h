#pragma once
// DlgExportInspect: "Set report file" (modal). The file a report goes to,
// chosen with a save-file dialog or dropped on the window, and for CSV
// files one of the four separator and decimal-mark formats (the preference
// PREF_CsvFormat, which the caller stores on OK).
#include <string>
#include <vector>

#include "platform/ui/VtnDialog.h"

class DlgExportInspect : public VtnDialog {
public:
    enum : int {
        IDD = 379,
        IDC_BROWSE = 4,
        IDC_FORMAT_1 = 269,
        IDC_FORMAT_2 = 270,
        IDC_FORMAT_3 = 271,
        IDC_FORMAT_0 = 1478,
        IDC_FILE = 1189,
        IDC_CSV_GROUP = 1930
    };

    DlgExportInspect();

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnBrowse();
    void OnDropFiles(const std::vector<std::string>& paths);
    // The path as the chosen file: list, OK, name parts, CSV controls.
    void TakePath(const std::string& path);

    int m_CsvFormat = 0;
    std::string m_FilePath, m_FileName, m_FileExt, m_FileFolder, m_FileBase;

private:
    void ShowCsvControls();
};
