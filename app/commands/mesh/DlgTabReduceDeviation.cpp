/*
 * Builds the page that limits a reduction by distance from the surface, with options for borders,
 * vertex positions and sharp edges. Settings are loaded into the members by the constructor, shown
 * by OnInitDialog and read back through DoDataExchange. The sharp-edge flag ties the parts
 * together: it decides which fields are visible and whether they are read. SaveSettings stores the
 * members, so UpdateData(true) has to come before it.
 */
#include "app/commands/mesh/DlgTabReduceDeviation.h"

#include <algorithm>
#include <cmath>

#include "app/commands/mesh/DlgReducePolyhedron.h"
#include "platform/ui/VtnDataExchange.h"
#include "scene/document/CIniFile.h"

namespace {

constexpr unsigned long kProfile = CIniFile::SaveProfile | CIniFile::LoadProfile;

// Non-finite input is caught before the clamp, which would pass NaN on. With a fallback of 0.01,
// -5 gives 0, 2000000 gives 1000000 and NaN gives 0.01.
double Bounded(double value, double fallback)
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1000000.0) : fallback;
}

}  // namespace

DlgTabReduceDeviation::DlgTabReduceDeviation(DlgReducePolyhedron* owner) : DlgTabReduce(IDD, "Deviation", owner)
{
    AddLabel(IdDeviationLabel, "Deviation :").AddEdit(IdDeviation, VtnStyleSameRow);
    AddCheckBox(IdMovePosition, "Optimize vertices position");
    AddCheckBox(IdOnBorders, "Reduce on free borders");
    AddCheckBox(IdEquilateral, "Try to preserve equilaterality");
    AddCheckBox(IdKeepSharp, "Preserve sharp edges");
    AddGroupBox(IdSharpGroup, "Sharp edges");
    AddLabel(IdSharpAngleLabel, "Angle between facets (degree) :", 0, IdSharpGroup)
        .AddEdit(IdSharpAngle, VtnStyleSameRow, IdSharpGroup);
    AddLabel(IdSharpDeviationLabel, "Specific deviation :", 0, IdSharpGroup)
        .AddEdit(IdSharpDeviation, VtnStyleSameRow, IdSharpGroup);
    // The page is read first because ShowSharpFields looks at the member, not at the check box. If
    // a field fails its check, the visibility does not change.
    OnClicked(IdKeepSharp, [this]() {
        if (UpdateData(true))
            ShowSharpFields();
    });
    LoadSettings();
}

void DlgTabReduceDeviation::LoadSettings()
{
    CIniFile ini(DlgReducePolyhedron::kSection);
    m_DeviationError = Bounded(ini.Load(VtnString(u"m_DeviationError"), 0.01, kProfile), 0.01);
    m_SharpEdgeAngle = float(Bounded(ini.Load(VtnString(u"m_SharpEdgeAngle"), 10.0f, kProfile), 10.0));
    m_SharpEdgeDeviation = Bounded(ini.Load(VtnString(u"m_SharpEdgeDeviation"), 0.001, kProfile), 0.001);
    // Any nonzero stored number becomes 1, so the flags hold only 0 or 1 after loading.
    m_IsMovePosition = ini.Load(VtnString(u"m_IsMovePosition"), 0L, kProfile) ? 1 : 0;
    m_IsAllowedOnBorders = ini.Load(VtnString(u"m_IsAllowedOnBorders"), 0L, kProfile) ? 1 : 0;
    m_IsKeepingSharpEdge = ini.Load(VtnString(u"m_IsKeepingSharpEdge"), 0L, kProfile) ? 1 : 0;
}

void DlgTabReduceDeviation::SaveSettings()
{
    CIniFile ini(DlgReducePolyhedron::kSection);
    ini.Save(VtnString(u"m_DeviationError"), m_DeviationError, kProfile);
    ini.Save(VtnString(u"m_SharpEdgeAngle"), m_SharpEdgeAngle, kProfile);
    ini.Save(VtnString(u"m_SharpEdgeDeviation"), m_SharpEdgeDeviation, kProfile);
    ini.Save(VtnString(u"m_IsMovePosition"), m_IsMovePosition, kProfile);
    ini.Save(VtnString(u"m_IsAllowedOnBorders"), m_IsAllowedOnBorders, kProfile);
    ini.Save(VtnString(u"m_IsKeepingSharpEdge"), m_IsKeepingSharpEdge, kProfile);
}

bool DlgTabReduceDeviation::OnInitDialog()
{
    DlgTabReduce::OnInitDialog();
    UpdateData(false);
    ShowSharpFields();
    return true;
}

void DlgTabReduceDeviation::ShowSharpFields()
{
    const bool show = m_IsKeepingSharpEdge != 0;
    for (int id : {int(IdSharpAngleLabel), int(IdSharpDeviationLabel), int(IdSharpAngle), int(IdSharpDeviation)})
        ShowItem(id, show);
}

void DlgTabReduceDeviation::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IdDeviation, m_DeviationError);
    // These limits match those of Bounded, so a value that was loaded also passes the check here;
    // change both together.
    dx.MinMax(m_DeviationError, 0.0, 1000000.0);
    dx.Check(IdMovePosition, m_IsMovePosition);
    dx.Check(IdOnBorders, m_IsAllowedOnBorders);
    dx.Check(IdEquilateral, m_Equilateral);
    // Has to stay ahead of the test below: when reading, it refreshes the flag that decides
    // whether the sharp-edge fields are read.
    dx.Check(IdKeepSharp, m_IsKeepingSharpEdge);
    // The sharp-edge fields are read only while they are shown.
    if (!dx.IsSaving() || m_IsKeepingSharpEdge) {
        dx.Text(IdSharpAngle, m_SharpEdgeAngle);
        dx.MinMax(m_SharpEdgeAngle, 0.0f, 1000000.0f);
        dx.Text(IdSharpDeviation, m_SharpEdgeDeviation);
        dx.MinMax(m_SharpEdgeDeviation, 0.0, 1000000.0);
    }
}
