/*
 * Runs a three-way choice dialog whose answer and triangle threshold are loaded when it is
 * constructed and stored again on OK. UpdateData carries values between controls and members
 * through DoDataExchange, and the threshold edit follows m_Compound: enabled for 2, disabled for 0
 * and 1.
 */
#include "app/files/DlgCleanCompound.h"

#include "platform/ui/VtnDataExchange.h"

DlgCleanCompound::DlgCleanCompound()
    : VtnDialog(IDD, "Compound creation"), CIniFile(VtnString("DlgCleanCompound"))
{
    m_Compound = static_cast<int>(Load(VtnString("m_Compound"), 0l, LoadProfile));
    m_NbTri = static_cast<int>(Load(VtnString("m_NbTri"), 0l, LoadProfile));

    AddLabel(IDC_TEXT,
             "The result of this action has created SEVERAL remaining INDEPENDENT PARTS. What do you want to do ?");
    AddRadio(IDC_EXPLODE, "EXPLODE the result in several meshes", VtnStyleGroup);
    AddRadio(IDC_GROUP, "Group all parts inside one COMPOUND mesh");
    AddRadio(IDC_DELETE_LESS, "Delete pieces with less than:");
    AddEdit(IDC_NB_TRI, VtnStyleSameRow);
    AddLabel(IDC_TEXT_AFTER, "triangles and group all parts inside one COMPOUND mesh", VtnStyleSameRow);
    AddButton(IDOK, "OK", VtnStyleDefault);
    for (int id : {IDC_EXPLODE, IDC_GROUP, IDC_DELETE_LESS})
        OnClicked(id, [this] {
            // The member must be refreshed first, because EnableThreshold looks at m_Compound and
            // not at the buttons.
            UpdateData(true);
            EnableThreshold();
        });
}

bool DlgCleanCompound::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    EnableThreshold();
    return true;
}

void DlgCleanCompound::DoDataExchange(VtnDataExchange& dx)
{
    // The index counts from the group's first button, so the AddRadio order fixes the meaning of
    // the stored number.
    dx.Radio(IDC_EXPLODE, m_Compound);
    dx.Text(IDC_NB_TRI, m_NbTri);
    dx.MinMax(m_NbTri, 0, kMaxNbTri);
}

void DlgCleanCompound::EnableThreshold()
{
    // A stored choice outside the three leaves the edit as it is.
    if (m_Compound >= 0 && m_Compound <= 2)
        EnableItem(IDC_NB_TRI, m_Compound == 2);
}

void DlgCleanCompound::OnOK()
{
    if (!UpdateData(true))
        return;
    Save(VtnString("m_Compound"), m_Compound, SaveProfile | LoadProfile);
    // With choice 0 or 1 the threshold stored earlier survives for the next time.
    if (m_Compound == 2)
        Save(VtnString("m_NbTri"), m_NbTri, SaveProfile | LoadProfile);
    EndDialog(IDOK);
}
