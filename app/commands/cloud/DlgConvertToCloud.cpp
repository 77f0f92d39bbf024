/*
 * Asks for the options of turning objects into clouds, in two groups that the caller can show or
 * hide before the dialog opens. The constructor restores the cloud type from the settings and
 * builds the controls, and OnInitDialog then hides whatever does not apply. OnOK reads the
 * controls through DoDataExchange, and the caller takes the answers from the public members.
 */
#include "app/commands/cloud/DlgConvertToCloud.h"

#include <algorithm>
#include <utility>

#include "platform/ui/VtnDataExchange.h"
#include "scene/document/CIniFile.h"

namespace {

const char16_t* const kSection = u"DlgConvertToCloud";

}  // namespace

DlgConvertToCloud::DlgConvertToCloud(std::string caption) : VtnDialog(IDD, "Extract Cloud"), m_Caption(std::move(caption))
{
    CIniFile ini{VtnString(kSection)};
    // Any non-zero stored value becomes 1, so the member is a valid index for the two radio
    // buttons. Only this choice is stored; the extraction mode and distance start from their
    // member defaults.
    m_CloudType = ini.Load(VtnString(u"m_CloudType"), 0l, CIniFile::LoadProfile) ? 1 : 0;
    AddGroupBox(IDC_EXTRACT_GROUP, "Extract points from meshes");
    AddRadio(IDC_VERTICES_ONLY, "Extract only vertices", VtnStyleGroup, IDC_EXTRACT_GROUP);
    AddRadio(IDC_SAMPLED, "Generate point using a sampling distance", 0, IDC_EXTRACT_GROUP);
    AddEdit(IDC_SAMPLING, VtnStyleSameRow, IDC_EXTRACT_GROUP);
    AddGroupBox(IDC_TYPE_GROUP, "Type of cloud to generate");
    AddRadio(IDC_PLAIN, "Normal cloud (all points have the same color; no inspection info)", VtnStyleGroup,
             IDC_TYPE_GROUP);
    AddRadio(IDC_TEXTURED, "Textured cloud to preserve color and (or) inspection information", 0, IDC_TYPE_GROUP);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "&Cancel", VtnStyleSameRow);
    OnClicked(IDC_VERTICES_ONLY, [this]() { ShowItem(IDC_SAMPLING, false); });
    OnClicked(IDC_SAMPLED, [this]() { ShowItem(IDC_SAMPLING, true); });
}

bool DlgConvertToCloud::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    // The click handlers only react to later clicks, so the first state of the distance field is
    // set here from m_ExtractMode.
    if (!m_ShowExtraction) {
        for (int id : {IDC_SAMPLING, IDC_EXTRACT_GROUP, IDC_VERTICES_ONLY, IDC_SAMPLED})
            ShowItem(id, false);
    } else if (m_ExtractMode == 0) {
        ShowItem(IDC_SAMPLING, false);
    }
    if (!m_ShowCloudType)
        for (int id : {IDC_TYPE_GROUP, IDC_PLAIN, IDC_TEXTURED})
            ShowItem(id, false);
    SetWindowText(m_Caption);
    return true;
}

void DlgConvertToCloud::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_SAMPLING, m_SamplingDistance);
    dx.Radio(IDC_PLAIN, m_CloudType);
    dx.Radio(IDC_VERTICES_ONLY, m_ExtractMode);
    // Keeps both indices at 0 or 1 after reading: -1 would become 0.
    if (dx.IsSaving()) {
        m_CloudType = std::clamp(m_CloudType, 0, 1);
        m_ExtractMode = std::clamp(m_ExtractMode, 0, 1);
    }
}

void DlgConvertToCloud::OnOK()
{
    if (!UpdateData(true))
        return;
    // Vertices only means no spacing, so a distance left in the hidden field is reset to 0 and
    // written back to the control.
    if (m_ExtractMode == 0) {
        m_SamplingDistance = 0.0f;
        UpdateData(false);
    }
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_CloudType"), m_CloudType, 5);
    EndDialog(IDOK);
}
