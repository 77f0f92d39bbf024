/*
 * Edits surface colours and line widths along two paths. A change to a boundary or iso-line colour
 * goes straight into PrefGlobal through OnColorSet, while the default colour and width wait for
 * StorePreferences. For the selected surfaces, m_AppliedWidth holds the width they share, with 0
 * meaning none.
 */
#include "app/commands/edit/DlgAspectSurface.h"

#include "app/commands/edit/DlgAspect.h"
#include "platform/ui/VtnDataExchange.h"
#include "scene/components/DSurf.h"
#include "scene/document/Preference.h"

DlgAspectSurface::DlgAspectSurface(DlgAspect* owner) : DlgAspectCompPage(IDD, "Surface", owner)
{
    Layout(
        [this] {
            AddButton(IDC_FREE, "Color of free boundaries");
            AddButton(IDC_LINKED, "Color of linked boundaries", VtnStyleSameRow);
            AddButton(IDC_U_ISO, "Color of U iso ");
            AddButton(IDC_V_ISO, "Color of V iso", VtnStyleSameRow);
            AddLabel(20001, "Restriction line width");
            AddEdit(IDC_DEFAULT_WIDTH, VtnStyleSameRow).Size(60);
        },
        [this] {
            AddEdit(IDC_WIDTH).Size(60);
            for (int id : {IDC_SEL_FREE, IDC_SEL_LINKED, IDC_SEL_U_ISO, IDC_SEL_V_ISO})
                AddButton(id, "Color", VtnStyleHidden | VtnStyleSameRow);
        });
    OnValueChanged(IDC_WIDTH, [this] { ApplyLineWidth(IDC_WIDTH, &m_AppliedWidth); });
}

bool DlgAspectSurface::OnInitDialog()
{
    // One handler serves the four buttons: the id tells OnColorSet which preference to change, and
    // messages other than a colour choice are dropped.
    auto notify = [this](int message, unsigned long colour, int id) {
        if (message == ColorButtonA::WMU_COLOR_SET)
            OnColorSet(id, colour);
    };
    m_Free.SubclassDlgItem(IDC_FREE, *this, notify);
    m_Linked.SubclassDlgItem(IDC_LINKED, *this, notify);
    m_UIso.SubclassDlgItem(IDC_U_ISO, *this, notify);
    m_VIso.SubclassDlgItem(IDC_V_ISO, *this, notify);
    return DlgAspectCompPage::OnInitDialog();
}

void DlgAspectSurface::OnColorSet(int id, unsigned long colour)
{
    switch (id) {
    case IDC_FREE: PrefGlobal.m_ColorSurfFree = uint32_t(colour); break;
    case IDC_LINKED: PrefGlobal.m_ColorSurfUnFree = uint32_t(colour); break;
    case IDC_U_ISO: PrefGlobal.m_ColorSurfUIso = uint32_t(colour); break;
    case IDC_V_ISO: PrefGlobal.m_ColorSurfVIso = uint32_t(colour); break;
    // Ids other than the four above are left to the base page; the repaint after the switch
    // follows in both cases.
    default: DlgAspectCompPage::OnColorSet(id, colour); break;
    }
    Repaint();
}

std::vector<DComp*> DlgAspectSurface::Components() const
{
    return ToVector(m_Owner->m_Surfaces);
}

void DlgAspectSurface::FillSelection()
{
    float width = 0;
    // 0.0 doubles as the mark for no common width, so the edit stays untouched for a mixed
    // selection and for a shared width of 0 alike.
    m_AppliedWidth = Common<float>([](DComp* c) { return c->m_LineWidth; }, width) ? width : 0.0;
    if (m_AppliedWidth != 0.0)
        SetItemText(IDC_WIDTH, Format("%.1f", width));
}

void DlgAspectSurface::SetFromPreference(const Preference& p)
{
    m_DefaultColor.SetColor(p.m_ColorSurf);
    m_Free.SetColor(p.m_ColorSurfFree);
    m_Linked.SetColor(p.m_ColorSurfUnFree);
    m_UIso.SetColor(p.m_ColorSurfUIso);
    m_VIso.SetColor(p.m_ColorSurfVIso);
    m_DefaultWidth = p.m_RestrictionLineWidth;
    UpdateData(false);
}

void DlgAspectSurface::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_DEFAULT_WIDTH, m_DefaultWidth);
}

void DlgAspectSurface::StorePreferences(Preference& p)
{
    p.m_ColorSurf = uint32_t(m_DefaultColor.GetColor());
    const double width = double(long(m_DefaultWidth));
    p.m_RestrictionLineWidth = width < 1.0 ? 1.0 : width;
}

void DlgAspectSurface::CopyToSelection()
{
    // Brings a default still being typed into m_DefaultWidth before it is formatted.
    UpdateData(true);
    SetItemText(IDC_WIDTH, Format("%.1f", m_DefaultWidth));
}

void DlgAspectSurface::CopyToDefaults()
{
    m_DefaultWidth = m_AppliedWidth;
    UpdateData(false);
}
