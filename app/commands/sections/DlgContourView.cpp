#include "app/commands/sections/DlgContourView.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/DlgProperties.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnCursor.h"

namespace {

const char16_t* const kSection = u"ContourView";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

const CmdTextEntry kTexts[] = {
    {DlgContourView::IdsComponent, "Component"},
    {DlgContourView::IdsExtracted, "Element n\xC2\xB0%d -> %d contour(s) extracted."},
    {DlgContourView::IdsNoneDetected, "Element n\xC2\xB0%d -> No contour detected."},
    {DlgContourView::IdsContourView, "Contour View"},
    {DlgContourView::IdsContourDraft, "Contour Draft %f\xC2\xB0"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

}  // namespace

std::unique_ptr<DlgContourView> DlgContourView::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgContourView>(doc);
    dialog->m_Meshes = doc.m_SelPoly;
    dialog->m_Lines = doc.m_SelMultiLine;
    dialog->m_Sets = doc.m_SelSetMultiLine;
    if (dialog->m_Meshes.m_Count == 0 && dialog->m_Lines.m_Count == 0 && dialog->m_Sets.m_Count == 0)
        return nullptr;
    dialog->Create();
    dialog->ShowWindow(true);
    return dialog;
}

DlgContourView::DlgContourView(DCompTree& doc) : CmdModelessDialog(IDD, "External contour; silhouette", &doc), m_Doc(doc)
{
    LoadSettings();
    AddGroupBox(IDC_DIR_GROUP, "View direction");
    AddRadio(IDC_DIR_X, "X direction ", VtnStyleGroup, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_Y, "Y direction", 0, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_Z, "Z direction", 0, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_SCREEN, "Normal to screen", 0, IDC_DIR_GROUP);
    AddLabel(IDC_DRAFT_LABEL, "Draft angle in degrees :", 0, IDC_DIR_GROUP);
    AddEdit(IDC_DRAFT_ANGLE, VtnStyleSameRow, IDC_DIR_GROUP);
    AddGroupBox(IDC_TYPE_GROUP, "Type of result");
    AddRadio(IDC_PLANAR, "2D contour (planar)", VtnStyleGroup, IDC_TYPE_GROUP);
    AddRadio(IDC_3D_NO_SELF, "3D contour recalculated without auto-intersection.", 0, IDC_TYPE_GROUP);
    AddRadio(IDC_EXACT_3D, "Exact 3D contour", 0, IDC_TYPE_GROUP);
    AddCheckBox(IDC_DELETE_CLOSE, "Delete closed contours of less than", 0, IDC_TYPE_GROUP);
    AddEdit(IDC_MAXI_CLOSED, VtnStyleSameRow, IDC_TYPE_GROUP);
    AddLabel(IDC_CLOSED_LABEL, "segments", VtnStyleSameRow, IDC_TYPE_GROUP);
    AddCheckBox(IDC_DELETE_OPEN, "Delete opened contours of less than", 0, IDC_TYPE_GROUP);
    AddEdit(IDC_MAXI_UNCLOSED, VtnStyleSameRow, IDC_TYPE_GROUP);
    AddLabel(IDC_OPEN_LABEL, "segments", VtnStyleSameRow, IDC_TYPE_GROUP);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
}

DlgContourView::~DlgContourView() { EndInDestructor(); }

void DlgContourView::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    auto clamp = [&](const char16_t* key, int& v, long lo, long hi) {
        const long x = ini.Load(VtnString(key), long(v), kFlags);
        if (x >= lo && x <= hi)
            v = int(x);
    };
    clamp(u"Direction", m_Direction, 0, 3);
    clamp(u"PlaneContour", m_PlaneContour, 0, 2);
    clamp(u"DeleteClose", m_DeleteClose, 0, 1);
    clamp(u"DeleteOpen", m_DeleteOpen, 0, 1);
    clamp(u"MaxiClosed", m_MaxiClosed, 0, 1000000000);
    clamp(u"MaxiUnClosed", m_MaxiUnClosed, 0, 1000000000);
    const double angle = ini.Load(VtnString(u"DraftAngle"), m_DraftAngle, kFlags);
    if (std::isfinite(angle) && std::fabs(angle) <= 90.0)
        m_DraftAngle = float(angle);
}

void DlgContourView::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"Direction"), m_Direction, kFlags);
    ini.Save(VtnString(u"DraftAngle"), m_DraftAngle, kFlags);
    ini.Save(VtnString(u"DeleteClose"), m_DeleteClose, kFlags);
    ini.Save(VtnString(u"DeleteOpen"), m_DeleteOpen, kFlags);
    ini.Save(VtnString(u"PlaneContour"), m_PlaneContour, kFlags);
    if (m_DeleteClose)
        ini.Save(VtnString(u"MaxiClosed"), m_MaxiClosed, kFlags);
    if (m_DeleteOpen)
        ini.Save(VtnString(u"MaxiUnClosed"), m_MaxiUnClosed, kFlags);
}

void DlgContourView::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_DIR_X, m_Direction);
    dx.Text(IDC_DRAFT_ANGLE, m_DraftAngle);
    dx.MinMax(m_DraftAngle, -90.0f, 90.0f);
    dx.Radio(IDC_PLANAR, m_PlaneContour);
    dx.Check(IDC_DELETE_CLOSE, m_DeleteClose);
    dx.Text(IDC_MAXI_CLOSED, m_MaxiClosed);
    dx.MinMax(m_MaxiClosed, 0, 1000000000);
    dx.Check(IDC_DELETE_OPEN, m_DeleteOpen);
    dx.Text(IDC_MAXI_UNCLOSED, m_MaxiUnClosed);
    dx.MinMax(m_MaxiUnClosed, 0, 1000000000);
}

bool DlgContourView::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    if (m_Meshes.m_Count == 0) {
        for (int id : {int(IDC_DRAFT_ANGLE), int(IDC_DRAFT_LABEL), int(IDC_EXACT_3D), int(IDC_DELETE_CLOSE),
                       int(IDC_MAXI_CLOSED), int(IDC_CLOSED_LABEL), int(IDC_DELETE_OPEN), int(IDC_MAXI_UNCLOSED),
                       int(IDC_OPEN_LABEL)})
            ShowItem(id, false);
        if (m_PlaneContour == 2) {
            m_PlaneContour = 1;
            UpdateData(false);
        }
    }
    return true;
}

void DlgContourView::Compute()
{
    GVector3 view;
    if (m_Direction <= 2) {
        GVector3 axis(m_Direction == 0, m_Direction == 1, m_Direction == 2);
        if (m_Doc.m_ActiveCoorSys) {
            const GPointDouble o = m_Doc.m_ActiveCoorSys->m_LocalToWorld * GPointDouble(0, 0, 0);
            const GPointDouble e = m_Doc.m_ActiveCoorSys->m_LocalToWorld * GPointDouble(axis.x, axis.y, axis.z);
            axis = GVector3(e.x - o.x, e.y - o.y, e.z - o.z);
        }
        view = axis;
    } else {
        view = m_Doc.GetViewDirection();
    }
    const long minClosed = m_DeleteClose ? m_MaxiClosed : 0, minOpen = m_DeleteOpen ? m_MaxiUnClosed : 0;
    std::string report;
    auto results = std::make_unique<TableSimpleOf<GMultiLine>>();
    UndoScope step(m_Doc);
    for (unsigned long i = 0; i < m_Meshes.m_Count; ++i) {
        DPolyhedron* comp = m_Meshes.GetAt(i);
        if (!comp->m_Entity)
            continue;
        char error[256] = {};
        char line[256];
        std::unique_ptr<TableSimpleOf<GMultiLine>> contours;
        bool ran = CmdFailure::Guard([&] {
            CmdThermometer progress;
            contours.reset(comp->m_Entity->ContourView(view, float(m_DraftAngle * 0.017453292), minClosed, minOpen,
                                                       m_PlaneContour, &progress, error));
        });
        if (!ran)
            continue;
        if (contours && contours->m_Count > 0) {
            std::snprintf(line, sizeof line, Text(IdsExtracted).c_str(), int(i), int(contours->m_Count));
            report += std::string(line) + "\r\n";
            *results += *contours;
            m_Doc.CompAspectUndo(comp);
            comp->SetInvisible(false, nullptr);
        } else if (contours) {
            std::snprintf(line, sizeof line, Text(IdsNoneDetected).c_str(), int(i));
            report += std::string(line) + "\r\n";
        } else {
            report += std::string(error) + "\r\n";
        }
    }
    TableSimpleOf<GMultiLine> gathered;
    TableSimpleOf<DComp> sources;
    for (unsigned long i = 0; i < m_Lines.m_Count; ++i) {
        DMultiLine* comp = m_Lines.GetAt(i);
        if (comp->m_Entity && comp->m_Entity->GetNumber() > 1) {
            gathered.RecordNewElm_I(comp->m_Entity);
            sources.RecordNewElm_I(comp);
        }
    }
    for (unsigned long i = 0; i < m_Sets.m_Count; ++i) {
        DSetMultiLine* comp = m_Sets.GetAt(i);
        if (comp->m_Lines && comp->m_Lines->m_Count > 0) {
            gathered += *comp->m_Lines;
            sources.RecordNewElm_I(comp);
        }
    }
    if (gathered.m_Count > 0) {
        char error[256] = {};
        std::unique_ptr<TableSimpleOf<GMultiLine>> outer;
        CmdFailure::Guard([&] {
            CmdThermometer progress;
            outer.reset(GMultiLine::ContourExtern(gathered, &view, nullptr, m_PlaneContour != 0 ? 1 : 0, &progress,
                                                  error));
        });
        if (outer) {
            *results += *outer;
            for (unsigned long i = sources.m_Count; i-- > 0;) {
                m_Doc.CompAspectUndo(sources.GetAt(i));
                sources.GetAt(i)->SetInvisible(false, nullptr);
            }
        } else {
            report += std::string(error) + "\r\n";
        }
    }
    std::string name = Text(IdsContourView);
    if (m_DraftAngle != 0.0f) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, Text(IdsContourDraft).c_str(), double(m_DraftAngle));
        name = buffer;
    }
    if (results->m_Count > 0) {
        DComp* comp;
        if (results->m_Count == 1)
            comp = new DMultiLine(results->GetAt(0));
        else
            comp = new DSetMultiLine(results.release());
        comp->SetName(nullptr);  // the generic "Component nnnn" with the running number
        std::string given = comp->GetName().ToUtf8();
        const std::string word = Text(IdsComponent);
        if (given.compare(0, word.size(), word) == 0)
            given = name + given.substr(word.size());
        comp->SetName(VtnString::FromUtf8(given.c_str()).m_Wide);
        m_Doc.CompInsertUndo(comp, 0, m_Doc.m_GroupContour, 0, 0);
        m_Result = comp;
    }
    step.Close();
    m_Doc.RePaint(3);
    m_Report = report;
}

void DlgContourView::OnOK()
{
    if (!UpdateData(true))
        return;
    ShowWindow(false);
    SaveSettings();
    {
        VtnCursor wait(VTN_WAIT_CURSOR);
        Compute();
    }
    if (m_Report.size() > 1) {
        DlgProperties properties(nullptr);
        properties.text = VtnString::FromUtf8(m_Report.c_str()).m_Wide;
        properties.DoModal();
    }
    Stop();
}

namespace {

enum : int { ID_EXTERNAL_CONTOUR = 32805 };

void OnExternalContour(WndChild& child)
{
    if (auto dialog = DlgContourView::Start(*child.GetTree())) {
        dialog->DeleteOnClose();
        dialog.release();
    }
}

void OnUpdateExternalContour(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    ui.Enable(doc.m_SelPoly.m_Count > 0 || doc.m_SelMultiLine.m_Count > 0 || doc.m_SelSetMultiLine.m_Count > 0);
}

const CommandRegistration s_ExternalContour(ID_EXTERNAL_CONTOUR, &OnExternalContour, &OnUpdateExternalContour);

}  // namespace
