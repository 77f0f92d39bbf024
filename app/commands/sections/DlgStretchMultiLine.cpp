/*
 * Edits copies of the selected polylines through control points drawn as balls, while the
 * originals stay hidden until the dialog ends. Mouse and key hooks turn picks and drags into calls
 * on one VtnStretchMultiLine, which holds the geometry being worked on. After a change, Refresh
 * takes new lines from it into the working copies and RebuildBalls draws its control points
 * afresh. Junction mode is a second state in which a replacement curve is shaped before it joins
 * the line. OK swaps originals for copies in one undo step; a stop without OK throws the copies
 * away and shows the originals again.
 */
#include "app/commands/sections/DlgStretchMultiLine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshlines/VtnStretchMultiLine.h"
#include "core/polyline/GMultiLine.h"
#include "core/polyline/UJoinLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"
#include "scene/document/UndoScope.h"

namespace {

using D = DlgStretchMultiLine;

// SetInstruction joins several of these with a space between them, so each entry has to read as a
// complete sentence.
const CmdTextEntry kTexts[] = {
    {D::IdsSelectTwo, "Select two contiguous control points to replace by a junction."},
    {D::IdsValidate, "Click a big ball to validate the curve."},
    {D::IdsMove, "Click and move control point(s). Use CTRL key."},
    {D::IdsAdd, "Click polyline to add control point(s)."},
    {D::IdsDelete, "Press DEL to delete selected control point(s)."},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

constexpr unsigned kDelete = 0x2E;

// The controls hidden while a junction curve is edited.
const int kEditing[] = {D::IDC_UNDO, D::IDC_COUNT,     D::IDC_SPACED_GROUP, D::IDC_PUT, D::IDC_SPIN,
                        D::IDC_POINTS_TEXT, D::IDC_CURVATURE, D::IDC_TYPE_GROUP,   D::IDC_SHARP};

// Converts a distance on screen into model units: 4 pixels at a view scale of 2 give 4 / 2 = 2.
// With no current view, or a scale that is zero or negative, the pixel count is returned
// unchanged, which avoids a division by zero.
double PixelTolerance(DCompTree& doc, double pixels)
{
    OpenGLScene* view = doc.m_CurScene;
    const double scale = view ? view->GetViewScale() : 1.0;
    return scale > 0.0 ? pixels / scale : pixels;
}

// The view direction reversed, used as the picking direction so that a ball or line can be hit at
// a different depth from the mouse point.
GVector3 Ray(DCompTree& doc)
{
    const GVector3 v = doc.GetViewDirection();
    return GVector3(-v.x, -v.y, -v.z);
}

}  // namespace

// The pointer is neither kept nor deleted here. DeleteOnClose comes before InitFromSelection
// because that call may stop the dialog at once when no polyline is selected.
bool DlgStretchMultiLine::Command(DCompTree& doc)
{
    auto* dialog = new DlgStretchMultiLine(doc);
    dialog->DeleteOnClose();
    return dialog->InitFromSelection();
}

DlgStretchMultiLine::DlgStretchMultiLine(DCompTree& doc)
    : CmdModelessDialog(IDD, "Stretch MultiLine", &doc), m_Doc(doc)
{
    AddLabel(IDC_LABEL, Text(IdsSelectTwo));
    AddGroupBox(IDC_SPACED_GROUP, "Control points evenly spaced");
    AddLabel(IDC_PUT, "Put", 0, IDC_SPACED_GROUP);
    AddEdit(IDC_COUNT, VtnStyleSameRow, IDC_SPACED_GROUP);
    AddSpin(IDC_SPIN, VtnStyleSameRow, IDC_SPACED_GROUP);
    AddLabel(IDC_POINTS_TEXT, "control points", VtnStyleSameRow, IDC_SPACED_GROUP);
    AddGroupBox(IDC_TYPE_GROUP, "Stretching type");
    AddRadio(IDC_CURVATURE, "Curvature continuity on limits", VtnStyleGroup, IDC_TYPE_GROUP);
    AddRadio(IDC_SHARP, "Sharp on limits", 0, IDC_TYPE_GROUP);
    AddGroupBox(IDC_REPLACE_GROUP, "Replace between two points");
    AddButton(IDC_SEGMENT, "Replace by a segment", VtnStyleHidden, IDC_REPLACE_GROUP);
    AddButton(IDC_CURVE, "Replace by a curve", VtnStyleHidden | VtnStyleSameRow, IDC_REPLACE_GROUP);
    AddCheckBox(IDC_TANGENCY, "Keep tangency direction", VtnStyleHidden, IDC_REPLACE_GROUP);
    AddLabel(IDC_BALL_TEXT, "Ball size :");
    AddButton(IDC_SMALLER, "<< --", VtnStyleSameRow);
    AddButton(IDC_DEFAULT, "Default", VtnStyleSameRow);
    AddButton(IDC_BIGGER, "++ >>", VtnStyleSameRow);
    AddCheckBox(IDC_HANG, "Hang extremity to other lines.");
    AddCheckBox(IDC_PROJECT, "Project on the selected polyhedron", VtnStyleHidden);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    AddButton(IDC_UNDO, "Undo", VtnStyleSameRow);
    TemplateSize(192, 262);
    OnChanged(IDC_COUNT, [this] { OnCountChanged(); });
    OnScroll(IDC_SPIN, [this] {
        const int pos = GetPos(IDC_SPIN);
        // The spin position serves as a relative step. With a count of 5 and a position of 1,
        // OnSpin receives -1 and computes 5 - (-1) = 6.
        OnSpin(-pos);
        // Putting the spin back to 0 makes the next scroll count from zero again. The flag makes
        // OnSpin return at once should SetPos itself raise a scroll.
        m_Updating = true;
        SetPos(IDC_SPIN, 0);
        m_Updating = false;
    });
    OnClicked(IDC_UNDO, [this] { OnUndo(); });
    OnClicked(IDC_SMALLER, [this] { OnBallSize(-1); });
    OnClicked(IDC_DEFAULT, [this] { OnBallSize(0); });
    OnClicked(IDC_BIGGER, [this] { OnBallSize(1); });
    OnClicked(IDC_SEGMENT, [this] { OnSegment(); });
    OnClicked(IDC_CURVE, [this] { OnCurve(); });
    // UpdateData must come first, because BuildJunctionDisplay reads m_Project to decide whether
    // the sampled curve is laid on the mesh.
    OnClicked(IDC_PROJECT, [this] {
        UpdateData(true);
        if (m_JunctionMode) {
            BuildJunctionDisplay();
            m_Doc.Invalidate(0);
        }
    });
}

// Once a base class destructor runs, the members and overrides of this class are gone, so an
// ending that needs them has to take place here.
DlgStretchMultiLine::~DlgStretchMultiLine() { EndInDestructor(); }

void DlgStretchMultiLine::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_COUNT, m_Count);
    // The same range that OnCountChanged accepts when it parses the typed text.
    dx.MinMax(m_Count, 1, 100000);
    dx.Radio(IDC_CURVATURE, m_Type);
    dx.Check(IDC_PROJECT, m_Project);
    dx.Check(IDC_TANGENCY, m_Tangency);
    dx.Check(IDC_HANG, m_Hang);
}

bool DlgStretchMultiLine::OnInitDialog()
{
    // While the controls get their first values, m_Updating makes OnCountChanged and OnSpin return
    // at once, so filling the dialog is not taken for user input.
    m_Updating = true;
    VtnDialog::OnInitDialog();
    SetRange(IDC_SPIN, -100, 100);
    SetPos(IDC_SPIN, 0);
    m_Updating = false;
    // The mouse hooks turn window coordinates into a 3D point first, so the handlers work in model
    // space.
    AddHook(m_Doc.m_LButtonDownKeys, 0, [this](CommandKey& key) {
        OnButtonDown(key.m_Key, m_Doc.Get3DCoorFromMouse(GPointDouble(key.m_X, key.m_Y, 0), 1, 0, 1));
    });
    AddHook(m_Doc.m_LButtonUpKeys, 0, [this](CommandKey& key) { OnButtonUp(key.m_Key); });
    AddHook(m_Doc.m_MouseMoveKeys, 0, [this](CommandKey& key) {
        OnMouseMove(key.m_Key, m_Doc.Get3DCoorFromMouse(GPointDouble(key.m_X, key.m_Y, 0), 1, 0, 1));
    });
    AddHook(m_Doc.m_KeyDownKeys, kDelete, [this](CommandKey&) { OnDeleteKey(); });
    return true;
}

// Hides each selected polyline behind a working copy, builds the stretcher and draws the first
// balls. Returns false, after stopping the dialog, when no polyline is selected.
bool DlgStretchMultiLine::InitFromSelection()
{
    if (m_Doc.m_SelMultiLine.m_Count == 0) {
        Stop();
        return false;
    }
    TableSimpleOf<GMultiLine> lines;
    for (unsigned long i = 0; i < m_Doc.m_SelMultiLine.m_Count; ++i) {
        DMultiLine* source = m_Doc.m_SelMultiLine.GetAt(i);
        // Skipping happens before anything is recorded, which keeps lines, m_Sources and m_Working
        // in step. Refresh relies on this to put stretcher line i into m_Working[i], and OnOK to
        // pair that copy with m_Sources[i].
        if (!source->m_Entity)
            continue;
        lines.RecordNewElm_I(source->m_Entity);
        auto* working = new DMultiLine(*source);
        source->SetInvisible(false, nullptr);
        working->SetVisible(false, nullptr);
        m_Doc.m_GroupTemp->Insert(working, 0);
        m_Sources.push_back(source);
        m_Working.push_back(working);
    }
    // A selected polyhedron switches projection on from the start. This is done before Create so
    // that the check box can be filled from m_Project.
    if (m_Doc.m_SelPoly.m_Count > 0 && m_Doc.m_SelPoly.GetAt(0)->m_Entity) {
        m_Mesh = m_Doc.m_SelPoly.GetAt(0)->m_Entity;
        m_Project = 1;
    }
    Create();
    // Has to follow Create, since SetLabel merely stores the colour as long as there is no window.
    SetLabel(IdsSelectTwo, Blue, true);
    ShowWindow(true);
    m_Stretcher = std::make_unique<VtnStretchMultiLine>(lines, m_Mesh);
    lines.Clear();
    if (m_Mesh)
        ShowItem(IDC_PROJECT, true);
    m_Stretcher->CtrlPntEvenlySpaced(2, false);
    Refresh();
    RebuildBalls();
    // Line ends that already touch another polyline start out blue. Only balls named "1" are
    // tested, the name RebuildBalls gives to the points it marks as extremities.
    if (m_Hang) {
        for (DPoint* ball : m_Balls) {
            if (ball->m_Entity && ball->m_PointStyle == 2 && ball->GetName().ToUtf8() == "1") {
                // A copy, because SnapToPolylines overwrites its argument; here the ball changes
                // colour and must not move.
                GPointDouble p = *ball->m_Entity;
                if (SnapToPolylines(p, Util1::AbsoluteAccuracyGet(), nullptr))
                    ball->SetColors(0.0f, 0.0f, 1.0f);
            }
        }
    }
    SetInstruction();
    m_Doc.Invalidate(0);
    return true;
}

void DlgStretchMultiLine::SetLabel(int id, unsigned colour, bool bold)
{
    // Stored even without a window, as ShowReplace later reuses this colour when it resets the
    // label.
    m_InstructionColour = colour;
    if (!IsWindow())
        return;
    SetItemText(IDC_LABEL, Text(id));
    SetItemTextColour(IDC_LABEL, colour);
    SetItemBold(IDC_LABEL, bold);
}

// Composes the help line from the current state. Red means a junction curve waits for validation,
// dark red that at least one ball is selected and DEL applies, blue neither of these. Selection is
// read from the balls, so call it after RebuildBalls.
void DlgStretchMultiLine::SetInstruction()
{
    std::string text = Text(IdsMove);
    unsigned colour = Blue;
    if (m_JunctionMode) {
        text += " " + Text(IdsValidate);
        colour = Red;
    } else {
        text += " " + Text(IdsSelectTwo) + " " + Text(IdsAdd);
        const bool selected = std::any_of(m_Balls.begin(), m_Balls.end(),
                                          [](const DPoint* b) { return b->m_SelectionState == 2; });
        if (selected) {
            text += " " + Text(IdsDelete);
            colour = DarkRed;
        }
    }
    m_InstructionColour = colour;
    if (!IsWindow())
        return;
    SetItemText(IDC_LABEL, text);
    SetItemTextColour(IDC_LABEL, colour);
    SetItemBold(IDC_LABEL, true);
}

// Takes the component out of the document before deleting it, so the document is not left holding
// a dead pointer. Null is accepted, which lets callers discard displays that were never built.
void DlgStretchMultiLine::Discard(DComp* comp)
{
    if (!comp)
        return;
    m_Doc.CompRemove(comp, 0);
    delete comp;
}

// Replaces the geometry of each working copy with the stretcher's current line. The old GMultiLine
// is deleted, so pointers taken from m_Entity earlier are invalid after this call. A null result
// leaves that copy as it was.
void DlgStretchMultiLine::Refresh()
{
    if (!m_Stretcher)
        return;
    for (std::size_t i = 0; i < m_Working.size(); ++i) {
        GMultiLine* line = m_Stretcher->GetMultiLine(long(i), false);
        if (!line)
            continue;
        delete m_Working[i]->m_Entity;
        m_Working[i]->m_Entity = line;
        // The cached drawing belongs to the geometry just deleted; dropping it makes the next draw
        // use the new line.
        m_Working[i]->DeleteDisplayList();
    }
}

void DlgStretchMultiLine::DeleteBalls()
{
    for (DPoint* b : m_Balls)
        Discard(b);
    m_Balls.clear();
    for (DPoint* b : m_JunctionBalls)
        Discard(b);
    m_JunctionBalls.clear();
    // m_Reference points at one of the balls deleted above, so it must be cleared with them.
    m_Reference = nullptr;
}

// Deletes every ball and creates new ones from the stretcher's control points, which hold the true
// selection. DPoint pointers kept across this call are dangling. Selection on junction balls is
// not carried over, since it lives in the balls alone.
void DlgStretchMultiLine::RebuildBalls()
{
    if (!m_Stretcher)
        return;
    // The blue colour, which marks an end hung on another line, is known to the balls and not to
    // the stretcher. Positions of blue balls are saved before the deletion, and a new ball within
    // the absolute accuracy of one of them turns blue again.
    std::vector<GPointDouble> blue;
    for (DPoint* b : m_Balls)
        if (b->m_Entity && b->m_Blue == 1.0f && b->m_Red == 0.0f)
            blue.push_back(*b->m_Entity);
    DeleteBalls();
    // A negative argument reads the current size without setting one, as OnBallSize also relies
    // on.
    const float size = m_Stretcher->CtrlPntSize(-1.0f);
    std::unique_ptr<TableSimpleOf<GVertex>> points(m_Stretcher->CtrlPntGet());
    int selected = 0;
    DPoint* only = nullptr;
    for (unsigned long i = 0; points && i < points->m_Count; ++i) {
        const GVertex& v = *points->GetAt(i);
        auto* ball = new DPoint(GPointDouble(v));
        // The name carries a flag: "1" for a control point whose colour value is 1, otherwise "0".
        // OnMouseMove and InitFromSelection hang only points named "1" on other lines.
        ball->SetName(VtnString::FromUtf8(v.color.GetValueF() == 1.0f ? "1" : "0").m_Wide);
        ball->m_PointStyle = 2;
        ball->m_PointSize = size;
        ball->SetColors(1.0f, 0.1f, 0.1f);
        for (const GPointDouble& p : blue)
            if (GPointDouble::DistSquare(p, v) <= Util1::AbsoluteAccuracyGetSquare())
                ball->SetColors(0.0f, 0.0f, 1.0f);
        if (v.GetAttribSelect()) {
            ball->m_SelectionState = 2;
            ++selected;
            only = ball;
        }
        m_Doc.m_GroupTemp->Insert(ball, 0);
        m_Balls.push_back(ball);
    }
    if (points)
        points->DeleteAll();
    // Set only when exactly one control point is selected. With none or several there is no
    // reference, so a drag does not snap and OnButtonUp keeps the selection.
    m_Reference = selected == 1 ? only : nullptr;
    if (m_JunctionMode && m_Stretcher->m_JunctionCurve) {
        UJoinLine& curve = *m_Stretcher->m_JunctionCurve;
        // The first and last control points get no ball, so the ends of the junction cannot be
        // dragged. A curve with 5 control points shows balls 1, 2 and 3. The name is the control
        // point index, which OnMouseMove parses back.
        for (long i = 1; i + 1 < curve.GetCtrlPointNumber(); ++i) {
            GPointDouble p;
            curve.GetControlPoint(i, p);
            auto* ball = new DPoint(p);
            ball->SetName(VtnString::FromUtf8(std::to_string(i).c_str()).m_Wide);
            ball->SetColors(1.0f, 0.5f, 0.0f);
            ball->m_PointStyle = 2;
            ball->m_PointSize = size * 2.0f / 3.0f;
            m_Doc.m_GroupTemp->Insert(ball, 0);
            m_JunctionBalls.push_back(ball);
        }
    }
}

void DlgStretchMultiLine::DeleteJunctionDisplays()
{
    Discard(m_JunctionPolygon);
    Discard(m_JunctionCurve);
    m_JunctionPolygon = m_JunctionCurve = nullptr;
}

// Draws the pending junction curve twice: its control polygon as a thin line, and a sampled curve
// in the reversed polyline colour. The old displays go first, so it can be called again after each
// drag step or change of the projection box.
void DlgStretchMultiLine::BuildJunctionDisplay()
{
    DeleteJunctionDisplays();
    if (!m_Stretcher || !m_Stretcher->m_JunctionCurve)
        return;
    UJoinLine& curve = *m_Stretcher->m_JunctionCurve;
    auto* polygon = new GMultiLine();
    for (long i = 0; i < curve.GetCtrlPointNumber(); ++i) {
        GPointDouble p;
        curve.GetControlPoint(i, p);
        polygon->InsertLast(p, 0.0f);
    }
    m_JunctionPolygon = new DMultiLine(polygon);
    m_JunctionPolygon->SetColors(PrefGlobal.m_ColorSections);
    m_JunctionPolygon->m_LineWidth = 1.0f;
    m_Doc.m_GroupTemp->Insert(m_JunctionPolygon, 0);
    if (GMultiLine* sampled = curve.GetJunctionLine(30L)) {
        if (m_Project && m_Mesh) {
            for (unsigned long i = 0; i < sampled->GetNumber(); ++i) {
                GPointDouble on;
                GTriangle1* triangle = nullptr;
                // Zero means a projection was found; a vertex without one keeps its place on the
                // unprojected curve.
                if (m_Mesh->GetProjPoint(*sampled->GetVertex(i), nullptr, on, triangle, nullptr, 0, nullptr) == 0)
                    static_cast<GPointDouble&>(*sampled->GetVertex(i)) = on;
            }
        }
        m_JunctionCurve = new DMultiLine(sampled);
        m_JunctionCurve->SetColors(DAspect::ColorReverse(PrefGlobal.m_ColorMultiLine));
        m_Doc.m_GroupTemp->Insert(m_JunctionCurve, 0);
    }
}

// Offers the two replace buttons while the stretcher says a junction is possible. If not, the
// label goes back to the request for two points, in the colour last used.
void DlgStretchMultiLine::ShowReplace()
{
    const bool possible = m_Stretcher && m_Stretcher->JunctionIsPossible();
    ShowItem(IDC_SEGMENT, possible);
    ShowItem(IDC_CURVE, possible);
    if (!possible)
        SetLabel(IdsSelectTwo, m_InstructionColour, true);
}

// Moves point onto a nearby polyline and returns true, or returns false and leaves it alone. Ends
// come before the interior: with a radius of 2, an end attracts within 2 but a projected point
// within 2 / 2 = 1. If both ends qualify, the first vertex wins.
bool DlgStretchMultiLine::SnapToPolylines(GPointDouble& point, double radius, const GVector3* dir) const
{
    GCompSel pick(point, dir, radius, 0);
    pick.m_KindMask = GCompSel::KindPolyline;
    if (m_Doc.m_Root)
        m_Doc.m_Root->IsSelected(pick, 1, 3, 0);
    const GMultiLine* line = pick.m_SelPolyline;
    if (!line || line->GetNumber() == 0)
        return false;
    // Close enough: with a direction, the squared distance to the line
    // through the point along it against the squared radius.
    auto close = [&](const GPointDouble& candidate, double r) {
        if (dir)
            return Util1::SquareDistPtInfLine(candidate, point, *dir) <= r * r;
        return GPointDouble::DistSquare(candidate, point) <= r * r;
    };
    for (const GVertex* end : {line->GetVertex(0), line->GetVertex(line->GetNumber() - 1)})
        if (close(*end, radius)) {
            point = *end;
            return true;
        }
    if (pick.m_ProjPoint && close(*pick.m_ProjPoint, radius / 2.0)) {
        point = *pick.m_ProjPoint;
        return true;
    }
    return false;
}

// Builds the curve into the line and returns to normal editing. m_JunctionMode must be 0 before
// RebuildBalls, which would otherwise draw the junction balls again if the curve still existed.
void DlgStretchMultiLine::LeaveJunctionMode()
{
    m_Stretcher->JunctionCurveValidate(m_Project != 0);
    DeleteJunctionDisplays();
    ShowItem(IDC_TANGENCY, false);
    m_JunctionMode = 0;
    for (int id : kEditing)
        ShowItem(id, true);
    ShowReplace();
    Refresh();
    RebuildBalls();
}

// Selects, adds or validates, depending on what lies under the mouse. A hit on a control ball ends
// junction mode; a hit on a junction ball selects it. Outside that mode, a click that misses the
// balls but meets a working line adds a control point there. Clicks with SHIFT or the middle
// button are ignored.
void DlgStretchMultiLine::OnButtonDown(unsigned flags, const GPointDouble& mouse)
{
    if ((flags & (MK_SHIFT | MK_MBUTTON)) || !m_Stretcher)
        return;
    m_LastMouse = mouse;
    const GVector3 ray = Ray(m_Doc);
    // The ball size is a diameter, so half of it is the picking radius.
    const double radius = m_Stretcher->CtrlPntSize(-1.0f) / 2.0;
    const bool ctrl = (flags & MK_CONTROL) != 0;
    bool hitBall = false;
    for (DPoint* ball : std::vector<DPoint*>(m_Balls)) {
        GCompSel pick(mouse, &ray, radius, 0);
        if (!ball->IsSelected(pick, 1, 3, 1))
            continue;
        hitBall = true;
        const GPointDouble at = *ball->m_Entity;
        // CTRL toggles this ball and leaves the others alone. A plain click clears the selection
        // first, so if two balls overlap under the mouse, the later one stays selected.
        if (ctrl) {
            m_Stretcher->CtrlPntState(&at, ball->m_SelectionState == 2 ? VtnStretchMultiLine::Unselect
                                                                      : VtnStretchMultiLine::Select);
        } else {
            m_Stretcher->CtrlPntState(&at, VtnStretchMultiLine::UnselectAll);
            m_Stretcher->CtrlPntState(&at, VtnStretchMultiLine::Select);
        }
    }
    if (m_JunctionMode) {
        if (hitBall) {
            LeaveJunctionMode();
        } else {
            DPoint* hit = nullptr;
            for (DPoint* ball : m_JunctionBalls) {
                GCompSel pick(mouse, &ray, radius, 0);
                if (ball->IsSelected(pick, 1, 3, 1))
                    hit = ball;
            }
            if (hit) {
                if (ctrl) {
                    hit->m_SelectionState = hit->m_SelectionState == 2 ? 0 : 2;
                } else {
                    for (DPoint* b : m_JunctionBalls)
                        b->m_SelectionState = 0;
                    hit->m_SelectionState = 2;
                }
            }
        }
    } else {
        if (!hitBall) {
            TableSimpleOf<GMultiLine> lines;
            for (DMultiLine* w : m_Working)
                lines.RecordNewElm_I(w->m_Entity);
            double dist = 0.0;
            GPointDouble proj;
            long segment = -1;
            const GMultiLine* line = GMultiLine::GetClosestProjPoint(lines, mouse, &ray, PixelTolerance(m_Doc, 4.0),
                                                                     &dist, &proj, &segment);
            if (line && segment != -1) {
                // The stretcher addresses lines by number, so the line that was hit is looked up
                // by its pointer in the same order as m_Working.
                long index = 0;
                for (unsigned long i = 0; i < lines.m_Count; ++i)
                    if (lines.GetAt(i) == line)
                        index = long(i);
                if (!ctrl)
                    m_Stretcher->CtrlPntState(&proj, VtnStretchMultiLine::UnselectAll);
                m_Stretcher->CtrlPntAdd(proj, segment, index);
                // This deletes the entities that lines and line point to, so neither may be read
                // from here on.
                Refresh();
            }
            lines.Clear();
        }
        RebuildBalls();
        ShowReplace();
    }
    // Lets OnButtonUp tell a plain click from a drag.
    m_Moved = 0;
    SetInstruction();
    m_Doc.Invalidate(0);
}

// Turns the mouse step since m_LastMouse into a displacement, adjusts it for the mesh or for
// hanging, then applies it to the selected junction balls or to the stretcher. It acts only while
// the left button is down.
void DlgStretchMultiLine::OnMouseMove(unsigned flags, const GPointDouble& mouse)
{
    if (!(flags & MK_LBUTTON) || (flags & (MK_SHIFT | MK_MBUTTON)) || !m_Stretcher)
        return;
    UpdateData(true);
    GVector3 v(m_LastMouse, mouse);
    const GVector3 ray = Ray(m_Doc);
    const double half = m_Stretcher->CtrlPntSize(-1.0f) / 2.0;
    const bool endBall = m_Reference && m_Reference->GetName().ToUtf8() == "1";
    if (m_Project && m_Mesh && !m_JunctionMode) {
        // Finds the mesh point under p along the ray, within 4 pixels; false when the mesh is
        // missed.
        auto onMesh = [&](const GPointDouble& p, GPointDouble& out) {
            GCompSel pick(p, &ray, PixelTolerance(m_Doc, 4.0), 0);
            if (!m_Mesh->IsSelected(pick) || !pick.m_ProjPoint)
                return false;
            out = *pick.m_ProjPoint;
            return true;
        };
        GPointDouble start;
        // With one selected ball the step starts from that ball's projection, or from the ball
        // itself if projection fails. With none or several, it starts from the mesh point under
        // the last mouse position.
        if (m_Reference) {
            GTriangle1* triangle = nullptr;
            if (m_Mesh->GetProjPoint(*m_Reference->m_Entity, nullptr, start, triangle, nullptr, 0, nullptr) != 0)
                start = *m_Reference->m_Entity;
        } else if (!onMesh(m_LastMouse, start)) {
            return;
        }
        GPointDouble end;
        // Leaving before m_LastMouse is updated means the movement is not lost: the next event
        // measures from the old position and covers the whole distance.
        if (!onMesh(GPointDouble(start.x + v.x, start.y + v.y, start.z + v.z), end))
            return;
        if (m_Hang && endBall) {
            const bool snapped = SnapToPolylines(end, half, nullptr);
            m_Reference->SetColors(snapped ? 0.0f : 1.0f, snapped ? 0.0f : 0.1f, snapped ? 1.0f : 0.1f);
        }
        // Both points were found on the mesh, so the step follows the surface from one to the
        // other instead of the flat mouse movement.
        v = GVector3(start, end);
    } else if (m_Hang && endBall && !m_Mesh && !m_JunctionMode) {
        GPointDouble snapped = mouse;
        if (SnapToPolylines(snapped, half, &ray)) {
            m_Reference->SetColors(0.0f, 0.0f, 1.0f);
            // Measured from the ball and not from the last mouse position, so the step ends
            // exactly on the snapped point.
            v = GVector3(*m_Reference->m_Entity, snapped);
        } else {
            m_Reference->SetColors(1.0f, 0.1f, 0.1f);
        }
    }
    if (v.x == 0.0 && v.y == 0.0 && v.z == 0.0)
        return;
    // ALT gives fine control: a movement of 100 units shifts the points by 1. m_LastMouse still
    // advances fully, so the balls fall behind the pointer.
    if (flags & MK_ALT)
        v = v * 0.01;
    m_LastMouse = mouse;
    if (m_JunctionMode) {
        UJoinLine* curve = m_Stretcher->m_JunctionCurve;
        if (curve) {
            for (DPoint* ball : m_JunctionBalls) {
                if (ball->m_SelectionState != 2)
                    continue;
                *ball += v;
                const long index = std::strtol(ball->GetName().ToUtf8().c_str(), nullptr, 10);
                GPointDouble p = *ball->m_Entity;
                curve->SetControlPoint(index, p);
            }
            // The balls were moved in place, so only the curve display is rebuilt. RebuildBalls
            // would create new junction balls and lose their selection in the middle of the drag.
            BuildJunctionDisplay();
        }
    } else {
        m_Moved = 1;
        // The second argument reverses m_Type: 0 is passed on as 1, and every other value as 0.
        m_Stretcher->Stretch(v, m_Type == 0 ? 1 : 0, m_Project != 0);
        Refresh();
        RebuildBalls();
    }
    m_Doc.Invalidate(0);
}

// After a single ball has been dragged, its selection is dropped so that the next drag does not
// move it again. A click without movement keeps it, which is what allows DEL or the choice of a
// second point.
void DlgStretchMultiLine::OnButtonUp(unsigned flags)
{
    if ((flags & (MK_SHIFT | MK_MBUTTON)) || !m_Stretcher)
        return;
    if (m_Reference && m_Moved) {
        const GPointDouble at = *m_Reference->m_Entity;
        m_Stretcher->CtrlPntState(&at, VtnStretchMultiLine::UnselectAll);
        RebuildBalls();
        m_Doc.Invalidate(0);
    }
}

void DlgStretchMultiLine::OnDeleteKey()
{
    if (!m_Stretcher)
        return;
    if (m_Stretcher->CtrlPntDelSelected() > 0) {
        m_Stretcher->DelTemporaryPoints();
        Refresh();
        RebuildBalls();
        SetInstruction();
    }
    m_Doc.Invalidate(0);
}

// Respaces the control points as the user types. Changes made by the program itself are filtered
// out by m_Updating.
void DlgStretchMultiLine::OnCountChanged()
{
    if (m_Updating || !IsWindow() || !m_Stretcher)
        return;
    long long n = 0;
    if (!VtnUiNumberText::ParseInt(GetItemText(IDC_COUNT), n, 1, 100000))
        return;  // 0 or no number: nothing changes
    m_Count = int(n);
    m_Stretcher->CtrlPntEvenlySpaced(m_Count, true);
    m_Stretcher->DelTemporaryPoints();
    Refresh();
    RebuildBalls();
    m_Doc.Invalidate(1);
}

void DlgStretchMultiLine::OnSpin(int delta)
{
    if (m_Updating || !m_Stretcher || delta == 0)
        return;
    const int count = m_Count - delta;
    // Stepping below one control point is refused and leaves both the count and the line
    // untouched.
    if (count <= 0)
        return;
    m_Count = count;
    // Without the flag, writing the text would run OnCountChanged and space the points a second
    // time.
    m_Updating = true;
    SetItemText(IDC_COUNT, std::to_string(m_Count));
    m_Updating = false;
    m_Stretcher->CtrlPntEvenlySpaced(m_Count, false);
    m_Stretcher->DelTemporaryPoints();
    Refresh();
    RebuildBalls();
    m_Doc.Invalidate(0);
}

void DlgStretchMultiLine::OnUndo()
{
    if (!m_Stretcher)
        return;
    m_Stretcher->Restore(1);
    Refresh();
    RebuildBalls();
    m_Doc.Invalidate(0);
    // The restored state may have a different selection, so whether a junction is possible is
    // asked again.
    ShowReplace();
}

void DlgStretchMultiLine::OnBallSize(int step)
{
    if (!m_Stretcher)
        return;
    const float size = m_Stretcher->CtrlPntSize(-1.0f);
    // Zero asks for the default size. Otherwise the step is a tenth of the current size, so bigger
    // then smaller does not return to the start: 10 becomes 11, then 9.9.
    m_Stretcher->CtrlPntSize(step == 0 ? 0.0f : size + step * size / 10.0f);
    RebuildBalls();
    m_Doc.Invalidate(0);
}

void DlgStretchMultiLine::OnSegment()
{
    if (m_Stretcher && m_Stretcher->JunctionSegment() == 0) {
        Refresh();
        RebuildBalls();
        m_Doc.Invalidate(0);
    }
}

void DlgStretchMultiLine::OnCurve()
{
    if (m_Stretcher && m_Stretcher->JunctionCurveCreate() == 0) {
        // Must be set before RebuildBalls, which creates the junction balls only in this mode.
        m_JunctionMode = 1;
        ShowItem(IDC_TANGENCY, true);
        ShowItem(IDC_CURVE, false);
        ShowItem(IDC_SEGMENT, false);
        for (int id : kEditing)
            ShowItem(id, false);
        SetLabel(IdsValidate, Red, true);
        BuildJunctionDisplay();
        RebuildBalls();
        m_Doc.Invalidate(0);
    }
    // Also runs when no curve could be created, so the label then shows the normal instructions
    // again.
    SetInstruction();
}

void DlgStretchMultiLine::OnOK()
{
    if (!UpdateData(true) || !m_Stretcher)
        return;
    // A curve still being shaped is built into the line first, so OK keeps it without a separate
    // validating click.
    if (m_JunctionMode) {
        m_Stretcher->JunctionCurveValidate(m_Project != 0);
        Refresh();
    }
    {
        // The block ends the undo step before Stop runs, so the cleanup is not part of it.
        UndoScope step(m_Doc);
        for (std::size_t i = 0; i < m_Sources.size(); ++i) {
            // Reverses the hiding done by InitFromSelection before the original goes to the trash.
            m_Sources[i]->SetVisible(false, nullptr);
            m_Doc.CompMoveInTrash(m_Sources[i], 1);
            DMultiLine* working = m_Working[i];
            // The copy leaves the temporary group without undo and is inserted again with undo, so
            // the step records it as a new component.
            m_Doc.CompRemove(working, 0);
            m_Doc.CompInsertUndo(working, 0, 0, 0);
        }
        // Emptying both lists hands the results over: OnStop would otherwise delete the working
        // lines just inserted and show the trashed originals.
        m_Sources.clear();
        m_Working.clear();
    }
    m_Doc.Invalidate(0);
    Stop();
}

// Cleanup shared by OK and cancel. After OK both line lists are empty, so only the balls, junction
// displays and stretcher go. Otherwise the working copies are deleted and the originals become
// visible again.
void DlgStretchMultiLine::OnStop()
{
    DeleteBalls();
    DeleteJunctionDisplays();
    m_Stretcher.reset();
    for (DMultiLine* w : m_Working)
        Discard(w);
    m_Working.clear();
    for (DMultiLine* s : m_Sources)
        s->SetVisible(false, nullptr);
    m_Sources.clear();
    m_Doc.Invalidate(0);
}

namespace {

enum : int { ID_STRETCH_MULTILINE = 33059 };

void OnStretchMultiLine(WndChild& child) { DlgStretchMultiLine::Command(*child.GetTree()); }

void OnUpdateStretchMultiLine(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    // Needs at least one polyline. No polyhedron or one is accepted, but two disable the command,
    // since InitFromSelection takes just the first as its mesh.
    ui.Enable(doc.m_SelMultiLine.m_Count > 0 && doc.m_SelPoly.m_Count <= 1);
}

// A static object, so the command is registered during static initialisation, with no explicit
// call in this code.
const CommandRegistration s_StretchMultiLine(ID_STRETCH_MULTILINE, &OnStretchMultiLine, &OnUpdateStretchMultiLine);

}  // namespace
