/*
 * Sets how the feature line page treats its first node; the handlers write straight into the
 * page's public members. The constructor builds the controls and ties the clicks to handlers, then
 * OnInitDialog calls OnShowWindow to fit the controls to the page's current state. With a null
 * page pointer the handlers leave the page alone. An exception in OnShowWindow or
 * OnMaxRamification ends in a message box with one of the texts below.
 */
#include "app/commands/sections/DlgFeatureOptions.h"

#include "app/commands/sections/DlgFeatureLine2.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdText.h"

namespace {

const CmdTextEntry kTexts[] = {
    {DlgFeatureOptions::IdsShowError, "Error during the feature options dialog box display."},
    {DlgFeatureOptions::IdsRamificationError, "Error during the max ramification calculation."},
};

}  // namespace

DlgFeatureOptions::DlgFeatureOptions(DlgFeatureLine2* page)
    : VtnDialog(IDD, "Feature Line Advanced Settings"), m_Page(page)
{
    // The page and the radio group agree when the dialog opens.
    if (m_Page)
        m_Page->m_FirstNodeMode = 0;
    TemplateSize(170, 134);
    AddGroupBox(IDC_GROUP, "First Node Detection");
    // The two choices stand next to each other: a control between them
    // would end their radio group, and both would show checked.
    AddRadio(IDC_ONLY_ONE, "Only one line", VtnStyleGroup, IDC_GROUP);
    AddRadio(IDC_MAX_RAMIFICATION, "Max Ramification", 0, IDC_GROUP);
    AddPicture(IDC_BITMAP_ONE, 0, IDC_GROUP);
    AddPicture(IDC_BITMAP_MAX, VtnStyleSameRow, IDC_GROUP);
    AddCheckBox(IDC_PREFER_STRAIGHT, "Prefer Straight Line and Avoid planar area", VtnStyleHidden);
    AddCheckBox(IDC_START_ON_FIRST, "Start Detection on First Node", VtnStyleHidden);
    AddButton(IDOK, "OK", VtnStyleDefault);
    OnClicked(IDC_ONLY_ONE, [this] { OnOnlyOneLine(); });
    OnClicked(IDC_MAX_RAMIFICATION, [this] { OnMaxRamification(); });
    OnClicked(IDC_PREFER_STRAIGHT, [this] { OnPreferStraight(); });
    OnClicked(IDC_START_ON_FIRST, [this] { OnStartOnFirstNode(); });
}

bool DlgFeatureOptions::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    OnShowWindow();
    return true;
}

void DlgFeatureOptions::DoDataExchange(VtnDataExchange& dx) { dx.Radio(IDC_ONLY_ONE, m_Mode); }

void DlgFeatureOptions::OnShowWindow()
{
    try {
        ShowItem(IDC_START_ON_FIRST, true);
        ShowItem(IDC_PREFER_STRAIGHT, true);
        if (!m_Page)
            return;
        // With m_Mode 0 and nodes already placed, the first-node choice is closed: the radios are
        // greyed and the pictures hidden. m_Mode 1 opens it again. m_Mode 0 without nodes matches
        // neither branch and keeps the state the constructor built.
        if (m_Page->m_Mode == 0 && m_Page->NodeCount() > 0) {
            for (int id : {int(IDC_ONLY_ONE), int(IDC_MAX_RAMIFICATION)})
                EnableItem(id, false);
            ShowItem(IDC_BITMAP_ONE, false);
            ShowItem(IDC_BITMAP_MAX, false);
        } else if (m_Page->m_Mode == 1) {
            for (int id : {int(IDC_ONLY_ONE), int(IDC_MAX_RAMIFICATION)})
                EnableItem(id, true);
            ShowItem(IDC_BITMAP_ONE, true);
            ShowItem(IDC_BITMAP_MAX, true);
        }
        SetCheck(IDC_START_ON_FIRST, m_Page->m_DetectWithFirstNode ? 1 : 0);
        SetCheck(IDC_PREFER_STRAIGHT, m_Page->m_PathFlags != 0 ? 1 : 0);
    } catch (...) {
        VtnUi::MessageBox(CmdText::Load(IdsShowError, kTexts), MB_OK);
    }
}

void DlgFeatureOptions::OnPreferStraight()
{
    // The check box stands for the whole flag word, 3 or 0; OnShowWindow shows a non-zero value as
    // ticked.
    if (m_Page)
        m_Page->m_PathFlags = GetCheck(IDC_PREFER_STRAIGHT) ? 3 : 0;
}

void DlgFeatureOptions::OnStartOnFirstNode()
{
    if (m_Page)
        m_Page->m_DetectWithFirstNode = GetCheck(IDC_START_ON_FIRST) ? 1 : 0;
}

void DlgFeatureOptions::OnOnlyOneLine()
{
    // Reads the radio group into m_Mode first: 0 for IDC_ONLY_ONE, 1 for IDC_MAX_RAMIFICATION. A
    // start on the first node that OnMaxRamification switched on stays on.
    UpdateData(true);
    if (m_Page)
        m_Page->m_FirstNodeMode = m_Mode;
}

void DlgFeatureOptions::OnMaxRamification()
{
    try {
        UpdateData(true);
        if (!m_Page)
            return;
        // Every branch is taken separately: the line is never closed, and it
        // grows from its first node.
        m_Page->m_TryToClose = 0;
        // The member above is cleared in either case; the page's check box is touched just while
        // its window exists.
        if (m_Page->IsWindow())
            m_Page->SetCheck(DlgFeatureLine2::IDC_TRY_CLOSE, 0);
        m_Page->m_FirstNodeMode = m_Mode;
        if (!m_Page->m_DetectWithFirstNode) {
            m_Page->m_DetectWithFirstNode = 1;
            SetCheck(IDC_START_ON_FIRST, 1);
        }
        UpdateData(false);
    } catch (...) {
        VtnUi::MessageBox(CmdText::Load(IdsRamificationError, kTexts), MB_OK);
    }
}
