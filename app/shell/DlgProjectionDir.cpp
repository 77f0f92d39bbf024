/*
 * Asks for a projection direction and for the fate of the original object. The constructor loads
 * both from the settings, DoDataExchange ties them to the two radio groups, and OnOK stores them,
 * so a cancelled run changes no setting.
 */
#include "app/shell/DlgProjectionDir.h"

#include "platform/ui/VtnDataExchange.h"

namespace {
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
}

DlgProjectionDir::DlgProjectionDir() : VtnDialog(IDD, "Projection direction"), CIniFile(VtnString(u"DlgProjectionDir"))
{
    const long direction = Load(VtnString(u"m_Direction"), 4L, kFlags);
    const long action = Load(VtnString(u"m_OriginalObjAction"), 2L, kFlags);
    // A stored value outside the radio group falls back to the default: 7 becomes 4, the shortest
    // distance. The action below is checked likewise, with 2 as its default.
    m_Direction = direction >= 0 && direction <= 4 ? int(direction) : 4;
    m_OriginalObjAction = action >= 0 && action <= 2 ? int(action) : 2;
    AddGroupBox(1000, "Direction");
    AddRadio(IDC_DIRECTION, "X Direction", VtnStyleGroup, 1000);
    AddRadio(IDC_DIRECTION + 1, "Y Direction", 0, 1000);
    AddRadio(IDC_DIRECTION + 2, "Z Direction", 0, 1000);
    AddRadio(IDC_DIRECTION + 3, "Normal to screen", 0, 1000);
    AddRadio(IDC_DIRECTION + 4, "Normal projection (shortest distance)", 0, 1000);
    AddGroupBox(1001, "Original object");
    AddRadio(IDC_ORIGINAL_ACTION, "Do not change original object", VtnStyleGroup, 1001);
    AddRadio(IDC_ORIGINAL_ACTION + 1, "Hide original object", 0, 1001);
    AddRadio(IDC_ORIGINAL_ACTION + 2, "Put original object in the recycle bin", 0, 1001);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
}

void DlgProjectionDir::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_DIRECTION, m_Direction);
    dx.Radio(IDC_ORIGINAL_ACTION, m_OriginalObjAction);
}

void DlgProjectionDir::OnOK()
{
    // When the exchange fails, nothing is saved and the dialog stays open.
    if (!UpdateData(true))
        return;
    Save(VtnString(u"m_Direction"), m_Direction, kFlags);
    // Skipping 0 leaves the stored action alone: with 1 stored, choosing 0 applies to this run and
    // the next one opens at 1 again.
    if (m_OriginalObjAction != 0)
        Save(VtnString(u"m_OriginalObjAction"), m_OriginalObjAction, kFlags);
    EndDialog(IDOK);
}
