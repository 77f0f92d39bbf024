/*
 * Builds the two columns of the cloud settings and moves their values between the edits, the
 * preferences and the selected clouds. Default values travel from a Preference into members,
 * through DoDataExchange into the edits, and back out in StorePreferences. Right-column edits skip
 * the members: their change handlers parse the text and write it straight to the components, then
 * repaint. The copy buttons work on the edit texts, so a copy to the right reaches the clouds
 * through those same handlers.
 */
#include "app/commands/edit/DlgAspectCloud.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/commands/edit/DlgAspect.h"
#include "core/cloud/GCloud.h"
#include "platform/ui/VtnDataExchange.h"
#include "scene/components/DCloud.h"
#include "scene/document/Preference.h"

namespace {
// Gives 0 for a component that is not a DCloud or has no entity, so FillSelection can call it on
// each component without checking first.
unsigned long PointCount(DComp* c)
{
    auto* cloud = dynamic_cast<DCloud*>(c);
    return cloud && cloud->m_Entity ? cloud->m_Entity->GetNumber() : 0;
}
}

DlgAspectCloud::DlgAspectCloud(DlgAspect* owner) : DlgAspectCompPage(IDD, "Cloud", owner)
{
    Layout(
        [this] {
            AddLabel(20001, "Number of points to display when static");
            AddEdit(IDC_DEFAULT_STATIC, VtnStyleSameRow).Size(90);
            AddLabel(20002, "Number of points to display when moving");
            AddEdit(IDC_DEFAULT_DYN, VtnStyleSameRow).Size(90);
            AddLabel(20003, "Size of points in screen pixels");
            AddEdit(IDC_DEFAULT_SIZE, VtnStyleSameRow).Size(60);
        },
        [this] {
            AddEdit(IDC_STATIC).Size(90);
            AddEdit(IDC_DYN).Size(90);
            AddEdit(IDC_SIZE).Size(60);
        });
    // Runs on each text change, so a half-typed number is applied as it stands; text that does not
    // parse reads as 0.
    OnValueChanged(IDC_STATIC, [this] {
        const long v = ReadLong(GetItemText(IDC_STATIC));
        for (DComp* c : Components())
            c->m_NbStatic = uint32_t(v);
        Repaint();
    });
    OnValueChanged(IDC_DYN, [this] {
        const long v = ReadLong(GetItemText(IDC_DYN));
        for (DComp* c : Components())
            c->m_NbMoving = uint32_t(v);
        Repaint();
    });
    OnValueChanged(IDC_SIZE, [this] {
        const unsigned long v = std::strtoul(GetItemText(IDC_SIZE).c_str(), nullptr, 10);
        for (DComp* c : Components())
            c->m_PointSize = float(v);
        Repaint();
    });
}

std::vector<DComp*> DlgAspectCloud::Components() const
{
    return ToVector(m_Owner->m_Clouds);
}

// Runs with the base's m_Filling set, so writing these texts does not write the capped values back
// to the clouds. Budgets of 5000 and 8000 on two clouds of 3000 points both give 3000, and 3000 is
// shown; where the results differ the edit is left untouched.
void DlgAspectCloud::FillSelection()
{
    // A budget larger than the cloud shows as the cloud's size, so clouds
    // that draw every point agree.
    unsigned long still = 0, moving = 0;
    if (Common<unsigned long>([](DComp* c) { return std::min<unsigned long>(c->m_NbStatic, PointCount(c)); }, still))
        SetItemText(IDC_STATIC, std::to_string(still));
    if (Common<unsigned long>([](DComp* c) { return std::min<unsigned long>(c->m_NbMoving, PointCount(c)); }, moving))
        SetItemText(IDC_DYN, std::to_string(moving));
    float size = 0;
    // The fraction is dropped for display, so a size of 2.5 shows as 2 while the component keeps
    // 2.5.
    if (Common<float>([](DComp* c) { return c->m_PointSize; }, size))
        SetItemText(IDC_SIZE, std::to_string(long(size)));
}

void DlgAspectCloud::SetFromPreference(const Preference& p)
{
    m_DefaultColor.SetColor(p.m_ColorSetOfPoints);
    m_DefaultStatic = p.m_DispNbPtCloudStatic;
    m_DefaultDyn = p.m_DispNbPtCloudDyn;
    m_DefaultSize = p.m_SizeSetOfPoints;
    UpdateData(false);
}

void DlgAspectCloud::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_DEFAULT_STATIC, m_DefaultStatic);
    dx.Text(IDC_DEFAULT_DYN, m_DefaultDyn);
    dx.Text(IDC_DEFAULT_SIZE, m_DefaultSize);
}

// Reads the members, not the edits, so the control texts must have been exchanged into them
// before. Budgets below 100 are raised here: 40 typed is stored as 100.
void DlgAspectCloud::StorePreferences(Preference& p)
{
    p.m_ColorSetOfPoints = uint32_t(m_DefaultColor.GetColor());
    p.m_DispNbPtCloudStatic = std::max(m_DefaultStatic, 100);
    p.m_DispNbPtCloudDyn = std::max(m_DefaultDyn, 100);
    p.m_SizeSetOfPoints = m_DefaultSize;
}

void DlgAspectCloud::CopyToSelection()
{
    SetItemText(IDC_SIZE, GetItemText(IDC_DEFAULT_SIZE));
    SetItemText(IDC_DYN, GetItemText(IDC_DEFAULT_DYN));
    SetItemText(IDC_STATIC, GetItemText(IDC_DEFAULT_STATIC));
}

// Changes the left edits alone; preferences stay as they are until StorePreferences runs.
void DlgAspectCloud::CopyToDefaults()
{
    SetItemText(IDC_DEFAULT_SIZE, GetItemText(IDC_SIZE));
    SetItemText(IDC_DEFAULT_DYN, GetItemText(IDC_DYN));
    SetItemText(IDC_DEFAULT_STATIC, GetItemText(IDC_STATIC));
}
