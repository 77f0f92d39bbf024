#pragma once
// DlgSettings: the application settings (backup policy, scene character
// height, dynamic triangle budget, the recycle-bin question) and the folder
// for temporary files, which it keeps under "DlgSettings"/"TmpDirectory".
// GetTmpDirectory is the rule every part of the program uses to find that
// folder.
#include <string>

#include "core/runtime/VtnString.h"
#include "platform/ui/VtnDialog.h"
#include "scene/document/CIniFile.h"

class DCompTree;

class DlgSettings : public VtnDialog, public CIniFile {
public:
    enum : int {
        IDD = 177,
        IDC_NO_BACKUP = 1225,
        IDC_BACKUP_ONCE = 1223,
        IDC_BACKUP_EACH = 1033,
        IDC_HEIGHT_FONT = 1221,
        IDC_NB_TRI_DYN = 1242,
        IDC_TMP_DIRECTORY = 1340,
        IDC_ASK_SAVE_TRASH = 1435,
        IDS_INVALID_TMP = 397
    };

    // document: the document of the window that opens the dialog (its views
    // rebuild their text font when the height changes); may be null.
    explicit DlgSettings(DCompTree* document);

    // The temporary folder: the stored one when it can be read and written,
    // else the system's, else the current folder when a file can be created
    // there; empty when none of them is usable.
    static VtnString GetTmpDirectory();
    // 1 (nothing saved) when the folder cannot be read and written, else
    // stores it and 0.
    static int SaveTmpDirectory(const VtnString& folder);
    // A folder the program can read and write.
    static bool IsUsableFolder(const std::string& utf8Path);
    // The current folder when a file can be created in it (probed under a
    // unique name, exclusively and never through a link, removed at once).
    static std::string ProbeCurrentFolder();
    // The text of the temporary-folder entry without its trailing
    // separators and blanks.
    static std::string CleanFolderText(std::string text);

    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    int m_Backup;
    int m_HeightFont;
    int m_NbTriDyn;
    std::string m_TmpDirectory;
    int m_AskSaveTrash;

private:
    void OnTmpDirectoryLeft();

    std::string m_TmpAtOpening;
    DCompTree* m_Document;
};
