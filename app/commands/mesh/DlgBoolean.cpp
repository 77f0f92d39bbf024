/*
 * Computes a Boolean operation on two selected meshes and keeps the result as temporary components
 * until the user accepts it. InitFromSelection saves the aspects of both meshes, recolours them
 * and decides from their closedness which radio group counts. OnPreview turns the output of
 * Compute into components in m_Preview, and OnOK moves those same components to the mesh group
 * without computing again. A change of operation or orientation drops the preview, so m_Preview
 * matches the current choice. Restore undoes the temporary state once, whichever way the dialog
 * ends.
 */
#include "app/commands/mesh/DlgBoolean.h"

#include <algorithm>
#include <memory>

#include "app/files/VtnFileProgress.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/VtnWndTree.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/document/UndoScope.h"

namespace {

const char* const kSection = "DlgBoolean";
const char* const kFailed = "Error! Failed to make boolean operation";
const unsigned long kSettingsFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

// Used to bind the handlers and to enable the group as a whole. The order follows the radio order
// declared in DeclareControls, although the numeric ids do not ascend.
const int kVolumeIds[] = {DlgBoolean::IDC_ADD,      DlgBoolean::IDC_SUB_12,    DlgBoolean::IDC_SUB_21,
                          DlgBoolean::IDC_COMMON,   DlgBoolean::IDC_CUT_IN_1,  DlgBoolean::IDC_CUT_OUT_1,
                          DlgBoolean::IDC_CUT_IN_2, DlgBoolean::IDC_CUT_OUT_2};
// Includes the "Next solution" button because it is enabled and disabled with the surface radios.
// The constructor therefore lists the three radios itself: the button has its own handler.
const int kSurfaceIds[] = {DlgBoolean::IDC_SURF_BOOL, DlgBoolean::IDC_SURF_CUT_1, DlgBoolean::IDC_SURF_CUT_2,
                           DlgBoolean::IDC_NEXT};

// For result tables whose meshes no component has taken over. Once components hold the meshes,
// OnPreview deletes the table alone.
void FreeResults(TableSimpleOf<GPolyhedron>* table)
{
    if (table)
        GPolyhedron::DestroyTable(table, 1);
}

}  // namespace

DlgBoolean::DlgBoolean(DCompTree& doc) : CmdModelessDialog(IDD, "Boolean operation", &doc), m_Doc(doc)
{
    LoadSettings();
    DeclareControls();
    for (int id : kVolumeIds)
        OnClicked(id, [this]() { OnOperationChanged(); });
    for (int id : {IDC_SURF_BOOL, IDC_SURF_CUT_1, IDC_SURF_CUT_2})
        OnClicked(id, [this]() { OnOperationChanged(); });
    OnClicked(IDC_NEXT, [this]() { OnNextSolution(); });
    OnClicked(IDC_PREVIEW, [this]() { OnPreview(); });
}

// Called in this destructor and not left to the base class, because a virtual call reaches this
// class's OnStop only while the DlgBoolean part still exists.
DlgBoolean::~DlgBoolean() { EndInDestructor(); }

// The unique_ptr owns the dialog until it is set up, so an exception from InitFromSelection frees
// it. After DeleteOnClose the dialog owns itself, and the caller must not delete the returned
// pointer.
DlgBoolean* DlgBoolean::Start(DCompTree& doc)
{
    if (doc.m_SelPoly.m_Count != 2)
        return nullptr;
    auto dialog = std::make_unique<DlgBoolean>(doc);
    dialog->InitFromSelection();
    dialog->DeleteOnClose();
    return dialog.release();
}

// The order of the radios is the meaning of the stored values: the volume radios stand for cases 0
// to 7 of Compute and the surface radios for 0 to 2. Inserting or moving one changes both the
// switch and what saved settings select.
void DlgBoolean::DeclareControls()
{
    AddGroupBox(IDC_VOLUME_GROUP, "Boolean operation with closed volumes");
    AddRadio(IDC_ADD, "Add the two closed volumes", VtnStyleGroup, IDC_VOLUME_GROUP);
    // The literal is split after \xB0 because a hex escape takes in every hex digit that follows;
    // without the split the digit 2 would become part of the escape.
    AddRadio(IDC_SUB_12, "Subtract volume n\xC2\xB0" "2 (blue) from volume n\xC2\xB0" "1 (red)", 0, IDC_VOLUME_GROUP);
    AddRadio(IDC_SUB_21, "Subtract volume n\xC2\xB0" "1 (red) from volume n\xC2\xB0" "2 (blue)", 0, IDC_VOLUME_GROUP);
    AddRadio(IDC_COMMON, "Common part of the two volumes", 0, IDC_VOLUME_GROUP);
    AddRadio(IDC_CUT_IN_1, "Cut volume 1 (red) and keep inside volume 2 (blue)", 0, IDC_VOLUME_GROUP);
    AddRadio(IDC_CUT_OUT_1, "Cut volume 1 (red) and keep outside volume 2 (blue)", 0, IDC_VOLUME_GROUP);
    AddRadio(IDC_CUT_IN_2, "Cut volume 2 (blue) and keep inside volume 1 (red)", 0, IDC_VOLUME_GROUP);
    AddRadio(IDC_CUT_OUT_2, "Cut volume 2 (blue) and keep outside volume 1 (red)", 0, IDC_VOLUME_GROUP);
    AddGroupBox(IDC_SURFACE_GROUP, "Boolean operation with opened surfaces");
    AddRadio(IDC_SURF_BOOL, "Boolean operation between open surfaces", VtnStyleGroup, IDC_SURFACE_GROUP);
    AddRadio(IDC_SURF_CUT_1, "Cut surface 1 (red) with surface 2 (blue)", 0, IDC_SURFACE_GROUP);
    AddRadio(IDC_SURF_CUT_2, "Cut surface 2 (blue) with surface 1 (red)", 0, IDC_SURFACE_GROUP);
    AddButton(IDC_NEXT, "Next solution", 0, IDC_SURFACE_GROUP);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDC_PREVIEW, "Preview", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
}

// The clamping keeps a damaged setting within the radio range: a stored 12 becomes volume
// operation 7, and a stored -5 becomes -1, which means that no operation is chosen.
void DlgBoolean::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    m_BooleanOperSurf = ClampSurface(ini.Load(VtnString("m_BooleanOperSurf"), 0l, kSettingsFlags));
    m_BooleanOperVol = ClampVolume(ini.Load(VtnString("m_BooleanOperVol"), 0l, kSettingsFlags));
}

void DlgBoolean::SaveSettings() const
{
    // Only one group is in use per run and the other holds -1. Skipping -1 keeps the last choice
    // made for the other kind of mesh.
    CIniFile ini{VtnString(kSection)};
    if (m_BooleanOperSurf != -1)
        ini.Save(VtnString("m_BooleanOperSurf"), m_BooleanOperSurf, kSettingsFlags);
    if (m_BooleanOperVol != -1)
        ini.Save(VtnString("m_BooleanOperVol"), m_BooleanOperVol, kSettingsFlags);
}

void DlgBoolean::InitFromSelection()
{
    m_Mesh1 = m_Doc.m_SelPoly.GetAt(0);
    m_Mesh2 = m_Doc.m_SelPoly.GetAt(1);
    // The aspects must be copied before the recolouring below, since OnPreview gives them to the
    // results and OnOK and Restore put them back on the meshes.
    m_Aspect1 = *m_Mesh1;
    m_Aspect2 = *m_Mesh2;
    m_Mesh1->SetColors(1.0f, 0.1f, 0.1f);
    m_Mesh2->SetColors(0.2f, 0.2f, 1.0f);
    for (DPolyhedron* m : {m_Mesh1, m_Mesh2}) {
        // Both faces lit alike: the cut shows the inside of the other mesh.
        m->m_FrontSide = 0;
        // Changed only while the dialog is open; the saved aspect brings the former representation
        // back.
        if (m->m_Representation == REPR_TEXTURED || m->m_Representation == REPR_INSPECTION)
            m->m_Representation = REPR_SMOOTH;
        m->SetVisible(false, nullptr);
    }
    // One open mesh is enough to select the surface operations. This and the two radio values must
    // be settled before Create, because OnInitDialog and DoDataExchange depend on them.
    m_Closed = m_Mesh1->m_Entity->IsClosed() && m_Mesh2->m_Entity->IsClosed();
    if (m_Closed)
        m_BooleanOperSurf = -1;
    else
        m_BooleanOperVol = -1;
    Create();
    ShowWindow(true);
}

bool DlgBoolean::OnInitDialog()
{
    for (int id : kSurfaceIds)
        EnableItem(id, !m_Closed);
    for (int id : kVolumeIds)
        EnableItem(id, m_Closed);
    if (!m_Closed) {
        // Half an arrow is a twelfth of the summed sizes: two meshes of size 60 give 120 / 12 =
        // 10, so each arrow is 20 long.
        const double halfLength =
            (m_Mesh1->m_Entity->GetMaxDimension() + m_Mesh2->m_Entity->GetMaxDimension()) / 12.0;
        DrawArrows(m_Mesh1, m_Arrows1, halfLength, 0.9f, 0.3f, 0.3f);
        DrawArrows(m_Mesh2, m_Arrows2, halfLength, 0.4f, 0.4f, 1.0f);
    }
    VtnDialog::OnInitDialog();
    Invalidate();
    return true;
}

// Puts arrows along the normals of a sample of triangles and records them in the given list,
// through which OnNextSolution turns them and Restore deletes them.
void DlgBoolean::DrawArrows(DPolyhedron* mesh, std::vector<DMultiLine*>& arrows, double halfLength, float red,
                            float green, float blue)
{
    GPolyhedron& poly = *mesh->m_Entity;
    const long count = static_cast<long>(poly.m_Triangles.GetCount());
    // Samples evenly instead of drawing an arrow per triangle. 1000 triangles give a step of 100
    // and 10 arrows; 19 give a step of 1 and 19 arrows, the largest number possible. The minimum
    // of 1 keeps the loop moving for fewer than 10 triangles, and an empty mesh gets no arrow.
    const long step = std::max(1L, count / 10);
    for (long i = count - 1; i >= 0; i -= step) {
        GTriangle1* t = poly.m_Triangles.GetAt(static_cast<unsigned long>(i));
        const GVector3 n = t->GetNormal(1);
        const GPointDouble c((t->m_Vertex[0]->x + t->m_Vertex[1]->x + t->m_Vertex[2]->x) / 3.0,
                             (t->m_Vertex[0]->y + t->m_Vertex[1]->y + t->m_Vertex[2]->y) / 3.0,
                             (t->m_Vertex[0]->z + t->m_Vertex[1]->z + t->m_Vertex[2]->z) / 3.0);
        auto line = std::make_unique<GMultiLine>();
        // The points run from behind the triangle through its centre to the front, so the
        // direction of the line is that of the normal and reversing the line shows the opposite
        // orientation.
        line->InsertLast(c + n * -halfLength, 0.0f);
        line->InsertLast(c, 0.0f);
        line->InsertLast(c + n * halfLength, 0.0f);
        auto* arrow = new DMultiLine(line.release());
        arrow->SetColors(red, green, blue);
        m_Doc.CompInsert(arrow, 0, m_Doc.m_GroupTemp, 0);
        arrows.push_back(arrow);
    }
}

void DlgBoolean::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_ADD, m_BooleanOperVol);
    dx.Radio(IDC_SURF_BOOL, m_BooleanOperSurf);
    if (dx.IsSaving()) {
        // The group that is not offered keeps -1.
        if (m_Closed)
            m_BooleanOperSurf = -1;
        else
            m_BooleanOperVol = -1;
    }
}

// Runs the chosen operation and passes the result table to the caller, who must free it. Volume
// operations that work on mesh 2 reuse the same functions with swapped arguments: case 2 is mesh 2
// minus mesh 1.
TableSimpleOf<GPolyhedron>* DlgBoolean::Compute()
{
    GPolyhedron& a = *m_Mesh1->m_Entity;
    GPolyhedron& b = *m_Mesh2->m_Entity;
    auto progress = VtnFileProgress();
    if (m_Closed) {
        switch (m_BooleanOperVol) {
        case 0: return GPolyhedron::BooleanAdd(a, b, progress.get());
        case 1: return GPolyhedron::BooleanSub(a, b, progress.get());
        case 2: return GPolyhedron::BooleanSub(b, a, progress.get());
        case 3: return GPolyhedron::BooleanCommon(a, b, progress.get());
        case 4: return GPolyhedron::BooleanCutIn(a, b, progress.get());
        case 5: return GPolyhedron::BooleanCutOut(a, b, progress.get());
        case 6: return GPolyhedron::BooleanCutIn(b, a, progress.get());
        case 7: return GPolyhedron::BooleanCutOut(b, a, progress.get());
        default: return nullptr;
        }
    }
    // Surface choice 2 cuts mesh 2 with mesh 1, so the meshes swap roles, and the inversion flags
    // must swap with them to stay with their own mesh.
    const bool secondFirst = m_BooleanOperSurf >= 2;
    GPolyhedron& first = secondFirst ? b : a;
    GPolyhedron& second = secondFirst ? a : b;
    const bool invertFirst = secondFirst ? m_Invert2 : m_Invert1;
    const bool invertSecond = secondFirst ? m_Invert1 : m_Invert2;
    // Inversion is done on copies, which leaves the document's meshes as they are. The copies must
    // live until BooleanOperation returns, so they are declared outside the if blocks.
    std::unique_ptr<GPolyhedron> turnedFirst, turnedSecond;
    if (invertFirst) {
        turnedFirst = std::make_unique<GPolyhedron>(first);
        turnedFirst->Invert(3);
    }
    if (invertSecond) {
        turnedSecond = std::make_unique<GPolyhedron>(second);
        turnedSecond->Invert(3);
    }
    TableSimpleOf<GPolyhedron>* result =
        GPolyhedron::BooleanOperation(turnedFirst ? *turnedFirst : first, turnedSecond ? *turnedSecond : second,
                                      progress.get(), m_BooleanOperSurf == 0 ? 0 : 1);
    if (result && result->m_Count > 0) {
        ShowArrows(false);
        // The first operand went in inverted, so the pieces are turned back to the orientation the
        // user's mesh had. The second operand's inversion does not count here.
        if (invertFirst)
            for (unsigned long i = 0; i < result->m_Count; ++i)
                result->GetAt(i)->Invert(3);
    }
    return result;
}

// Computes first and replaces the old preview only when there is a result. A failure shows a
// message and leaves the source meshes as they were.
void DlgBoolean::OnPreview()
{
    if (!UpdateData(true))
        return;
    // Set before the computation, so it records an attempt and not a success: OnOK does not repeat
    // a failed attempt but finds m_Preview empty and cancels.
    m_PreviewMade = true;
    CmdFailure::Guard([&]() {
        if (m_Closed && (m_BooleanOperVol < 0 || m_BooleanOperVol > 7)) {
            VtnUi::MessageBox(kFailed, MB_OK | MB_ICONERROR);
            return;
        }
        TableSimpleOf<GPolyhedron>* result = Compute();
        if (!result || result->m_Count == 0) {
            FreeResults(result);
            VtnUi::MessageBox(kFailed, MB_OK | MB_ICONERROR);
            return;
        }
        DeletePreview();
        m_Mesh1->SetInvisible(false, nullptr);
        m_Mesh2->SetInvisible(false, nullptr);
        // The result looks like the mesh it is cut from. That is mesh 2 for volume operations 2, 6
        // and 7 and surface operation 2; the rest, including the sum and the common part, take the
        // aspect of mesh 1.
        const bool aspect2 = m_Closed ? (m_BooleanOperVol == 2 || m_BooleanOperVol >= 6) : m_BooleanOperSurf == 2;
        for (unsigned long i = 0; i < result->m_Count; ++i) {
            auto* comp = new DPolyhedron(result->GetAt(i));
            static_cast<DAspect&>(*comp) = aspect2 ? m_Aspect2 : m_Aspect1;
            m_Preview.push_back(comp);
            m_Doc.CompInsert(comp, 0, m_Doc.m_GroupTemp, 0);
        }
        delete result;  // the meshes belong to the components now
        Invalidate();
    });
}

// A preview belongs to the operation it was made with, so it is removed and the source meshes come
// back. The arrows are shown again in any case, as a successful Compute hides them.
void DlgBoolean::OnOperationChanged()
{
    if (m_PreviewMade) {
        DeletePreview();
        m_PreviewMade = false;
        m_Mesh1->SetVisible(false, nullptr);
        m_Mesh2->SetVisible(false, nullptr);
        Invalidate();
    }
    ShowArrows(true);
}

void DlgBoolean::OnNextSolution()
{
    CmdFailure::Guard([&]() {
        // Odd clicks flip mesh 1 and even clicks flip mesh 2. From (no, no) four clicks give (yes,
        // no), (yes, yes), (no, yes) and (no, no), so every pair of orientations comes up once per
        // round.
        ++m_NextSolution;
        const bool first = m_NextSolution % 2 == 1;
        (first ? m_Invert1 : m_Invert2) = !(first ? m_Invert1 : m_Invert2);
        for (DMultiLine* arrow : first ? m_Arrows1 : m_Arrows2)
            arrow->m_Entity->Reverse();
        Invalidate();
        OnOperationChanged();
    });
}

void DlgBoolean::OnOK()
{
    if (!UpdateData(true))
        return;
    VtnWndTree* tree = m_Doc.m_WndTree;
    if (!m_PreviewMade)
        OnPreview();
    // Without a result there is nothing to insert, so OK ends as Cancel does and saves no
    // settings.
    if (m_Preview.empty()) {
        OnCancel();
        return;
    }
    SaveSettings();
    // Tells Restore to leave the source meshes hidden, since the results now stand in their place.
    m_Done = true;
    VtnWndTree* detached = nullptr;
    CmdFailure::Guard([&]() {
        UndoScope step(m_Doc);
        static_cast<DAspect&>(*m_Mesh1) = m_Aspect1;
        static_cast<DAspect&>(*m_Mesh2) = m_Aspect2;
        for (DPolyhedron* m : {m_Mesh1, m_Mesh2}) {
            // The preview has already hidden the meshes. Showing them first makes the hiding
            // within the step start from the visible state.
            m->SetVisible(false, nullptr);
            m->SetInvisible(true, nullptr);
        }
        // With more than 20 results the tree window is detached while the components move. It is
        // reattached after the guarded block.
        if (tree && m_Preview.size() > 20)
            detached = m_Doc.DetachTree();
        for (DPolyhedron* comp : m_Preview) {
            m_Doc.CompRemove(comp, 0);
            m_Doc.CompInsertUndo(comp, 0, m_Doc.m_GroupMesh, 0, 0);
        }
        // The components now belong to the document. If they stayed in the list, DeletePreview in
        // Restore would remove and delete them.
        m_Preview.clear();
        step.Close();
    });
    if (detached)
        m_Doc.ReattachTree(detached);
    if (m_Doc.m_WndTree)
        m_Doc.m_WndTree->Invalidate(1);
    Stop();
}

void DlgBoolean::DeletePreview()
{
    for (DPolyhedron* comp : m_Preview) {
        m_Doc.CompRemove(comp, 0);
        delete comp;
    }
    m_Preview.clear();
}

void DlgBoolean::ShowArrows(bool show)
{
    for (auto* list : {&m_Arrows1, &m_Arrows2})
        for (DMultiLine* arrow : *list) {
            if (show)
                arrow->SetVisible(false, nullptr);
            else
                arrow->SetInvisible(false, nullptr);
        }
}

// Runs its work once, however often it is called, and does nothing for a dialog that never
// received its meshes. Previews and arrows are taken out of the document before they are deleted.
void DlgBoolean::Restore()
{
    if (m_Restored || !m_Mesh1)
        return;
    m_Restored = true;
    static_cast<DAspect&>(*m_Mesh1) = m_Aspect1;
    static_cast<DAspect&>(*m_Mesh2) = m_Aspect2;
    DeletePreview();
    for (auto* list : {&m_Arrows1, &m_Arrows2}) {
        for (DMultiLine* arrow : *list) {
            m_Doc.CompRemove(arrow, 0);
            delete arrow;
        }
        list->clear();
    }
    if (!m_Done) {
        m_Mesh1->SetVisible(false, nullptr);
        m_Mesh2->SetVisible(false, nullptr);
    }
    Invalidate();
}

void DlgBoolean::Invalidate()
{
    m_Doc.Invalidate(0);
}
