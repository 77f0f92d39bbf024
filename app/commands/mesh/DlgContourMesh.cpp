#include "app/commands/mesh/DlgContourMesh.h"

#include <cmath>
#include <string>

#include "app/commands/mesh/Dlg3DCordal.h"
#include "app/commands/mesh/MeshCommandSupport.h"
#include "app/commands/mesh/MeshDirection.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Thermometer.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/VtnFormat.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/VtnCursor.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/document/UndoScope.h"

namespace {

const char16_t* const kSection = u"ContourMesh";
constexpr unsigned long kSaveFlags = 5;

}  // namespace

void ContourMeshValues::Load()
{
    CIniFile ini{VtnString(kSection)};
    const long d = ini.Load(VtnString(u"m_Direction"), 2l, CIniFile::LoadProfile);
    m_Direction = d >= 0 && d <= 4 ? static_cast<int>(d) : 2;
    const double e = ini.Load(VtnString(u"m_CordalError"), 0.2, CIniFile::LoadProfile);
    m_CordalError = std::isfinite(e) ? e : 0.2;
    m_OnePoly = ini.Load(VtnString(u"m_OnePoly"), 0l, CIniFile::LoadProfile) == 1 ? 1 : 0;
}

void ContourMeshValues::Save() const
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_Direction"), m_Direction, kSaveFlags);
    ini.Save(VtnString(u"m_CordalError"), m_CordalError, kSaveFlags);
    ini.Save(VtnString(u"m_OnePoly"), m_OnePoly, kSaveFlags);
}

std::unique_ptr<DlgContourMesh> DlgContourMesh::Start(DCompTree& doc, DPolyhedron* mesh, GCloud* cloud,
                                                      TableSimpleOf<GMultiLine>* lines)
{
    if (!mesh) {
        if (doc.m_SelPoly.m_Count > 1)
            return nullptr;
        if (doc.m_SelPoly.m_Count == 1)
            mesh = doc.m_SelPoly.GetAt(0);
    }
    if (mesh && !mesh->m_Entity)
        return nullptr;
    auto points = std::make_unique<GCloud>();
    if (cloud) {
        *points += *cloud;
    } else {
        for (unsigned long i = 0; i < doc.m_SelCloud.m_Count; ++i)
            if (GCloud* c = doc.m_SelCloud.GetAt(i)->m_Entity)
                *points += *c;
    }
    TableSimpleOf<GMultiLine> table;
    if (lines) {
        table = *lines;
    } else {
        for (unsigned long i = 0; i < doc.m_SelMultiLine.m_Count; ++i)
            if (GMultiLine* l = doc.m_SelMultiLine.GetAt(i)->m_Entity)
                table.RecordNewElm_I(l);
        for (unsigned long i = 0; i < doc.m_SelSetMultiLine.m_Count; ++i)
            if (TableSimpleOf<GMultiLine>* set = doc.m_SelSetMultiLine.GetAt(i)->m_Lines)
                for (unsigned long k = 0; k < set->m_Count; ++k)
                    if (set->GetAt(k))
                        table.RecordNewElm_I(set->GetAt(k));
    }
    if ((points->GetNumber() == 0 && table.m_Count == 0) || (!mesh && table.m_Count == 0))
        return nullptr;
    auto dialog = std::make_unique<DlgContourMesh>(doc, mesh, std::move(points), table);
    dialog->Create();
    return dialog;
}

DlgContourMesh::DlgContourMesh(DCompTree& doc, DPolyhedron* mesh, std::unique_ptr<GCloud> cloud,
                               const TableSimpleOf<GMultiLine>& lines)
    : CmdModelessDialog(IDD, "Constraint meshing", &doc), m_Cloud(std::move(cloud)), m_Lines(lines), m_Mesh(mesh)
{
    m_Values.Load();
    AddGroupBox(IDC_GROUP_DIRECTION, "Meshing direction");
    AddRadio(IDC_DIR_X, "&X Direction", VtnStyleGroup, IDC_GROUP_DIRECTION);
    AddRadio(IDC_DIR_Y, "&Y Direction", 0, IDC_GROUP_DIRECTION);
    AddRadio(IDC_DIR_Z, "&Z Direction", 0, IDC_GROUP_DIRECTION);
    AddRadio(IDC_DIR_SCREEN, "&Normal to screen", 0, IDC_GROUP_DIRECTION);
    AddRadio(IDC_DIR_3D, "&3D ( No particular direction )", 0, IDC_GROUP_DIRECTION);
    AddLabel(IDC_DEV_LABEL, "Deviation error :");
    AddEdit(IDC_DEVIATION, VtnStyleSameRow);
    AddGroupBox(IDC_GROUP_RESULT, "Result type");
    AddRadio(IDC_ONE_POLY, "&Only one polyhedron", VtnStyleGroup, IDC_GROUP_RESULT);
    AddRadio(IDC_ALL_PARTS, "&Keep all the parts", 0, IDC_GROUP_RESULT);
    AddButton(IDOK, "&OK", VtnStyleDefault);
    AddButton(IDCANCEL, "&Cancel", VtnStyleSameRow);
}

DlgContourMesh::~DlgContourMesh() { EndInDestructor(); }

bool DlgContourMesh::OnInitDialog()
{
    if (m_Cloud->GetNumber() == 0) {
        ShowItem(IDC_DEV_LABEL, false);
        ShowItem(IDC_DEVIATION, false);
    }
    if (!m_Mesh) {
        ShowItem(IDC_DIR_3D, false);
        if (m_Values.m_Direction == 4)
            m_Values.m_Direction = 2;
    }
    return VtnDialog::OnInitDialog();
}

void DlgContourMesh::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_DIR_X, m_Values.m_Direction);
    dx.Text(IDC_DEVIATION, m_Values.m_CordalError);
    dx.Radio(IDC_ONE_POLY, m_Values.m_OnePoly);
}

void DlgContourMesh::OnOK()
{
    if (!UpdateData(true))
        return;
    // The window goes before the meshing, whose progress pumps the events.
    ShowWindow(false);
    m_Values.Save();
    Apply(*m_Document, m_Mesh, m_Cloud.get(), &m_Lines, m_Values, nullptr);
    Stop();
}


int DlgContourMesh::Apply(DCompTree& doc, DPolyhedron* mesh, GCloud* cloud, TableSimpleOf<GMultiLine>* lines,
                          const ContourMeshValues& values, Thermometer* progress)
{
    VtnCursor wait(VTN_WAIT_CURSOR);
    GVector3 direction;
    const bool directed = MeshDirection::FromChoice(doc, values.m_Direction, direction);
    std::unique_ptr<CmdThermometer> own;
    if (!progress) {
        own = std::make_unique<CmdThermometer>();
        progress = own.get();
    }
    std::unique_ptr<GPolyhedron> copy(mesh && mesh->m_Entity ? new GPolyhedron(*mesh->m_Entity) : nullptr);
    char error[200] = "";
    TableSimpleOf<GPolyhedron>* result = nullptr;
    int added = 0;
    try {
        result = GPolyhedron::MeshContour(cloud && cloud->GetNumber() ? cloud : nullptr,
                                          directed ? &direction : nullptr, copy.get(),
                                          lines && lines->m_Count ? lines : nullptr,
                                          static_cast<float>(values.m_CordalError), 2, values.m_OnePoly, progress,
                                          error, 1, 0.0f);
        // The copy belongs to the result only when the result holds it;
        // parts kept apart are new meshes and the copy stays ours.
        if (result && copy && result->IsPresent(copy.get()))
            copy.release();
        if (!result) {
            VtnUi::MessageBox(error, MB_OK | MB_ICONERROR);
            return 0;
        }
        // Meshes not yet handed to a component go with the table.
        struct Owned {
            TableSimpleOf<GPolyhedron>* t;
            ~Owned()
            {
                for (unsigned long i = 0; i < t->m_Count; ++i)
                    delete t->GetAt(i);
                delete t;
            }
        } owned{result};
        TableSimpleOf<GPolyhedron>* table = result;
        result = nullptr;
        if (table->m_Count == 0)
            return 0;
        std::string list;
        UndoScope step(doc);
        if (table->m_Count == 1 && mesh) {
            auto* comp = new DPolyhedron(table->GetAt(0));
            (*table)[0] = nullptr;
            static_cast<DAspect&>(*comp) = static_cast<const DAspect&>(*mesh);
            comp->SetName(mesh->GetName().m_Wide);
            comp->CopyVisibilityMaskFrom(mesh);
            doc.CompInsertUndo(comp, 0, doc.m_GroupMesh, 0, 0);
            added = 1;
        } else {
            for (unsigned long i = 0; i < table->m_Count; ++i) {
                GPolyhedron* part = table->GetAt(i);
                (*table)[i] = nullptr;
                auto* comp = new DPolyhedron(part);
                const int n = static_cast<int>(i + 1);
                comp->SetName(
                    VtnFormat(MeshCommandSupport::Text(MeshCommandSupport::IdsPolyPart).c_str(), n).m_Wide);
                if (mesh) {
                    static_cast<DAspect&>(*comp) = static_cast<const DAspect&>(*mesh);
                    comp->CopyVisibilityMaskFrom(mesh);
                } else {
                    comp->SetVisible(false, nullptr);
                }
                doc.CompInsertUndo(comp, 0, doc.m_GroupMesh, 0, 0);
                list += VtnFormat(MeshCommandSupport::Text(MeshCommandSupport::IdsElement).c_str(), n,
                                  static_cast<int>(part->m_Vertices.GetCount()),
                                  static_cast<int>(part->m_Triangles.GetCount()))
                            .ToUtf8() +
                        "\r\n";
                ++added;
            }
        }
        if (mesh)
            doc.CompMoveInTrash(mesh, 0);
        step.Close();
        doc.RePaint(3);
        if (!list.empty())
            MeshCommandSupport::ShowResult(list);
    } catch (...) {
        CmdFailure::ShowCurrent();
    }
    return added;
}
