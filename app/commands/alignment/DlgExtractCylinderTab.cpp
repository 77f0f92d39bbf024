#include "app/commands/alignment/DlgExtractCylinderTab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/commands/alignment/DlgBestShape.h"
#include "app/commands/alignment/DlgExtractShape.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "platform/ui/VtnWaitCursor.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/annotation/DlgGenericLabel.h"
#include "scene/annotation/LabelInfo.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/DCompTree.h"

namespace {

// The axis of a "Force to" / "Nearly" mode (0 none): 1 X, 2 Y, 3 Z.
int FixedAxis(int mode)
{
    if (mode >= 2 && mode <= 4)
        return mode - 1;
    if (mode >= 6 && mode <= 8)
        return mode - 5;
    return 0;
}

}  // namespace

DlgExtractCylinderTab::DlgExtractCylinderTab(DlgExtractShape* host)
    : VtnDialog(IDD, "Cylinder"), DlgExtractShapeTab(host)
{
    AddCheckBox(IDC_FORCE_RADIUS, "Force radius / diameter");
    AddLabel(1563, "Radius");
    AddEdit(IDC_RADIUS, VtnStyleDisabled | VtnStyleSameRow).Extent(56);
    AddLabel(1564, "Diameter", VtnStyleSameRow);
    AddEdit(IDC_DIAMETER, VtnStyleDisabled | VtnStyleSameRow).Extent(56);
    const char* names[3] = {"X", "Y", "Z"};
    AddGroupBox(IDC_GROUP_CENTER, "Center");
    AddCheckBox(IDC_FORCE_CENTER, "Force center", 0, IDC_GROUP_CENTER);
    AddButton(IDC_CLICK_CENTER, "Click center", VtnStyleHidden | VtnStyleSameRow, IDC_GROUP_CENTER);
    const int centre[3] = {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z};
    const int axis[3] = {IDC_AXIS_X, IDC_AXIS_Y, IDC_AXIS_Z};
    for (int k = 0; k < 3; ++k) {
        AddLabel(1565 + 2 * k, names[k], k ? unsigned(VtnStyleSameRow) : 0u, IDC_GROUP_CENTER);
        AddEdit(centre[k], VtnStyleDisabled | VtnStyleSameRow, IDC_GROUP_CENTER).Extent(44);
        OnChanged(centre[k], [this, k] { OnCenterChange(k); });
    }
    AddGroupBox(IDC_GROUP_AXIS, "Axis direction");
    const std::pair<int, const char*> modes[9] = {{1303, "Compute axis"}, {1304, "Force axis"}, {1305, "Force to X"},
                                                  {1306, "Force to Y"},   {1307, "Force to Z"}, {1311, "Nearly axis"},
                                                  {1308, "Nearly X"},     {1309, "Nearly Y"},   {1310, "Nearly Z"}};
    for (int k = 0; k < 9; ++k) {
        AddRadio(modes[k].first, modes[k].second,
                 (k == 0 ? unsigned(VtnStyleGroup) : 0u) | (k % 2 ? unsigned(VtnStyleSameRow) : 0u), IDC_GROUP_AXIS);
        OnClicked(modes[k].first, [this] { OnAxisMode(); });
    }
    AddButton(IDC_SCREEN_NORMAL, "Take screen normal now", VtnStyleHidden, IDC_GROUP_AXIS);
    for (int k = 0; k < 3; ++k) {
        AddLabel(1566 + 2 * k, names[k], k ? unsigned(VtnStyleSameRow) : 0u, IDC_GROUP_AXIS);
        AddEdit(axis[k], VtnStyleDisabled | VtnStyleSameRow, IDC_GROUP_AXIS).Extent(44);
        OnChanged(axis[k], [this, k] { OnAxisChange(k); });
    }
    OnClicked(IDC_FORCE_RADIUS, [this] { OnForceRadius(); });
    OnChanged(IDC_RADIUS, [this] { OnRadiusChange(false); });
    OnChanged(IDC_DIAMETER, [this] { OnRadiusChange(true); });
    OnClicked(IDC_FORCE_CENTER, [this] { OnForceCenter(); });
    OnClicked(IDC_SCREEN_NORMAL, [this] { OnScreenNormal(); });
    OnClicked(IDC_CLICK_CENTER, [this] {
        GPointDouble p;
        if (!PickPoint(*this, p))
            return;
        p = m_Host->ToLocal(p);
        m_CenterX = p.x;
        m_CenterY = p.y;
        m_CenterZ = p.z;
        ToControls();
        if (m_Host->m_CurrentPage == this)
            ExtractShape();
    });
}

bool DlgExtractCylinderTab::OnInitDialog()
{
    m_Exchanging = true;
    VtnDialog::OnInitDialog();
    m_Exchanging = false;
    OnAxisMode();
    OnForceCenter();
    OnForceRadius();
    return true;
}

void DlgExtractCylinderTab::DoDataExchange(VtnDataExchange& dx)
{
    dx.Check(IDC_FORCE_RADIUS, m_ForceRadius);
    dx.Text(IDC_RADIUS, m_Radius);
    dx.Text(IDC_DIAMETER, m_Diameter);
    dx.Check(IDC_FORCE_CENTER, m_ForceCenter);
    dx.Text(IDC_CENTER_X, m_CenterX);
    dx.Text(IDC_CENTER_Y, m_CenterY);
    dx.Text(IDC_CENTER_Z, m_CenterZ);
    dx.Radio(1303, m_AxisMode);
    dx.Text(IDC_AXIS_X, m_AxisX);
    dx.Text(IDC_AXIS_Y, m_AxisY);
    dx.Text(IDC_AXIS_Z, m_AxisZ);
    if (dx.IsSaving()) {
        for (double v : {m_Radius, m_Diameter, m_CenterX, m_CenterY, m_CenterZ, double(m_AxisX), double(m_AxisY),
                         double(m_AxisZ)})
            if (!std::isfinite(v))
                dx.Fail("The values must be finite numbers.");
        m_AxisMode = std::clamp(m_AxisMode, 0, 8);
    }
}

void DlgExtractCylinderTab::ToControls()
{
    if (!IsWindow())
        return;
    m_Exchanging = true;
    UpdateData(false);
    m_Exchanging = false;
}

void DlgExtractCylinderTab::ResetInput()
{
    m_AxisMode = 0;
    m_ForceCenter = 0;
    m_ForceRadius = 0;
    ToControls();
    OnAxisMode();
    OnForceCenter();
    OnForceRadius();
}

void DlgExtractCylinderTab::ExtractShape()
{
    DlgExtractShape& host = *m_Host;
    if (!host.m_Source)
        return;
    VtnWaitCursor wait;
    GMultiLine* outline = nullptr;
    try {
        m_Exchanging = true;
        UpdateData(true);
        m_Exchanging = false;
        const GVector3 a(m_AxisX, m_AxisY, m_AxisZ);
        GPointDouble c(m_CenterX, m_CenterY, m_CenterZ);
        double radius = m_Radius;
        host.ClearResults();
        outline = new GMultiLine();
        unsigned flags = 0;
        GPointDouble p2;
        if (m_ForceRadius)
            flags |= 1;
        if (m_ForceCenter)
            flags |= 4;
        if (m_AxisMode >= 1 && m_AxisMode <= 4) {
            flags |= 0x10;
            p2 = c + a;
        } else if (m_AxisMode >= 5) {
            flags |= 0x20;
            p2 = c + a;
        }
        GPointDouble p1 = host.ToWorld(c);
        if (flags & 0x30)
            p2 = host.ToWorld(p2);
        m_LastFlags = flags;
        m_LastP1 = p1;
        m_LastP2 = p2;
        std::vector<GPointDouble> points;
        if (!host.m_PickedVertices.empty())
            for (GVertex1* v : host.m_PickedVertices)
                points.emplace_back(v->x, v->y, v->z);
        else
            points = host.m_PickedPoints;
        TableSimpleOf<GPointDouble> seeds;
        for (GPointDouble& q : points)
            seeds.RecordNewElm_I(&q);
        float worst = 0.0f, deviation = 0.0f;
        char error[200] = "";
        CmdThermometer progress;
        const long status = host.m_Source->ExtractCylinder(host.m_Tolerance, seeds, flags, p1, p2, radius, worst,
                                                           deviation, host.m_Extracted->m_Entity, outline, &progress,
                                                           error);
        if (status != 0) {
            if (error[0])
                VtnUi::MessageBox(error, MB_OK | MB_ICONERROR);
            delete outline;
            host.SetStatus(DlgBestShape::Text(DlgBestShape::IdsFitError));
            return;
        }
        p1 = host.ToLocal(p1);
        p2 = host.ToLocal(p2);
        m_ExtractedRadius = radius;
        auto* result = new DMultiLine(outline);
        outline = nullptr;
        result->SetName(DlgBestShape::Name(379).m_Wide);
        host.m_Results.push_back(result);
        char text[320];
        std::snprintf(text, sizeof text, DlgBestShape::Text(DlgBestShape::IdsCalculation).c_str(),
                      static_cast<int>(host.m_Extracted->m_Entity->GetNumber()), static_cast<double>(worst),
                      static_cast<double>(deviation));
        host.SetStatus(text);
        host.m_Extracted->SetName(DlgBestShape::Name(429).m_Wide);
        host.m_Eliminated->SetName(DlgBestShape::Name(430).m_Wide);
        m_Radius = radius;
        m_Diameter = 2.0 * radius;
        GVector3 axis(p1, p2);
        if (axis.SquareNorm() > 0.0)
            axis.SetNormed();
        m_Axis = axis;
        m_AxisX = static_cast<float>(axis.x);
        m_AxisY = static_cast<float>(axis.y);
        m_AxisZ = static_cast<float>(axis.z);
        GPointDouble centre = p1;
        if (m_ForceCenter) {
            GPointDouble on;
            Util1::ProjPtLine(on, c, p1, p2, 0);
            centre = on == c ? c : on;
        }
        m_CenterX = centre.x;
        m_CenterY = centre.y;
        m_CenterZ = centre.z;
        m_ResultPoint = centre;
        ToControls();
        host.ShowResults();
        UpdateResult();
    } catch (...) {
        m_Exchanging = false;
        delete outline;
        CmdFailure::ShowCurrent();
    }
}

void DlgExtractCylinderTab::UpdateResult()
{
    DlgExtractShape& host = *m_Host;
    if (host.m_Results.empty())
        return;
    DComp* outline = host.m_Results[0];
    const GPointDouble c = host.ToWorld(GPointDouble(m_CenterX, m_CenterY, m_CenterZ));
    const GVector3 a = host.ToWorld(m_Axis);
    bool changed = false;
    if (m_ExtractedRadius != m_Radius && m_Radius != 0.0) {
        Matrix3x4 m;
        m.InitScalePlane(c, a, m_ExtractedRadius / m_Radius);
        *outline *= m;
        m_Radius = m_ExtractedRadius;
        m_Diameter = 2.0 * m_Radius;
        ToControls();
        changed = true;
    }
    const float p = host.m_ProbeRadius;
    if (!host.m_Compensate || p == 0.0f) {
        if (host.IsWindow())
            host.ShowItem(DlgExtractShape::IDC_NEXT_SOLUTION, false);
    } else if (m_ForceRadius) {
        m_ForceRadius = 0;
        ToControls();
        OnForceRadius();
        return;
    } else {
        const double R = m_Radius;
        if (p < R) {
            if (host.IsWindow())
                host.ShowItem(DlgExtractShape::IDC_NEXT_SOLUTION, true);
        } else {
            m_Inside = 0;
            if (host.IsWindow())
                host.ShowItem(DlgExtractShape::IDC_NEXT_SOLUTION, false);
        }
        const float r = static_cast<float>(R);
        const double compensated = m_Inside ? r - p : r + p;
        if (R != 0.0) {
            Matrix3x4 m;
            m.InitScalePlane(c, a, compensated / R);
            *outline *= m;
            m_Radius = R * (compensated / R);
            m_Diameter = 2.0 * m_Radius;
            ToControls();
            changed = true;
        }
    }
    if (changed) {
        outline->DeleteDisplayList();
        host.Doc().Invalidate(0);
    }
}

void DlgExtractCylinderTab::NextSolution()
{
    m_Inside = m_Inside ? 0 : 1;
    UpdateResult();
}

void DlgExtractCylinderTab::OnForceRadius()
{
    m_Exchanging = true;
    UpdateData(true);
    m_Exchanging = false;
    EnableItem(IDC_RADIUS, m_ForceRadius != 0);
    EnableItem(IDC_DIAMETER, m_ForceRadius != 0);
    if (m_ForceRadius) {
        // A forced radius and the compensation exclude each other.
        if (m_Host->IsWindow() && m_Host->GetCheck(DlgExtractShape::IDC_COMPENSATE)) {
            m_Host->SetCheck(DlgExtractShape::IDC_COMPENSATE, 0);
            m_Host->OnCompensate();
        }
        return;
    }
    m_Radius = m_Diameter = 0.0;
    ToControls();
    if (m_Host->m_CurrentPage == this)
        ExtractShape();
}

void DlgExtractCylinderTab::OnRadiusChange(bool diameter)
{
    if (m_Exchanging)
        return;
    double v = 0.0;
    if (!VtnUiNumberText::ParseReal(GetItemText(diameter ? IDC_DIAMETER : IDC_RADIUS), v) || !std::isfinite(v) ||
        v == 0.0)
        return;
    const double r = diameter ? v / 2.0 : v;
    if (r == m_Radius)
        return;
    if (r < 0.0) {
        m_Host->SetStatus("The radius must be greater than 0.");
        return;
    }
    m_Radius = r;
    m_Diameter = 2.0 * r;
    char text[64];
    std::snprintf(text, sizeof text, "%f", diameter ? r : 2.0 * r);
    m_Exchanging = true;
    SetItemText(diameter ? IDC_RADIUS : IDC_DIAMETER, text);
    m_Exchanging = false;
    ExtractShape();
}

void DlgExtractCylinderTab::OnForceCenter()
{
    m_Exchanging = true;
    UpdateData(true);
    m_Exchanging = false;
    for (int id : {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z})
        EnableItem(id, m_ForceCenter != 0);
    ShowItem(IDC_CLICK_CENTER, m_ForceCenter != 0);
    if (m_ForceCenter)
        return;
    m_CenterX = m_CenterY = m_CenterZ = 0.0;
    ToControls();
    if (m_Host->m_CurrentPage == this)
        ExtractShape();
}

void DlgExtractCylinderTab::OnCenterChange(int axis)
{
    if (m_Exchanging)
        return;
    const int ids[3] = {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z};
    double* members[3] = {&m_CenterX, &m_CenterY, &m_CenterZ};
    double v = 0.0;
    if (!VtnUiNumberText::ParseReal(GetItemText(ids[axis]), v) || !std::isfinite(v) || v == *members[axis])
        return;
    *members[axis] = v;
    ExtractShape();
}

void DlgExtractCylinderTab::OnAxisMode()
{
    m_Exchanging = true;
    UpdateData(true);
    m_Exchanging = false;
    const bool typed = m_AxisMode == 1 || m_AxisMode == 5;
    for (int id : {IDC_AXIS_X, IDC_AXIS_Y, IDC_AXIS_Z})
        EnableItem(id, typed);
    ShowItem(IDC_SCREEN_NORMAL, typed);
    if (typed)
        return;
    const int fixed = FixedAxis(m_AxisMode);
    m_AxisX = fixed == 1 ? 1.0f : 0.0f;
    m_AxisY = fixed == 2 ? 1.0f : 0.0f;
    m_AxisZ = fixed == 3 ? 1.0f : 0.0f;
    m_Axis = GVector3(m_AxisX, m_AxisY, m_AxisZ);
    ToControls();
    if (m_Host->m_CurrentPage == this)
        ExtractShape();
}

void DlgExtractCylinderTab::OnAxisChange(int axis)
{
    if (m_Exchanging)
        return;
    const int ids[3] = {IDC_AXIS_X, IDC_AXIS_Y, IDC_AXIS_Z};
    float* members[3] = {&m_AxisX, &m_AxisY, &m_AxisZ};
    double v = 0.0;
    if (!VtnUiNumberText::ParseReal(GetItemText(ids[axis]), v) || !(std::fabs(v) < 3e38) ||
        static_cast<float>(v) == *members[axis])
        return;
    *members[axis] = static_cast<float>(v);
    m_Axis = GVector3(m_AxisX, m_AxisY, m_AxisZ);
    ExtractShape();
}

void DlgExtractCylinderTab::OnScreenNormal()
{
    GVector3 d = m_Host->Doc().GetViewDirection();
    if (d.SquareNorm() == 0.0)
        return;
    d.SetNormed();
    d = m_Host->ToLocal(d);
    m_AxisX = static_cast<float>(d.x);
    m_AxisY = static_cast<float>(d.y);
    m_AxisZ = static_cast<float>(d.z);
    m_Axis = GVector3(m_AxisX, m_AxisY, m_AxisZ);
    ToControls();
    if (m_Host->m_CurrentPage == this)
        ExtractShape();
}

void DlgExtractCylinderTab::AddLabelInfo(DlgGenericLabel* label)
{
    const double values[5] = {m_Axis.x, m_Axis.y, m_Axis.z, m_Radius, m_Diameter};
    const LabelInfoType kinds[5] = {LABELINFO_NX, LABELINFO_NY, LABELINFO_NZ, LABELINFO_RADIUS, LABELINFO_DIAMETER};
    for (int k = 0; k < 5; ++k) {
        LabelInfo row;
        row.m_Type = kinds[k];
        row.m_Meas = values[k];
        label->AddInfo(row);
    }
}
