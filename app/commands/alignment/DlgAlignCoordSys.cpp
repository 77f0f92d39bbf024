#include "app/commands/alignment/DlgAlignCoordSys.h"

#include <cmath>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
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
#include "scene/annotation/DlgPoint.h"
#include "scene/components/DCoorSys.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

namespace {

const char16_t* const kSection = u"DlgAlignCoordSys";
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

const int kMainIds[3] = {DlgAlignCoordSys::IDC_MAIN_X, DlgAlignCoordSys::IDC_MAIN_Y, DlgAlignCoordSys::IDC_MAIN_Z};
const int kSecondIds[3] = {DlgAlignCoordSys::IDC_SECOND_X, DlgAlignCoordSys::IDC_SECOND_Y,
                           DlgAlignCoordSys::IDC_SECOND_Z};
const int kOffsetIds[3] = {DlgAlignCoordSys::IDC_OFFSET_X, DlgAlignCoordSys::IDC_OFFSET_Y,
                           DlgAlignCoordSys::IDC_OFFSET_Z};

GVector3 Scaled(const GVector3& v, double s) { return GVector3(v.x * s, v.y * s, v.z * s); }
GPointDouble Plus(const GPointDouble& p, const GVector3& v) { return GPointDouble(p.x + v.x, p.y + v.y, p.z + v.z); }

GVector3 Normed(const GVector3& v)
{
    const double n = std::sqrt(v.SquareNorm());
    return n > 0.0 ? Scaled(v, 1.0 / n) : v;
}

}  // namespace

std::unique_ptr<DlgAlignCoordSys> DlgAlignCoordSys::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgAlignCoordSys>(doc);
    dialog->OpenModeless();
    return dialog;
}

DlgAlignCoordSys::DlgAlignCoordSys(DCompTree& doc)
    : VtnDialog(IDD, "Align Coordinate System"),
      CmdNonMod(&doc),
      m_Frame(doc, *this, kSection, TransformFrame::MatrixFile | TransformFrame::CoordSys),
      m_Doc(doc),
      m_Reference(doc.m_ActiveCoorSys)
{
    LoadSettings();
    AddGroupBox(IDC_MAIN_GROUP, "");
    AddLabel(IDC_MAIN_LABEL, "Main axis", 0, IDC_MAIN_GROUP);
    AddRadio(IDC_MAIN_X, "X", VtnStyleGroup | VtnStyleSameRow, IDC_MAIN_GROUP);
    AddRadio(IDC_MAIN_Y, "Y", VtnStyleSameRow, IDC_MAIN_GROUP);
    AddRadio(IDC_MAIN_Z, "Z", VtnStyleSameRow, IDC_MAIN_GROUP);
    AddButton(IDC_MAIN_SEGMENT, "Click a segment", 0, IDC_MAIN_GROUP);
    AddButton(IDC_MAIN_POINT, "Click a point", VtnStyleSameRow, IDC_MAIN_GROUP);
    AddButton(IDC_MAIN_NORMAL, "Click a normal", VtnStyleSameRow, IDC_MAIN_GROUP);
    AddButton(IDC_MAIN_REVERSE, "Reverse", VtnStyleSameRow, IDC_MAIN_GROUP);
    AddGroupBox(IDC_SECOND_GROUP, "");
    AddLabel(IDC_SECOND_LABEL, "Second axis", 0, IDC_SECOND_GROUP);
    AddRadio(IDC_SECOND_X, "X", VtnStyleGroup | VtnStyleSameRow, IDC_SECOND_GROUP);
    AddRadio(IDC_SECOND_Y, "Y", VtnStyleSameRow, IDC_SECOND_GROUP);
    AddRadio(IDC_SECOND_Z, "Z", VtnStyleSameRow, IDC_SECOND_GROUP);
    AddButton(IDC_SECOND_SEGMENT, "Click a segment", 0, IDC_SECOND_GROUP);
    AddButton(IDC_SECOND_POINT, "Click a point", VtnStyleSameRow, IDC_SECOND_GROUP);
    AddButton(IDC_SECOND_NORMAL, "Click a normal", VtnStyleSameRow, IDC_SECOND_GROUP);
    AddButton(IDC_SECOND_REVERSE, "Reverse", VtnStyleSameRow, IDC_SECOND_GROUP);
    AddGroupBox(IDC_ORIGIN_GROUP, "Change the origin");
    AddButton(IDC_ORIGIN_POINT, "Click a point", 0, IDC_ORIGIN_GROUP);
    const int labels[3] = {IDC_LABEL_X, IDC_LABEL_Y, IDC_LABEL_Z};
    const char* names[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        AddLabel(labels[i], names[i], VtnStyleSameRow, IDC_ORIGIN_GROUP);
        AddEdit(kOffsetIds[i], VtnStyleSameRow, IDC_ORIGIN_GROUP);
    }
    AddLabel(IDC_PROMPT, "", VtnStyleGrow);
    m_Frame.AddMatrixControls();
    m_Frame.AddCoordSysControls();
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDC_PREVIEW, "Preview", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);

    m_Frame.Bind({});
    for (int axis = 0; axis < 2; ++axis) {
        OnClicked(axis ? IDC_SECOND_SEGMENT : IDC_MAIN_SEGMENT, [this, axis] { PickSegment(axis); });
        OnClicked(axis ? IDC_SECOND_POINT : IDC_MAIN_POINT, [this, axis] { PickAxisPoint(axis); });
        OnClicked(axis ? IDC_SECOND_NORMAL : IDC_MAIN_NORMAL, [this, axis] { PickNormal(axis); });
        OnClicked(axis ? IDC_SECOND_REVERSE : IDC_MAIN_REVERSE, [this, axis] { OnReverseAxis(axis); });
    }
    for (int i = 0; i < 3; ++i) {
        OnClicked(kMainIds[i], [this] { OnMainAxisIndex(); });
        OnClicked(kSecondIds[i], [this] { OnSecondAxisIndex(); });
        OnChanged(kOffsetIds[i], [this, i] { OnOriginOffset(i); });
    }
    OnClicked(IDC_ORIGIN_POINT, [this] { PickOrigin(); });
    OnClicked(IDC_PREVIEW, [this] {
        if (!OnPreview())
            StopCommand();
    });
}

DlgAlignCoordSys::~DlgAlignCoordSys()
{
    m_DeleteOnClose = false;
    Close();
    if (m_Built) {
        m_Doc.CompRemove(m_Built, 0);
        delete m_Built;
        m_Built = nullptr;
    }
}

void DlgAlignCoordSys::LoadSettings() { m_Frame.LoadMatrixSettings(); }

void DlgAlignCoordSys::OpenModeless()
{
    Create();
    ShowWindow(true);
    m_Frame.TakeSelection();
    m_Frame.UpdateSaveMatrixText();
    m_Frame.OnUpdateCoordSysCheck();
}

bool DlgAlignCoordSys::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    for (int id : kOffsetIds)
        SetItemText(id, "0");
    SetItemTextColour(IDC_PROMPT, kRed);
    SetItemBold(IDC_PROMPT, true);
    SetItemBold(IDC_ORIGIN_POINT, true);
    SetItemFaceColour(IDC_ORIGIN_POINT, kCyan);
    for (int id : {int(IDC_ORIGIN_GROUP), int(IDC_LABEL_X), int(IDC_LABEL_Y), int(IDC_LABEL_Z)}) {
        SetItemTextColour(id, kBlue);
        SetItemBold(id, true);
    }
    for (int id : {int(IDC_MAIN_X), int(IDC_MAIN_Y), int(IDC_MAIN_Z), int(IDC_MAIN_LABEL)}) {
        SetItemTextColour(id, kOlive);
        SetItemBold(id, true);
    }
    for (int id : {int(IDC_MAIN_SEGMENT), int(IDC_MAIN_POINT), int(IDC_MAIN_REVERSE), int(IDC_MAIN_NORMAL)})
        SetItemTextColour(id, kOlive);
    SetItemBold(IDC_MAIN_NORMAL, true);
    for (int id : {int(IDC_SECOND_X), int(IDC_SECOND_Y), int(IDC_SECOND_Z), int(IDC_SECOND_LABEL)}) {
        SetItemTextColour(id, kMagenta);
        SetItemBold(id, true);
    }
    for (int id : {int(IDC_SECOND_SEGMENT), int(IDC_SECOND_POINT), int(IDC_SECOND_NORMAL), int(IDC_SECOND_REVERSE)})
        SetItemTextColour(id, kMagenta);
    SetItemBold(IDC_SECOND_SEGMENT, true);

    m_Built = m_Reference ? new DCoorSys(*m_Reference) : new DCoorSys();
    // It is drawn, never the document's active system.
    m_Built->m_AutoActivate = 0;
    m_Initial = std::make_unique<DCoorSys>(*m_Built);
    m_Initial->m_AutoActivate = 0;
    m_Built->m_AxisLength = 3.0f;
    m_Built->m_StipplePattern = 255;
    m_Built->m_LineWidth = 3.0f;
    m_Built->m_ShowArrows = 1;
    OnMainAxisIndex();
    m_Doc.m_GroupTemp->Insert(m_Built, 0);
    m_Doc.Invalidate(0);
    m_Frame.m_DeleteText = GetItemText(TransformFrame::IDC_DELETE_COORDSYS);
    return true;
}

void DlgAlignCoordSys::DoDataExchange(VtnDataExchange& dx)
{
    m_Frame.Exchange(dx);
    dx.Radio(IDC_MAIN_X, m_MainIndex);
    dx.Radio(IDC_SECOND_X, m_SecondIndex);
    dx.Text(IDC_PROMPT, m_Prompt);
}

void DlgAlignCoordSys::ShowPrompt(const std::string& text)
{
    m_Prompt = text;
    SetItemText(IDC_PROMPT, text);
}

void DlgAlignCoordSys::CancelPreview()
{
    if (m_Frame.m_ResultComps.m_Count > 0)
        for (unsigned long i = 0; i < m_Frame.m_SelComps.m_Count; ++i)
            m_Frame.m_SelComps.GetAt(i)->SetVisible(false, nullptr);
    m_Frame.CancelPreview();
    // Shown as a component, not as the active system.
    if (m_Built)
        m_Built->DComp::SetVisible(false, nullptr);
}

GVector3 DlgAlignCoordSys::AxisDirection(int axis) const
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

void DlgAlignCoordSys::RebuildSystem()
{
    if (!m_Built)
        return;
    CancelPreview();
    // Back to the last picked origin.
    GPointDouble origin = m_Built->Origin();
    for (int i = 0; i < 3; ++i)
        if (m_Offsets[i] != 0.0)
            origin = Plus(origin, Scaled(m_Built->Axis(i), m_Offsets[i]));
    m_Built->Init(origin);
    GVector3 v1 = AxisDirection(0), v2 = AxisDirection(1);
    int index1 = m_MainIndex, index2 = m_SecondIndex;
    if (m_Mode[0] == AxisInitial || m_Mode[1] == AxisInitial) {
        v1 = Normed(v1);
        v2 = Normed(v2);
        if ((v1 ^ v2).SquareNorm() < Util1::AbsoluteAccuracyGetSquare()) {
            // Parallel: the unchanged axis gives way to another initial one.
            if (m_Mode[0] != AxisInitial) {
                int d = (m_SecondIndex + 1) % 3;
                if (d == m_MainIndex)
                    d = (m_SecondIndex + 2) % 3;
                v2 = m_Initial->Axis(d);
                if (m_Reversed[1])
                    v2 = Scaled(v2, -1.0);
                index2 = d;
            } else {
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

void DlgAlignCoordSys::MoveOrigin(const GVector3& by)
{
    for (int axis = 0; axis < 2; ++axis)
        if (m_Mode[axis] == AxisToPoint)
            m_Data[axis] = Plus(m_Data[axis], by);
    m_Built->Init(Plus(m_Built->Origin(), by));
    m_Built->DeleteDisplayList();
}

void DlgAlignCoordSys::OnOriginOffset(int axis)
{
    if (!m_Built || !IsWindow())
        return;
    double v = 0.0;
    if (!VtnUiNumberText::ParseReal(GetItemText(kOffsetIds[axis]), v))
        v = 0.0;
    if (v == m_Offsets[axis])
        return;
    CancelPreview();
    MoveOrigin(Scaled(m_Built->Axis(axis), m_Offsets[axis] - v));
    m_Offsets[axis] = v;
    m_Doc.Invalidate(0);
}

void DlgAlignCoordSys::SetOrigin(const GPointDouble& p)
{
    CancelPreview();
    const GPointDouble o = m_Built->Origin();
    MoveOrigin(GVector3(p.x - o.x, p.y - o.y, p.z - o.z));
    for (int i = 0; i < 3; ++i) {
        m_Offsets[i] = 0.0;
        SetItemText(kOffsetIds[i], "0");
    }
    m_Doc.Invalidate(0);
}

void DlgAlignCoordSys::DefineAxis(int axis, int mode, const GPointDouble& data)
{
    m_Mode[axis] = mode;
    m_Data[axis] = data;
    m_Reversed[axis] = false;
    RebuildSystem();
}

void DlgAlignCoordSys::OnReverseAxis(int axis)
{
    m_Reversed[axis] = !m_Reversed[axis];
    RebuildSystem();
}

void DlgAlignCoordSys::OnMainAxisIndex()
{
    UpdateData(true);
    for (int i = 0; i < 3; ++i)
        EnableItem(kSecondIds[i], i != m_MainIndex);
    if (m_SecondIndex == m_MainIndex) {
        m_SecondIndex = m_MainIndex == 1 ? 0 : 1;
        UpdateData(false);
    }
    RebuildSystem();
}

void DlgAlignCoordSys::OnSecondAxisIndex()
{
    UpdateData(true);
    RebuildSystem();
}

bool DlgAlignCoordSys::AskPoint(const std::string& prompt, GPointDouble& p, bool& alive)
{
    const CmdAliveToken token = AliveToken();
    ShowPrompt(prompt);
    auto* input = new DlgPoint(&m_Doc);
    input->AttachDialog(this);
    const int status = input->GetPoint(p, nullptr, nullptr, 1, 0);
    // A closed input has deleted itself.
    if (status != DlgPoint::Deleted)
        delete input;
    alive = token.Alive();
    if (!alive)
        return false;
    ShowPrompt("");
    return status == DlgPoint::PointGiven;
}

void DlgAlignCoordSys::PickOrigin()
{
    GPointDouble p;
    bool alive = true;
    if (AskPoint(Text(IdsOrigin), p, alive))
        SetOrigin(p);
}

void DlgAlignCoordSys::PickAxisPoint(int axis)
{
    CancelPreview();
    GPointDouble p;
    bool alive = true;
    if (AskPoint(Text(IdsAxisPoint), p, alive))
        DefineAxis(axis, AxisToPoint, p);
}

void DlgAlignCoordSys::PickSegment(int axis)
{
    const CmdAliveToken alive = AliveToken();
    CancelPreview();
    ShowPrompt(Text(IdsSegment));
    GPointDouble point;
    GCompSel* pick = nullptr;
    const int result = m_Doc.GetEntFromClick(nullptr, 2, 4, 1, 0, nullptr, point, nullptr, &pick, 1, this);
    const std::unique_ptr<GCompSel> owned(pick);
    if (!alive)
        return;
    ShowPrompt("");
    if (result != 0 || !pick || !pick->m_SelPolyline || pick->m_SelPolyline->GetNumber() < 2)
        return;
    const GMultiLine* line = pick->m_SelPolyline;
    long i = pick->m_SelIndex < 0 ? 0 : pick->m_SelIndex;
    if (i >= static_cast<long>(line->GetNumber()) - 1)
        i = static_cast<long>(line->GetNumber()) - 2;
    const GVertex* a = line->GetVertex(static_cast<unsigned long>(i));
    const GVertex* b = line->GetVertex(static_cast<unsigned long>(i + 1));
    DefineAxis(axis, AxisVector, GPointDouble(b->x - a->x, b->y - a->y, b->z - a->z));
}

void DlgAlignCoordSys::PickNormal(int axis)
{
    const CmdAliveToken alive = AliveToken();
    CancelPreview();
    for (;;) {
        ShowPrompt(Text(IdsNormal));
        GPointDouble point;
        GCompSel* pick = nullptr;
        const int result = m_Doc.GetEntFromClick(nullptr, 2, 7, 1, 0, nullptr, point, nullptr, &pick, 1, this);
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

Matrix3x4 DlgAlignCoordSys::Transform() const
{
    if (!m_Built)
        return Matrix3x4();
    if (m_Reference)
        return m_Reference->m_LocalToWorld * m_Built->m_WorldToLocal;
    return m_Built->m_WorldToLocal;
}

bool DlgAlignCoordSys::OnPreview()
{
    if (!UpdateData(true))
        return true;
    CancelPreview();
    return CmdFailure::Guard([&] {
        const Matrix3x4 t = Transform();
        TableSimpleOf<DComp>& results = m_Frame.m_ResultComps;
        for (unsigned long i = 0; i < m_Frame.m_SelComps.m_Count; ++i)
            results.RecordNewElm_I(m_Frame.m_SelComps.GetAt(i)->GetCopy());
        for (unsigned long i = 0; i < results.m_Count; ++i) {
            DComp* copy = results.GetAt(i);
            *copy *= t;
            m_Doc.m_GroupTemp->Insert(copy, 0);
            m_Frame.m_SelComps.GetAt(i)->SetInvisible(false, nullptr);
        }
        m_Built->DComp::SetInvisible(false, nullptr);
        m_Doc.Invalidate(0);
    });
}

void DlgAlignCoordSys::OnOK()
{
    if (!UpdateData(true))
        return;
    if (m_Frame.m_ResultComps.m_Count == 0 && !OnPreview()) {
        StopCommand();
        return;
    }
    {
        UndoScope scope(m_Doc);
        CmdFailure::Guard([&] {
            TableSimpleOf<DComp>& results = m_Frame.m_ResultComps;
            for (unsigned long i = 0; i < m_Frame.m_SelComps.m_Count && results.m_Count > 0; ++i) {
                DComp* source = m_Frame.m_SelComps.GetAt(i);
                source->SetVisible(false, nullptr);
                m_Doc.CompMoveInTrash(source, 1);
                DComp* result = results.GetAt(0);
                m_Doc.CompInsertUndo(result, 0, 0, 0);
                results.RemoveElm(0ul, 1L);
            }
        });
    }
    m_Doc.RePaint(3);
    const Matrix3x4 t = Transform();
    const bool withFile = m_Frame.m_SaveMatrix && !m_Frame.m_MatrixFile.empty();
    m_Frame.SaveMatrixSettings(withFile);
    if (withFile)
        TransformFrame::WriteMatrixFileShown(m_Frame.m_MatrixFile, t);
    if (m_Frame.m_UpdateCoordSys)
        TransformFrame::UpdateMeasCoordSys(m_Frame.m_CoordSysNum, t);
    StopCommand();
}

void DlgAlignCoordSys::OnCancel() { StopCommand(); }

void DlgAlignCoordSys::StopCommand()
{
    Close();
    if (IsWindow())
        DestroyWindow();  // may delete the dialog
}

void DlgAlignCoordSys::Close()
{
    if (m_Closing)
        return;
    m_Closing = true;
    m_Doc.m_StopPicking = 1;
    CancelPreview();
    m_Doc.RePaint(2);
}

void DlgAlignCoordSys::OnWindowDestroyed()
{
    VtnDialog::OnWindowDestroyed();
    Close();
    if (m_DeleteOnClose)
        delete this;
}

namespace {

enum : int { ID_ALIGN_COORD_SYS = 33051 };

void OnAlignCoordSys(WndChild& child)
{
    auto dialog = DlgAlignCoordSys::Start(*child.GetTree());
    dialog->DeleteOnClose();
    dialog.release();
}

void OnUpdateAlignCoordSys(WndChild& child, VtnCmdUI& ui) { ui.Enable(child.GetTree()->m_SelComp.m_Count > 0); }

const CommandRegistration s_AlignCoordSys(ID_ALIGN_COORD_SYS, &OnAlignCoordSys, &OnUpdateAlignCoordSys);

}  // namespace
