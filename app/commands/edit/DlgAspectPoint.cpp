/*
 * Edits the default point size and the size of the selected points. m_DefaultSize mirrors the
 * default edit through DoDataExchange, while the selection's edit has no member and is read as
 * text by ApplySize. The two copy methods move text between the edits, and StorePreferences
 * enforces the lower limit.
 */
#include "app/commands/edit/DlgAspectPoint.h"

#include <cstdlib>
#include <string>

#include "app/commands/edit/DlgAspect.h"
#include "platform/ui/VtnDataExchange.h"
#include "scene/components/DPoint.h"
#include "scene/document/Preference.h"

DlgAspectPoint::DlgAspectPoint(DlgAspect* owner) : DlgAspectCompPage(IDD, "Point", owner)
{
    Layout(
        [this] {
            AddLabel(20001, "Size of points in screen pixels");
            AddEdit(IDC_DEFAULT_SIZE, VtnStyleSameRow).Size(60);
        },
        [this] { AddEdit(IDC_SIZE, VtnStyleSameRow).Size(60); });
    OnValueChanged(IDC_SIZE, [this] { ApplySize(); });
}

std::vector<DComp*> DlgAspectPoint::Components() const
{
    return ToVector(m_Owner->m_Points);
}

void DlgAspectPoint::FillSelection()
{
    float size = 0;
    if (Common<float>([](DComp* c) { return c->m_PointSize; }, size))
        SetItemText(IDC_SIZE, std::to_string(long(size)));
}

void DlgAspectPoint::SetFromPreference(const Preference& p)
{
    m_DefaultColor.SetColor(p.m_ColorPPoint);
    m_DefaultSize = p.m_SizePPoint;
    // Pushes the new member value into the edit, which would otherwise keep the old number.
    UpdateData(false);
}

void DlgAspectPoint::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_DEFAULT_SIZE, m_DefaultSize);
}

void DlgAspectPoint::StorePreferences(Preference& p)
{
    p.m_ColorPPoint = uint32_t(m_DefaultColor.GetColor());
    // Sizes under 1 are stored as 1, so 0 and -3 both give 1.
    p.m_SizePPoint = m_DefaultSize < 1 ? 1 : m_DefaultSize;
}

void DlgAspectPoint::ApplySize()
{
    // strtoul stops at the first character that is not a digit, so 12.7 is applied as 12.
    const unsigned long size = std::strtoul(GetItemText(IDC_SIZE).c_str(), nullptr, 10);
    for (DComp* c : Components())
        c->m_PointSize = float(size);
    Repaint();
}

void DlgAspectPoint::CopyToSelection()
{
    SetItemText(IDC_SIZE, GetItemText(IDC_DEFAULT_SIZE));
}

void DlgAspectPoint::CopyToDefaults()
{
    SetItemText(IDC_DEFAULT_SIZE, GetItemText(IDC_SIZE));
}
