/*
 * Turns clicks, picks and typed offsets into one coordinate system that is redrawn after each
 * change. An axis pick ends in DefineAxis, and this, a reversal or a new axis index leads to
 * RebuildSystem, which works out both axes again from their mode, data and reversal; a change of
 * origin only shifts the system through MoveOrigin. Init creates the system and has to run before
 * a pick or SetOrigin uses it. A pick waits for the user while the dialog can close, so it tests a
 * copied alive token before it touches a member again.
 */
#include "app/commands/alignment/CoorSysBuilder.h"

#include <cmath>
#include <memory>
#include <string>

#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/components/DCoorSys.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {

// COLORREF values (0x00BBGGRR).
constexpr uint32_t kRed = 0x0000FF, kCyan = 0xFFFF00, kBlue = 0xFF0000, kOlive = 0x008080, kMagenta = 0xFF00FF,
                   kOrange = 0x0080FF;

enum : int { IdsOrigin = 4240, IdsAxisPoint = 4241, IdsSegment = 4242, IdsNormal = 4243 };

const CmdTextEntry kTexts[] = {
    {IdsOrigin, "Enter the origin of the new coordinate system."},
    {IdsAxisPoint, "Enter the point to set direction vector."},
    {IdsSegment, "Click segment to set vector orientation"},
    {IdsNormal, "Click a plane or a surface to extract orientation of the normal."},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// The position in these arrays is the axis index used throughout: 0 for X, 1 for Y, 2 for Z.
const int kMainIds[3] = {CoorSysBuilder::IDC_MAIN_X, CoorSysBuilder::IDC_MAIN_Y, CoorSysBuilder::IDC_MAIN_Z};
const int kSecondIds[3] = {CoorSysBuilder::IDC_SECOND_X, CoorSysBuilder::IDC_SECOND_Y, CoorSysBuilder::IDC_SECOND_Z};
const int kOffsetIds[3] = {CoorSysBuilder::IDC_OFFSET_X, CoorSysBuilder::IDC_OFFSET_Y, CoorSysBuilder::IDC_OFFSET_Z};

GVector3 Scaled(const GVector3& v, double s) { return GVector3(v.x * s, v.y * s, v.z * s); }
GPointDouble Plus(const GPointDouble& p, const GVector3& v) { return GPointDouble(p.x + v.x, p.y + v.y, p.z + v.z); }

// A zero vector comes back unchanged instead of being divided by zero, so the result is not always
// of unit length.
GVector3 Normed(const GVector3& v)
{
    const double n = std::sqrt(v.SquareNorm());
    return n > 0.0 ? Scaled(v, 1.0 / n) : v;
}

}  // namespace

CoorSysBuilder::CoorSysBuilder(DCompTree& doc, VtnDialog& dialog) : m_Doc(doc), m_Dialog(dialog) {}

// The system leaves the document before it is deleted, so that the document keeps no pointer to
// freed memory. After Release there is nothing left to remove here.
CoorSysBuilder::~CoorSysBuilder()
{
    if (m_Built) {
        m_Doc.CompRemove(m_Built, 0);
        delete m_Built;
    }
}

// The system is not taken out of the document: whoever receives it must both remove or place it
// and delete it.
DCoorSys* CoorSysBuilder::Release()
{
    DCoorSys* built = m_Built;
    m_Built = nullptr;
    return built;
}

void CoorSysBuilder::BeforeChange()
{
    if (m_BeforeChange)
        m_BeforeChange();
}

void CoorSysBuilder::AddControls()
{
    VtnDialog& d = m_Dialog;
    d.AddGroupBox(IDC_MAIN_GROUP, "");
    d.AddLabel(IDC_MAIN_LABEL, "Main axis", 0, IDC_MAIN_GROUP);
    d.AddRadio(IDC_MAIN_X, "X", VtnStyleGroup | VtnStyleSameRow, IDC_MAIN_GROUP);
    d.AddRadio(IDC_MAIN_Y, "Y", VtnStyleSameRow, IDC_MAIN_GROUP);
    d.AddRadio(IDC_MAIN_Z, "Z", VtnStyleSameRow, IDC_MAIN_GROUP);
    d.AddButton(IDC_MAIN_SEGMENT, "Click a segment", 0, IDC_MAIN_GROUP);
    d.AddButton(IDC_MAIN_POINT, "Click a point", VtnStyleSameRow, IDC_MAIN_GROUP);
    d.AddButton(IDC_MAIN_NORMAL, "Click a normal", VtnStyleSameRow, IDC_MAIN_GROUP);
    d.AddButton(IDC_MAIN_REVERSE, "Reverse", VtnStyleSameRow, IDC_MAIN_GROUP);
    d.AddGroupBox(IDC_SECOND_GROUP, "");
    d.AddLabel(IDC_SECOND_LABEL, "Second axis", 0, IDC_SECOND_GROUP);
    d.AddRadio(IDC_SECOND_X, "X", VtnStyleGroup | VtnStyleSameRow, IDC_SECOND_GROUP);
    d.AddRadio(IDC_SECOND_Y, "Y", VtnStyleSameRow, IDC_SECOND_GROUP);
    d.AddRadio(IDC_SECOND_Z, "Z", VtnStyleSameRow, IDC_SECOND_GROUP);
    d.AddButton(IDC_SECOND_SEGMENT, "Click a segment", 0, IDC_SECOND_GROUP);
    d.AddButton(IDC_SECOND_POINT, "Click a point", VtnStyleSameRow, IDC_SECOND_GROUP);
    d.AddButton(IDC_SECOND_NORMAL, "Click a normal", VtnStyleSameRow, IDC_SECOND_GROUP);
    d.AddButton(IDC_SECOND_REVERSE, "Reverse", VtnStyleSameRow, IDC_SECOND_GROUP);
    d.AddGroupBox(IDC_ORIGIN_GROUP, "Change the origin");
    d.AddButton(IDC_ORIGIN_POINT, "Click a point", 0, IDC_ORIGIN_GROUP);
    const int labels[3] = {IDC_LABEL_X, IDC_LABEL_Y, IDC_LABEL_Z};
    const char* names[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        d.AddLabel(labels[i], names[i], VtnStyleSameRow, IDC_ORIGIN_GROUP);
        d.AddEdit(kOffsetIds[i], VtnStyleSameRow, IDC_ORIGIN_GROUP);
    }
    d.AddLabel(IDC_PROMPT, "", VtnStyleGrow);
}

// The handlers capture this, so the builder must live as long as the dialog can call them. In the
// loop, axis 0 is the main axis and axis 1 the second, the same numbering as in m_Mode, m_Data and
// m_Reversed.
void CoorSysBuilder::Bind(std::function<void()> beforeChange, CmdAliveToken alive)
{
    m_BeforeChange = std::move(beforeChange);
    m_Alive = std::move(alive);
    VtnDialog& d = m_Dialog;
    for (int axis = 0; axis < 2; ++axis) {
        d.OnClicked(axis ? IDC_SECOND_SEGMENT : IDC_MAIN_SEGMENT, [this, axis] { PickSegment(axis); });
        d.OnClicked(axis ? IDC_SECOND_POINT : IDC_MAIN_POINT, [this, axis] { PickAxisPoint(axis); });
        d.OnClicked(axis ? IDC_SECOND_NORMAL : IDC_MAIN_NORMAL, [this, axis] { PickNormal(axis); });
        d.OnClicked(axis ? IDC_SECOND_REVERSE : IDC_MAIN_REVERSE, [this, axis] { OnReverseAxis(axis); });
    }
    for (int i = 0; i < 3; ++i) {
        d.OnClicked(kMainIds[i], [this] { OnMainAxisIndex(); });
        d.OnClicked(kSecondIds[i], [this] { OnSecondAxisIndex(); });
        d.OnChanged(kOffsetIds[i], [this, i] { OnOriginOffset(i); });
    }
    d.OnClicked(IDC_ORIGIN_POINT, [this] { PickOrigin(); });
}

void CoorSysBuilder::Exchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_MAIN_X, m_MainIndex);
    dx.Radio(IDC_SECOND_X, m_SecondIndex);
    dx.Text(IDC_PROMPT, m_Prompt);
}

void CoorSysBuilder::Init(const DCoorSys* reference)
{
    VtnDialog& d = m_Dialog;
    // The edits are filled while m_Built is still null. Should that raise a change notice,
    // OnOriginOffset returns at once.
    for (int id : kOffsetIds)
        d.SetItemText(id, "0");
    d.SetItemTextColour(IDC_PROMPT, kRed);
    d.SetItemBold(IDC_PROMPT, true);
    d.SetItemBold(IDC_ORIGIN_POINT, true);
    d.SetItemFaceColour(IDC_ORIGIN_POINT, kCyan);
    for (int id : {int(IDC_ORIGIN_GROUP), int(IDC_LABEL_X), int(IDC_LABEL_Y), int(IDC_LABEL_Z)}) {
        d.SetItemTextColour(id, kBlue);
        d.SetItemBold(id, true);
    }
    for (int id : {int(IDC_MAIN_X), int(IDC_MAIN_Y), int(IDC_MAIN_Z), int(IDC_MAIN_LABEL)}) {
        d.SetItemTextColour(id, kOlive);
        d.SetItemBold(id, true);
    }
    for (int id : {int(IDC_MAIN_SEGMENT), int(IDC_MAIN_POINT), int(IDC_MAIN_REVERSE), int(IDC_MAIN_NORMAL)})
        d.SetItemTextColour(id, kOlive);
    d.SetItemBold(IDC_MAIN_NORMAL, true);
    for (int id : {int(IDC_SECOND_X), int(IDC_SECOND_Y), int(IDC_SECOND_Z), int(IDC_SECOND_LABEL)}) {
        d.SetItemTextColour(id, kMagenta);
        d.SetItemBold(id, true);
    }
    for (int id : {int(IDC_SECOND_SEGMENT), int(IDC_SECOND_POINT), int(IDC_SECOND_NORMAL), int(IDC_SECOND_REVERSE)})
        d.SetItemTextColour(id, kMagenta);
    d.SetItemBold(IDC_SECOND_SEGMENT, true);

    m_Built = reference ? new DCoorSys(*reference) : new DCoorSys();
    // It is drawn, never the document's active system.
    m_Built->m_AutoActivate = 0;
    // This copy is taken before any rebuild, because RebuildSystem overwrites the axes of m_Built.
    // An axis in the AxisInitial mode is always read from the copy, so going through several
    // indices does not add one change to another.
    m_Initial = std::make_unique<DCoorSys>(*m_Built);
    m_Initial->m_AutoActivate = 0;
    m_Built->m_AxisLength = 3.0f;
    m_Built->m_StipplePattern = 255;
    m_Built->m_LineWidth = 3.0f;
    m_Built->m_ShowArrows = 1;
    // Needs m_Built and m_Initial, since it ends in RebuildSystem; it also disables the
    // second-axis button that equals the main axis from the start.
    OnMainAxisIndex();
    m_Doc.m_GroupTemp->Insert(m_Built, 0);
    m_Doc.Invalidate(0);
}

void CoorSysBuilder::ShowPrompt(const std::string& text)
{
    m_Prompt = text;
    m_Dialog.SetItemText(IDC_PROMPT, text);
}

// The result keeps its length and may be zero, for instance when the picked point is the origin
// itself. With the origin at (4, 0, 0), an axis towards (10, 0, 0) gives (6, 0, 0), or (-6, 0, 0)
// when reversed.
GVector3 CoorSysBuilder::AxisDirection(int axis) const
{
    const int index = axis ? m_SecondIndex : m_MainIndex;
    GVector3 v;
    switch (m_Mode[axis]) {
    case AxisToPoint: {
        const GPointDouble o = m_Built->Origin();
        v = GVector3(m_Data[axis].x - o.x, m_Data[axis].y - o.y, m_Data[axis].z - o.z);
        break;
    }
    case AxisVector: v = GVector3(m_Data[axis].x, m_Data[axis].y, m_Data[axis].z); break;
    default: v = m_Initial->Axis(index); break;
    }
    return m_Reversed[axis] ? Scaled(v, -1.0) : v;
}

void CoorSysBuilder::RebuildSystem()
{
    if (!m_Built)
        return;
    BeforeChange();
    // Back to the last picked origin.
    GPointDouble origin = m_Built->Origin();
    // A typed offset has moved the origin by its negative along the axis, so adding it gives the
    // picked origin back. With the origin picked at (10, 0, 0) and 2 typed for X, the origin
    // stands at (8, 0, 0) and returns to (10, 0, 0) here. If X then turns to the world's Y, the
    // last step of this method puts it at (10, -2, 0).
    for (int i = 0; i < 3; ++i)
        if (m_Offsets[i] != 0.0)
            origin = Plus(origin, Scaled(m_Built->Axis(i), m_Offsets[i]));
    // Has to come before AxisDirection, which measures an axis towards a point from the origin
    // that m_Built holds.
    m_Built->Init(origin);
    GVector3 v1 = AxisDirection(0), v2 = AxisDirection(1);
    int index1 = m_MainIndex, index2 = m_SecondIndex;
    // Unit vectors make the cross product depend on the angle alone, so one tolerance fits a short
    // segment and a long one. A zero direction also counts as parallel here.
    if (m_Mode[0] == AxisInitial || m_Mode[1] == AxisInitial) {
        v1 = Normed(v1);
        v2 = Normed(v2);
        if ((v1 ^ v2).SquareNorm() < Util1::AbsoluteAccuracyGetSquare()) {
            // Parallel: the unchanged axis gives way to another initial one.
            if (m_Mode[0] != AxisInitial) {
                // Finds the index that is neither the main nor the second one. With main 0 and
                // second 1, d is 2 at once; with main 0 and second 2, d is first 0, which is
                // taken, and then (2 + 2) % 3 = 1.
                int d = (m_SecondIndex + 1) % 3;
                if (d == m_MainIndex)
                    d = (m_SecondIndex + 2) % 3;
                v2 = m_Initial->Axis(d);
                if (m_Reversed[1])
                    v2 = Scaled(v2, -1.0);
                index2 = d;
            } else {
                // The same search with the roles exchanged: main 0 and second 1 give first 1,
                // which is taken, and then 2.
                int c = (m_MainIndex + 1) % 3;
                if (c == m_SecondIndex)
                    c = (m_MainIndex + 2) % 3;
                v1 = m_Initial->Axis(c);
                if (m_Reversed[0])
                    v1 = Scaled(v1, -1.0);
                index1 = c;
            }
        }
    }
    m_Built->Init(origin, v1, index1, v2, index2);
    for (uint32_t& c : m_Built->m_AxisColors)
        c = kOrange;
    // The colours follow the chosen buttons, even if another initial axis stood in above, so that
    // they match the olive and magenta controls of the dialog.
    m_Built->m_AxisColors[m_MainIndex] = kOlive;
    m_Built->m_AxisColors[m_SecondIndex] = kMagenta;
    m_Built->DeleteDisplayList();
    // The typed offsets again, along the new axes.
    for (int i = 0; i < 3; ++i)
        if (m_Offsets[i] != 0.0)
            origin = Plus(origin, Scaled(m_Built->Axis(i), -m_Offsets[i]));
    m_Built->Init(origin);
    m_Doc.Invalidate(0);
}

// Points that define an axis travel with the origin, so the difference between the two, and with
// it the direction, is unchanged by the move.
void CoorSysBuilder::MoveOrigin(const GVector3& by)
{
    for (int axis = 0; axis < 2; ++axis)
        if (m_Mode[axis] == AxisToPoint)
            m_Data[axis] = Plus(m_Data[axis], by);
    m_Built->Init(Plus(m_Built->Origin(), by));
    m_Built->DeleteDisplayList();
}

// Text that is not a number counts as 0. Only the difference to the offset already applied is
// moved: going from 2 to 5 shifts the origin by -3 along the axis. The sign is such that the
// picked origin ends up with the typed value as its coordinate in the shifted system.
void CoorSysBuilder::OnOriginOffset(int axis)
{
    if (!m_Built || !m_Dialog.IsWindow())
        return;
    double v = 0.0;
    if (!VtnUiNumberText::ParseReal(m_Dialog.GetItemText(kOffsetIds[axis]), v))
        v = 0.0;
    if (v == m_Offsets[axis])
        return;
    BeforeChange();
    MoveOrigin(Scaled(m_Built->Axis(axis), m_Offsets[axis] - v));
    m_Offsets[axis] = v;
    m_Doc.Invalidate(0);
}

void CoorSysBuilder::SetOrigin(const GPointDouble& p)
{
    BeforeChange();
    const GPointDouble o = m_Built->Origin();
    MoveOrigin(GVector3(p.x - o.x, p.y - o.y, p.z - o.z));
    for (int i = 0; i < 3; ++i) {
        // The stored offset is cleared before the text, so that a change notice from the edit
        // finds equal values and does not move the origin again.
        m_Offsets[i] = 0.0;
        m_Dialog.SetItemText(kOffsetIds[i], "0");
    }
    m_Doc.Invalidate(0);
}

// A new definition starts unreversed; a reversal made for the former direction would otherwise
// turn the new pick round.
void CoorSysBuilder::DefineAxis(int axis, int mode, const GPointDouble& data)
{
    m_Mode[axis] = mode;
    m_Data[axis] = data;
    m_Reversed[axis] = false;
    RebuildSystem();
}

void CoorSysBuilder::OnReverseAxis(int axis)
{
    m_Reversed[axis] = !m_Reversed[axis];
    RebuildSystem();
}

void CoorSysBuilder::OnMainAxisIndex()
{
    m_Dialog.UpdateData(true);
    for (int i = 0; i < 3; ++i)
        m_Dialog.EnableItem(kSecondIds[i], i != m_MainIndex);
    // The two axes must differ. If the new main axis is the present second one, the second becomes
    // X when the main is Y, and Y in the other cases. The dialog is then written back so that its
    // buttons show the change.
    if (m_SecondIndex == m_MainIndex) {
        m_SecondIndex = m_MainIndex == 1 ? 0 : 1;
        m_Dialog.UpdateData(false);
    }
    RebuildSystem();
}

void CoorSysBuilder::OnSecondAxisIndex()
{
    m_Dialog.UpdateData(true);
    RebuildSystem();
}

bool CoorSysBuilder::AskPoint(const std::string& prompt, GPointDouble& p)
{
    // The token is copied to the stack because the builder may be gone when GetPoint returns;
    // reading m_Alive at that point would touch freed memory.
    const CmdAliveToken token = m_Alive;
    ShowPrompt(prompt);
    auto* input = new DlgPoint(&m_Doc);
    input->AttachDialog(&m_Dialog);
    const int status = input->GetPoint(p, nullptr, nullptr, 1, 0);
    // A closed input has deleted itself.
    if (status != DlgPoint::Deleted)
        delete input;
    if (!token.Alive())
        return false;
    ShowPrompt("");
    return status == DlgPoint::PointGiven;
}

void CoorSysBuilder::PickOrigin()
{
    GPointDouble p;
    if (AskPoint(Text(IdsOrigin), p))
        SetOrigin(p);
}

void CoorSysBuilder::PickAxisPoint(int axis)
{
    // Runs before the input starts and again in RebuildSystem, so a pick that is given up has also
    // gone through it.
    BeforeChange();
    GPointDouble p;
    if (AskPoint(Text(IdsAxisPoint), p))
        DefineAxis(axis, AxisToPoint, p);
}

void CoorSysBuilder::PickSegment(int axis)
{
    const CmdAliveToken alive = m_Alive;
    BeforeChange();
    ShowPrompt(Text(IdsSegment));
    GPointDouble point;
    GCompSel* pick = nullptr;
    const int result = m_Doc.GetEntFromClick(nullptr, 2, 4, 1, 0, nullptr, point, nullptr, &pick, 1, &m_Dialog);
    const std::unique_ptr<GCompSel> owned(pick);
    if (!alive)
        return;
    ShowPrompt("");
    if (result != 0 || !pick || !pick->m_SelPolyline || pick->m_SelPolyline->GetNumber() < 2)
        return;
    const GMultiLine* line = pick->m_SelPolyline;
    // Segment i runs from vertex i to vertex i + 1, so the last valid index is two below the
    // vertex count. On a line of 4 vertices a picked index of 3 is brought back to 2, and a
    // negative one to 0.
    long i = pick->m_SelIndex < 0 ? 0 : pick->m_SelIndex;
    if (i >= static_cast<long>(line->GetNumber()) - 1)
        i = static_cast<long>(line->GetNumber()) - 2;
    const GVertex* a = line->GetVertex(static_cast<unsigned long>(i));
    const GVertex* b = line->GetVertex(static_cast<unsigned long>(i + 1));
    DefineAxis(axis, AxisVector, GPointDouble(b->x - a->x, b->y - a->y, b->z - a->z));
}

void CoorSysBuilder::PickNormal(int axis)
{
    const CmdAliveToken alive = m_Alive;
    BeforeChange();
    // Asks again, after a beep, as long as the picked line or triangle yields no usable normal.
    // Giving up, or picking something that is neither, leaves the axis as it was.
    for (;;) {
        ShowPrompt(Text(IdsNormal));
        GPointDouble point;
        GCompSel* pick = nullptr;
        const int result = m_Doc.GetEntFromClick(nullptr, 2, 7, 1, 0, nullptr, point, nullptr, &pick, 1, &m_Dialog);
        const std::unique_ptr<GCompSel> owned(pick);
        if (!alive)
            return;
        ShowPrompt("");
        if (result != 0 || !pick)
            return;
        GVector3 normal;
        bool found = false;
        if (pick->m_SelPolyline) {
            GPointDouble origin;
            found = pick->m_SelPolyline->GetNormal(normal, origin) != 2 && normal.SquareNorm() > 0.0;
        } else if (pick->m_SelTriangle) {
            normal = pick->m_SelTriangle->GetNormal(1);
            found = normal.SquareNorm() > 0.0;
        } else {
            return;
        }
        if (!found) {
            VtnUi::MessageBeep(MB_ICONINFORMATION);
            continue;
        }
        DefineAxis(axis, AxisVector, GPointDouble(normal.x, normal.y, normal.z));
        return;
    }
}

