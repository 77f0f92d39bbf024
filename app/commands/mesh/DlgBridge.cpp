/*
 * Builds a bridge mesh between two free mesh edges that the user clicks, and lets the user shape
 * it before it is inserted. Picking runs as a blocking loop (PickBorders, PickEdge, PickOne,
 * SetPick) that fills m_First and m_Second; BuildBridge then makes the UJoinBridge from them.
 * Dragging markers, the planar switch and the twist slider change that bridge, and UpdatePreview
 * rebuilds the shown axis and mesh from it. Apply inserts the previewed mesh or merges it with the
 * picked meshes, after which "OK Continue" returns to picking. All temporary components sit in the
 * temporary group and are removed through Discard.
 */
#include "app/commands/mesh/DlgBridge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/commands/mesh/Dlg3DCordal.h"
#include "app/commands/mesh/MeshCommandSupport.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshing/UJoinBridge.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/VtnFormat.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/document/UndoScope.h"

namespace {

const char16_t* const kSection = u"DlgBridge";
constexpr unsigned long kSaveFlags = 5;
// Key-state flags the views hand to their hooks.
constexpr unsigned kLeft = 1, kRight = 2, kControl = 8, kMiddle = 16, kAlt = 32;
constexpr unsigned long kStepColour = 0x0000FF;  // red

// The visible meshes a pick may land on: not in the temporary group, not
// in the recycle bin.
void CollectMeshes(DCompTree& doc, DComp* comp, std::vector<DPolyhedron*>& out)
{
    if (comp == doc.m_GroupTemp || comp == doc.m_GroupTrash || !comp->IsVisible(nullptr))
        return;
    if (auto* group = dynamic_cast<DGroup*>(comp)) {
        for (unsigned long i = 0; i < group->m_Children.m_Count; ++i)
            CollectMeshes(doc, group->m_Children.GetAt(i), out);
    } else if (auto* mesh = dynamic_cast<DPolyhedron*>(comp)) {
        if (mesh->m_Entity)
            out.push_back(mesh);
    }
}

// Takes the component out of the document before deleting it, and accepts null. The parameter is a
// DComp pointer by reference, to which a pointer to a derived class cannot bind; callers therefore
// pass a copy and reset their own member.
void Discard(DCompTree& doc, DComp*& comp)
{
    if (!comp)
        return;
    doc.CompRemove(comp, 0);
    delete comp;
    comp = nullptr;
}

}  // namespace

// Returns only after both edges are picked. If the dialog is closed during picking, the unique_ptr
// destroys it and the caller gets null.
std::unique_ptr<DlgBridge> DlgBridge::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgBridge>(doc);
    dialog->Create();
    if (dialog->PickBorders(false) != BothPicked)
        return nullptr;
    dialog->BuildBridge();
    return dialog;
}

DlgBridge::DlgBridge(DCompTree& doc) : CmdModelessDialog(IDD, "Bridge between free borders", &doc)
{
    CIniFile ini{VtnString(kSection)};
    // Both settings are reduced to 0 or 1: any nonzero value turns the planar axis on, while only
    // exactly 1 selects merging.
    m_Planar = ini.Load(VtnString(u"m_Planar"), 0l, CIniFile::LoadProfile) ? 1 : 0;
    m_ChainOpt = ini.Load(VtnString(u"m_ChainOpt"), 0l, CIniFile::LoadProfile) == 1 ? 1 : 0;
    AddLabel(IDC_STEP1, "Click first free edge");
    AddLabel(IDC_STEP2, "Click second free edge");
    AddLabel(IDC_STEP3, "Move control points");
    AddCheckBox(IDC_PLANAR, "Make planar bridge axis");
    AddLabel(IDC_TWIST_LABEL, "Middle twist orientation");
    AddSlider(IDC_TWIST);
    AddGroupBox(IDC_MERGE_GROUP, "Merging option");
    AddRadio(IDC_BRIDGE_ONLY, "Bridge only", VtnStyleGroup, IDC_MERGE_GROUP);
    AddRadio(IDC_MERGE_ALL, "Merge all the parts", 0, IDC_MERGE_GROUP);
    AddButton(IDOK, "OK Exit", VtnStyleDefault);
    AddButton(IDC_OK_CONTINUE, "OK Continue", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    OnClicked(IDC_PLANAR, [this]() { OnPlanarAxis(); });
    OnScroll(IDC_TWIST, [this]() { OnTwistChanged(); });
    OnClicked(IDC_OK_CONTINUE, [this]() { OnOkContinue(); });
}

DlgBridge::~DlgBridge() { EndInDestructor(); }

// The bridge goes before the picks because it was built from their triangles.
void DlgBridge::OnStop()
{
    ClearBridge();
    ClearPick(m_First);
    ClearPick(m_Second);
}

bool DlgBridge::OnInitDialog()
{
    DCompTree& doc = *m_Document;
    AddHook(doc.m_LButtonDownKeys, 0,
            [this](CommandKey& k) { OnClickControlPoint(k.m_Key, GPointDouble(k.m_X, k.m_Y, 0)); });
    AddHook(doc.m_LButtonUpKeys, 0, [](CommandKey&) {});
    AddHook(doc.m_MouseMoveKeys, 0,
            [this](CommandKey& k) { OnDragControlPoints(k.m_Key, GPointDouble(k.m_X, k.m_Y, 0)); });
    AddHook(doc.m_KeyDownKeys, 46, [this](CommandKey&) { OnRestart(); });
    AddHook(doc.m_KeyDownKeys, 8, [this](CommandKey&) { OnRestart(); });
    VtnDialog::OnInitDialog();
    SetRange(IDC_TWIST, -90, 90);
    SetPos(IDC_TWIST, m_Twist);
    return true;
}

void DlgBridge::DoDataExchange(VtnDataExchange& dx)
{
    dx.Check(IDC_PLANAR, m_Planar);
    dx.Radio(IDC_BRIDGE_ONLY, m_ChainOpt);
    // The slider is carried over by hand in both directions. Reading the dialog therefore
    // overwrites m_Twist, which is why OnTwistChanged keeps the old value first.
    if (dx.IsSaving())
        m_Twist = GetPos(IDC_TWIST);
    else
        SetPos(IDC_TWIST, m_Twist);
}

// Steps count from 1, and the labels of the other steps return to black.
void DlgBridge::Highlight(int step)
{
    const int ids[] = {IDC_STEP1, IDC_STEP2, IDC_STEP3};
    for (int i = 0; i < 3; ++i)
        SetItemTextColour(ids[i], i + 1 == step ? static_cast<uint32_t>(kStepColour) : 0u);
}

// Deletes only the highlight line. The mesh component and the triangle belong to the document and
// are merely forgotten.
void DlgBridge::ClearPick(Pick& pick)
{
    DComp* shown = pick.shown;
    Discard(*m_Document, shown);
    pick = Pick();
}

void DlgBridge::ClearMarkers()
{
    // The selection points at the markers deleted below, so it has to be emptied with them.
    m_Selected.clear();
    for (DPoint*& p : m_Markers) {
        DComp* c = p;
        Discard(*m_Document, c);
    }
    m_Markers.clear();
}

void DlgBridge::ClearPreview()
{
    DComp* axis = m_Axis;
    Discard(*m_Document, axis);
    m_Axis = nullptr;
    DComp* preview = m_Preview;
    Discard(*m_Document, preview);
    m_Preview = nullptr;
}

void DlgBridge::ClearBridge()
{
    ClearMarkers();
    ClearPreview();
    m_Bridge.reset();
}

// Chooses the free edge of the triangle that lies nearest to the hit point. Without a free edge it
// returns false and leaves the earlier pick in place.
bool DlgBridge::SetPick(Pick& pick, DPolyhedron* comp, GTriangle1* triangle, const GPointDouble& point)
{
    long best = -1;
    float bound = 1e30f;
    for (long k = 0; k < 3; ++k) {
        // An edge with a neighbour triangle lies inside the mesh and cannot carry a bridge. Edge k
        // runs from vertex k to the next one, so edge 2 runs from vertex 2 to vertex 0.
        if (triangle->m_Neighbour[k])
            continue;
        GPointDouble foot;
        Util1::ProjPtLine(foot, point, *triangle->m_Vertex[k], *triangle->m_Vertex[(k + 1) % 3], 0);
        const float d = static_cast<float>(GPointDouble::DistSquare(foot, point));
        if (d < bound) {
            bound = d;
            best = k;
        }
    }
    if (best < 0)
        return false;
    // Has to come before the fields are filled, since it resets the whole pick.
    ClearPick(pick);
    pick.comp = comp;
    pick.triangle = triangle;
    pick.edge = best;
    const GPointDouble& a = *triangle->m_Vertex[best];
    const GPointDouble& b = *triangle->m_Vertex[(best + 1) % 3];
    // The bridge starts at the middle of the edge and not at the clicked point.
    pick.point = (a + b) * 0.5;
    auto* line = new GMultiLine();
    line->InsertLast(a, -1.0f);
    line->InsertLast(b, -1.0f);
    pick.shown = new DMultiLine(line);
    m_Document->CompInsert(pick.shown, 0, m_Document->m_GroupTemp, 0);
    m_Document->Invalidate(0);
    return true;
}

// Projects the clicked point along the view direction onto all visible meshes at once, then finds
// the component through the mesh that the hit triangle belongs to. A click beside the meshes, or
// on a triangle without a free edge, gives false.
bool DlgBridge::PickOne(Pick& pick, OpenGLScene* view, const GPointDouble& point)
{
    std::vector<DPolyhedron*> comps;
    CollectMeshes(*m_Document, m_Document->m_Root, comps);
    TableSimpleOf<GPolyhedron> meshes;
    for (DPolyhedron* c : comps)
        meshes.RecordNewElm_I(c->m_Entity);
    GVector3 dir = view ? view->GetViewDirection() : m_Document->GetViewDirection();
    GPointDouble hit;
    GTriangle1* triangle = nullptr;
    if (meshes.m_Count == 0 ||
        GPolyhedron::GetProjPoint(meshes, point, &dir, hit, triangle, nullptr, 0, nullptr) != 0 || !triangle)
        return false;
    for (DPolyhedron* c : comps)
        if (c->m_Entity == triangle->m_Poly)
            return SetPick(pick, c, triangle, hit);
    return false;
}

// Waits for clicks until one hits a free edge. Returns 0 for a pick, 4 when the user steps back
// and -1 when the dialog has ended; the caller decides what stepping back means.
int DlgBridge::PickEdge(Pick& pick, bool second)
{
    for (;;) {
        OpenGLScene* view = nullptr;
        GPointDouble point;
        TableSimpleOf<GPointDouble> previous;
        if (second)
            previous.RecordNewElm_I(&m_First.point);
        const long code =
            m_Document->GetPointFromClick(view, point, second ? &previous : nullptr, 0, 0, nullptr, 0, nullptr);
        // The dialog can be closed while the click is awaited, so this is checked before the code
        // is looked at.
        if (Stopped())
            return -1;
        if (code == 0) {
            if (PickOne(pick, view, point))
                return 0;
            VtnUi::MessageBeep(MB_ICONINFORMATION);
            continue;
        }
        if (code == 2 || code == 3)
            continue;
        if (code == 4)
            return 4;
        // Any other code ends the command.
        Stop();
        return -1;
    }
}

// Asks for the first edge and then the second. Stepping back from the second edge returns to the
// first; stepping back from the first gives UndoRequested if the caller allows it, otherwise a
// beep and another try.
int DlgBridge::PickBorders(bool undoOption)
{
    ClearPick(m_First);
    ClearPick(m_Second);
    for (;;) {
        Highlight(1);
        int r;
        while ((r = PickEdge(m_First, false)) == 4) {
            if (undoOption)
                return UndoRequested;
            VtnUi::MessageBeep(MB_ICONINFORMATION);
        }
        if (r < 0)
            return DialogClosed;
        Highlight(2);
        r = PickEdge(m_Second, true);
        if (r < 0)
            return DialogClosed;
        if (r == 4) {
            // Back to the first edge.
            ClearPick(m_First);
            continue;
        }
        Highlight(3);
        return BothPicked;
    }
}

// Replaces any earlier bridge with one between the two picks, and leaves none if a pick is
// missing. The preview comes before the control points because the marker size is measured on its
// axis.
void DlgBridge::BuildBridge()
{
    ClearBridge();
    if (!m_First.triangle || !m_Second.triangle)
        return;
    m_Bridge = std::make_unique<UJoinBridge>(m_First.point, m_Second.point, *m_First.triangle, *m_Second.triangle,
                                             m_First.edge, m_Second.edge, m_Planar, &m_AxisNormal, 2.0f);
    UpdatePreview();
    ShowControlPoints();
    m_Document->Invalidate(0);
}

// Rebuilds the axis line and the mesh from the current bridge but leaves the markers alone.
// OnDragControlPoints relies on this, because the selected markers must survive each mouse move.
void DlgBridge::UpdatePreview()
{
    ClearPreview();
    if (!m_Bridge)
        return;
    auto* line = new GMultiLine();
    for (long i = 0; i < m_Bridge->GetCtrlPointNumber(); ++i) {
        GPointDouble p;
        m_Bridge->GetControlPoint(i, p);
        line->InsertLast(p, -1.0f);
    }
    m_Axis = new DMultiLine(line);
    m_Axis->SetColors(PrefGlobal.m_ColorSections);
    m_Axis->m_LineWidth = 1.0f;
    m_Document->CompInsert(m_Axis, 0, m_Document->m_GroupTemp, 0);
    // Turns slider degrees into radians: 90 gives about 1.571 and -45 about -0.785.
    const float twist = static_cast<float>(m_Twist) / 90.0f * 1.5707963267f;
    // If no mesh comes back, m_Preview stays null and Apply refuses to insert anything.
    if (GPolyhedron* mesh = m_Bridge->GetJunctionMesh(0, twist)) {
        m_Preview = new DPolyhedron(mesh);
        if (m_First.comp)
            static_cast<DAspect&>(*m_Preview) = static_cast<const DAspect&>(*m_First.comp);
        m_Document->CompInsert(m_Preview, 0, m_Document->m_GroupTemp, 0);
    }
}

void DlgBridge::ShowControlPoints()
{
    ClearMarkers();
    if (!m_Bridge || !m_Axis || !m_Axis->m_Entity)
        return;
    GPointDouble lo, hi;
    m_Axis->m_Entity->GetBoundingBox(lo, hi);
    // Markers scale with the bridge: an axis with a box diagonal of 80 gets markers of size 2.
    m_MarkerSize = static_cast<float>(GPointDouble::Distance(lo, hi) / 40.0);
    const long n = m_Bridge->GetCtrlPointNumber();
    // The first and last control points get no marker, so the bridge ends cannot be dragged. Five
    // control points give markers 1, 2 and 3.
    for (long i = 1; i + 1 < n; ++i) {
        GPointDouble p;
        m_Bridge->GetControlPoint(i, p);
        auto* marker = new DPoint(p);
        // The name is the index of the control point; OnDragControlPoints reads it back to know
        // which point to move.
        marker->SetName(VtnFormat("%d", static_cast<int>(i)).m_Wide);
        marker->SetColors(1.0f, 0.1f, 0.1f);
        marker->m_PointSize = m_MarkerSize;
        marker->m_PointStyle = 2;
        m_Markers.push_back(marker);
        m_Document->CompInsert(marker, 0, m_Document->m_GroupTemp, 0);
    }
}

void DlgBridge::OnClickControlPoint(unsigned flags, const GPointDouble& window)
{
    if ((flags & (kRight | kMiddle)) || m_Markers.empty())
        return;
    // Set even when no marker is hit. With a selection in place, a drag may start anywhere and is
    // measured from this point.
    m_Anchor = m_Document->Get3DCoorFromMouse(window, 1, 0, 1);
    GVector3 sight = m_Document->GetViewDirection();
    sight.SetNormed();
    // The last marker in list order within half a marker of the line of
    // sight through the point.
    DPoint* found = nullptr;
    const double radius = m_MarkerSize / 2.0;
    for (DPoint* m : m_Markers) {
        const GVector3 off = *m->m_Entity - m_Anchor;
        // Removes the part of the offset that runs along the line of sight, so depth does not
        // matter. With sight (0, 0, 1) an offset of (3, 4, 10) leaves (3, 4, 0), a distance of 5.
        const GVector3 across = off - sight * (off * sight);
        if (across.Norm() <= radius)
            found = m;
    }
    if (!found) {
        // A miss keeps the current selection, and beeps only when there is none to drag.
        if (m_Selected.empty())
            VtnUi::MessageBeep(MB_ICONINFORMATION);
        return;
    }
    // A plain click selects one marker and Control adds to the selection. The check for duplicates
    // matters, as a marker listed twice would move twice per mouse move.
    if (!(flags & kControl))
        m_Selected.clear();
    if (std::find(m_Selected.begin(), m_Selected.end(), found) == m_Selected.end())
        m_Selected.push_back(found);
    m_Document->Invalidate(0);
}

void DlgBridge::OnDragControlPoints(unsigned flags, const GPointDouble& window)
{
    // Apart from Alt, the left button must be the only flag set; with Control held, for example,
    // nothing moves.
    if (m_Selected.empty() || !m_Bridge || (flags & ~kAlt) != kLeft)
        return;
    const GPointDouble here = m_Document->Get3DCoorFromMouse(window, 1, 0, 1);
    GVector3 v = here - m_Anchor;
    if (v.Norm() == 0.0)
        return;
    if (m_Planar) {
        GVector3 n = m_AxisNormal;
        if (n.Norm() > 0.0) {
            n.SetNormed();
            // Takes out the movement along the axis normal so that the points stay in their plane.
            // With normal (0, 0, 1) a move of (1, 2, 3) becomes (1, 2, 0). A zero normal leaves
            // the move unchanged.
            v = v - n * (v * n);
        }
    }
    // Alt gives fine control: a mouse movement of 50 moves the points by 0.5.
    if (flags & kAlt)
        v = v / 100.0;
    // Each move is measured from the previous one, so the anchor has to follow the mouse or the
    // distance already covered would be added again.
    m_Anchor = here;
    for (DPoint* m : m_Selected) {
        *m += v;
        GPointDouble p = *m->m_Entity;
        m_Bridge->SetControlPoint(std::strtol(m->GetName().ToUtf8().c_str(), nullptr, 10), p);
    }
    UpdatePreview();
    m_Document->Invalidate(0);
}

// Drops the bridge and both picks and asks for new edges. Apply inside OnOkContinue finds no
// preview and inserts nothing, so only the settings are saved before picking starts.
void DlgBridge::OnRestart()
{
    m_Selected.clear();
    ClearBridge();
    ClearPick(m_First);
    ClearPick(m_Second);
    m_Document->Invalidate(0);
    OnOkContinue();
}

void DlgBridge::OnPlanarAxis()
{
    if (!UpdateData(true))
        return;
    // Switching the option on projects the inner control points onto the plane through the first
    // pick. Switching it off leaves the points where they are and only frees later drags.
    if (m_Planar && m_Bridge && m_AxisNormal.Norm() > 0.0) {
        GVector3 n = m_AxisNormal;
        n.SetNormed();
        const long count = m_Bridge->GetCtrlPointNumber();
        for (long i = 1; i + 1 < count; ++i) {
            GPointDouble p, q;
            m_Bridge->GetControlPoint(i, p);
            Util1::ProjPtPlane(q, m_First.point, n, p);
            m_Bridge->SetControlPoint(i, q);
        }
    }
    // ShowControlPoints replaces all markers, so a selection cannot be kept here.
    m_Selected.clear();
    UpdatePreview();
    ShowControlPoints();
    m_Document->Invalidate(0);
}

void DlgBridge::OnTwistChanged()
{
    const int before = m_Twist;
    if (!UpdateData(true))
        return;
    if (m_Twist != before) {
        // Only the preview depends on the twist; the control points and their markers stay valid.
        UpdatePreview();
        m_Document->Invalidate(0);
    }
}

// Inserts the previewed bridge and clears the state for the next one. Returns false, with nothing
// inserted, when the dialog values are not accepted or there is no preview or pick. The insertion
// has to count as a single undo step, because OnOkContinue takes back one Apply with one Undo.
bool DlgBridge::Apply()
{
    if (IsWindow() && !UpdateData(true))
        return false;
    if (!m_Preview || !m_First.comp || !m_Second.comp)
        return false;
    DCompTree& doc = *m_Document;
    if (m_ChainOpt == 1) {
        UndoScope step(doc);
        TableSimpleOf<GPolyhedron> parts;
        parts.RecordNewElm_I(m_First.comp->m_Entity);
        parts.RecordNewElm_I(m_Preview->m_Entity);
        // Both edges may lie on the same mesh, which must then enter the fusion, and below the
        // bin, only once.
        if (m_Second.comp != m_First.comp)
            parts.RecordNewElm_I(m_Second.comp->m_Entity);
        long count = 0;
        CmdThermometer progress;
        std::unique_ptr<TableSimpleOf<GPolyhedron>> merged(
            GPolyhedron::Fusion(parts, 0, nullptr, count, &progress, nullptr, 0.0f, 0.0f));
        // Copied before the first mesh goes to the bin, for use on every merged part.
        const DAspect aspect = *m_First.comp;
        DComp* preview = m_Preview;
        // The preview's mesh is one of the fused parts, so it can be deleted only after the
        // fusion.
        Discard(doc, preview);
        m_Preview = nullptr;
        doc.CompMoveInTrash(m_First.comp, 0);
        if (m_Second.comp != m_First.comp)
            doc.CompMoveInTrash(m_Second.comp, 0);
        for (unsigned long i = 0; merged && i < merged->m_Count; ++i) {
            auto* comp = new DPolyhedron(merged->GetAt(i));
            static_cast<DAspect&>(*comp) = aspect;
            comp->SetName(u"Mesh ");
            comp->MakeGenericName(*doc.m_Root, nullptr, nullptr, 0);
            doc.CompInsertUndo(comp, 0, 0, 0);
        }
        step.Close();
    } else {
        DPolyhedron* bridge = m_Preview;
        // Gives up the pointer first; otherwise ClearBridge below would delete the component that
        // has just been inserted.
        m_Preview = nullptr;
        doc.CompRemove(bridge, 0);
        bridge->SetName(u"Bridge ");
        bridge->MakeGenericName(*doc.m_Root, nullptr, nullptr, 0);
        doc.CompInsertUndo(bridge, 0, 0, 0);
    }
    ClearBridge();
    ClearPick(m_First);
    ClearPick(m_Second);
    ++m_Applied;
    m_Twist = 0;
    // Sends the reset twist to the slider. Without it the next read of the dialog would bring back
    // the old angle.
    if (IsWindow())
        UpdateData(false);
    doc.Invalidate(0);
    return true;
}

void DlgBridge::SaveSettings() const
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_Planar"), m_Planar, kSaveFlags);
    ini.Save(VtnString(u"m_ChainOpt"), m_ChainOpt, kSaveFlags);
}

// With no bridge on screen Apply returns false, and OK still saves the settings and closes.
void DlgBridge::OnOK()
{
    if (!UpdateData(true))
        return;
    Apply();
    SaveSettings();
    Stop();
}

// Applies the current bridge and starts the next one. Picking repeats after each undo request and
// ends when both edges are picked or the dialog is closed.
void DlgBridge::OnOkContinue()
{
    try {
        Apply();
        SaveSettings();
        for (;;) {
            const int r = PickBorders(true);
            if (r == BothPicked)
                break;
            if (r != UndoRequested)
                break;
            // m_Applied limits undo to the bridges made in this dialog, so older work in the
            // document is not taken back. Both picks are empty at this point, so none refers to a
            // mesh that the undo changes.
            if (m_Applied > 0) {
                m_Document->Undo(false);
                --m_Applied;
            } else {
                VtnUi::MessageBeep(MB_ICONINFORMATION);
            }
        }
        // The loop also ends when the dialog was closed, and then no bridge may be built.
        if (!Stopped())
            BuildBridge();
    } catch (...) {
        Stop();
    }
}
