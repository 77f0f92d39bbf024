/*
 * Edits the deflections of CAD curves and surfaces, defaults on one side and the selection on the
 * other. FillSelection records the shared values in m_AppliedCurve and m_AppliedSurface, where -1
 * means none. The apply methods return early when a typed value matches its record; otherwise they
 * update the components and drop their display lists. CopyToDefaults takes the records, not the
 * text, as new defaults.
 */
#include "app/commands/edit/DlgAspectSurfaceCAD.h"

#include <cmath>

#include "app/commands/edit/DlgAspect.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnWaitCursor.h"
#include "scene/components/VtnDT_Surface.h"
#include "scene/document/Preference.h"

DlgAspectSurfaceCAD::DlgAspectSurfaceCAD(DlgAspect* owner) : DlgAspectCompPage(IDD, "VtnCAD", owner)
{
    Layout(
        [this] {
            AddLabel(20001, "Curve Deflection :");
            AddEdit(IDC_DEFAULT_CURVE, VtnStyleSameRow).Size(90);
            AddLabel(20002, "Surface Deflection :");
            AddEdit(IDC_DEFAULT_SURFACE, VtnStyleSameRow).Size(90);
        },
        [this] {
            AddEdit(IDC_CURVE).Size(90);
            AddEdit(IDC_SURFACE).Size(90);
        });
    OnValueChanged(IDC_CURVE, [this] { ApplyCurveDeviation(ReadDouble(GetItemText(IDC_CURVE))); });
    OnValueChanged(IDC_SURFACE, [this] { ApplySurfaceDeviation(ReadDouble(GetItemText(IDC_SURFACE))); });
}

std::vector<DComp*> DlgAspectSurfaceCAD::Components() const
{
    std::vector<DComp*> all = ToVector(m_Owner->m_CadSurfaces);
    for (DComp* c : ToVector(m_Owner->m_CadCurves))
        all.push_back(c);
    return all;
}

// Negative deflections are passed over until a first non-negative one sets the reference; after
// that, a differing value ends the search. So -1, 0.05, 0.05 gives 0.05, while 0.05, 0.1 gives -1,
// as does an empty list.
double DlgAspectSurfaceCAD::CommonDeviation(const std::vector<DComp*>& components)
{
    double common = -1.0;
    bool first = true;
    for (DComp* c : components) {
        if (first && c->m_Deviation < 0)
            continue;
        if (first) {
            common = c->m_Deviation;
            first = false;
        } else if (c->m_Deviation != common) {
            return -1.0;
        }
    }
    return common;
}

void DlgAspectSurfaceCAD::FillSelection()
{
    m_AppliedCurve = CommonDeviation(ToVector(m_Owner->m_CadCurves));
    m_AppliedSurface = CommonDeviation(ToVector(m_Owner->m_CadSurfaces));
    // With no common value the edit reads -1.000000, which the apply methods reject as negative,
    // so showing it changes no component.
    SetItemText(IDC_CURVE, Format("%f", m_AppliedCurve));
    SetItemText(IDC_SURFACE, Format("%f", m_AppliedSurface));
}

int DlgAspectSurfaceCAD::ApplyCurveDeviation(double value)
{
    if (value < 0 || value == m_AppliedCurve)
        return 0;
    m_AppliedCurve = value;
    int changed = 0;
    for (DComp* c : ToVector(m_Owner->m_CadCurves)) {
        // Compared after narrowing, since 0.05 as a double differs from 0.05 stored as float and
        // would look changed each time.
        if (c->m_Deviation == float(value))
            continue;
        c->m_Deviation = float(value);
        c->DeleteDisplayList();
        ++changed;
    }
    Repaint();
    return changed;
}

// The tolerance absorbs the rounding of the %f text: an applied 0.0123456 reads back as 0.012346,
// 0.0000004 away, and returns 0.
int DlgAspectSurfaceCAD::ApplySurfaceDeviation(double value)
{
    // Differences below the text's own precision rebuild nothing.
    if (value < 0 || std::fabs(value - m_AppliedSurface) < 0.00001)
        return 0;
    m_AppliedSurface = value;
    // Gathered first so that the wait cursor appears only when there is work; components that are
    // not a VtnDT_Surface are neither changed nor counted.
    std::vector<VtnDT_Surface*> changed;
    for (DComp* c : ToVector(m_Owner->m_CadSurfaces))
        if (c->m_Deviation != float(value))
            if (auto* s = dynamic_cast<VtnDT_Surface*>(c))
                changed.push_back(s);
    if (!changed.empty()) {
        VtnWaitCursor wait;
        for (VtnDT_Surface* s : changed) {
            s->m_Deviation = float(value);
            s->DeleteDisplayList();
            // These tables only receive the result and are dropped; asking for the list right
            // after deleting it gets it built here, under the wait cursor.
            TableSimpleOf<GPolyhedron> meshes;
            TableSimpleOf<GMultiLine> freeEdges, sharedEdges, uIso, vIso;
            s->DisplayListGet(meshes, freeEdges, sharedEdges, uIso, vIso, nullptr);
        }
    }
    Repaint();
    return int(changed.size());
}

void DlgAspectSurfaceCAD::SetFromPreference(const Preference& p)
{
    m_DefaultColor.SetColor(p.m_ColorSurf);
    m_DefaultCurve = p.m_DefaultCADCurveDeviation;
    m_DefaultSurface = p.m_DefaultCADSurfaceDeviation;
    UpdateData(false);
}

void DlgAspectSurfaceCAD::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_DEFAULT_CURVE, m_DefaultCurve);
    dx.Text(IDC_DEFAULT_SURFACE, m_DefaultSurface);
}

// Negative entries fall back to 0.01, while 0 is kept. The colour is left out: SetFromPreference
// took it from m_ColorSurf, which the Surface page stores.
void DlgAspectSurfaceCAD::StorePreferences(Preference& p)
{
    p.m_DefaultCADCurveDeviation = m_DefaultCurve < 0 ? 0.01 : m_DefaultCurve;
    p.m_DefaultCADSurfaceDeviation = m_DefaultSurface < 0 ? 0.01 : m_DefaultSurface;
}

void DlgAspectSurfaceCAD::CopyToSelection()
{
    UpdateData(true);
    SetItemText(IDC_CURVE, Format("%f", m_DefaultCurve));
    SetItemText(IDC_SURFACE, Format("%f", m_DefaultSurface));
}

void DlgAspectSurfaceCAD::CopyToDefaults()
{
    // A negative record means no shared value, and the default then stays as it is.
    if (m_AppliedCurve >= 0)
        m_DefaultCurve = m_AppliedCurve;
    if (m_AppliedSurface >= 0)
        m_DefaultSurface = m_AppliedSurface;
    UpdateData(false);
}
