/*
 * Computes parallels of the polylines selected at the start and shows them as temporary components
 * until OK moves those same components into the document. Changes of plane, distance or side lead
 * to ComputePreview, which throws the old previews away and builds new ones from the source lines.
 * m_Previews owns what is shown, so OnOK empties it before Stop leads to the cleanup in OnStop.
 * m_Ready and m_Computing keep ComputePreview from running too early or inside itself.
 */
#include "app/commands/sections/DlgContourOffset.h"

#include <cmath>
#include <memory>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

namespace {

const char16_t* const kSection = u"DlgContourOffset";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
const CmdTextEntry kTexts[] = {{DlgContourOffset::IdsOffsetContour, "Offset contour"}};

}  // namespace

std::unique_ptr<DlgContourOffset> DlgContourOffset::Start(DCompTree& doc)
{
    if (doc.m_SelMultiLine.m_Count == 0)
        return nullptr;
    auto dialog = std::make_unique<DlgContourOffset>(doc);
    // The selection is copied, so later changes to the document's selection do not alter which
    // polylines are offset.
    dialog->m_Lines = doc.m_SelMultiLine;
    dialog->Create();
    dialog->ShowWindow(true);
    dialog->m_Ready = true;  // the controls written when the window was made are no change
    dialog->ComputePreview();
    return dialog;
}

void DlgContourOffset::Command(DCompTree& doc)
{
    if (auto dialog = Start(doc)) {
        // Once the dialog is set to delete itself on closing, the unique_ptr must let go, or the
        // dialog would be destroyed on leaving this block.
        dialog->DeleteOnClose();
        dialog.release();
    }
}

DlgContourOffset::DlgContourOffset(DCompTree& doc) : CmdModelessDialog(IDD, "Offset Contour", &doc), m_Doc(doc)
{
    CIniFile ini{VtnString(kSection)};
    const long direction = ini.Load(VtnString(u"m_Direction"), long(m_Direction), kFlags);
    // A stored direction must name one of the five radios; a value such as 7 falls back to 4, the
    // best plane.
    m_Direction = direction >= 0 && direction <= 4 ? int(direction) : 4;
    const double distance = ini.Load(VtnString(u"m_OffsetDist"), m_OffsetDist, kFlags);
    if (std::isfinite(distance) && std::fabs(distance) < 1e30)
        m_OffsetDist = float(distance);
    AddGroupBox(IDC_PLANE_GROUP, "Offset plane");
    AddRadio(IDC_DIR_X, "YoZ plane (X direction)", VtnStyleGroup, IDC_PLANE_GROUP);
    AddRadio(IDC_DIR_Y, "XoZ plane (Y direction)", 0, IDC_PLANE_GROUP);
    AddRadio(IDC_DIR_Z, "XoY plane (Z direction )", 0, IDC_PLANE_GROUP);
    AddRadio(IDC_DIR_SCREEN, "Screen plane", 0, IDC_PLANE_GROUP);
    AddRadio(IDC_DIR_BEST, "Best plane of the contour", 0, IDC_PLANE_GROUP);
    AddLabel(IDC_DISTANCE_LABEL, "Offset distance:");
    AddEdit(IDC_DISTANCE, VtnStyleSameRow);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDC_OTHER_SIDE, "Other side", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    for (int id : {int(IDC_DIR_X), int(IDC_DIR_Y), int(IDC_DIR_Z), int(IDC_DIR_SCREEN), int(IDC_DIR_BEST)})
        OnClicked(id, [this] { ComputePreview(); });
    // Text that does not parse as a finite number yet is ignored, so half-typed input does not
    // start a computation that UpdateData would refuse.
    OnChanged(IDC_DISTANCE, [this] {
        double v = 0.0;
        if (IsWindow() && VtnUiNumberText::ParseReal(GetItemText(IDC_DISTANCE), v) && std::isfinite(v))
            ComputePreview();
    });
    OnClicked(IDC_OTHER_SIDE, [this] { OnOtherSide(); });
}

DlgContourOffset::~DlgContourOffset() { EndInDestructor(); }

void DlgContourOffset::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_DIR_X, m_Direction);
    dx.Text(IDC_DISTANCE, m_OffsetDist);
    dx.MinMax(m_OffsetDist, -1e30f, 1e30f);
}

void DlgContourOffset::OnOtherSide()
{
    m_Side = (m_Side + 1) % 2;
    ComputePreview();
}

void DlgContourOffset::DeletePreviews()
{
    for (DMultiLine* c : m_Previews) {
        m_Doc.CompRemove(c, 0);
        delete c;
    }
    m_Previews.clear();
}

// Rebuilds the previews from the current controls. The exchange and the message boxes can lead
// back into the handlers, so m_Computing turns a nested call away. It has to be reset on the early
// return too, or no later preview would be computed.
void DlgContourOffset::ComputePreview()
{
    if (m_Computing || !m_Ready || !IsWindow())
        return;
    m_Computing = true;
    if (!UpdateData(true)) {
        m_Computing = false;
        return;
    }
    EnableWindow(false);
    DeletePreviews();
    GVector3 dir(0, 0, 0);
    const GVector3* direction = &dir;
    if (m_Direction <= 2) {
        GVector3 axis(m_Direction == 0, m_Direction == 1, m_Direction == 2);
        // The axis is meant in the active coordinate system. Transforming the origin and the axis
        // tip and subtracting cancels the translation: with a pure shift of 5 along X, o is
        // (5,0,0), e is (6,0,0) and the axis stays (1,0,0).
        if (m_Doc.m_ActiveCoorSys) {
            const GPointDouble o = m_Doc.m_ActiveCoorSys->m_LocalToWorld * GPointDouble(0, 0, 0);
            const GPointDouble e = m_Doc.m_ActiveCoorSys->m_LocalToWorld * GPointDouble(axis.x, axis.y, axis.z);
            axis = GVector3(e.x - o.x, e.y - o.y, e.z - o.z);
        }
        dir = axis;
    } else if (m_Direction == 3) {
        dir = m_Doc.GetViewDirection();
    } else {
        // A null direction leaves the plane to ContourOffset.
        direction = nullptr;
    }
    // Each polyline on its own: one that fails tells why, the others go on.
    for (unsigned long i = 0; i < m_Lines.m_Count; ++i) {
        GMultiLine* line = m_Lines.GetAt(i)->m_Entity;
        if (!line || line->GetNumber() == 0)
            continue;
        // The return in the lambda ends just this polyline's turn. Its partial output is deleted
        // before the message is shown.
        CmdFailure::Guard([&] {
            GMultiLine* out = nullptr;
            char error[256] = {};
            if (line->ContourOffset(out, direction, GPointDouble(0, 0, 0), m_Side, m_OffsetDist, error, 0.03f) != 0) {
                delete out;
                VtnUi::MessageBox(error, MB_OK | MB_ICONERROR);
                return;
            }
            auto* comp = new DMultiLine(out);
            comp->SetName(VtnString::FromUtf8(CmdText::Load(IdsOffsetContour, kTexts).c_str()).m_Wide);
            m_Previews.push_back(comp);
        });
    }
    EnableWindow(true);
    for (DMultiLine* c : m_Previews)
        if (!c->m_Parent)
            m_Doc.m_GroupTemp->Insert(c, 0);
    m_Doc.Invalidate(0);
    m_Computing = false;
}

void DlgContourOffset::OnOK()
{
    if (!UpdateData(true))
        return;
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_Direction"), m_Direction, kFlags);
    ini.Save(VtnString(u"m_OffsetDist"), m_OffsetDist, kFlags);
    {
        UndoScope step(m_Doc);
        std::vector<DMultiLine*> results;
        // The swap takes the components away from m_Previews, so OnStop does not delete what is
        // inserted here. Each one leaves the temporary group before it enters the document.
        results.swap(m_Previews);
        for (DMultiLine* c : results) {
            m_Doc.CompRemove(c, 0);
            m_Doc.CompInsertUndo(c, 0, 0, 0);
        }
    }
    m_Doc.RePaint(3);
    Stop();
}

// Previews not accepted by OnOK are deleted here.
void DlgContourOffset::OnStop()
{
    DeletePreviews();
    m_Doc.Invalidate(0);
}

namespace {

enum : int { ID_OFFSET_CONTOUR = 32919 };

void OnOffsetContour(WndChild& child) { DlgContourOffset::Command(*child.GetTree()); }

// The same condition as in Start, which returns null on an empty selection.
void OnUpdateOffsetContour(WndChild& child, VtnCmdUI& ui) { ui.Enable(child.GetTree()->m_SelMultiLine.m_Count > 0); }

const CommandRegistration s_OffsetContour(ID_OFFSET_CONTOUR, &OnOffsetContour, &OnUpdateOffsetContour);

}  // namespace
