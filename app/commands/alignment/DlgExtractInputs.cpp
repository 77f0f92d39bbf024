#include "app/commands/alignment/DlgExtractInputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/commands/alignment/DlgBestShape.h"
#include "app/commands/alignment/DlgExtractShape.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/components/DCloud.h"
#include "scene/document/DCompTree.h"

namespace {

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

DlgExtractInputs::DlgExtractInputs(int templateId, const std::string& caption, DlgExtractShape* host)
    : VtnDialog(templateId, caption), DlgExtractShapeTab(host), m_Previews(host->Doc())
{
}

void DlgExtractInputs::DeclareInputs(const Layout& layout)
{
    m_Layout = layout;
    const char* names[3] = {"X", "Y", "Z"};
    AddGroupBox(IDC_GROUP_CENTER, layout.centreGroup);
    AddCheckBox(IDC_FORCE_CENTER, layout.forceCentre, 0, IDC_GROUP_CENTER);
    AddButton(IDC_CLICK_CENTER, layout.clickCentre, VtnStyleHidden | VtnStyleSameRow, IDC_GROUP_CENTER);
    const int centre[3] = {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z};
    const int axis[3] = {IDC_AXIS_X, IDC_AXIS_Y, IDC_AXIS_Z};
    for (int k = 0; k < 3; ++k) {
        AddLabel(1565 + 2 * k, names[k], k ? unsigned(VtnStyleSameRow) : 0u, IDC_GROUP_CENTER);
        AddEdit(centre[k], VtnStyleDisabled | VtnStyleSameRow, IDC_GROUP_CENTER).Extent(44);
        OnChanged(centre[k], [this, k] { OnCenterChange(k); });
    }
    AddGroupBox(layout.axisGroupId, layout.axisGroup);
    for (size_t k = 0; k < layout.modes.size(); ++k) {
        AddRadio(layout.modes[k].first, layout.modes[k].second,
                 (k == 0 ? unsigned(VtnStyleGroup) : 0u) | (k % 2 ? unsigned(VtnStyleSameRow) : 0u),
                 layout.axisGroupId);
        OnClicked(layout.modes[k].first, [this] { OnAxisMode(); });
    }
    AddButton(IDC_SCREEN_NORMAL, "Take screen normal now", VtnStyleHidden, layout.axisGroupId);
    AddButton(IDC_CLICK_AXIS, "Click axis", VtnStyleHidden | VtnStyleSameRow, layout.axisGroupId);
    for (int k = 0; k < 3; ++k) {
        AddLabel(1566 + 2 * k, names[k], k ? unsigned(VtnStyleSameRow) : 0u, layout.axisGroupId);
        AddEdit(axis[k], VtnStyleDisabled | VtnStyleSameRow, layout.axisGroupId).Extent(44);
        OnChanged(axis[k], [this, k] { OnAxisChange(k); });
    }
    OnClicked(IDC_FORCE_CENTER, [this] { OnForceCenter(); });
    OnClicked(IDC_CLICK_CENTER, [this] { OnClickCenter(); });
    OnClicked(IDC_SCREEN_NORMAL, [this] { OnScreenNormal(); });
    OnClicked(IDC_CLICK_AXIS, [this] { OnClickAxis(); });
}

void DlgExtractInputs::ExchangeInputs(VtnDataExchange& dx)
{
    dx.Check(IDC_FORCE_CENTER, m_ForceCenter);
    dx.Text(IDC_CENTER_X, m_CenterX);
    dx.Text(IDC_CENTER_Y, m_CenterY);
    dx.Text(IDC_CENTER_Z, m_CenterZ);
    dx.Radio(IDC_MODE_FIRST, m_AxisMode);
    dx.Text(IDC_AXIS_X, m_AxisX);
    dx.Text(IDC_AXIS_Y, m_AxisY);
    dx.Text(IDC_AXIS_Z, m_AxisZ);
    if (dx.IsSaving()) {
        for (double v : {m_CenterX, m_CenterY, m_CenterZ, double(m_AxisX), double(m_AxisY), double(m_AxisZ)})
            if (!std::isfinite(v))
                dx.Fail("The values must be finite numbers.");
        m_AxisMode = std::clamp(m_AxisMode, 0, int(m_Layout.modes.size()) - 1);
    }
}

void DlgExtractInputs::ToControls()
{
    if (!IsWindow())
        return;
    const bool was = m_Exchanging;
    m_Exchanging = true;
    UpdateData(false);
    m_Exchanging = was;
}

void DlgExtractInputs::FromControls()
{
    const bool was = m_Exchanging;
    m_Exchanging = true;
    UpdateData(true);
    m_Exchanging = was;
}

void DlgExtractInputs::ExtractIfShown()
{
    if (m_Host->m_CurrentPage == this)
        ExtractShape();
}

void DlgExtractInputs::ShowDirection()
{
    GCloud* source = m_Host->m_Source;
    // Without a view the line spans half the source.
    const double fallback = source && source->GetNumber() > 0 ? source->m_Header.GetMaxDimension() / 2.0 : 1.0;
    m_Previews.DrawDirection(m_Host->ToWorld(GVector3(m_AxisX, m_AxisY, m_AxisZ)), fallback);
}

void DlgExtractInputs::OnForceCenter()
{
    const int before = m_ForceCenter;
    FromControls();
    for (int id : {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z})
        EnableItem(id, m_ForceCenter != 0);
    ShowItem(IDC_CLICK_CENTER, m_ForceCenter != 0);
    if (m_ForceCenter) {
        m_Previews.PlacePoint(m_Host->ToWorld(GPointDouble(m_CenterX, m_CenterY, m_CenterZ)));
        OnCentreForced();
        return;
    }
    m_Previews.DeletePoint();
    m_CenterX = m_CenterY = m_CenterZ = 0.0;
    ToControls();
    OnCentreUnforced(before != 0);
}

void DlgExtractInputs::OnCentreUnforced(bool) { ExtractIfShown(); }

void DlgExtractInputs::OnCenterChange(int axis)
{
    if (m_Exchanging)
        return;
    const int ids[3] = {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z};
    double* members[3] = {&m_CenterX, &m_CenterY, &m_CenterZ};
    double v = 0.0;
    if (!VtnUiNumberText::ParseReal(GetItemText(ids[axis]), v) || !std::isfinite(v) || v == *members[axis])
        return;
    *members[axis] = v;
    ExtractIfShown();
    if (m_Layout.markerFollowsEdits && m_ForceCenter)
        m_Previews.PlacePoint(m_Host->ToWorld(GPointDouble(m_CenterX, m_CenterY, m_CenterZ)));
}

void DlgExtractInputs::OnClickCenter()
{
    GPointDouble p;
    if (!m_Host->PickPoints(*this, &p, 1))
        return;
    const GPointDouble local = m_Host->ToLocal(p);
    m_CenterX = local.x;
    m_CenterY = local.y;
    m_CenterZ = local.z;
    ToControls();
    ExtractIfShown();
    m_Previews.PlacePoint(p);
}

void DlgExtractInputs::OnAxisMode()
{
    FromControls();
    const bool typed = m_AxisMode == 1 || m_AxisMode == 5;
    for (int id : {IDC_AXIS_X, IDC_AXIS_Y, IDC_AXIS_Z})
        EnableItem(id, typed);
    ShowItem(IDC_SCREEN_NORMAL, typed);
    ShowItem(IDC_CLICK_AXIS, typed);
    if (typed) {
        m_Axis = GVector3(m_AxisX, m_AxisY, m_AxisZ);
        if (!m_Layout.keepShownDirection || !m_Previews.Line())
            ShowDirection();
        return;
    }
    const int fixed = FixedAxis(m_AxisMode);
    m_AxisX = fixed == 1 ? 1.0f : 0.0f;
    m_AxisY = fixed == 2 ? 1.0f : 0.0f;
    m_AxisZ = fixed == 3 ? 1.0f : 0.0f;
    m_Axis = GVector3(m_AxisX, m_AxisY, m_AxisZ);
    ToControls();
    if (fixed)
        ShowDirection();
    else
        m_Previews.DeleteLine();
    ExtractIfShown();
}

void DlgExtractInputs::OnAxisChange(int axis)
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
    ExtractIfShown();
    ShowDirection();
}

void DlgExtractInputs::OnScreenNormal()
{
    GVector3 d = m_Host->Doc().GetViewDirection();
    if (d.SquareNorm() == 0.0)
        return;
    d.SetNormed();
    m_Axis = m_Host->ToLocal(d);
    m_AxisX = static_cast<float>(m_Axis.x);
    m_AxisY = static_cast<float>(m_Axis.y);
    m_AxisZ = static_cast<float>(m_Axis.z);
    ToControls();
    ExtractIfShown();
    ShowDirection();
}

void DlgExtractInputs::OnClickAxis()
{
    GPointDouble ab[2];
    if (!m_Host->PickPoints(*this, ab, 2))
        return;
    GVector3 d(ab[0], ab[1]);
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
    ExtractIfShown();
    m_Previews.DrawLine(ab[0], ab[1]);
}

void DlgExtractInputs::OnPageShown()
{
    m_Previews.SetShown(true);
    DlgExtractShapeTab::OnPageShown();
}

void DlgExtractInputs::OnPageHidden()
{
    m_Previews.SetShown(false);
    DlgExtractShapeTab::OnPageHidden();
}

std::vector<GPointDouble> DlgExtractInputs::Seeds() const
{
    std::vector<GPointDouble> points;
    if (!m_Host->m_PickedVertices.empty())
        for (GVertex1* v : m_Host->m_PickedVertices)
            points.emplace_back(v->x, v->y, v->z);
    else
        points = m_Host->m_PickedPoints;
    return points;
}

void DlgExtractInputs::ExtractionFailed(const char* error)
{
    if (error && error[0])
        VtnUi::MessageBox(error, MB_OK | MB_ICONERROR);
    m_Host->SetStatus(DlgBestShape::Text(DlgBestShape::IdsFitError));
}

void DlgExtractInputs::ExtractionDone(unsigned long points, double worst, double deviation, int keptName,
                                      int eliminatedName)
{
    char text[320];
    std::snprintf(text, sizeof text, DlgBestShape::Text(DlgBestShape::IdsCalculation).c_str(), static_cast<int>(points),
                  worst, deviation);
    m_Host->SetStatus(text);
    m_Host->m_Extracted->SetName(DlgBestShape::Name(keptName).m_Wide);
    m_Host->m_Eliminated->SetName(DlgBestShape::Name(eliminatedName).m_Wide);
}
