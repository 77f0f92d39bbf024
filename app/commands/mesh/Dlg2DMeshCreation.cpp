/*
 * Meshes the selected points along one direction chosen in a modal dialog. Command gathers the
 * points, runs the dialog and hands the direction and deviation to Apply, which builds the mesh,
 * inserts it, hides the sources and selects the new component. Only then does Command start the
 * contour step, so that step finds the new mesh as the selection. The settings are read from the
 * profile in the constructor and written back on OK, so cancelling leaves the stored ones as they
 * were.
 */
#include "app/commands/mesh/Dlg2DMeshCreation.h"

#include "app/commands/mesh/DlgCleanAlphaShape.h"

#include <cmath>
#include <memory>

#include "app/commands/mesh/Dlg3DCordal.h"
#include "app/commands/mesh/MeshCommandSupport.h"
#include "app/commands/mesh/MeshDirection.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Thermometer.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/VtnCursor.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/document/UndoScope.h"

std::function<void(DCompTree&, const GVector3&)> Dlg2DMeshCreation::s_ContourRestrictions =
    [](DCompTree& doc, const GVector3& direction) { DlgCleanAlphaShape::Open(doc, &direction); };

namespace {

const char16_t* const kSection = u"Dlg2DMeshCreation";
constexpr unsigned long kSaveFlags = 5;

}  // namespace

Dlg2DMeshCreation::Dlg2DMeshCreation() : VtnDialog(IDD, "2D Mesh Creation")
{
    Load();
    AddGroupBox(IDC_GROUP_DIRECTION, "Meshing direction");
    // The four radios form one group, and their order gives the value of m_Direction: X is 0, Y 1,
    // Z 2 and the screen normal 3. Reordering them would change the meaning of stored settings.
    AddRadio(IDC_DIR_X, "X Direction", VtnStyleGroup, IDC_GROUP_DIRECTION);
    AddRadio(IDC_DIR_Y, "Y Direction", 0, IDC_GROUP_DIRECTION);
    AddRadio(IDC_DIR_Z, "Z Direction", 0, IDC_GROUP_DIRECTION);
    AddRadio(IDC_DIR_SCREEN, "Normal to screen", 0, IDC_GROUP_DIRECTION);
    AddLabel(IDC_DEV_LABEL, "Deviation error :");
    AddEdit(IDC_DEVIATION, VtnStyleSameRow);
    AddButton(IDOK, "&OK", VtnStyleDefault);
    AddButton(IDCANCEL, "&Cancel", VtnStyleSameRow);
}

void Dlg2DMeshCreation::Load()
{
    CIniFile ini{VtnString(kSection)};
    const double e = ini.Load(VtnString(u"m_CordalError"), 0.1f, CIniFile::LoadProfile);
    m_CordalError = std::isfinite(e) ? static_cast<float>(e) : 0.1f;
    // A stored direction outside 0 to 3 falls back to Z, not to the nearest end: 7 gives 2.
    const long d = ini.Load(VtnString(u"m_Direction"), 2l, CIniFile::LoadProfile);
    m_Direction = d >= 0 && d <= 3 ? static_cast<int>(d) : 2;
}

void Dlg2DMeshCreation::Save() const
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_CordalError"), m_CordalError, kSaveFlags);
    ini.Save(VtnString(u"m_Direction"), m_Direction, kSaveFlags);
}

void Dlg2DMeshCreation::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_DIR_X, m_Direction);
    dx.Text(IDC_DEVIATION, m_CordalError);
}

void Dlg2DMeshCreation::OnOK()
{
    // When the fields cannot be read, the dialog stays open and nothing is saved.
    if (!UpdateData(true))
        return;
    Save();
    EndDialog(IDOK);
}

DPolyhedron* Dlg2DMeshCreation::Command(DCompTree& doc)
{
    GCloud cloud;
    // The points are gathered before the dialog is built, so a selection without points ends the
    // command without showing it.
    if (doc.GetCloudFromSel(cloud, 0x4 | 0x8 | 0x10, 0.0f, 0, nullptr, nullptr) <= 0 || cloud.GetNumber() == 0)
        return nullptr;
    Dlg2DMeshCreation dialog;
    if (dialog.DoModal() != IDOK)
        return nullptr;
    GVector3 direction(0, 0, 1);
    MeshDirection::FromChoice(doc, dialog.m_Direction, direction);
    CmdThermometer progress;
    DPolyhedron* comp = Apply(doc, cloud, direction, dialog.m_CordalError, &progress);
    // An empty function skips the contour step.
    if (comp && s_ContourRestrictions)
        s_ContourRestrictions(doc, direction);
    return comp;
}

DPolyhedron* Dlg2DMeshCreation::Apply(DCompTree& doc, GCloud& cloud, const GVector3& direction, float deviation,
                                      Thermometer* progress)
{
    VtnCursor wait(VTN_WAIT_CURSOR);
    // DirectionMesh gets a pointer to this copy, so the caller's direction, which Command uses
    // again for the contours, stays as it was.
    GVector3 d = direction;
    std::unique_ptr<GPolyhedron> mesh;
    try {
        mesh.reset(GPolyhedron::DirectionMesh(cloud, &d, deviation, progress, 0));
    } catch (...) {
        CmdFailure::ShowCurrent();
        return nullptr;
    }
    // Tested before the undo step opens, so a meshing without result leaves the document and the
    // selection alone.
    if (!mesh || mesh->m_Triangles.GetCount() == 0) {
        VtnUi::MessageBox(MeshCommandSupport::Text(MeshCommandSupport::IdsNullPolyhedron),
                          MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    auto* comp = new DPolyhedron(mesh.release());
    // The generic name says "Component": a mesh is named as one.
    const std::string component = MeshCommandSupport::Text(MeshCommandSupport::IdsComponent);
    std::string name = comp->GetName().ToUtf8();
    // An empty search text would be found at position 0 and put the mesh word in front of the
    // name, hence the guard. Only the first occurrence is replaced.
    const size_t at = component.empty() ? std::string::npos : name.find(component);
    if (at != std::string::npos) {
        name.replace(at, component.size(), MeshCommandSupport::Text(MeshCommandSupport::IdsMesh));
        comp->SetName(VtnString::FromUtf8(name.c_str()).m_Wide);
    }
    // Must happen while the sources are still selected; the selection is cleared at the end.
    comp->CopyVisibilityMaskFrom(&doc.m_Sel);
    // The sources hidden below are read from copies of the selection.
    TableSimpleOf<DComp> sources;
    for (unsigned long i = 0; i < doc.m_SelCloud.m_Count; ++i)
        sources.RecordNewElm_I(doc.m_SelCloud.GetAt(i));
    sources += MeshCommandSupport::LineAndPointSources(doc);
    UndoScope step(doc);
    doc.CompInsertUndo(comp, 1, 0, 0);
    for (unsigned long i = 0; i < sources.m_Count; ++i) {
        // The aspect is recorded before the source is hidden, so that undo shows it again.
        doc.CompAspectUndo(sources.GetAt(i));
        sources.GetAt(i)->SetInvisible(false, nullptr);
    }
    step.Close();
    doc.Invalidate(0);
    doc.SelectionClear();
    doc.SelectionInsert(comp);
    return comp;
}
