/*
 * Builds the page for sets of polylines and hands a typed line width to the selected sets as soon
 * as its value changes. The default colour takes another path: it enters through SetFromPreference
 * and goes back through StorePreferences.
 */
#include "app/commands/edit/DlgAspectMultiset.h"

#include "app/commands/edit/DlgAspect.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/Preference.h"

DlgAspectMultiset::DlgAspectMultiset(DlgAspect* owner) : DlgAspectCompPage(IDD, "Set of polylines", owner)
{
    Layout([] {},
           [this] {
               AddLabel(IDC_WIDTH_LABEL, "Line width");
               AddEdit(IDC_WIDTH, VtnStyleSameRow).Size(60);
           });
    OnValueChanged(IDC_WIDTH, [this] { ApplyLineWidth(IDC_WIDTH, nullptr); });
}

std::vector<DComp*> DlgAspectMultiset::Components() const
{
    return ToVector(m_Owner->m_PolylineSets);
}

void DlgAspectMultiset::FillSelection()
{
    float width = 0;
    // The edit is written only when Common succeeds, and long() drops the fraction, so a shared
    // 2.7 shows as 2.
    if (Common<float>([](DComp* c) { return c->m_LineWidth; }, width))
        SetItemText(IDC_WIDTH, std::to_string(long(width)));
}

void DlgAspectMultiset::SetFromPreference(const Preference& p)
{
    m_DefaultColor.SetColor(p.m_ColorSections);
}

void DlgAspectMultiset::StorePreferences(Preference& p)
{
    p.m_ColorSections = uint32_t(m_DefaultColor.GetColor());
}
