/*
 * Obtains one 3D point at a time for a calling command, from a click in the view or from typed
 * coordinates. GetPoint waits for the document's click loop to end, then picks the component under
 * the cursor, advances the measurement history, looks for an intersection and finally snaps. These
 * stages share m_CurPoint: it holds the clicked or typed position on entry and the answer once a
 * stage succeeds, so a stage that fails must leave it alone for the next. Buttons return nothing
 * themselves; they end the pick service's loop with a code that GetPoint reads as its status. The
 * six check box switches steer the stages and are stored between sessions.
 */
#include "scene/annotation/DlgPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

#include <wx/app.h>

#include "cad/topology/GTopology.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnDialogPeer.h"
#include "scene/annotation/CNotifier.h"
#include "scene/annotation/DlgPointSurfaceMemory.h"
#include "scene/annotation/DlgPointSurfaceWx.h"
#include "scene/annotation/DlgPointTxt.h"
#include "scene/annotation/VtnFormat.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/VtnDT_Edge.h"
#include "scene/components/VtnDT_Wire.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/VtnPickService.h"

namespace {

constexpr unsigned long kProfile = 5;
constexpr unsigned int kBeepInformation = 0x40;  // MB_ICONINFORMATION
// Start value for nearest-candidate searches, so that the first real distance measured is smaller
// and gets taken.
constexpr double kFar = 1e100;
constexpr long kDrawnCircle = 182;
// The measurement panel's size where no window gives one.
constexpr int kPanelWidth = 330, kPanelHeight = 150;

// One row ties a check box to its storage key, the member that holds its state and its default.
// Loading, saving and the dialog exchange walk the same table, so a new switch needs a row here
// besides its check box.
struct Switch {
    int id;
    const char16_t* key;
    int DlgPoint::*member;
    int def;
};
const Switch kSwitches[] = {
    {DlgPoint::IdPointOn, u"m_PointOn", &DlgPoint::m_PointOn, 0},
    {DlgPoint::IdIntersection, u"m_Intersection", &DlgPoint::m_Intersection, 1},
    {DlgPoint::IdXYZ, u"m_XYZ", &DlgPoint::m_XYZ, 1},
    {DlgPoint::IdVrtxEnd, u"m_VrtxEnd", &DlgPoint::m_VrtxEnd, 1},
    {DlgPoint::IdMiddle, u"m_Middle", &DlgPoint::m_Middle, 0},
    {DlgPoint::IdNear3DProj, u"m_Near3DProj", &DlgPoint::m_Near3DProj, 0},
};

GPointDouble Mid(const GPointDouble& a, const GPointDouble& b)
{
    return GPointDouble((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

}  // namespace

int16_t DlgPoint::s_Left = -32000;
int16_t DlgPoint::s_Top = -32000;

DlgPoint::DlgPoint(DCompTree* doc)
    : VtnDialog(IDD, "Point Creation"),
      CIniFile(VtnString(u"DlgPoint")),
      CmdNonMod(doc),
      m_PrevExists(0),
      m_PrevPoint(0, 0, 0),
      m_CurPoint(0, 0, 0),
      m_CurTriangle(nullptr)
{
    // The switch members have no initialiser in the class; this loop gives them their first
    // values, so it must run before anything reads them.
    for (const Switch& s : kSwitches)
        this->*s.member = static_cast<int>(Load(VtnString(s.key), static_cast<long>(s.def), kProfile));
    // The scale, the view size and the free point depend on a current view, so the first non-null
    // scene is taken when none is set. With no scene at all m_CurScene stays null, which the code
    // below tests for.
    if (doc && !doc->m_CurScene) {
        for (unsigned long i = 0; i < doc->m_Scenes.m_Count && !doc->m_CurScene; ++i)
            doc->m_CurScene = doc->m_Scenes.GetAt(i);
    }
    AddCheckBox(IdPointOn, "Point on selection");
    AddCheckBox(IdVrtxEnd, "Vertex / End", VtnStyleSameRow);
    AddCheckBox(IdNear3DProj, "Nearest 3D projection");
    AddCheckBox(IdMiddle, "Middle/center", VtnStyleSameRow);
    AddCheckBox(IdIntersection, "Intersection 2D / 3D");
    AddCheckBox(IdXYZ, "XYZ", VtnStyleSameRow);
    AddEdit(IdTyped, VtnStyleGrow);
    AddButton(IdEnter, "Enter", VtnStyleSameRow);
    AddEdit(IdReport, VtnStyleMultiLine | VtnStyleReadOnly | VtnStyleGrow).Size(kPanelWidth, kPanelHeight);
    AddButton(IDOK, "End", VtnStyleDefault);
    // "Point on selection" excludes the three snapping boxes and they it.
    OnClicked(IdPointOn, [this] {
        // This reads the boxes into the members, so the test below sees the state after the click.
        SaveSwitches();
        if (m_PointOn) {
            m_Intersection = m_VrtxEnd = m_Middle = 0;
            // The cleared switches must reach the window before the second SaveSwitches, because
            // that call reads the check boxes back first and would otherwise bring the old ticks
            // back.
            UpdateData(false);
            SaveSwitches();
        }
    });
    for (int id : {IdVrtxEnd, IdMiddle, IdIntersection})
        OnClicked(id, [this] {
            SaveSwitches();
            if (m_VrtxEnd || m_Middle || m_Intersection) {
                // The reverse exclusion. The nearest projection box is not part of it and can stay
                // ticked beside "Point on selection".
                m_PointOn = 0;
                UpdateData(false);
                SaveSwitches();
            }
        });
    OnClicked(IdXYZ, [this] {
        SaveSwitches();
        m_XYZ ? XYZShow() : XYZHide();
    });
    OnClicked(IdNear3DProj, [this] { SaveSwitches(); });
    OnClicked(IdEnter, [this] {
        UpdateData(true);
        // Enter ends the loop with the same code 2 as the "End" button. What tells them apart is
        // the text: here it is kept, and GetPoint reads it as a point, while OnOK empties it first
        // and so gives end of input.
        if (!m_Typed.empty() && m_XYZ == 1 && DCompTree::s_PickService)
            DCompTree::s_PickService->EndLoop(2);
        else
            CVtnDCompApp::MessageBeep(kBeepInformation);
    });
}

DlgPoint::~DlgPoint()
{
    DeleteHistory();
    // An exception escaping from this destructor would terminate the program, so whatever reaches
    // this point from the panel's deletion is dropped.
    try {
        delete m_Panel;
    } catch (...) {
    }
    // Cleared before DestroyWindow, so that nothing run during it can find the deleted panel.
    m_Panel = nullptr;
    if (IsWindow())
        DestroyWindow();
}

// Called with two nulls when the point lies on no entity, so the history still takes its step for
// a free point.
void DlgPoint::Capture(const GCompSel* pick, DComp* hit)
{
    CapturePlane(pick, hit);
    CaptureSegment(pick);
    CaptureCircle(pick, hit);
}

void DlgPoint::SaveSwitches()
{
    // While the window exists its check boxes hold the current state; without one the members are
    // saved as they stand.
    if (IsWindow())
        UpdateData(true);
    for (const Switch& s : kSwitches)
        Save(VtnString(s.key), this->*s.member, kProfile);
}

bool DlgPoint::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    // The report shows as the measurement panel's blocks in the report
    // edit's place; without a window system they are kept in memory.
    ShowItem(IdReport, false);
    std::unique_ptr<DlgPointSurface> surface;
    if (wxTheApp)
        surface = DlgPointSurfaceWx::ReplaceControl(*this, IdReport);
    // Covers both a run without the toolkit and a ReplaceControl that gave no surface, so m_Panel
    // gets a surface either way.
    if (!surface)
        surface = std::make_unique<DlgPointSurfaceMemory>(kPanelWidth, kPanelHeight);
    // If the window is made again, the panel of the former one is released here; on the first call
    // the pointer is null and delete does nothing.
    delete m_Panel;
    m_Panel = new DlgPointTxt(std::move(surface));
    if (m_XYZ == 0)
        XYZHide();
    // Requests made before the window existed are carried out here: BtnEndStopHide left a flag,
    // and AttachDialog stored the owner before calling Create.
    if (m_EndHidden)
        ShowItem(IDOK, false);
    if (m_Owner)
        UpdatePosition(m_Owner);
    return true;
}

void DlgPoint::AttachDialog(VtnDialog* owner)
{
    // Stored before Create so that OnInitDialog can dock the new window. A null owner with an open
    // window only undocks it: the window stays where it is.
    m_Owner = owner;
    if (!IsWindow())
        Create();
    else if (owner)
        UpdatePosition(owner);
}

void DlgPoint::BtnEndStopHide()
{
    m_EndHidden = true;
    if (IsWindow())
        ShowItem(IDOK, false);
}

void DlgPoint::UpdatePosition(VtnDialog* owner)
{
    m_Owner = owner;
    VtnDialogPeer* peer = Peer();
    // An early return leaves m_FirstDocking set, so the 20 pixels are still taken off at the first
    // docking that really happens.
    if (!peer || !owner || !owner->IsWindow())
        return;
    int left, top, right, bottom;
    owner->GetWindowRect(left, top, right, bottom);
    int myLeft, myTop, myRight, myBottom;
    GetWindowRect(myLeft, myTop, myRight, myBottom);
    // For an owner spanning 100 to 430 across with its bottom at 400, a window 200 high is laid at
    // (100, 400), 330 wide and 180 high. The next call finds 180 and keeps it.
    const int height = myBottom - myTop - (m_FirstDocking ? 20 : 0);
    peer->SetWindowRect(left, bottom, right - left, std::max(height, 1));
    peer->SetDockedFrame(true);
    m_FirstDocking = 0;
}

void DlgPoint::RememberPosition()
{
    if (!IsWindow())
        return;
    int left, top, right, bottom;
    GetWindowRect(left, top, right, bottom);
    // Clamped before the narrowing, since 40000 would otherwise turn into -25536 as a 16-bit
    // value. The lower bound is also the value that marks "no place remembered".
    s_Left = static_cast<int16_t>(std::clamp(left, -32000, 32767));
    s_Top = static_cast<int16_t>(std::clamp(top, -32000, 32767));
}

void DlgPoint::DoDataExchange(VtnDataExchange& dx)
{
    for (const Switch& s : kSwitches)
        dx.Check(s.id, this->*s.member);
    dx.Text(IdTyped, m_Typed);
}

void DlgPoint::XYZShow()
{
    ShowItem(IdTyped, true);
    ShowItem(IdEnter, true);
}

void DlgPoint::XYZHide()
{
    ShowItem(IdTyped, false);
    ShowItem(IdEnter, false);
}

void DlgPoint::StopCommand()
{
    OnOK();
}

// The dialog must be on the heap, and the caller must not touch it after this call.
void DlgPoint::ClearCommand()
{
    delete this;
}

void DlgPoint::OnOK()
{
    // When the controls cannot be read the loop goes on and the dialog stays as it is.
    if (IsWindow() && !UpdateData(true))
        return;
    // A docked window gets its place from its owner, so here only a free-standing one is
    // remembered.
    if (!m_Owner)
        RememberPosition();
    // The text must be empty before the loop ends, because GetPoint takes code 2 with text left in
    // the field as a typed point instead of the end of input.
    m_Typed.clear();
    if (IsWindow())
        UpdateData(false);
    if (DCompTree::s_PickService)
        DCompTree::s_PickService->EndLoop(2);
}

void DlgPoint::OnCancel()
{
    RememberPosition();
    if (DCompTree::s_PickService)
        DCompTree::s_PickService->EndLoop(1);
}

// Works in three steps: find out which of X, Y and Z were typed, fill the others from the previous
// point, and bring the result into world coordinates. False makes GetPoint wait for the next
// input.
bool DlgPoint::ReadTypedCoordinates()
{
    if (IsWindow())
        UpdateData(true);
    // A coordinate counts as given when two readings over different
    // defaults agree: no typed value is mistaken for "not given".
    double first[26], second[26];
    for (int i = 0; i < 26; ++i) {
        first[i] = 0.0;
        second[i] = 1.0;
    }
    const VtnString text(m_Typed.c_str());
    Util1::DecodeIsoString(text, VtnString("XYZ"), first);
    Util1::DecodeIsoString(text, VtnString("XYZ"), second);
    const int letters[3] = {'X' - 'A', 'Y' - 'A', 'Z' - 'A'};
    bool given[3];
    bool any = false;
    for (int k = 0; k < 3; ++k) {
        // With 5 typed for X and nothing for Y, slot 23 holds 5 in both arrays, while slot 24
        // keeps 0 in one and 1 in the other and counts as absent. Exact comparison is right here,
        // as both values come from the same text.
        given[k] = first[letters[k]] == second[letters[k]];
        any = any || given[k];
    }
    // Emptied on success and failure alike, so that the same text is not taken again for the next
    // point.
    m_Typed.clear();
    if (IsWindow())
        UpdateData(false);
    if (!any) {
        CVtnDCompApp::MessageBeep(kBeepInformation);
        return false;
    }
    // Typed coordinates are in the active coordinate system, if any.
    const DCoorSys* local = m_Document ? m_Document->m_ActiveCoorSys : nullptr;
    // The previous point is stored in world coordinates, but a missing letter means "same local
    // coordinate", so it is converted first. With the local origin at (100, 0, 0) and parallel
    // axes, a previous point (110, 5, 0) is (10, 5, 0) locally; typing X as 20 gives (20, 5, 0),
    // which is (120, 5, 0) in the world. Before the first report the previous point is the world
    // origin.
    const GPointDouble prev = local ? local->ToLocal(m_PrevPoint) : m_PrevPoint;
    const double previous[3] = {prev.x, prev.y, prev.z};
    double value[3];
    for (int k = 0; k < 3; ++k)
        value[k] = given[k] ? first[letters[k]] : previous[k];
    m_CurPoint = GPointDouble(value[0], value[1], value[2]);
    if (local)
        m_CurPoint = local->m_LocalToWorld * m_CurPoint;
    return true;
}

DComp* DlgPoint::Pick(GCompSel& pick, bool withDirection, const GVector3& direction, int tempPick)
{
    OpenGLScene* view = m_Document ? m_Document->m_CurScene : nullptr;
    const double scale = view ? view->GetViewScale() : 1.0;
    // The scale is pixels per model unit, so 4.0 / scale is a reach of four pixels: at 20 pixels
    // per unit it is 0.2 units. Without a usable scale the reach is 4 units.
    pick = GCompSel(m_CurPoint, withDirection ? &direction : nullptr, scale > 0 ? 4.0 / scale : 4.0,
                    m_Document && m_Document->m_Representation == 2 ? 1 : 0);
    if (!m_Document || !m_Document->m_Root)
        return nullptr;
    // The component is the one whose test last improved the record.
    DComp* hit = nullptr;
    // Groups are visited breadth first through this queue. A group that is skipped below is never
    // expanded, so its whole subtree is left out of the pick.
    std::deque<DGroup*> groups{m_Document->m_Root};
    while (!groups.empty()) {
        DGroup* group = groups.front();
        groups.pop_front();
        // Temporary objects include the markers this dialog makes itself; without tempPick they
        // must not catch the click.
        if (group == m_Document->m_GroupTrash || (!tempPick && group == m_Document->m_GroupTemp) ||
            !group->IsVisible(view))
            continue;
        for (unsigned long i = 0; i < group->m_Children.m_Count; ++i) {
            DComp* comp = group->m_Children.GetAt(i);
            if (DGroup* sub = dynamic_cast<DGroup*>(comp)) {
                groups.push_back(sub);
                continue;
            }
            const GComp* before = pick.m_SelComp;
            const GPointDouble* proj = pick.m_ProjPoint;
            comp->IsSelected(pick, 1, 3, tempPick);
            // IsSelected updates the record in place, so a change of either pointer shows that
            // this component gave a better hit. Later improvements overwrite hit, which leaves the
            // best one at the end.
            if (pick.m_SelComp != before || pick.m_ProjPoint != proj)
                hit = comp;
        }
    }
    // A component is returned only together with a projected point. Snap relies on this and
    // dereferences m_ProjPoint without a test.
    return pick.m_ProjPoint ? hit : nullptr;
}

// Moves the current point along the view direction onto the plane through the view's centre that
// faces the viewer, which gives a click in empty space its depth. Without a view the point is
// unchanged.
void DlgPoint::FreePoint(const GVector3& negatedViewDirection)
{
    OpenGLScene* view = m_Document ? m_Document->m_CurScene : nullptr;
    if (view)
        m_CurPoint.Projection(view->m_Center, negatedViewDirection, &negatedViewDirection);
}

bool DlgPoint::ViewSizeInUnits(double& width, double& height)
{
    OpenGLScene* view = m_Document ? m_Document->m_CurScene : nullptr;
    int w = 0, h = 0;
    if (!view || !view->GetWindowSize(w, h))
        return false;
    const double scale = view->GetViewScale();
    // Written as a negated comparison so that a NaN scale is refused as well as zero and negative
    // ones.
    if (!(scale > 0))
        return false;
    // A window 800 pixels wide at scale 4 shows 200 units.
    width = w / scale;
    height = h / scale;
    return true;
}

bool DlgPoint::SnapCircle(const GCompSel& pick, DComp* hit, const GPointDouble& q, bool drawnCircle,
                          bool byRepresentation)
{
    GPointDouble centre;
    GVector3 normal;
    double r = 0;
    // Zero means that a circle was found; a pick without a component gets 2 and so counts as no
    // circle.
    const long extracted =
        pick.m_SelComp ? pick.m_SelComp->CircleExtract(&q, nullptr, nullptr, nullptr, centre, r, normal, nullptr) : 2;
    // The local circle of the capture makes way for the extracted one.
    delete m_CirclePreview;
    // Set to null because ShowCircle, further down, runs only with circle measures on; otherwise a
    // pointer to the deleted preview would remain.
    m_CirclePreview = nullptr;
    delete m_CircleCentre;
    m_CircleCentre = nullptr;
    if (m_Document)
        m_Document->Invalidate(0);
    bool kept = extracted == 0;
    if (kept && !drawnCircle) {
        // On a wire display the user sees the edges and means them: an
        // extracted circle must pass the pick and fit in the view.
        bool test = true;
        if (byRepresentation) {
            const int rep = hit ? static_cast<int>(hit->m_Representation) : 0;
            // When this comes out false the circle is not refused but kept untested; only a true
            // value leads to the checks below.
            test = ((pick.m_KindMask & 0x1) && rep >= 2 && rep <= 4) || ((pick.m_KindMask & 0x2) && rep == 2);
        }
        if (test) {
            double w = 0, h = 0;
            const bool sized = ViewSizeInUnits(w, h);
            // The pick must lie within a fifth of the radius from the rim: with r = 10 a pick 8.5
            // from the centre is off by 1.5 and passes, one at 5 is off by 5 and fails. Either
            // view dimension is enough for the size: in a view of 40 by 30 units a radius up to 80
            // passes. An unknown view size drops that second condition.
            kept = std::fabs(r - GPointDouble::Distance(centre, q)) <= 0.2 * r &&
                   (!sized || r <= 2 * w || r <= 2 * h);
        }
    }
    if (!kept) {
        // m_CurPoint is not touched on this path, so a vertex the caller has already chosen
        // remains in place.
        m_CircleFlag = 0;
        return false;
    }
    m_CircleFlag = 1;
    if (m_CircleMeasures)
        ShowCircle(centre, normal, r);
    m_CurPoint = centre;
    return true;
}

bool DlgPoint::SnapCad(DComp* hit, const GPointDouble& q)
{
    if (VtnDT_Edge* comp = dynamic_cast<VtnDT_Edge*>(hit); comp && comp->GetEdge()) {
        GT_Edge* edge = comp->GetEdge();
        // The end nearer to the pick wins, and equal distances give the start point.
        if (m_VrtxEnd)
            m_CurPoint = GPointDouble::Distance(edge->m_StartPoint, q) <= GPointDouble::Distance(edge->m_EndPoint, q)
                             ? edge->m_StartPoint
                             : edge->m_EndPoint;
        // Runs after the end point choice and overwrites it, so with both options on, a centre or
        // middle wins whatever its distance.
        if (m_Middle) {
            const short type = edge->CurveTypeGet();
            GPointDouble p;
            // A circle or an arc of one snaps to its centre; an arc whose
            // basis is no circle falls back to the curve's middle.
            if ((type == GT_CURVE_CIRCLE || type == GT_CURVE_ARC) && edge->CircleCentreGet(p))
                m_CurPoint = p;
            else if (edge->CurveMiddleGet(p))
                m_CurPoint = p;
        }
        return true;
    }
    VtnDT_Wire* comp = dynamic_cast<VtnDT_Wire*>(hit);
    // Wires offer only their edges' ends. With just the middle option on, this returns false and
    // Snap goes on to the picked polyline.
    if (!comp || !comp->GetWire() || !m_VrtxEnd)
        return false;
    GT_Wire* wire = comp->GetWire();
    double best = std::numeric_limits<float>::max();
    const unsigned int count = wire->EdgeCountGet();
    for (unsigned int i = 0; i < count; ++i) {
        GT_Edge* edge = wire->EdgeGet(i);
        if (!edge)
            continue;
        for (const GPointDouble& p : {edge->m_EndPoint, edge->m_StartPoint}) {
            const double d = GPointDouble::Distance(p, q);
            // The strict comparison keeps the first of equally near points; neighbouring edges
            // share their joints, so such ties are common.
            if (d < best)
                best = d, m_CurPoint = p;
        }
    }
    return true;
}

int DlgPoint::Snap(GCompSel& pick, DComp* hit)
{
    const GPointDouble q = *pick.m_ProjPoint;
    // These cases need no search, because the projected point itself is the answer.
    if (m_PointOn == 1 || dynamic_cast<GCloud*>(pick.m_SelComp) || dynamic_cast<GPointComp*>(pick.m_SelComp)) {
        m_CurPoint = q;
        return 0;
    }
    // With neither snapping option on, a hit is accepted only for the nearest projection.
    // Otherwise 1 makes GetPoint beep and wait for another click.
    if (m_VrtxEnd == 0 && m_Middle == 0) {
        if (m_Near3DProj == 1) {
            m_CurPoint = q;
            return 0;
        }
        return 1;
    }
    // Shared by the vertex and midpoint searches, so that the nearest of both kinds wins. For the
    // triangle (0,0,0), (4,0,0), (0,4,0) and a pick at (1.8, 0.2, 0), the best vertex is about
    // 1.81 away, and the edge middle (2, 0, 0) at about 0.28 replaces it.
    double best = kFar;
    if (GTriangle1* t = pick.m_SelTriangle) {
        m_CurTriangle = t;
        const GPointDouble p[3] = {*t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2]};
        if (m_VrtxEnd)
            for (const GPointDouble& v : p) {
                const double d = GPointDouble::Distance(q, v);
                if (d < best)
                    best = d, m_CurPoint = v;
            }
        // An accepted circle's centre beats vertices and edge middles without comparing distances.
        // The edges are tried only after it is refused, and the modulo pairs the last vertex with
        // the first.
        if (m_Middle && !SnapCircle(pick, hit, q, false, true))
            for (int i = 0; i < 3; ++i) {
                const GPointDouble m = Mid(p[i], p[(i + 1) % 3]);
                const double d = GPointDouble::Distance(q, m);
                if (d < best)
                    best = d, m_CurPoint = m;
            }
        return 0;
    }
    if (SnapCad(hit, q))
        return 0;
    GMultiLine* line = pick.m_SelPolyline;
    if (!line)
        return 1;
    const long n = static_cast<long>(line->GetNumber());
    if (n < 2) {
        m_CurPoint = q;
        return 0;
    }
    // Limited to valid elements, where s = n - 1 is the last point and has no segment after it;
    // the tests of s < n - 1 below guard the access to s + 1.
    const long s = std::max<long>(0, std::min<long>(pick.m_SelIndex, n - 1));
    if (m_VrtxEnd) {
        const GPointDouble a = *line->GetElm(static_cast<unsigned long>(s));
        m_CurPoint = a;
        if (s < n - 1) {
            const GPointDouble b = *line->GetElm(static_cast<unsigned long>(s + 1));
            if (GPointDouble::Distance(q, b) < GPointDouble::Distance(q, a))
                m_CurPoint = b;
        }
        // The vertex distance becomes the mark that a segment's middle has to beat. With the
        // vertex option off, best is still kFar and the middle is taken.
        best = GPointDouble::Distance(q, m_CurPoint);
    }
    if (m_Middle) {
        // A polyline of exactly 182 points is a drawn circle: its circle is
        // taken without a plausibility test.
        if (s < n - 1 && SnapCircle(pick, hit, q, n == kDrawnCircle, false))
            return 0;
        // A pick on the last point uses the segment before it: with n = 5 and s = 4, first is 3
        // and the middle lies between elements 3 and 4.
        const long first = s < n - 1 ? s : n - 2;
        const GPointDouble m = Mid(*line->GetElm(static_cast<unsigned long>(first)),
                                   *line->GetElm(static_cast<unsigned long>(first + 1)));
        if (GPointDouble::Distance(q, m) < best)
            m_CurPoint = m;
    }
    return 0;
}

int DlgPoint::GetPoint(GPointDouble& result, GCompSel** pickOut, TableSimpleOf<GPointDouble>* rubber, int report,
                       int tempPick)
{
    // Cleared first, so the caller finds null on each return except the one after a successful
    // Snap.
    if (pickOut)
        *pickOut = nullptr;
    try {
        for (;;) {
            m_CurTriangle = nullptr;
            OpenGLScene* view = m_Document ? m_Document->m_CurScene : nullptr;
            // Without a document the status is 5, the same as when the dialog has to go.
            const long status =
                m_Document ? m_Document->GetPointFromClick(view, m_CurPoint, rubber, 0, 0, nullptr, 0, this) : 5;
            if (status == 5) {
                // No member may be used after this; the return value is a constant.
                delete this;
                return Deleted;
            }
            if (IsWindow())
                UpdateData(true);
            bool direction = false;
            GVector3 negated(0, 0, 0);
            if (status == 0 || status == 6 || status == 7) {
                const GVector3 v = m_Document->GetViewDirection();
                // The pick ray and the free point both take the view direction reversed.
                negated = GVector3(-v.x, -v.y, -v.z);
                direction = true;
                // With XYZ as the only option on there is nothing to snap to, so the pick is
                // skipped and the click gives a free point.
                if (m_XYZ == 1 && !m_PointOn && !m_Intersection && !m_VrtxEnd && !m_Near3DProj && !m_Middle) {
                    Capture(nullptr, nullptr);
                    FreePoint(negated);
                    result = m_CurPoint;
                    if (report)
                        ReportMeasure();
                    return PointGiven;
                }
            } else if (status == 2 || status == 3) {
                // The "End" button arrives here with an empty text, the Enter button with a filled
                // one.
                if (m_Typed.empty() || m_XYZ == 0)
                    return EndOfInput;
                if (!ReadTypedCoordinates())
                    continue;
                // Typed coordinates are final unless the nearest projection is on. Then they fall
                // through to the pick, which searches around them because no direction was set.
                if (m_Near3DProj != 1) {
                    result = m_CurPoint;
                    if (report)
                        ReportMeasure();
                    return PointGiven;
                }
            } else if (status == 4) {
                return DropLast;
            } else {
                return Abort;
            }
            // Pick, with the view's ray and then, for the nearest-entity
            // option, around the point in 3D.
            GCompSel pick;
            DComp* hit = Pick(pick, direction, negated, tempPick);
            // The second try applies to clicks only; for typed points the first pick was already
            // made without a ray.
            if (!hit && m_Near3DProj == 1 && direction)
                hit = Pick(pick, false, negated, tempPick);
            if (!hit) {
                // With XYZ off, free points are not allowed, so a miss beeps and the wait begins
                // again.
                if (m_XYZ == 0) {
                    CVtnDCompApp::MessageBeep(kBeepInformation);
                    continue;
                }
                Capture(nullptr, nullptr);
                FreePoint(negated);
                result = m_CurPoint;
                if (report)
                    ReportMeasure();
                return PointGiven;
            }
            // Must come before the search and Snap: both move m_CurPoint, and SnapCircle removes
            // the circle preview that the capture may have left.
            Capture(&pick, hit);
            m_CurTriangle = pick.m_SelTriangle;
            const bool onEntity = m_PointOn == 1 || dynamic_cast<GCloud*>(pick.m_SelComp) ||
                                  dynamic_cast<GPointComp*>(pick.m_SelComp);
            // Comes before Snap, so an intersection wins over vertices and middles. This return
            // leaves *pickOut null, as the point belongs to no single pick.
            if (!onEntity && m_Intersection == 1 && IntersectionSearch(pick, hit, direction, negated, tempPick)) {
                result = m_CurPoint;
                if (report)
                    ReportMeasure();
                return PointGiven;
            }
            if (Snap(pick, hit) != 0) {
                CVtnDCompApp::MessageBeep(kBeepInformation);
                continue;
            }
            result = m_CurPoint;
            if (report)
                ReportMeasure();
            if (pickOut)
                *pickOut = new GCompSel(pick);
            return PointGiven;
        }
    } catch (E_Exception& e) {
        CVtnDCompApp::MessageBox(VtnString(e.m_WideMessage), 0);
        return Abort;
    } catch (...) {
        CVtnDCompApp::MessageBox(CVtnDCompApp::LoadString(139), 0x10);
        return Abort;
    }
}

bool DlgPoint::IntersectionSearch(const GCompSel& first, DComp* firstHit, bool withDirection,
                                  const GVector3& direction, int tempPick)
{
    // Shows the hidden components again however the search ends.
    struct Hidden {
        std::vector<DComp*> comps;
        ~Hidden()
        {
            for (DComp* c : comps)
                c->SetVisible(false, nullptr);
        }
    } hidden;
    TableSimpleOf<GMultiLine> lines;
    // The first pick is included, so that it can serve as the triangle or as the segment in the
    // second search.
    std::vector<GCompSel> picks{first};
    if (first.m_SelPolyline)
        lines.RecordNewElm_I(first.m_SelPolyline);
    firstHit->SetInvisible(false, nullptr);
    hidden.comps.push_back(firstHit);
    const double tolerance = first.m_Tolerance;
    // Each pick hides one component: the loop ends at the first miss.
    for (;;) {
        GCompSel pick;
        // Each pick starts from the same m_CurPoint, which nothing in this loop changes.
        DComp* hit = Pick(pick, withDirection, direction, tempPick);
        if (!hit)
            break;
        if (pick.m_SelPolyline)
            lines.RecordNewElm_I(pick.m_SelPolyline);
        picks.push_back(pick);
        hit->SetInvisible(false, nullptr);
        hidden.comps.push_back(hit);
    }
    // Two meeting polylines are preferred; the triangle search runs only when they give no point.
    if (lines.m_Count > 0 && IntersectSegments(lines, tolerance))
        return true;
    // A segment through a picked triangle: the first pick with a triangle
    // and no polyline against every other pick, in pick order.
    const GCompSel* triangle = nullptr;
    for (const GCompSel& p : picks)
        if (p.m_SelTriangle && !p.m_SelPolyline) {
            // The pointer stays valid because picks does not grow any more. It also serves below
            // to leave the triangle out of its own comparison.
            triangle = &p;
            break;
        }
    if (!triangle)
        return false;
    for (const GCompSel& other : picks)
        if (&other != triangle && SegmentThroughTriangle(*triangle, other, tolerance))
            return true;
    return false;
}

// Builds a mesh of the one triangle, projects the segment's start onto it along the segment, and
// accepts the result only near one of the two picks. m_CurPoint is written last, so a failed pair
// leaves it intact for the next.
bool DlgPoint::SegmentThroughTriangle(const GCompSel& triangle, const GCompSel& segment, double tolerance)
{
    GMultiLine* line = segment.m_SelPolyline;
    if (!segment.m_ProjPoint || !line || line->GetNumber() < 2)
        return false;
    const long n = static_cast<long>(line->GetNumber());
    // The upper limit is n - 2, so that element s + 1 always exists.
    const long s = std::clamp<long>(segment.m_SelIndex, 0, n - 2);
    const GPointDouble a = *line->GetElm(static_cast<unsigned long>(s));
    const GPointDouble b = *line->GetElm(static_cast<unsigned long>(s + 1));
    const GTriangle1& t = *triangle.m_SelTriangle;
    double xyz[9];
    for (int k = 0; k < 3; ++k) {
        xyz[3 * k] = t.m_Vertex[k]->x;
        xyz[3 * k + 1] = t.m_Vertex[k]->y;
        xyz[3 * k + 2] = t.m_Vertex[k]->z;
    }
    long suppressed = 0;
    std::unique_ptr<TableSimpleOf<GPolyhedron>> built(GPolyhedron::ReadGlPoly(
        xyz, 1, 3, nullptr, 1, 1, false, static_cast<char*>(nullptr), suppressed, nullptr, 0.0f));
    if (!built)
        return false;
    std::vector<std::unique_ptr<GPolyhedron>> owned;
    // The built meshes get owners before their number is checked, so the return below frees them
    // too.
    for (unsigned long i = 0; i < built->m_Count; ++i)
        owned.emplace_back(built->GetAt(i));
    if (owned.size() != 1)
        return false;
    // The copy keeps the source's vertex normals, vertex by vertex.
    GPolyhedron& mesh = *owned[0];
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
        GVertex1* v = mesh.m_Vertices.GetAt(i);
        for (GVertex1* source : t.m_Vertex)
            if (GPointDouble::DistSquare(*v, *source) == 0.0 && source->NormalCompressedType() >= 0)
                v->NormalCompressedSet(source->NormalCompressedGet(), static_cast<unsigned long>(
                                                                          source->NormalCompressedType()));
    }
    const GVector3 dir = b - a;
    GPointDouble hit;
    GTriangle1* on = nullptr;
    if (a.ProjectOnPoly(mesh, &dir, hit, on, nullptr, 0, nullptr) != 0)
        return false;
    // One near pick is enough. With a tolerance of 0.2, a crossing 0.5 from the triangle's pick
    // and 0.1 from the segment's is accepted.
    const bool nearTriangle = triangle.m_ProjPoint && GPointDouble::Distance(hit, *triangle.m_ProjPoint) <= tolerance;
    if (!nearTriangle && GPointDouble::Distance(hit, *segment.m_ProjPoint) > tolerance)
        return false;
    m_CurPoint = hit;
    return true;
}

// Reached only after a hit, and Pick gives none without a document, so m_Document is not tested
// here.
bool DlgPoint::IntersectSegments(TableSimpleOf<GMultiLine>& lines, double tolerance)
{
    const GVector3 view = m_Document->GetViewDirection();
    // The result is a flat table of triples: two segment ends, then the point that the tolerance
    // test below measures from.
    std::unique_ptr<TableSimpleOf<GVertex>> segments(
        GMultiLine::GetSelectedSegments(lines, m_CurPoint, view, tolerance));
    if (!segments)
        return false;
    // The table and its elements belong to this method. This guard is declared after the table's
    // pointer and so runs first, deleting the elements while the table still exists.
    struct Free {
        TableSimpleOf<GVertex>& t;
        ~Free()
        {
            for (unsigned long i = 0; i < t.m_Count; ++i)
                delete t.GetAt(i);
        }
    } free{*segments};
    // Whole triples only: a table of 7 entries gives 2.
    const unsigned long n = segments->m_Count / 3;
    for (unsigned long i = 0; i < n; ++i) {
        const GPointDouble a1 = *segments->GetAt(3 * i), a2 = *segments->GetAt(3 * i + 1);
        const GPointDouble an = *segments->GetAt(3 * i + 2);
        // Each pair is tried once, and the first that passes is taken, not the nearest.
        for (unsigned long j = i + 1; j < n; ++j) {
            const GPointDouble b1 = *segments->GetAt(3 * j), b2 = *segments->GetAt(3 * j + 1);
            const GPointDouble bn = *segments->GetAt(3 * j + 2);
            GPointDouble p;
            const unsigned status = Util1::IntLine3D(p, a1, a2, b1, b2, 0);
            // Any one bit of the first mask is enough, while 0x211 counts only with all three of
            // its bits set: 0x8 passes, 0x201 does not.
            const bool candidate = (status & (0x8 | 0x20 | 0x100 | 0x400)) != 0 || (status & 0x211) == 0x211;
            if (!candidate)
                continue;
            // Refused only when p is too far from both segments' reference points; being close to
            // one is enough.
            if (GPointDouble::Distance(p, an) > tolerance && GPointDouble::Distance(p, bn) > tolerance)
                continue;
            if (!(status & 0x2)) {
                // Lines that miss each other: the middle of their common
                // perpendicular, with a warning of the distance.
                GPointDouble onLine = p;
                const GVector3 d(a2.x - a1.x, a2.y - a1.y, a2.z - a1.z);
                const double len2 = d.x * d.x + d.y * d.y + d.z * d.z;
                // A first segment of zero length would divide by zero; onLine then stays at p and
                // the distance shown is 0.
                if (len2 > 0) {
                    // The parameter of p's foot on the first line, 0 at a1 and 1 at a2. For a1 =
                    // (0,0,0), a2 = (4,0,0) and p = (1,0,1), t is 4 / 16 = 0.25, the foot is
                    // (1,0,0) and the distance reported is 1.
                    const double t = ((p.x - a1.x) * d.x + (p.y - a1.y) * d.y + (p.z - a1.z) * d.z) / len2;
                    onLine = GPointDouble(a1.x + t * d.x, a1.y + t * d.y, a1.z + t * d.z);
                }
                // Stored whether or not a pop-up can be shown, so the message is also available
                // without the toolkit.
                m_LastNotice = VtnFormat(CVtnDCompApp::LoadString(633).ToUtf8().c_str(),
                                         GPointDouble::Distance(p, onLine))
                                   .m_Wide;
                if (wxTheApp)  // a window only where the toolkit runs
                    CNotifier::DisplayNotifier(VtnString(m_LastNotice.c_str()), 0x000000, 0, 0x000000, 0,
                                               VtnString(u"Arial"), nullptr, 100, 3000, 7, 0, 10, 40, 30, 25);
                CVtnDCompApp::MessageBeep(0xFFFFFFFF);
            }
            m_CurPoint = p;
            return true;
        }
    }
    return false;
}
