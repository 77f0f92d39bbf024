/*
 * Builds the page that sets the reduction target, by rate or by vertex count, and the smallest
 * angle for the swap passes. The constructor loads the stored settings; OnInitDialog then replaces
 * the mode and the counts when the owner has counted the selected meshes. UpdateData moves values
 * between members and controls through DoDataExchange. SaveSettings writes the members as they
 * stand, so the controls have to be read before it is called.
 */
#include "app/commands/mesh/DlgTabReduceAngle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/commands/mesh/DlgReducePolyhedron.h"
#include "platform/ui/VtnDataExchange.h"
#include "scene/document/CIniFile.h"

namespace {

constexpr unsigned long kProfile = CIniFile::SaveProfile | CIniFile::LoadProfile;
constexpr long kMaxVertexTarget = 10000000;

}  // namespace

DlgTabReduceAngle::DlgTabReduceAngle(DlgReducePolyhedron* owner) : DlgTabReduce(IDD, "Angle", owner)
{
    // The two mode buttons stand together: a radio group ends at the first
    // control of another kind.
    AddRadio(IdRateMode, "Reduction Rate", VtnStyleGroup).AddRadio(IdCountMode, "Maxi vertices number :");
    AddEdit(IdRate).AddLabel(IdPercent, "%", VtnStyleSameRow).AddEdit(IdVertexTarget, VtnStyleSameRow);
    AddLabel(IdTriangleLabel, "Maxi triangles number :").AddEdit(IdTriangleTarget, VtnStyleSameRow);
    AddLabel(IdInfo, "");
    AddCheckBox(IdThinTriangles, "Sharp triangles authorized");
    AddLabel(2801, "Mini angle in degrees:").AddEdit(IdMinAngle, VtnStyleSameRow);
    OnClicked(IdRateMode, [this]() {
        m_TypeReduce = 0;
        ShowMode();
    });
    OnClicked(IdCountMode, [this]() {
        m_TypeReduce = 1;
        ShowMode();
    });
    OnClicked(IdThinTriangles, [this]() { ApplySharpRule(); });
    // The triangle target follows as twice the typed vertices, about the ratio of a large closed
    // mesh: 5000 gives 10000. Text that is empty or not a number counts as 0.
    OnChanged(IdVertexTarget, [this]() {
        const long long typed = std::atoll(GetItemText(IdVertexTarget).c_str());
        SetItemText(IdTriangleTarget, std::to_string(2 * typed));
    });
    LoadSettings();
}

void DlgTabReduceAngle::LoadSettings()
{
    CIniFile ini(DlgReducePolyhedron::kSection);
    // The stored numbers are clamped on loading, so a damaged entry cannot leave its range: a rate
    // of 250 loads as 100.
    m_TauxReduction = int(std::clamp(ini.Load(VtnString(u"m_TauxReduction"), 0L, kProfile), 0L, 100L));
    m_TypeReduce = int(std::clamp(ini.Load(VtnString(u"m_TypeReduce"), 0L, kProfile), 0L, 1L));
    m_NbTrianglesCibles = int(std::clamp(ini.Load(VtnString(u"m_NbTrianglesCibles"), 0L, kProfile), 0L, 2 * kMaxVertexTarget));
    m_ThinTriangles = int(std::clamp(ini.Load(VtnString(u"m_ThinTriangles"), 1L, kProfile), 0L, 1L));
    const double angle = ini.Load(VtnString(u"m_ReorgMinAngle"), double(kSharpTolerance), kProfile);
    // The clamp would let NaN through, as its comparisons are false, so a non-finite angle is
    // replaced by the tolerance instead.
    m_ReorgMinAngle = std::isfinite(angle) ? float(std::clamp(angle, 0.0, 59.0)) : kSharpTolerance;
}

void DlgTabReduceAngle::SaveSettings()
{
    CIniFile ini(DlgReducePolyhedron::kSection);
    ini.Save(VtnString(u"m_TauxReduction"), m_TauxReduction, kProfile);
    ini.Save(VtnString(u"m_TypeReduce"), m_TypeReduce, kProfile);
    ini.Save(VtnString(u"m_NbTrianglesCibles"), m_NbTrianglesCibles, kProfile);
    ini.Save(VtnString(u"m_ThinTriangles"), m_ThinTriangles, kProfile);
    ini.Save(VtnString(u"m_ReorgMinAngle"), m_ReorgMinAngle, kProfile);
}

bool DlgTabReduceAngle::OnInitDialog()
{
    DlgTabReduce::OnInitDialog();
    DlgReducePolyhedron* owner = m_Owner;
    if (owner && (owner->m_MaxVertices != 0 || owner->m_MaxTriangles != 0)) {
        char text[200];
        if (owner->m_Several)
            std::snprintf(text, sizeof text,
                          "The biggest polyhedron of your selection contains : %ld points and %ld triangles.\r\n",
                          owner->m_MaxVertices, owner->m_MaxTriangles);
        else
            std::snprintf(text, sizeof text, "POLYHEDRON\r\n\t%ld points ; %ld triangles.\r\n", owner->m_MaxVertices,
                          owner->m_MaxTriangles);
        SetItemText(IdInfo, text);
        // A single mesh opens in count mode, starting from its own size; several open in rate
        // mode, as one count would not suit them all.
        m_TypeReduce = owner->m_Several ? 0 : 1;
        // A long can be wider than an int, so the count is capped before it is narrowed.
        m_VertexTarget = int(std::min(owner->m_MaxVertices, long(INT32_MAX)));
        m_NbTrianglesCibles = int(std::min(owner->m_MaxTriangles, long(INT32_MAX)));
    }
    ShowMode();
    EnableItem(IdTriangleTarget, false);
    // The members must reach the controls before ApplySharpRule, which begins by reading the
    // controls back and would otherwise take in their initial content.
    UpdateData(false);
    ApplySharpRule();
    return true;
}

void DlgTabReduceAngle::ShowMode()
{
    const bool rate = m_TypeReduce == 0;
    ShowItem(IdPercent, rate);
    ShowItem(IdRate, rate);
    ShowItem(IdVertexTarget, !rate);
    ShowItem(IdTriangleLabel, !rate);
    ShowItem(IdTriangleTarget, !rate);
}

void DlgTabReduceAngle::ApplySharpRule()
{
    // Reading first keeps what was typed in the other fields, since the UpdateData(false) at the
    // end rewrites them. If a field fails its check, the angle stays as it was.
    if (!UpdateData(true))
        return;
    EnableItem(IdMinAngle, m_ThinTriangles == 0);
    m_ReorgMinAngle = m_ThinTriangles ? kSharpTolerance : 10.0f;
    UpdateData(false);
}

void DlgTabReduceAngle::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IdRateMode, m_TypeReduce);
    // Only the fields of the visible mode are read and checked: the hidden
    // vertex target of rate mode may hold a count above the limit.
    const bool saving = dx.IsSaving();
    if (!saving || m_TypeReduce == 0) {
        float rate = float(m_TauxReduction);
        dx.Text(IdRate, rate);
        dx.MinMax(rate, 0.0f, 100.0f);
        // The cast drops the fraction: 33.7 is kept as 33.
        m_TauxReduction = int(rate);
    }
    if (!saving || m_TypeReduce == 1) {
        dx.Text(IdVertexTarget, m_VertexTarget);
        dx.MinMax(m_VertexTarget, 0, int(kMaxVertexTarget));
        dx.Text(IdTriangleTarget, m_NbTrianglesCibles);
    }
    dx.Check(IdThinTriangles, m_ThinTriangles);
    dx.Text(IdMinAngle, m_ReorgMinAngle);
    dx.MinMax(m_ReorgMinAngle, 0.0f, 59.0f);
}
