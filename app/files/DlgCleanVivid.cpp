/*
 * Collects the cleaning options for a scan import: a six-way boundary cut and an optional minimum
 * piece size. The constructor loads the stored values, DoDataExchange moves them to and from the
 * controls, and OK stores them once the exchange has succeeded.
 */
#include "app/files/DlgCleanVivid.h"

#include "platform/ui/VtnDataExchange.h"

DlgCleanVivid::DlgCleanVivid()
    : VtnDialog(IDD, "Import Minolta-Vivid CDM file"), CIniFile(VtnString("DlgCleanVivid"))
{
    // Whatever nonzero number was stored becomes 1, the checked state.
    m_DeleteLess = Load(VtnString("m_DeleteLess"), 1l, LoadProfile) ? 1 : 0;
    m_NbTri = static_cast<int>(Load(VtnString("m_NbTri"), 50l, LoadProfile));
    m_CutData = static_cast<int>(Load(VtnString("m_CutData"), 2l, LoadProfile));

    AddGroupBox(IDC_GROUP_CUT, "Should we cut irregular data on boundaries ?");
    AddRadio(IDC_CUT_NO, "No", VtnStyleGroup, IDC_GROUP_CUT);
    AddRadio(IDC_CUT_YES, "Yes, cut boundaries", 0, IDC_GROUP_CUT);
    AddRadio(IDC_CUT_5, "Cut boundaries within 5 degrees from the view vector", 0, IDC_GROUP_CUT);
    AddRadio(IDC_CUT_10, "Cut boundaries within 10 degrees from the view vector", 0, IDC_GROUP_CUT);
    AddRadio(IDC_CUT_15, "Cut boundaries within 15 degrees from the view vector", 0, IDC_GROUP_CUT);
    AddRadio(IDC_CUT_20, "Cut boundaries within 20 degrees from the view vector", 0, IDC_GROUP_CUT);
    AddCheckBox(IDC_DELETE_LESS, "Delete pieces with less than:");
    AddEdit(IDC_NB_TRI, VtnStyleSameRow);
    AddLabel(IDC_TEXT_AFTER, "triangles", VtnStyleSameRow);
    AddButton(IDOK, "OK", VtnStyleDefault);
    OnClicked(IDC_DELETE_LESS, [this] {
        // The click has changed only the control, so the member is read back before it decides
        // whether the edit shows.
        UpdateData(true);
        ShowItem(IDC_NB_TRI, m_DeleteLess != 0);
    });
}

bool DlgCleanVivid::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    return true;
}

void DlgCleanVivid::DoDataExchange(VtnDataExchange& dx)
{
    dx.Check(IDC_DELETE_LESS, m_DeleteLess);
    dx.Text(IDC_NB_TRI, m_NbTri);
    // m_CutData is the button's position in the group, not its id: "within 10 degrees" is the
    // fourth button, hence 3.
    dx.Radio(IDC_CUT_NO, m_CutData);
}

void DlgCleanVivid::OnOK()
{
    // A failed exchange keeps the dialog open and stores nothing.
    if (!UpdateData(true))
        return;
    Save(VtnString("m_DeleteLess"), m_DeleteLess, SaveProfile | LoadProfile);
    if (m_DeleteLess)
        Save(VtnString("m_NbTri"), m_NbTri, SaveProfile | LoadProfile);
    Save(VtnString("m_CutData"), m_CutData, SaveProfile | LoadProfile);
    EndDialog(IDOK);
}
