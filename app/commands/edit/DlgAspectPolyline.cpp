/*
 * Edits line width and arrow count, both as defaults and for the selected polylines. FillSelection
 * shows the values the selection has in common and records them as applied; the arrow handler
 * compares a typed count with its record and acts only on a difference. Defaults pass through the
 * members that DoDataExchange ties to the edits, and StorePreferences limits them.
 */
#include "app/commands/edit/DlgAspectPolyline.h"

#include "app/commands/edit/DlgAspect.h"
#include "platform/ui/VtnDataExchange.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/Preference.h"

DlgAspectPolyline::DlgAspectPolyline(DlgAspect* owner) : DlgAspectCompPage(IDD, "Polyline", owner)
{
    Layout(
        [this] {
            AddLabel(20001, "Line width");
            AddEdit(IDC_DEFAULT_WIDTH, VtnStyleSameRow).Size(60);
            AddLabel(20002, "Number of arrows");
            AddEdit(IDC_DEFAULT_ARROWS, VtnStyleSameRow).Size(60);
        },
        [this] {
            AddEdit(IDC_WIDTH).Size(60);
            AddEdit(IDC_ARROWS).Size(60);
        });
    OnValueChanged(IDC_WIDTH, [this] { ApplyLineWidth(IDC_WIDTH, &m_AppliedWidth); });
    OnValueChanged(IDC_ARROWS, [this] {
        const int arrows = int(ReadLong(GetItemText(IDC_ARROWS)));
        if (arrows == m_AppliedArrows)
            return;
        m_AppliedArrows = arrows;
        for (DComp* c : Components())
            c->m_ArrowCount = int8_t(arrows);
        Repaint();
    });
}

std::vector<DComp*> DlgAspectPolyline::Components() const
{
    return ToVector(m_Owner->m_Polylines);
}

void DlgAspectPolyline::FillSelection()
{
    float width = 0;
    if (Common<float>([](DComp* c) { return c->m_LineWidth; }, width)) {
        m_AppliedWidth = width;
        SetItemText(IDC_WIDTH, Format("%g", width));
    }
    int arrows = 0;
    if (Common<int>([](DComp* c) { return int(c->m_ArrowCount); }, arrows)) {
        // Recorded before the text is written: if the write raises the change handler, it finds
        // the same count and returns without touching the components.
        m_AppliedArrows = arrows;
        SetItemText(IDC_ARROWS, std::to_string(arrows));
    }
}

void DlgAspectPolyline::SetFromPreference(const Preference& p)
{
    m_DefaultColor.SetColor(p.m_ColorMultiLine);
    m_DefaultWidth = p.m_DefaultMlineWidth;
    m_DefaultArrows = p.m_NumberArrowOnMultiline;
    UpdateData(false);
}

void DlgAspectPolyline::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_DEFAULT_WIDTH, m_DefaultWidth);
    dx.Text(IDC_DEFAULT_ARROWS, m_DefaultArrows);
}

void DlgAspectPolyline::StorePreferences(Preference& p)
{
    p.m_ColorMultiLine = uint32_t(m_DefaultColor.GetColor());
    // The fraction is dropped before the limit is tested: 2.7 is stored as 2, while 0.6 becomes 0
    // and then 1.
    const double width = double(long(m_DefaultWidth));
    p.m_DefaultMlineWidth = width < 1.0 ? 1.0 : width;
    // A count of -1 passes unchanged; -2 and lower become 0.
    p.m_NumberArrowOnMultiline = m_DefaultArrows < -1 ? 0 : m_DefaultArrows;
}

void DlgAspectPolyline::CopyToSelection()
{
    // Works on the text of the edits, so typed defaults count even before a data exchange has
    // moved them into the members.
    SetItemText(IDC_WIDTH, GetItemText(IDC_DEFAULT_WIDTH));
    SetItemText(IDC_ARROWS, GetItemText(IDC_DEFAULT_ARROWS));
}

void DlgAspectPolyline::CopyToDefaults()
{
    SetItemText(IDC_DEFAULT_WIDTH, GetItemText(IDC_WIDTH));
    SetItemText(IDC_DEFAULT_ARROWS, GetItemText(IDC_ARROWS));
}
