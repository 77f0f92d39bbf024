/*
 * Builds the style page's controls and ties each to a label setting: type, overlap and background
 * rule live in PrefGlobal, while the colours and the transparency go through DLabel for the
 * current view. The constructor loads the preferences, OnInitDialog fills the controls and
 * attaches the colour buttons, and from then on each handler stores its own setting and repaints.
 * Background colour and transparency share one packed value, so a change to either must carry the
 * other along.
 */
#include "app/commands/inspection/DlgLabelStyle.h"

#include <algorithm>

#include "app/commands/inspection/DlgLabelTab.h"
#include "platform/ui/VtnDataExchange.h"
#include "scene/annotation/DLabel.h"
#include "scene/document/DCompTree.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

DlgLabelStyle::DlgLabelStyle(DlgLabelTab* owner) : VtnDialog(IDD, "Style"), m_Owner(owner)
{
    // Preferences read from a hand-edited profile may be out of range.
    m_LabelType = std::clamp<int>(PrefGlobal.m_LabelType, 0, TypeCount - 1);
    // The member is a radio index and runs opposite to the preference: m_LabelAdjustSize 1 gives
    // 0, the first button. OnOverlap turns it back.
    m_Overlap = PrefGlobal.m_LabelAdjustSize ? 0 : 1;
    m_BackRule = std::clamp<int>(PrefGlobal.m_LabelBackType, 0, 2);

    AddLabel(9001, "Label type:");
    AddComboBox(IDC_LABEL_TYPE, VtnStyleDropDownList | VtnStyleSameRow).Extent(90);
    AddButton(IDC_LABEL_COLOR, "Label color", VtnStyleSameRow).Extent(60);
    AddGroupBox(9002, "Label overlap");
    AddRadio(IDC_SMALLER, "Take automatically a smaller label if necessary", VtnStyleGroup, 9002);
    AddRadio(IDC_OVERLAP, "Authorize label overlap", 0, 9002);
    AddGroupBox(9003, "Label background");
    // The order of these three buttons is the numbering of m_BackRule, which is stored as the
    // preference; moving one would change what a stored value means.
    AddRadio(IDC_NO_BACK, "Disable; No label background", VtnStyleGroup, 9003);
    AddRadio(IDC_SCENE_BACK, "Enable with the same color as scene background", 0, 9003);
    AddRadio(IDC_SPECIAL_BACK, "Enable with special color", 0, 9003);
    AddButton(IDC_BACK_COLOR, "", VtnStyleSameRow, 9003).Extent(40);
    AddLabel(IDC_TRANSPARENCY_LABEL, "Transparency", 0, 9003);
    AddSlider(IDC_TRANSPARENCY, VtnStyleSameRow | VtnStyleGrow, 9003).Extent(100);

    OnSelChange(IDC_LABEL_TYPE, [this] { OnLabelType(); });
    for (int id : {int(IDC_SMALLER), int(IDC_OVERLAP)})
        OnClicked(id, [this] { OnOverlap(); });
    for (int id : {int(IDC_NO_BACK), int(IDC_SCENE_BACK), int(IDC_SPECIAL_BACK)})
        OnClicked(id, [this] { OnBackRule(); });
    OnScroll(IDC_TRANSPARENCY, [this] { OnTransparency(); });
}

// Looked up at each use, as the active view can change while the page is open; null without an
// owner or a view.
OpenGLScene* DlgLabelStyle::View() const { return m_Owner ? m_Owner->ActiveView() : nullptr; }

void DlgLabelStyle::Repaint() const
{
    if (OpenGLScene* view = View())
        view->InvalidateRect(0);
}

bool DlgLabelStyle::OnInitDialog()
{
    ResetContent(IDC_LABEL_TYPE);
    // The index in this list is what PrefGlobal.m_LabelType holds, so its order must stay and its
    // length must match TypeCount.
    for (const char* item : {"With comment", "Long", "3D Deviation", "Deviation + tol", "Small"})
        AddString(IDC_LABEL_TYPE, item);
    SetRange(IDC_TRANSPARENCY, 1, 255);
    const auto notify = [this](int message, unsigned long colour, int id) {
        if (message == ColorButtonA::WMU_COLOR_SET)
            OnColor(colour, id);
    };
    VtnDialog::OnInitDialog();
    UpdateData(true);
    ShowBackControls();
    // The buttons are attached once they show the view's colours, so that
    // showing them changes nothing.
    const OpenGLScene* view = View();
    // The top byte is the transparency, the low three the colour: 0x80FF0000 shows as colour
    // 0xFF0000 and transparency 128. A stored 0 shows as 1, the slider's lowest value.
    const unsigned long back = DLabel::GetDefColBack(view);
    m_LabelColor.m_Color = DLabel::GetDefCol(view) & 0xFFFFFFul;
    m_BackColor.m_Color = back & 0xFFFFFFul;
    m_LabelColor.SubclassDlgItem(IDC_LABEL_COLOR, *this, notify);
    m_BackColor.SubclassDlgItem(IDC_BACK_COLOR, *this, notify);
    m_Transparency = std::max(1, static_cast<int>((back >> 24) & 0xFF));
    UpdateData(false);
    return true;
}

void DlgLabelStyle::DoDataExchange(VtnDataExchange& dx)
{
    dx.ComboIndex(IDC_LABEL_TYPE, m_LabelType);
    dx.Radio(IDC_SMALLER, m_Overlap);
    dx.Radio(IDC_NO_BACK, m_BackRule);
    dx.Slider(IDC_TRANSPARENCY, m_Transparency);
}

void DlgLabelStyle::ShowBackControls()
{
    ShowItem(IDC_TRANSPARENCY_LABEL, m_BackRule != 0);
    ShowItem(IDC_TRANSPARENCY, m_BackRule != 0);
    ShowItem(IDC_BACK_COLOR, m_BackRule == 2);
}

void DlgLabelStyle::OnLabelType()
{
    UpdateData(true);
    if (m_LabelType >= 0 && m_LabelType < TypeCount)
        PrefGlobal.m_LabelType = m_LabelType;
    Repaint();
}

void DlgLabelStyle::OnOverlap()
{
    UpdateData(true);
    PrefGlobal.m_LabelAdjustSize = m_Overlap == 0 ? 1 : 0;
    Repaint();
}

void DlgLabelStyle::OnBackRule()
{
    // Kept before UpdateData overwrites the member, so that choosing the rule already in force
    // causes no repaint.
    const int before = m_BackRule;
    UpdateData(true);
    m_BackRule = std::clamp(m_BackRule, 0, 2);
    PrefGlobal.m_LabelBackType = m_BackRule;
    ShowBackControls();
    if (m_BackRule != before)
        Repaint();
}

void DlgLabelStyle::OnColor(unsigned long colour, int id)
{
    // The background keeps its stored top byte: 0x0000FF chosen over 0x80FFFFFF gives 0x800000FF.
    const OpenGLScene* view = View();
    if (id == IDC_LABEL_COLOR)
        DLabel::SetDefCol(view, colour & 0xFFFFFFul);
    else if (id == IDC_BACK_COLOR)
        DLabel::SetDefColBack(view, (colour & 0xFFFFFFul) | (DLabel::GetDefColBack(view) & 0xFF000000ul));
    else
        return;
    Repaint();
}

void DlgLabelStyle::OnTransparency()
{
    UpdateData(true);
    m_Transparency = std::clamp(m_Transparency, 1, 255);
    const OpenGLScene* view = View();
    // The low 24 bits stay and the slider replaces the top byte. The cast precedes the shift
    // because 200 << 24 does not fit a 32-bit int.
    DLabel::SetDefColBack(view, (DLabel::GetDefColBack(view) & 0xFFFFFFul) |
                                    (static_cast<unsigned long>(m_Transparency) << 24));
    Repaint();
}
