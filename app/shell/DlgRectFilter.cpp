/*
 * Reduces the components caught by a rectangle to those that can be seen. Filter copies them into
 * candidates, takes the ray direction from the view and samples each one through TestMesh or
 * TestPolyline; every sample ends in TestPoint, which picks through the owner window and adds the
 * component hit to accepted. The result codes 0, 1 and 2 travel back up so that sampling stops
 * once the component itself is hit. The dialog part keeps the two radio choices in members and
 * ties the window's life to its owner.
 */
#include "app/shell/DlgRectFilter.h"

#include <algorithm>

#include "app/shell/AttachedWindows.h"
#include "app/shell/ShellStrings.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/measure/GSurf.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDataExchange.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSurf.h"
#include "scene/components/VtnDT_Curve.h"
#include "scene/components/VtnDT_Surface.h"
#include "scene/document/DCompTree.h"

namespace {

// Red is in the lowest byte and blue in the third.
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;

}  // namespace

DlgRectFilter::DlgRectFilter(WndChild* owner) : VtnDialog(IDD, "Rectangle selection filter"), m_Owner(owner)
{
    AddRadio(IDC_VISIBILITY, "Select &Through", VtnStyleGroup);
    AddRadio(IDC_VISIBLE_ANY, "Select &Visible (face or back)");
    AddRadio(IDC_VISIBLE_FACE, "Select visible show &Face ");
    AddRadio(IDC_VISIBLE_BACK, "Select visible show &Back");
    AddRadio(IDC_COMBINE, "&Restart new selection", VtnStyleGroup);
    AddRadio(IDC_COMBINE_ADD, "&Add to the selection");
    AddRadio(IDC_COMBINE_REMOVE, "&Remove from the selection");
    AddLabel(IDC_DRAG_TEXT, "").Size(260);
    AddLabel(IDC_CTRL_TEXT, "CTRL pressed");
    // Every choice applies at once: the window has no OK or Cancel step.
    for (int id : {int(IDC_VISIBILITY), int(IDC_VISIBLE_ANY), int(IDC_VISIBLE_FACE), int(IDC_VISIBLE_BACK),
                   int(IDC_COMBINE), int(IDC_COMBINE_ADD), int(IDC_COMBINE_REMOVE)})
        OnClicked(id, [this] { UpdateData(true); });
}

DlgRectFilter::~DlgRectFilter()
{
    // Repeated here for an object deleted without OnDestroy having run, so that the list keeps no
    // pointer to it.
    AttachedWindows::Main().Detach(this);
    // The owner's pointer is cleared only while it still names this window, so another filter
    // registered there stays.
    if (m_Owner && m_Owner->m_RectFilter == this)
        m_Owner->m_RectFilter = nullptr;
}

bool DlgRectFilter::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    SetItemTextColour(IDC_CTRL_TEXT, kRed);
    SetItemBold(IDC_CTRL_TEXT, true);
    ShowItem(IDC_CTRL_TEXT, false);
    ShowItem(IDC_DRAG_TEXT, false);
    AttachedWindows& attached = AttachedWindows::Main();
    attached.Attach(this);
    attached.PlaceAtBottomLeft(*this);
    return true;
}

void DlgRectFilter::OnDestroy()
{
    AttachedWindows::Main().Detach(this);
    VtnDialog::OnDestroy();
}

void DlgRectFilter::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_VISIBILITY, visibilityMode);
    dx.Radio(IDC_COMBINE, combineMode);
}

// Enter just reads the choices; the window stays open.
void DlgRectFilter::OnOK() { UpdateData(true); }

void DlgRectFilter::OnCancel() { DestroyWindow(); }

void DlgRectFilter::OnWindowDestroyed()
{
    if (WndChild* owner = m_Owner) {
        // Cleared before the call so that the destructor, which runs inside it, leaves the owner
        // alone. Nothing after the call may use a member.
        m_Owner = nullptr;
        owner->RectFilterClosed(this);  // deletes this
    }
}

void DlgRectFilter::ReadChoices()
{
    if (IsWindow())
        UpdateData(true);
}

void DlgRectFilter::ShowCtrlIndicator(bool on)
{
    if (on == ctrlShown)
        return;
    ctrlShown = on;
    if (on) {
        // Pressing Ctrl changes the choice itself, and UpdateData(false) moves the radio to match.
        // Releasing it hides the text but leaves the choice at "add".
        combineMode = COMBINE_ADD;
        if (IsWindow())
            UpdateData(false);
    }
    if (IsWindow())
        ShowItem(IDC_CTRL_TEXT, on);
}

void DlgRectFilter::ShowDragIndicator(int direction)
{
    if (direction == dragShown)
        return;
    dragShown = direction;
    if (!IsWindow())
        return;
    if (direction == 0) {
        ShowItem(IDC_DRAG_TEXT, false);
        return;
    }
    SetItemText(IDC_DRAG_TEXT, ShellStrings::Load(direction == 1 ? 890 : 891));
    SetItemTextColour(IDC_DRAG_TEXT, direction == 1 ? kRed : kBlue);
    ShowItem(IDC_DRAG_TEXT, true);
}

bool DlgRectFilter::FacesWrongWay(const GVector3& normal) const
{
    // The ray runs away from the viewer, so a positive product means the normal points away too.
    // With ray (0, 0, -1), normal (0, 0, 1) gives -1: VISIBLE_FACE keeps it and VISIBLE_BACK
    // rejects it. An edge-on triangle gives 0 and passes both.
    const double dot = normal * rayDirection;
    return (visibilityMode == VISIBLE_FACE && dot > 0) || (visibilityMode == VISIBLE_BACK && dot < 0);
}

int DlgRectFilter::TestPoint(const GPointDouble& p, DComp* self)
{
    if (!m_Owner)
        return 0;
    GCompSel record;
    DComp* hit = m_Owner->PickComponent(p, &record);
    // A hit on something outside the rectangle's candidates hides the sample and counts as 0, as
    // does a candidate accepted earlier.
    if (!hit || !candidates.IsPresent(hit) || accepted.IsPresent(hit))
        return 0;
    // Judges the triangle actually hit, which may belong to another component than the one
    // sampled.
    if (record.m_SelTriangle && FacesWrongWay(record.m_SelTriangle->GetNormal(1)))
        return 0;
    accepted.RecordNewElm_I(hit);
    // Another candidate in front is accepted as well, since the ray has just shown it to be
    // visible.
    return hit == self ? 2 : 1;
}

int DlgRectFilter::TestPolyline(GMultiLine& line, DComp* self)
{
    const unsigned long n = line.GetNumber();
    // The signed cast keeps lines of fewer than three points from wrapping; they get step 1. For
    // 20 points the step is 3.4, and as each index is cut to a whole number, points 0, 3, 6, 9,
    // 12, 15 and 18 are tested.
    const float step = std::max(float(long(n) - 3) / 5.0f, 1.0f);
    int result = 0;
    for (float index = 0; index < float(n); index = float(static_cast<unsigned long>(index + step))) {
        const int r = TestPoint(*line.GetElm(static_cast<unsigned long>(index)), self);
        if (r == 2)
            return 2;
        if (r == 1)
            result = 1;
    }
    return result;
}

int DlgRectFilter::TestMesh(GPolyhedron& mesh, DComp* self)
{
    const unsigned long m = mesh.m_Triangles.GetCount();
    // Up to 20 triangles give step 1, so all are sampled; 100 give step 9 and indices 0, 9 and so
    // on to 99. The lower bound of 1 keeps the loop advancing.
    const unsigned long step = std::max((long(m) - 1) / 10, 1L);
    int result = 0;
    for (unsigned long index = 0; index < m; index += step) {
        GTriangle1* t = mesh.m_Triangles.GetAt(index);
        if (!t)
            continue;
        // Saves the pick for a triangle that already faces the wrong way.
        if ((visibilityMode == VISIBLE_FACE || visibilityMode == VISIBLE_BACK) && FacesWrongWay(t->GetNormal(1)))
            continue;
        const GPointDouble& a = *t->m_Vertex[0];
        const GPointDouble& b = *t->m_Vertex[1];
        const GPointDouble& c = *t->m_Vertex[2];
        // The centre lies inside the triangle, away from the edges it shares with its neighbours.
        const GPointDouble centre((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3);
        const int r = TestPoint(centre, self);
        if (r == 2)
            return 2;
        if (r == 1)
            result = 1;
    }
    return result;
}

namespace {

// Applies a test to each member with the same codes: 2 ends the walk, while 1 is remembered and
// the walk goes on, because the component itself may still be found.
template <class T, class Test>
int TestList(TableSimpleOf<T>& list, Test test)
{
    int result = 0;
    for (unsigned long i = 0; i < list.m_Count; ++i) {
        T* member = list.GetAt(i);
        if (!member)
            continue;
        const int r = test(*member);
        if (r == 2)
            return 2;
        if (r == 1)
            result = 1;
    }
    return result;
}

}  // namespace

void DlgRectFilter::Filter(TableSimpleOf<DComp>& result)
{
    accepted.Clear();
    // Without a document the view falls back to the z axis.
    const GVector3 view = m_Owner && m_Owner->GetTree() ? m_Owner->GetTree()->GetViewDirection() : GVector3(0, 0, 1);
    rayDirection = GVector3(-view.x, -view.y, -view.z);
    // A copy, because TestPoint needs the full set throughout and result is overwritten at the
    // end.
    candidates = result;
    auto mesh = [this](DComp* self) { return [this, self](GPolyhedron& m) { return TestMesh(m, self); }; };
    auto line = [this](DComp* self) { return [this, self](GMultiLine& l) { return TestPolyline(l, self); }; };
    // Runs from the last candidate to the first; testing before the decrement lets the unsigned
    // index stop at 0 and handles an empty table.
    for (unsigned long i = candidates.m_Count; i-- > 0;) {
        DComp* p = candidates.GetAt(i);
        // Already found by a ray meant for another candidate, so it needs no samples of its own.
        if (accepted.IsPresent(p))
            continue;
        if (auto* cad = dynamic_cast<VtnDT_Surface*>(p)) {
            TableSimpleOf<GPolyhedron> meshes;
            TableSimpleOf<GMultiLine> free, shared, uIso, vIso;
            cad->DisplayListGet(meshes, free, shared, uIso, vIso, nullptr);
            // A surface not shown as wire is judged by its meshes alone. Otherwise its free edges
            // are tried first, and the shared ones only if no free edge hit the surface itself.
            if (cad->m_Representation != REPR_WIRE && meshes.m_Count > 0)
                TestList(meshes, mesh(p));
            else if (TestList(free, line(p)) != 2)
                TestList(shared, line(p));
        } else if (auto* poly = dynamic_cast<DPolyhedron*>(p); poly && poly->m_Entity) {
            TestMesh(*poly->m_Entity, p);
        } else if (auto* surf = dynamic_cast<DSurf*>(p); surf && surf->m_Entity) {
            TableSimpleOf<GPolyhedron> meshes = surf->m_Entity->GetPolyTable(0);
            TestList(meshes, mesh(p));
        } else if (auto* curve = dynamic_cast<VtnDT_Curve*>(p); curve && curve->m_Object) {
            TableSimpleOf<GMultiLine> lines;
            curve->Polylines(lines);
            TestList(lines, line(p));
        } else if (auto* ml = dynamic_cast<DMultiLine*>(p); ml && ml->m_Entity) {
            TestPolyline(*ml->m_Entity, p);
        }
        // Anything else (clouds included) has nothing to test and is dropped.
    }
    result = accepted;
}
