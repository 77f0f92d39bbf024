/*
 * Picks two polyline ends in a blocking loop, builds a UJoinLine from them and keeps temporary
 * display components in step with it until the junction is inserted or dropped. PickEnds fills
 * m_First and m_Second, CreateJunction turns them into m_Junction, and the polygon, curve and
 * balls are derived from that object. An edit changes its control points and then rebuilds the
 * displays. Input is handled while PickEnds is on the stack, so an alive token is tested before
 * members are used again.
 */
#include "app/commands/sections/DlgContourJoin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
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
#include "scene/annotation/CmdAliveToken.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/document/CIniFile.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"
#include "scene/document/UndoScope.h"
#include "app/commands/sections/PolylineOwner.h"

namespace {

const char16_t* const kSection = u"DlgContourJoin";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
constexpr unsigned kRed = 0x0000FF;        // 0x00BBGGRR
constexpr unsigned kAutomatic = 0xFF000000;  // the system's colour
constexpr unsigned kDelete = 0x2E, kBack = 0x08;

const CmdTextEntry kTexts[] = {
    {DlgContourJoin::IdsJunction, "Junction"},
    {DlgContourJoin::IdsChainedJunction, "Chained junction"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

void Name(DCompTree& doc, DComp& comp, int id)
{
    const std::string base = Text(id) + " ";
    comp.SetName(VtnString::FromUtf8(base.c_str()).m_Wide);
    comp.MakeGenericName(*doc.m_Root, nullptr, nullptr, 0);
}

}  // namespace

void DlgContourJoin::Command(DCompTree& doc)
{
    // The dialog deletes itself when closed, which can happen while PickEnds is still running. The
    // token outlives it and is read after PickEnds returns, so CreateJunction is not called on a
    // deleted object.
    auto* dialog = new DlgContourJoin(doc);
    dialog->DeleteOnClose();
    const CmdAliveToken alive = dialog->AliveToken();
    BusyScope busy(*dialog);
    dialog->Create();
    dialog->ShowWindow(true);
    if (dialog->PickEnds(false) == 0 && alive)
        dialog->CreateJunction();
}

DlgContourJoin::DlgContourJoin(DCompTree& doc) : CmdModelessDialog(IDD, "Join two polylines", &doc), m_Doc(doc)
{
    LoadSettings();
    AddLabel(IDC_STEP1, "Click first polyline end");
    AddLabel(IDC_ARROW1, "->", VtnStyleSameRow);
    AddLabel(IDC_STEP2, "Click second polyline end", VtnStyleSameRow);
    AddLabel(IDC_ARROW2, "->", VtnStyleSameRow);
    AddLabel(IDC_STEP3, "Move control points", VtnStyleSameRow);
    AddLabel(IDC_POINTS_TEXT, "Number of point on curve:");
    AddEdit(IDC_POINTS, VtnStyleSameRow);
    AddCheckBox(IDC_PLANAR, "Make planar junction");
    AddGroupBox(IDC_CHAIN_GROUP, "Chaining option");
    AddRadio(IDC_JUNCTION_ONLY, "Build junction only", VtnStyleGroup, IDC_CHAIN_GROUP);
    AddRadio(IDC_CHAIN_ALL, "Chain all the parts", 0, IDC_CHAIN_GROUP);
    AddButton(IDOK, "OK Exit", VtnStyleDefault);
    AddButton(IDC_CONTINUE, "OK Continue", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    OnClicked(IDC_CONTINUE, [this] { OnContinue(); });
    OnChanged(IDC_POINTS, [this] { OnPointsChanged(); });
    OnClicked(IDC_PLANAR, [this] { OnPlanar(); });
}

DlgContourJoin::~DlgContourJoin() { EndInDestructor(); }

void DlgContourJoin::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    const long n = ini.Load(VtnString(u"m_NbPoint"), long(m_NbPoint), kFlags);
    // A stored count outside the range that DoDataExchange enforces falls back to 30, so 1500
    // becomes 30 and not 999.
    m_NbPoint = n >= 2 && n <= 999 ? int(n) : 30;
    m_Planar = ini.Load(VtnString(u"m_Planar"), long(m_Planar), kFlags) != 0;
    m_ChainOpt = ini.Load(VtnString(u"m_ChainOpt"), long(m_ChainOpt), kFlags) != 0;
}

void DlgContourJoin::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_NbPoint"), m_NbPoint, kFlags);
    ini.Save(VtnString(u"m_Planar"), m_Planar, kFlags);
    ini.Save(VtnString(u"m_ChainOpt"), m_ChainOpt, kFlags);
}

void DlgContourJoin::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_POINTS, m_NbPoint);
    dx.MinMax(m_NbPoint, 2, 999);
    dx.Check(IDC_PLANAR, m_Planar);
    dx.Radio(IDC_JUNCTION_ONLY, m_ChainOpt);
}

bool DlgContourJoin::OnInitDialog()
{
    // The base class fills the edit controls here; m_Updating keeps OnPointsChanged from taking
    // that for typing.
    m_Updating = true;
    VtnDialog::OnInitDialog();
    m_Updating = false;
    AddHook(m_Doc.m_LButtonDownKeys, 0, [this](CommandKey& key) {
        OnButtonDown(key.m_Key, m_Doc.Get3DCoorFromMouse(GPointDouble(key.m_X, key.m_Y, 0), 1, 0, 0));
    });
    AddHook(m_Doc.m_MouseMoveKeys, 0, [this](CommandKey& key) {
        OnMouseMove(key.m_Key, m_Doc.Get3DCoorFromMouse(GPointDouble(key.m_X, key.m_Y, 0), 1, 0, 0));
    });
    AddHook(m_Doc.m_KeyDownKeys, kDelete, [this](CommandKey&) { OnDiscard(); });
    AddHook(m_Doc.m_KeyDownKeys, kBack, [this](CommandKey&) { OnDiscard(); });
    return true;
}

void DlgContourJoin::Highlight(int id)
{
    if (!IsWindow())
        return;
    for (int label : {int(IDC_STEP1), int(IDC_STEP2), int(IDC_STEP3)}) {
        SetItemBold(label, label == id);
        SetItemTextColour(label, label == id ? kRed : kAutomatic);
    }
}

// Turns a click into one end of an open polyline. A null or closed line, one with fewer than two
// vertices, or one without a component is refused and leaves end untouched. Squared distances
// suffice to find the nearer end; with 5 vertices the index becomes 4 or 0.
bool DlgContourJoin::TakeEnd(End& end, const GPointDouble& clicked, GMultiLine* line)
{
    if (!line || line->IsClosed() || line->GetNumber() < 2)
        return false;
    DComp* comp = PolylineOwner::Find(m_Doc, line);
    if (!comp)
        return false;
    const unsigned long last = line->GetNumber() - 1;
    const GPointDouble first = *line->GetVertex(0), lastPoint = *line->GetVertex(last);
    // The last vertex wins when it is not farther than the first.
    const bool atLast = GPointDouble::DistSquare(lastPoint, clicked) <= GPointDouble::DistSquare(first, clicked);
    end.comp = comp;
    end.line = line;
    end.index = atLast ? last : 0;
    end.point = atLast ? lastPoint : first;
    return true;
}

// Loops until two different ends are known; second tells which one is awaited. A refused click, or
// code 2 or 3, asks again for the same end. Code 4 steps back from the second end to the first; at
// the first it returns 1 in continue mode and beeps otherwise. The remaining codes stop the
// command.
int DlgContourJoin::PickEnds(bool continueMode)
{
    const CmdAliveToken alive = AliveToken();
    m_HasFirst = m_HasSecond = false;
    bool second = false;
    for (;;) {
        Highlight(second ? IDC_STEP2 : IDC_STEP1);
        TableSimpleOf<GPointDouble> rubber;
        if (second)
            rubber.RecordNewElm_I(&m_First.point);
        GPointDouble clicked;
        GCompSel* pick = nullptr;
        const int code =
            m_Doc.GetEntFromClick(nullptr, 4, 4, 1, 0, second ? &rubber : nullptr, clicked, nullptr, &pick, 0, this);
        rubber.Clear();
        // Ownership is taken before the alive test, so the selection is freed even when the dialog
        // has gone.
        std::unique_ptr<GCompSel> owned(pick);
        if (!alive)
            return 2;
        if (code == 0) {
            End end;
            GMultiLine* line = pick ? pick->m_SelPolyline : nullptr;
            const GPointDouble at = pick && pick->m_ProjPoint ? *pick->m_ProjPoint : clicked;
            // The same end cannot serve twice, but the other end of the same polyline can, which
            // joins that polyline to itself.
            if (!TakeEnd(end, at, line) ||
                (second && end.line == m_First.line && end.index == m_First.index)) {
                VtnUi::MessageBeep(MB_ICONINFORMATION);
                continue;
            }
            if (!second) {
                m_First = end;
                m_HasFirst = true;
                second = true;
                continue;
            }
            m_Second = end;
            m_HasSecond = true;
            Highlight(IDC_STEP3);
            return 0;
        }
        if (code == 2 || code == 3)
            continue;
        if (code == 4) {
            if (second) {
                second = false;
                m_HasFirst = false;
                continue;
            }
            if (continueMode)
                return 1;
            VtnUi::MessageBeep(MB_ICONINFORMATION);
            continue;
        }
        Stop();
        return 2;
    }
}

// Needs both ends from PickEnds. Each end's index is reduced to a flag, 1 for the last vertex and
// 0 for the first. A construction that fails or gives fewer than two control points leaves no
// junction and beeps. The displays are built before the balls, because RebuildBalls measures the
// polygon.
void DlgContourJoin::CreateJunction()
{
    if (!m_HasFirst || !m_HasSecond)
        return;
    CmdFailure::Guard([&] {
        m_Junction = std::make_unique<UJoinLine>(*m_First.line, *m_Second.line, m_First.index != 0 ? 1L : 0L,
                                                 m_Second.index != 0 ? 1L : 0L, long(m_Planar), &m_Normal, 2.0f);
    });
    if (!m_Junction || m_Junction->GetCtrlPointNumber() < 2) {
        m_Junction.reset();
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        return;
    }
    RebuildDisplays();
    RebuildBalls();
    m_Doc.Invalidate(0);
}

// Takes the component out of the document before deleting it, so that the document keeps no
// pointer to freed memory. Null is accepted.
void DlgContourJoin::Discard(DComp*& comp)
{
    if (!comp)
        return;
    m_Doc.CompRemove(comp, 0);
    delete comp;
    comp = nullptr;
}

void DlgContourJoin::DeleteDisplays()
{
    DComp* polygon = m_Polygon;
    DComp* curve = m_Curve;
    Discard(polygon);
    Discard(curve);
    m_Polygon = nullptr;
    m_Curve = nullptr;
}

void DlgContourJoin::RebuildDisplays()
{
    DeleteDisplays();
    if (!m_Junction)
        return;
    auto* polygon = new GMultiLine();
    for (long i = 0; i < m_Junction->GetCtrlPointNumber(); ++i) {
        GPointDouble p;
        m_Junction->GetControlPoint(i, p);
        polygon->InsertLast(p, 0.0f);
    }
    m_Polygon = new DMultiLine(polygon);
    m_Polygon->SetColors(PrefGlobal.m_ColorSections);
    m_Polygon->m_LineWidth = 1.0f;
    m_Doc.m_GroupTemp->Insert(m_Polygon, 0);
    if (GMultiLine* curve = m_Junction->GetJunctionLine(long(m_NbPoint))) {
        m_Curve = new DMultiLine(curve);
        m_Curve->SetColors(DAspect::ColorReverse(PrefGlobal.m_ColorMultiLine));
        m_Doc.m_GroupTemp->Insert(m_Curve, 0);
    }
}

void DlgContourJoin::DeleteBalls()
{
    // m_Selected points to the same balls as m_Balls, so it is emptied before they are deleted.
    m_Selected.clear();
    for (DPoint*& ball : m_Balls) {
        DComp* c = ball;
        Discard(c);
    }
    m_Balls.clear();
}

void DlgContourJoin::RebuildBalls()
{
    DeleteBalls();
    if (!m_Junction || !m_Polygon)
        return;
    GPointDouble lo, hi;
    m_Polygon->m_Entity->GetBoundingBox(lo, hi);
    // The ball size follows the diagonal of the polygon's box: a diagonal of 80 gives 2.
    // Coinciding control points give 0, and the negated test catches both that and NaN.
    m_BallSize = float(std::sqrt(GPointDouble::DistSquare(lo, hi)) / 40.0);
    if (!(m_BallSize > 0.0f))
        m_BallSize = 1.0f;
    // The two end control points get no ball, so the mouse cannot pull the junction off the
    // polylines. With 5 control points the balls are named 1, 2 and 3. OnMouseMove reads the name
    // back as the index, so it must stay a plain number.
    for (long i = 1; i + 1 < m_Junction->GetCtrlPointNumber(); ++i) {
        GPointDouble p;
        m_Junction->GetControlPoint(i, p);
        auto* ball = new DPoint(p);
        ball->SetName(VtnString::FromUtf8(std::to_string(i).c_str()).m_Wide);
        ball->SetColors(1.0f, 0.1f, 0.1f);
        ball->m_PointStyle = 2;
        ball->m_PointSize = m_BallSize;
        m_Doc.m_GroupTemp->Insert(ball, 0);
        m_Balls.push_back(ball);
    }
}

void DlgContourJoin::DeleteJunction()
{
    DeleteBalls();
    DeleteDisplays();
    m_Junction.reset();
    m_HasFirst = m_HasSecond = false;
}

void DlgContourJoin::OnStop() { DeleteJunction(); }

void DlgContourJoin::Apply()
{
    if (!m_Curve || !m_Junction)
        return;
    if (IsWindow())
        UpdateData(true);
    // The curve leaves the temporary group and m_Curve is cleared; otherwise DeleteJunction below
    // would delete a curve that is now in the document.
    DMultiLine* curve = m_Curve;
    m_Doc.CompRemove(curve, 0);
    m_Curve = nullptr;
    curve->SetColors(PrefGlobal.m_ColorMultiLine);
    if (m_ChainOpt == 1) {
        TableSimpleOf<GMultiLine> parts;
        parts.RecordNewElm_I(m_First.line);
        parts.RecordNewElm_I(curve->m_Entity);
        if (m_Second.line != m_First.line)
            parts.RecordNewElm_I(m_Second.line);
        std::unique_ptr<TableSimpleOf<GMultiLine>> chained(GMultiLine::Chain(parts, 0.0f));
        parts.Clear();
        UndoScope step(m_Doc);
        m_Doc.CompMoveInTrash(m_First.comp, 0);
        if (m_Second.comp != m_First.comp)
            m_Doc.CompMoveInTrash(m_Second.comp, 0);
        for (unsigned long i = 0; chained && i < chained->m_Count; ++i) {
            GMultiLine* line = chained->GetAt(i);
            // Both ends of one polyline joined: the chain is a loop.
            const unsigned long n = line->GetNumber();
            // The doubled last vertex is dropped and the line closed. More than 3 vertices are
            // required so that at least 3 remain: 5 vertices with coincident ends become a closed
            // line of 4.
            if (m_Second.line == m_First.line && !line->IsClosed() && n > 3 &&
                GPointDouble::DistSquare(*line->GetVertex(0), *line->GetVertex(n - 1)) <=
                    Util1::AbsoluteAccuracyGetSquare()) {
                line->RemoveLast();
                if (!line->IsClosed())
                    line->Close();
            }
            auto* comp = new DMultiLine(line);
            comp->SetColors(PrefGlobal.m_ColorMultiLine);
            Name(m_Doc, *comp, IdsChainedJunction);
            m_Doc.CompInsertUndo(comp, 0, 0, 0);
        }
        if (chained)
            chained->Clear();
        // Here the curve was just an input to the chain; in the other branch it enters the
        // document and must live on.
        delete curve;
    } else {
        Name(m_Doc, *curve, IdsJunction);
        m_Doc.CompInsertUndo(curve, 0, 0, 0);
    }
    DeleteJunction();
    ++m_Made;
    m_Doc.Invalidate(0);
}

// A value that fails the exchange keeps the dialog open with the junction pending. Apply has to
// come before Stop, because OnStop drops what is pending.
void DlgContourJoin::OnOK()
{
    if (!UpdateData(true))
        return;
    Apply();
    SaveSettings();
    Stop();
}

// Inserts the pending junction, then picks the ends of the next one. The fields are validated only
// when there is a curve to insert. Result 1 from PickEnds undoes the last junction and picks
// again, result 0 builds the new one.
void DlgContourJoin::OnContinue()
{
    if (m_Curve && !UpdateData(true))
        return;
    const CmdAliveToken alive = AliveToken();
    Apply();
    SaveSettings();
    for (;;) {
        const int r = PickEnds(true);
        if (!alive)
            return;
        if (r == 1) {
            // m_Made limits the undo to junctions this dialog inserted: after two of them, two
            // Backspaces undo and a third just beeps.
            if (m_Made > 0) {
                m_Doc.Undo(false);
                --m_Made;
                m_Doc.Invalidate(0);
            } else {
                VtnUi::MessageBeep(MB_ICONINFORMATION);
            }
            continue;
        }
        if (r == 0)
            CreateJunction();
        return;
    }
}

// Follows the typing live. Text that is no number from 2 to 999 is passed over, so a lone 1 on the
// way to 15 changes nothing. The control points do not depend on the count, so the balls and their
// selection stay.
void DlgContourJoin::OnPointsChanged()
{
    if (m_Updating || !IsWindow())
        return;
    long long n = 0;
    if (!VtnUiNumberText::ParseInt(GetItemText(IDC_POINTS), n, 2, 999) || n == m_NbPoint)
        return;
    m_NbPoint = int(n);
    RebuildDisplays();
    m_Doc.Invalidate(0);
}

// Ticking the box projects the inner control points onto the plane through the first picked end
// with normal m_Normal. Clearing it does not move them back. Rebuilding the balls also empties the
// selection.
void DlgContourJoin::OnPlanar()
{
    if (!UpdateData(true))
        return;
    if (m_Planar && m_Junction && m_HasFirst) {
        for (long i = 1; i + 1 < m_Junction->GetCtrlPointNumber(); ++i) {
            GPointDouble p, on;
            m_Junction->GetControlPoint(i, p);
            Util1::ProjPtPlane(on, m_First.point, m_Normal, p);
            m_Junction->SetControlPoint(i, on);
        }
        RebuildDisplays();
        RebuildBalls();
    }
    m_Doc.Invalidate(0);
}

// The junction is gone before OnContinue runs, so Apply inserts nothing and the picking of a new
// pair starts at once.
void DlgContourJoin::OnDiscard()
{
    if (!m_Junction && !m_Curve)
        return;
    DeleteJunction();
    m_Doc.Invalidate(0);
    OnContinue();
}

// Without Ctrl the hit ball replaces the selection, with Ctrl it is added once; where balls
// overlap, the later in the list wins. A click that hits none keeps the selection, so a drag may
// start beside the balls. m_LastMouse is set in both cases as the start of the drag.
void DlgContourJoin::OnButtonDown(unsigned flags, const GPointDouble& mouse)
{
    if ((flags & (MK_SHIFT | MK_MBUTTON)) || m_Balls.empty())
        return;
    m_LastMouse = mouse;
    const GVector3 view = m_Doc.GetViewDirection();
    const GVector3 ray(-view.x, -view.y, -view.z);
    DPoint* hit = nullptr;
    for (DPoint* ball : m_Balls) {
        GCompSel pick(mouse, &ray, m_BallSize / 2.0, 0);
        if (ball->IsSelected(pick, 1, 3, 1))
            hit = ball;
    }
    if (hit) {
        if (!(flags & MK_CONTROL)) {
            for (DPoint* b : m_Selected)
                b->m_SelectionState = 0;
            m_Selected.clear();
        }
        if (std::find(m_Selected.begin(), m_Selected.end(), hit) == m_Selected.end())
            m_Selected.push_back(hit);
        hit->m_SelectionState = 2;
        m_Doc.Invalidate(0);
    } else if (m_Selected.empty()) {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
    }
}

// Moves the selected balls by the step since the last mouse position and writes their places into
// the junction. In planar mode the step is projected first, so points in the plane stay in it.
// With Alt a step of 50 becomes 0.5.
void DlgContourJoin::OnMouseMove(unsigned flags, const GPointDouble& mouse)
{
    if (!(flags & MK_LBUTTON) || (flags & (MK_RBUTTON | MK_MBUTTON)) || m_Selected.empty() || !m_Junction)
        return;
    GVector3 v(m_LastMouse, mouse);
    if (v.x == 0.0 && v.y == 0.0 && v.z == 0.0)
        return;
    if (m_Planar) {
        GVector3 onPlane;
        Util1::ProjPtPlane(onPlane, m_Normal, v);
        v = onPlane;
    }
    if (flags & MK_ALT)
        v = v * 0.01;
    m_LastMouse = mouse;
    for (DPoint* ball : m_Selected) {
        *ball += v;
        const long index = std::strtol(ball->GetName().ToUtf8().c_str(), nullptr, 10);
        GPointDouble p = *ball->m_Entity;
        m_Junction->SetControlPoint(index, p);
    }
    // The balls are moved in place and not rebuilt, since RebuildBalls would delete the ones being
    // dragged and empty m_Selected.
    RebuildDisplays();
    m_Doc.Invalidate(0);
}

namespace {

enum : int { ID_JOIN_POLYLINES = 33014 };

void OnJoinPolylines(WndChild& child) { DlgContourJoin::Command(*child.GetTree()); }

// Enabled without a selection, because the ends are picked after the command starts.
void OnUpdateJoinPolylines(WndChild&, VtnCmdUI& ui) { ui.Enable(true); }

const CommandRegistration s_JoinPolylines(ID_JOIN_POLYLINES, &OnJoinPolylines, &OnUpdateJoinPolylines);

}  // namespace
