/*
 * Edits private copies of the preferences and writes them to PrefGlobal only in OnOK, once the
 * dialog's data has passed validation. The temporary folder takes its own path: it is checked when
 * its entry loses the focus, and stored in the profile only if it was edited. Reading and saving
 * that folder share one usability test, so a stored folder that has since disappeared is passed
 * over in favour of a fallback.
 */
#include "app/shell/DlgSettings.h"

#include <filesystem>
#include <system_error>

#include "core/runtime/Util1.h"
#include "platform/system/VtnFileReplace.h"
#include "platform/system/VtnRemoveFile.h"
#include "platform/system/VtnTempFile.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"
#include "scene/document/DCompTree.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

namespace {
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
const char16_t* const kSection = u"DlgSettings";
const char16_t* const kKey = u"TmpDirectory";
}

DlgSettings::DlgSettings(DCompTree* document)
    : VtnDialog(IDD, "Settings"), CIniFile(VtnString(kSection)), m_Document(document)
{
    m_Backup = PrefGlobal.m_Backup;
    m_HeightFont = PrefGlobal.m_HeightFont;
    m_NbTriDyn = PrefGlobal.m_DispNbTriDyn;
    // The folder shown may be a fallback that was never stored. The second copy lets OnOK tell an
    // edit from that, so a fallback is not written to the profile just because the dialog was
    // confirmed.
    m_TmpDirectory = m_TmpAtOpening = GetTmpDirectory().ToUtf8();
    m_AskSaveTrash = (PrefGlobal.m_SaveTrash != 1 && PrefGlobal.m_SaveTrash != 2) ? 1 : 0;

    AddGroupBox(1000, "Backup");
    AddRadio(IDC_NO_BACKUP, "No backup file", VtnStyleGroup, 1000);
    AddRadio(IDC_BACKUP_ONCE, "Create a backup file at the first save command; only ONCE.", 0, 1000);
    AddRadio(IDC_BACKUP_EACH, "Create and replace backup file at EACH save command", 0, 1000);
    AddLabel(2001, "Character height inside the graphic scene:");
    AddEdit(IDC_HEIGHT_FONT, VtnStyleSameRow).Size(60);
    AddLabel(2002, "Number of triangles to be drawn dynamically:");
    AddEdit(IDC_NB_TRI_DYN, VtnStyleSameRow).Size(90);
    AddLabel(2003, "Temporary directory:");
    AddEdit(IDC_TMP_DIRECTORY, VtnStyleSameRow | VtnStyleGrow).Size(260);
    AddCheckBox(IDC_ASK_SAVE_TRASH, "When I save, ask me if the recycle bin should be also saved.");
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    OnKillFocus(IDC_TMP_DIRECTORY, [this] { OnTmpDirectoryLeft(); });
}

bool DlgSettings::IsUsableFolder(const std::string& path)
{
    std::error_code ec;
    // The empty test comes first, and the error_code overload makes a missing or unreachable path
    // answer false instead of throwing.
    return !path.empty() && std::filesystem::is_directory(path, ec) && VtnIsReadableFile(path) &&
           VtnIsWritableFile(path);
}

std::string DlgSettings::ProbeCurrentFolder()
{
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    if (ec || current.empty())
        return {};
    std::string probe = (current / "TmpFileIsValidDirectory.XXXXXX").string();
    if (!VtnCreateTempFile(probe))
        return {};
    VtnRemoveFile(probe);
    const size_t cut = probe.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : probe.substr(0, cut);
}

VtnString DlgSettings::GetTmpDirectory()
{
    CIniFile ini{VtnString(kSection)};
    const VtnString stored = ini.Load(VtnString(kKey), u"", kFlags);
    // With nothing stored, Load's default is the empty text, which fails the test and leads on to
    // the system's folder.
    if (IsUsableFolder(stored.ToUtf8()))
        return stored;
    char16_t buffer[260];
    if (Util1::GetTempDir(buffer, 260))
        return VtnString(buffer);
    return VtnString::FromUtf8(ProbeCurrentFolder().c_str());
}

int DlgSettings::SaveTmpDirectory(const VtnString& folder)
{
    if (!IsUsableFolder(folder.ToUtf8()))
        return 1;
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(kKey), folder.m_Wide ? folder.m_Wide : u"", kFlags);
    return 0;
}

std::string DlgSettings::CleanFolderText(std::string text)
{
    while (!text.empty()) {
        const char c = text.back();
        if (c != '/' && c != '\\' && c != '\n' && c != '\t' && c != ' ' && c != '\r')
            break;
        text.pop_back();
    }
    return text;
}

void DlgSettings::OnTmpDirectoryLeft()
{
    const std::string cleaned = CleanFolderText(GetItemText(IDC_TMP_DIRECTORY));
    if (cleaned.empty() || !IsUsableFolder(cleaned))
        VtnUi::MessageBox(IDS_INVALID_TMP, MB_ICONERROR);
    else
        m_TmpDirectory = cleaned;
    // Written back in both cases: after a rejection the entry returns to the last accepted folder,
    // otherwise it shows the cleaned text.
    SetItemText(IDC_TMP_DIRECTORY, m_TmpDirectory);
}

void DlgSettings::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_NO_BACKUP, m_Backup);
    dx.Text(IDC_HEIGHT_FONT, m_HeightFont);
    // Follows the transfer of the same field, because the range applies to the value just read.
    dx.MinMax(m_HeightFont, 5, 30);
    dx.Text(IDC_NB_TRI_DYN, m_NbTriDyn);
    dx.Text(IDC_TMP_DIRECTORY, m_TmpDirectory);
    dx.Check(IDC_ASK_SAVE_TRASH, m_AskSaveTrash);
}

void DlgSettings::OnOK()
{
    // A failed transfer leaves the dialog open with PrefGlobal untouched.
    if (!UpdateData(true))
        return;
    if (m_HeightFont != PrefGlobal.m_HeightFont) {
        // Stored before the rebuild, since the view reads the height from PrefGlobal when it next
        // makes its font.
        PrefGlobal.m_HeightFont = m_HeightFont;
        if (m_Document) {
            if (m_Document->m_CurScene)
                m_Document->m_CurScene->RebuildTextFont(256);
            m_Document->Invalidate(0);
        }
    }
    PrefGlobal.m_Backup = m_Backup;
    PrefGlobal.m_DispNbTriDyn = m_NbTriDyn;
    if (m_TmpDirectory != m_TmpAtOpening && !m_TmpDirectory.empty())
        SaveTmpDirectory(VtnString::FromUtf8(m_TmpDirectory.c_str()));
    // Zero is neither of the two stored answers, so the constructor will show the box ticked
    // again.
    if (m_AskSaveTrash)
        PrefGlobal.m_SaveTrash = 0;
    EndDialog(IDOK);
}
