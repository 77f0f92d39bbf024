/*
 * Cuts the selected meshes and CAD surfaces by a plane fitted through clicked points. Run gathers
 * one mesh to cut, then waits for picks in a loop; a click or a removed point changes m_Points,
 * and Recompute turns the points into a new preview. The panel's buttons run inside that wait, so
 * the loop checks its alive token before it touches members again. Points and preview live in the
 * document's temporary group until OnOK moves the preview into the tree or OnStop deletes what is
 * left.
 */
#include "app/commands/sections/DlgPlanarFreehand.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdAliveToken.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/VtnDT_Surface.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"

namespace {

const CmdTextEntry kTexts[] = {
    {DlgPlanarFreehand::IdsSetOfSections, "Set of sections"},
    {DlgPlanarFreehand::IdsSection, "Section"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// Takes the component out of the tree before deleting it, so the tree keeps no pointer to freed
// memory. Null is accepted, which lets DeletePreview run when there is no preview.
void Discard(DCompTree& doc, DComp* comp)
{
    if (!comp)
        return;
    doc.CompRemove(comp, 0);
    delete comp;
}

}  // namespace

void DlgPlanarFreehand::Command(DCompTree& doc)
{
    auto* dialog = new DlgPlanarFreehand(doc);
    dialog->DeleteOnClose();
    dialog->Run();
}

DlgPlanarFreehand::DlgPlanarFreehand(DCompTree& doc)
    : CmdModelessDialog(IDD, "Freehand planar section", &doc), m_Doc(doc)
{
    AddLabel(IDC_TEXT,
             "Click freehand points in the 3D scene.\n\nVortana will create a planar section using the best plane of "
             "the clicked points.");
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDC_OK_CONTINUE, "OK Continue", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    OnClicked(IDC_OK_CONTINUE, [this] { OnOKContinue(); });
}

DlgPlanarFreehand::~DlgPlanarFreehand() { EndInDestructor(); }

// Leaves in m_Mesh the one mesh that clicks are projected on and sections are cut from. A single
// mesh is borrowed from its component; several are merged into m_Merged, which this dialog owns.
// Returns false when the selection holds nothing to cut, and Run then stops at once.
bool DlgPlanarFreehand::GatherMeshes()
{
    TableSimpleOf<GPolyhedron> meshes;
    int contributors = 0;
    DComp* last = nullptr;
    for (unsigned long i = 0; i < m_Doc.m_SelPoly.m_Count; ++i) {
        DPolyhedron* comp = m_Doc.m_SelPoly.GetAt(i);
        if (comp->m_Entity && comp->m_Entity->m_Triangles.GetCount() > 0) {
            meshes.RecordNewElm_I(comp->m_Entity);
            ++contributors;
            last = comp;
        }
    }
    for (unsigned long i = 0; i < m_Doc.m_SelCADSurf.m_Count; ++i) {
        VtnDT_Surface* comp = m_Doc.m_SelCADSurf.GetAt(i);
        if (!comp->m_Object)
            continue;
        TableSimpleOf<GPolyhedron> cad;
        TableSimpleOf<GMultiLine> free, shared, u, v;
        comp->DisplayListGet(cad, free, shared, u, v, nullptr);
        if (cad.m_Count == 0)
            continue;
        // An object made of several meshes gives sections in pieces; the flag makes Recompute join
        // them.
        if (cad.m_Count > 1)
            m_Chain = true;
        meshes += cad;
        ++contributors;
        last = comp;
    }
    // Counts components, not meshes: one CAD surface with 5 meshes is still a single source, and
    // OnOK adds its name to the result. With two components there is no source name.
    m_Source = contributors == 1 ? last : nullptr;
    if (meshes.m_Count == 0)
        return false;
    if (meshes.m_Count == 1) {
        m_Mesh = meshes.GetAt(0);
        return true;
    }
    // AddCompound gets copies, so the meshes of the selected components stay out of the merge.
    TableSimpleOf<GPolyhedron> copies;
    for (unsigned long i = 0; i < meshes.m_Count; ++i)
        copies.RecordNewElm_I(new GPolyhedron(*meshes.GetAt(i)));
    m_Merged = std::make_unique<GPolyhedron>();
    m_Merged->AddCompound(copies, 0, nullptr);
    m_Mesh = m_Merged.get();
    return true;
}

void DlgPlanarFreehand::Run()
{
    // The loop is the command: the dialog stays until it has returned.
    BusyScope busy(*this);
    const CmdAliveToken alive = AliveToken();
    Create();
    ShowWindow(true);
    if (!GatherMeshes()) {
        Stop();
        return;
    }
    for (;;) {
        OpenGLScene* view = nullptr;
        GPointDouble clicked;
        const long code = m_Doc.GetPointFromClick(view, clicked, nullptr, 0, 0, nullptr, 0, this);
        // Tested before the result code: after a Cancel during the wait, OnStop has already
        // deleted the points and the preview.
        if (!alive)
            break;  // a handler run inside the wait ended the command
        bool changed = false;
        if (code == 0) {
            DeletePreview();
            const GVector3 v = m_Doc.GetViewDirection();
            // The click is projected against the viewing direction. Result 0 gives a point on the
            // mesh, 2 an error that ends the command, and any other result keeps the clicked point
            // as it is.
            const GVector3 back(-v.x, -v.y, -v.z);
            GPointDouble projected;
            GTriangle1* triangle = nullptr;
            char error[256] = {};
            const long r = clicked.ProjectOnPoly(*m_Mesh, &back, projected, triangle, error, 0, nullptr);
            if (r == 2) {
                VtnUi::MessageBox(error, MB_OK | MB_ICONERROR);
                break;
            }
            auto* point = new DPoint(r == 0 ? projected : clicked);
            m_Points.push_back(point);
            m_Doc.m_GroupTemp->Insert(point, 0);
            changed = true;
        } else if (code == 1) {
            break;
        } else if (code == 2 || code == 3) {
            // Codes 2 and 3 store the section as the OK button does. OnOK already stops the dialog
            // here; the object lasts until the loop has returned, so the calls after the loop
            // still have it.
            OnOK();
            break;
        } else if (code == 4) {
            if (!m_Points.empty()) {
                Discard(m_Doc, m_Points.back());
                m_Points.pop_back();
                DeletePreview();
                changed = true;
            }
        } else if (code == 5) {
            break;
        }
        if (changed)
            Recompute();
    }
    m_Doc.RePaint(1);
    Stop();
}

// Fits the plane and shows its section. The caller must have deleted the old preview, because
// m_Preview is simply overwritten below. A single point, or points that give no normal, leave the
// view without a section.
void DlgPlanarFreehand::Recompute()
{
    GMultiLine through;
    for (DPoint* p : m_Points)
        through.InsertLast(GPointDouble(p->m_Entity->x, p->m_Entity->y, p->m_Entity->z), -1.0f);
    if (m_Points.size() == 2) {
        // Two points: the plane holding them and the viewing direction.
        const GVector3 v = m_Doc.GetViewDirection();
        // A third point is set off from the second along the view. Points (0,0,0) and (1,0,0) seen
        // along (0,0,-1) add (1,0,-1), which gives the plane y = 0.
        const GPointDouble& b = *m_Points[1]->m_Entity;
        through.InsertLast(GPointDouble(b.x + v.x, b.y + v.y, b.z + v.z), -1.0f);
    }
    GVector3 normal;
    GPointDouble origin;
    if (through.GetNumber() < 3 || through.GetNormal(normal, origin) == 2) {
        m_Doc.Invalidate(0);
        return;
    }
    std::unique_ptr<TableSimpleOf<GMultiLine>> sections;
    CmdFailure::Guard([&] {
        sections.reset(m_Mesh->SectionPlane(normal, origin, 1, 0.0, 0, 0, 0, 0.0f, nullptr, 0.0));
        if (sections && sections->m_Count > 0 && m_Chain) {
            GPointDouble lo, hi;
            m_Mesh->GetBoundingBox(lo, hi, 1);
            const double d = std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) +
                                       (hi.z - lo.z) * (hi.z - lo.z));
            // The joining distance follows the CAD deviation preference, held between a millionth
            // and a hundredth of the box diagonal: for a diagonal of 100, between 0.0001 and 1.
            const double t = std::clamp(PrefGlobal.m_DefaultCADSurfaceDeviation, d / 1000000, d / 100);
            std::unique_ptr<TableSimpleOf<GMultiLine>> chained(
                GMultiLine::ChainSegment(*sections, 1, float(t), 0.0f));
            if (chained && chained->m_Count > 0) {
                sections->DeleteAll();
                sections = std::move(chained);
            } else if (chained) {
                chained->DeleteAll();
            }
        }
    });
    if (!sections || sections->m_Count == 0) {
        m_Doc.Invalidate(0);
        return;
    }
    // The set takes over the table, hence the release.
    m_Preview = new DSetMultiLine(sections.release());
    m_Preview->SetColors(PrefGlobal.m_ColorMultiLine);
    m_Preview->m_LineWidth = float(PrefGlobal.m_DefaultMlineWidth);
    m_Doc.m_GroupTemp->Insert(m_Preview, 0);
    m_Doc.Invalidate(0);
}

void DlgPlanarFreehand::OnOK()
{
    // Without a preview nothing is stored, but the dialog still stops or goes on. The preview
    // leaves the temporary group before it enters the tree as a result.
    if (DSetMultiLine* set = m_Preview) {
        m_Preview = nullptr;
        m_Doc.CompRemove(set, 0);
        DComp* result = set;
        if (set->m_Lines && set->m_Lines->m_Count == 1) {
            TableSimpleOf<DComp> made;
            set->Explode(nullptr, &made, true, 0);
            result = made.GetAt(0);
            result->SetName(VtnString::FromUtf8(Text(IdsSection).c_str()).m_Wide);
        } else {
            set->SetName(VtnString::FromUtf8(Text(IdsSetOfSections).c_str()).m_Wide);
        }
        if (result) {
            result->MakeGenericName(*m_Doc.m_Root, m_Doc.m_GroupTrash, nullptr, 0);
            if (m_Source)
                result->SetName(
                    VtnString::FromUtf8((result->GetName().ToUtf8() + " " + m_Source->GetName().ToUtf8()).c_str())
                        .m_Wide);
            m_Doc.CompInsertUndo(result, 0, 0, 0);
        }
    }
    m_Doc.RePaint(3);
    // The flag holds for one call: OnOKContinue raises it, and clearing it here lets the next
    // plain OK close the dialog.
    if (m_Continue)
        m_Continue = 0;
    else
        Stop();
}

// Stores the section and drops its points while the loop in Run goes on waiting. m_Mesh is kept,
// so the next section cuts the same selection.
void DlgPlanarFreehand::OnOKContinue()
{
    m_Continue = 1;
    OnOK();
    DeletePoints();
    DeletePreview();
    m_Doc.Invalidate(0);
}

void DlgPlanarFreehand::DeletePreview()
{
    Discard(m_Doc, m_Preview);
    m_Preview = nullptr;
}

void DlgPlanarFreehand::DeletePoints()
{
    for (DPoint* p : m_Points)
        Discard(m_Doc, p);
    m_Points.clear();
}

void DlgPlanarFreehand::OnStop()
{
    DeletePoints();
    DeletePreview();
    m_Doc.Invalidate(0);
}

namespace {

enum : int { ID_FREEHAND_PLANAR_SECTION = 32788 };

void OnFreehandPlanarSection(WndChild& child) { DlgPlanarFreehand::Command(*child.GetTree()); }

void OnUpdateFreehandPlanarSection(WndChild& child, VtnCmdUI& ui)
{
    // Tests just the selection, not its content: a selected component without triangles enables
    // the command, and Run then ends before the first pick.
    const DCompTree& doc = *child.GetTree();
    ui.Enable(doc.m_SelPoly.m_Count > 0 || doc.m_SelCADSurf.m_Count > 0);
}

const CommandRegistration s_FreehandPlanarSection(ID_FREEHAND_PLANAR_SECTION, &OnFreehandPlanarSection,
                                                  &OnUpdateFreehandPlanarSection);

}  // namespace
