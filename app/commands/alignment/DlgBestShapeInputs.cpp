#include "app/commands/alignment/DlgBestShapeInputs.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "app/commands/alignment/DlgBestShape.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/annotation/DlgGenericLabel.h"
#include "scene/annotation/LabelInfo.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPoint.h"
#include "scene/document/DCompTree.h"

namespace {

const int kRadiusBoxes[] = {DlgBestShapeInputs::IDC_RADIUS, DlgBestShapeInputs::IDC_DIAMETER,
                            DlgBestShapeInputs::IDC_RADIUS_LABEL, DlgBestShapeInputs::IDC_DIAMETER_LABEL};
const int kCentreBoxes[] = {DlgBestShapeInputs::IDC_CENTER_X, DlgBestShapeInputs::IDC_CENTER_Y,
                            DlgBestShapeInputs::IDC_CENTER_Z, DlgBestShapeInputs::IDC_LABEL_CX,
                            DlgBestShapeInputs::IDC_LABEL_CY, DlgBestShapeInputs::IDC_LABEL_CZ};
const int kAxisBoxes[] = {DlgBestShapeInputs::IDC_AXIS_X, DlgBestShapeInputs::IDC_AXIS_Y,
                          DlgBestShapeInputs::IDC_AXIS_Z, DlgBestShapeInputs::IDC_LABEL_AX,
                          DlgBestShapeInputs::IDC_LABEL_AY, DlgBestShapeInputs::IDC_LABEL_AZ};

// The coordinate axis of a "Force to" / "Nearly" mode (0 none).
int FixedAxis(int mode)
{
    if (mode >= 2 && mode <= 4)
        return mode - 1;
    if (mode >= 6 && mode <= 8)
        return mode - 5;
    return 0;
}

}  // namespace

DlgBestShapeInputs::DlgBestShapeInputs(int templateId, const std::string& caption, DlgBestShape* host)
    : VtnDialog(templateId, caption), DlgBestShapeTab(host), m_Previews(host->Doc())
{
}

void DlgBestShapeInputs::DeclareInputs(const Layout& layout)
{
    m_Layout = layout;
    if (layout.radius) {
        AddCheckBox(IDC_FORCE_RADIUS, layout.forceRadius);
        AddLabel(IDC_RADIUS_LABEL, "Radius");
        AddEdit(IDC_RADIUS, VtnStyleDisabled | VtnStyleSameRow).Extent(56);
        AddLabel(IDC_DIAMETER_LABEL, "Diameter", VtnStyleSameRow);
        AddEdit(IDC_DIAMETER, VtnStyleDisabled | VtnStyleSameRow).Extent(56);
        OnClicked(IDC_FORCE_RADIUS, [this] { OnForceRadius(); });
        OnChanged(IDC_RADIUS, [this] { OnRadiusChange(); });
        OnChanged(IDC_DIAMETER, [this] { OnDiameterChange(); });
    }
    AddGroupBox(IDC_GROUP_CENTER, layout.centreGroup);
    AddCheckBox(IDC_FORCE_CENTER, layout.forceCentre, 0, IDC_GROUP_CENTER);
    AddButton(IDC_CLICK_CENTER, layout.clickCentre, VtnStyleHidden | VtnStyleSameRow, IDC_GROUP_CENTER);
    const int centre[3] = {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z};
    const int centreLabels[3] = {IDC_LABEL_CX, IDC_LABEL_CY, IDC_LABEL_CZ};
    const char* names[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
        AddLabel(centreLabels[k], names[k], k ? unsigned(VtnStyleSameRow) : 0u, IDC_GROUP_CENTER);
        AddEdit(centre[k], VtnStyleDisabled | VtnStyleSameRow, IDC_GROUP_CENTER).Extent(44);
        OnChanged(centre[k], [this, k] { OnCenterChange(k); });
    }
    OnClicked(IDC_FORCE_CENTER, [this] { OnForceCenter(); });
    OnClicked(IDC_CLICK_CENTER, [this] { OnClickCenter(); });
    if (layout.axis) {
        AddGroupBox(layout.axisGroupId, layout.axisGroup);
        for (size_t i = 0; i < layout.modes.size(); ++i) {
            const unsigned style = (i == 0 ? VtnStyleGroup : 0u) | (i % 2 == 1 ? VtnStyleSameRow : 0u);
            AddRadio(layout.modes[i].first, layout.modes[i].second, style, layout.axisGroupId);
            OnClicked(layout.modes[i].first, [this] { OnAxisMode(); });
        }
        AddButton(IDC_SCREEN_NORMAL, "Take screen normal now", VtnStyleHidden, layout.axisGroupId);
        AddButton(IDC_CLICK_AXIS, "Click axis", VtnStyleHidden | VtnStyleSameRow, layout.axisGroupId);
        const int axis[3] = {IDC_AXIS_X, IDC_AXIS_Y, IDC_AXIS_Z};
        const int axisLabels[3] = {IDC_LABEL_AX, IDC_LABEL_AY, IDC_LABEL_AZ};
        for (int k = 0; k < 3; ++k) {
            AddLabel(axisLabels[k], names[k], k ? unsigned(VtnStyleSameRow) : 0u, layout.axisGroupId);
            AddEdit(axis[k], VtnStyleDisabled | VtnStyleSameRow, layout.axisGroupId).Extent(44);
            OnChanged(axis[k], [this, k] { OnAxisChange(k); });
        }
        OnClicked(IDC_SCREEN_NORMAL, [this] { OnScreenNormal(); });
        OnClicked(IDC_CLICK_AXIS, [this] { OnClickAxis(); });
    }
}

bool DlgBestShapeInputs::OnInitDialog()
{
    m_Exchanging = true;
    VtnDialog::OnInitDialog();
    m_Exchanging = false;
    if (m_Layout.axis)
        OnAxisMode();
    OnForceCenter();
    if (m_Layout.radius)
        OnForceRadius();
    return true;
}

void DlgBestShapeInputs::DoDataExchange(VtnDataExchange& dx)
{
    if (m_Layout.radius) {
        dx.Check(IDC_FORCE_RADIUS, m_ForceRadius);
        if (dx.IsSaving()) {
            dx.Text(IDC_RADIUS, m_Radius);
            dx.Text(IDC_DIAMETER, m_Diameter);
        } else {
            // Radius and diameter read "%f", as their boxes show a typed one.
            for (const auto& [id, value] : {std::pair<int, double>{IDC_RADIUS, m_Radius}, {IDC_DIAMETER, m_Diameter}}) {
                char text[64];
                std::snprintf(text, sizeof text, "%f", value);
                if (GetItemText(id) != text)
                    SetItemText(id, text);
            }
        }
    }
    dx.Check(IDC_FORCE_CENTER, m_ForceCenter);
    dx.Text(IDC_CENTER_X, m_CenterX);
    dx.Text(IDC_CENTER_Y, m_CenterY);
    dx.Text(IDC_CENTER_Z, m_CenterZ);
    if (m_Layout.axis) {
        dx.Radio(m_Layout.modes.front().first, m_AxisMode);
        dx.Text(IDC_AXIS_X, m_AxisX);
        dx.Text(IDC_AXIS_Y, m_AxisY);
        dx.Text(IDC_AXIS_Z, m_AxisZ);
    }
    if (dx.IsSaving()) {
        if (!std::isfinite(m_Radius) || !std::isfinite(m_Diameter) || !std::isfinite(m_CenterX) ||
            !std::isfinite(m_CenterY) || !std::isfinite(m_CenterZ) || !std::isfinite(m_AxisX) ||
            !std::isfinite(m_AxisY) || !std::isfinite(m_AxisZ))
            dx.Fail("The values must be finite numbers.");
        const int modes = m_Layout.axis ? static_cast<int>(m_Layout.modes.size()) : 1;
        if (m_AxisMode < 0 || m_AxisMode >= modes)
            m_AxisMode = 0;
    }
}

void DlgBestShapeInputs::ToControls()
{
    if (!IsWindow())
        return;
    const bool was = m_Exchanging;
    m_Exchanging = true;
    UpdateData(false);
    m_Exchanging = was;
}

void DlgBestShapeInputs::Refit()
{
    if (IsCurrent())
        Compute();
}

bool DlgBestShapeInputs::ParseEdit(int id, double& value) const
{
    value = 0.0;
    if (!VtnUiNumberText::ParseReal(GetItemText(id), value))
        value = 0.0;
    return std::isfinite(value);
}

void DlgBestShapeInputs::ShowValueBoxes(const int* ids, int count, bool show)
{
    for (int i = 0; i < count; ++i)
        ShowItem(ids[i], show);
}

void DlgBestShapeInputs::OnForceRadius()
{
    m_Exchanging = true;
    UpdateData(true);
    m_Exchanging = false;
    const bool several = m_Host->m_OnePerEntity != 0;
    EnableItem(IDC_RADIUS, m_ForceRadius != 0);
    EnableItem(IDC_DIAMETER, m_ForceRadius != 0);
    if (m_ForceRadius) {
        OnRadiusForced();
        if (several) {
            ShowValueBoxes(kRadiusBoxes, 4, true);
            Refit();
        }
        return;
    }
    m_Radius = m_Diameter = m_FitRadius = 0.0;
    ToControls();
    Refit();
    if (several)
        ShowValueBoxes(kRadiusBoxes, 4, false);
}

bool DlgBestShapeInputs::SetRadiusTyped(double radius, int otherId, double otherValue)
{
    if (radius < 0.0) {
        m_Host->SetStatus("The radius must be greater than 0.");
        return false;
    }
    m_Radius = radius;
    m_Diameter = 2.0 * radius;
    char text[64];
    std::snprintf(text, sizeof text, "%f", otherValue);
    m_Exchanging = true;
    SetItemText(otherId, text);
    m_Exchanging = false;
    m_FitRadius = FitRadiusFor(radius);
    Refit();
    return true;
}

void DlgBestShapeInputs::OnRadiusChange()
{
    if (m_Exchanging)
        return;
    double r = 0.0;
    if (!ParseEdit(IDC_RADIUS, r) || r == 0.0 || r == m_Radius)
        return;
    SetRadiusTyped(r, IDC_DIAMETER, 2.0 * r);
}

void DlgBestShapeInputs::OnDiameterChange()
{
    if (m_Exchanging)
        return;
    double d = 0.0;
    if (!ParseEdit(IDC_DIAMETER, d) || d == 0.0 || d / 2.0 == m_Radius)
        return;
    SetRadiusTyped(d / 2.0, IDC_RADIUS, d / 2.0);
}

void DlgBestShapeInputs::OnForceCenter()
{
    m_Exchanging = true;
    UpdateData(true);
    m_Exchanging = false;
    const bool several = m_Host->m_OnePerEntity != 0;
    for (int id : {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z})
        EnableItem(id, m_ForceCenter != 0);
    if (m_ForceCenter) {
        m_Center = GPointDouble(m_CenterX, m_CenterY, m_CenterZ);
        ShowItem(IDC_CLICK_CENTER, true);
        m_Previews.PlacePoint(m_Host->ToWorld(m_Center));
        if (several)
            ShowValueBoxes(kCentreBoxes, 6, true);
    } else {
        m_CenterX = m_CenterY = m_CenterZ = 0.0;
        ToControls();
        ShowItem(IDC_CLICK_CENTER, false);
        if (several)
            ShowValueBoxes(kCentreBoxes, 6, false);
        m_Previews.DeletePoint();
        if (!several)
            Refit();
    }
    if (several)
        Refit();
}

void DlgBestShapeInputs::OnCenterChange(int axis)
{
    if (m_Exchanging)
        return;
    const int ids[3] = {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z};
    double* members[3] = {&m_CenterX, &m_CenterY, &m_CenterZ};
    double v = 0.0;
    if (!ParseEdit(ids[axis], v) || v == *members[axis])
        return;
    *members[axis] = v;
    (axis == 0 ? m_Center.x : axis == 1 ? m_Center.y : m_Center.z) = v;
    // The marker follows the typed centre: the fits start from it.
    if (m_Previews.Point())
        m_Previews.PlacePoint(m_Host->ToWorld(m_Center));
    Refit();
}

void DlgBestShapeInputs::OnAxisChange(int axis)
{
    if (m_Exchanging)
        return;
    const int ids[3] = {IDC_AXIS_X, IDC_AXIS_Y, IDC_AXIS_Z};
    float* members[3] = {&m_AxisX, &m_AxisY, &m_AxisZ};
    double v = 0.0;
    if (!ParseEdit(ids[axis], v) || std::fabs(v) > 3.4e38 || static_cast<float>(v) == *members[axis])
        return;
    *members[axis] = static_cast<float>(v);
    (axis == 0 ? m_Axis.x : axis == 1 ? m_Axis.y : m_Axis.z) = static_cast<float>(v);
    Refit();
}

void DlgBestShapeInputs::OnAxisMode()
{
    if (!m_Layout.axis)
        return;
    m_Exchanging = true;
    UpdateData(true);
    m_Exchanging = false;
    const bool several = m_Host->m_OnePerEntity != 0;
    const bool typed = m_AxisMode == 1 || m_AxisMode == 5;
    for (int id : {IDC_AXIS_X, IDC_AXIS_Y, IDC_AXIS_Z})
        EnableItem(id, typed);
    ShowItem(IDC_SCREEN_NORMAL, typed);
    ShowItem(IDC_CLICK_AXIS, typed);
    if (m_AxisMode == 0) {
        m_AxisX = m_AxisY = m_AxisZ = 0.0f;
        m_Axis = GVector3();
        ToControls();
        Refit();
        m_Previews.DeleteLine();
        if (several)
            ShowValueBoxes(kAxisBoxes, 6, false);
        return;
    }
    if (typed) {
        m_Axis = GVector3(m_AxisX, m_AxisY, m_AxisZ);
        DrawPreviewAxis();
    } else if (const int fixed = FixedAxis(m_AxisMode)) {
        m_Axis = GVector3(fixed == 1, fixed == 2, fixed == 3);
        m_AxisX = static_cast<float>(m_Axis.x);
        m_AxisY = static_cast<float>(m_Axis.y);
        m_AxisZ = static_cast<float>(m_Axis.z);
        DrawPreviewAxis();
        ToControls();
        Refit();
    }
    if (several) {
        ShowValueBoxes(kAxisBoxes, 6, true);
        Refit();
    }
}

void DlgBestShapeInputs::OnScreenNormal()
{
    GVector3 d = m_Host->Doc().GetViewDirection();
    if (d.SquareNorm() == 0.0)
        return;
    d.SetNormed();
    m_Axis = d;
    m_AxisX = static_cast<float>(d.x);
    m_AxisY = static_cast<float>(d.y);
    m_AxisZ = static_cast<float>(d.z);
    ToControls();
    Refit();
    DrawPreviewAxis();
}

void DlgBestShapeInputs::OnClickCenter()
{
    GPointDouble p;
    if (!m_Host->PickPoints(*this, &p, 1))
        return;
    const GPointDouble local = m_Host->ToLocal(p);
    m_Center = local;
    m_CenterX = DlgBestShape::SnapToAccuracy(local.x);
    m_CenterY = DlgBestShape::SnapToAccuracy(local.y);
    m_CenterZ = DlgBestShape::SnapToAccuracy(local.z);
    ToControls();
    Refit();
    m_Previews.PlacePoint(p);
}

void DlgBestShapeInputs::OnClickAxis()
{
    GPointDouble ab[2];
    if (!m_Host->PickPoints(*this, ab, 2))
        return;
    const GPointDouble &a = ab[0], &b = ab[1];
    GVector3 d(a, b);
    if (d.Norm() < Util1::AbsoluteAccuracyGet()) {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        return;
    }
    d.SetNormed();
    m_Axis = m_Host->ToLocal(d);
    m_AxisX = static_cast<float>(m_Axis.x);
    m_AxisY = static_cast<float>(m_Axis.y);
    m_AxisZ = static_cast<float>(m_Axis.z);
    ToControls();
    Refit();
    m_Previews.DrawLine(a, b);
}

void DlgBestShapeInputs::UseSeveralShapes()
{
    if (m_Layout.radius && !m_ForceRadius)
        ShowValueBoxes(kRadiusBoxes, 4, false);
    if (!m_ForceCenter)
        ShowValueBoxes(kCentreBoxes, 6, false);
    if (m_Layout.axis && m_AxisMode == 0)
        ShowValueBoxes(kAxisBoxes, 6, false);
}

void DlgBestShapeInputs::UseOneShape()
{
    if (m_Layout.radius)
        ShowValueBoxes(kRadiusBoxes, 4, true);
    ShowValueBoxes(kCentreBoxes, 6, true);
    if (m_Layout.axis)
        ShowValueBoxes(kAxisBoxes, 6, true);
}

void DlgBestShapeInputs::OnPageShown()
{
    m_Previews.SetShown(true);
    DlgBestShapeTab::OnPageShown();
}

void DlgBestShapeInputs::OnPageHidden()
{
    m_Previews.SetShown(false);
    DlgBestShapeTab::OnPageHidden();
}

void DlgBestShapeInputs::DrawPreviewAxis()
{
    // Without a view the line spans half the gathered points.
    const double fallback =
        m_Host->m_Cloud && m_Host->m_Cloud->GetNumber() > 0 ? m_Host->m_Cloud->m_Header.GetMaxDimension() / 2.0 : 1.0;
    m_Previews.DrawDirection(m_Host->ToWorld(m_Axis), fallback);
}

void DlgBestShapeInputs::AddRow(DlgGenericLabel* label, int kind, double value)
{
    LabelInfo row;
    row.m_Type = static_cast<LabelInfoType>(kind);
    row.m_Meas = value;
    label->AddInfo(row);
}

void DlgBestShapeInputs::FitFailed(int* error)
{
    if (error)
        *error = 1;
    m_Host->SetStatus(DlgBestShape::Text(DlgBestShape::IdsFitError));
}

void DlgBestShapeInputs::FitDone(unsigned long points, double worst, double deviation)
{
    char text[320];
    std::snprintf(text, sizeof text, DlgBestShape::Text(DlgBestShape::IdsCalculation).c_str(),
                  static_cast<int>(points), worst, deviation);
    m_Host->SetStatus(text);
}

void DlgBestShapeInputs::NameClouds(DCloud* kept, DCloud* eliminated, const char16_t* keptName,
                                    const char16_t* eliminatedName)
{
    if (kept)
        kept->SetName(keptName);
    if (eliminated)
        eliminated->SetName(eliminatedName);
}
