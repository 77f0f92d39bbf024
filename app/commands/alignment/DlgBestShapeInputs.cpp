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

}  // namespace

DlgBestShapeInputs::DlgBestShapeInputs(int templateId, const std::string& caption, DlgBestShape* host)
    : DlgShapeInputs(templateId, caption, *host), DlgBestShapeTab(host)
{
}

void DlgBestShapeInputs::DeclareInputs(const Layout& layout)
{
    m_HasRadius = layout.radius;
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
    DeclareCentreAndAxis(layout);
}

bool DlgBestShapeInputs::OnInitDialog()
{
    m_Exchanging = true;
    VtnDialog::OnInitDialog();
    m_Exchanging = false;
    if (m_Layout.axis)
        OnAxisMode();
    OnForceCenter();
    if (m_HasRadius)
        OnForceRadius();
    return true;
}

void DlgBestShapeInputs::DoDataExchange(VtnDataExchange& dx)
{
    if (m_HasRadius) {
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
    ExchangeCentreAndAxis(dx);
    if (dx.IsSaving() && (!std::isfinite(m_Radius) || !std::isfinite(m_Diameter)))
        dx.Fail("The values must be finite numbers.");
}

void DlgBestShapeInputs::Refit()
{
    if (IsCurrent())
        Compute();
}

void DlgBestShapeInputs::OnCentreForced()
{
    if (m_Host->m_OnePerEntity) {
        ShowValueBoxes(kCentreBoxes, 6, true);
        Refit();
    }
}

void DlgBestShapeInputs::OnCentreUnforced(bool)
{
    if (m_Host->m_OnePerEntity)
        ShowValueBoxes(kCentreBoxes, 6, false);
    Refit();
}

void DlgBestShapeInputs::OnAxisModeApplied()
{
    if (!m_Host->m_OnePerEntity)
        return;
    ShowValueBoxes(kAxisBoxes, 6, m_AxisMode != 0);
    if (m_AxisMode != 0)
        Refit();
}

double DlgBestShapeInputs::Shown(double value) const { return DlgBestShape::SnapToAccuracy(value); }

double DlgBestShapeInputs::LengthWithoutView() const
{
    // Half the gathered points.
    GCloud* cloud = m_Host->m_Cloud;
    return cloud && cloud->GetNumber() > 0 ? cloud->m_Header.GetMaxDimension() / 2.0 : 1.0;
}

void DlgBestShapeInputs::ShowValueBoxes(const int* ids, int count, bool show)
{
    for (int i = 0; i < count; ++i)
        ShowItem(ids[i], show);
}

void DlgBestShapeInputs::OnForceRadius()
{
    FromControls();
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

void DlgBestShapeInputs::UseSeveralShapes()
{
    if (m_HasRadius && !m_ForceRadius)
        ShowValueBoxes(kRadiusBoxes, 4, false);
    if (!m_ForceCenter)
        ShowValueBoxes(kCentreBoxes, 6, false);
    if (m_Layout.axis && m_AxisMode == 0)
        ShowValueBoxes(kAxisBoxes, 6, false);
}

void DlgBestShapeInputs::UseOneShape()
{
    if (m_HasRadius)
        ShowValueBoxes(kRadiusBoxes, 4, true);
    ShowValueBoxes(kCentreBoxes, 6, true);
    if (m_Layout.axis)
        ShowValueBoxes(kAxisBoxes, 6, true);
}

void DlgBestShapeInputs::OnPageShown()
{
    Previews().SetShown(true);
    DlgBestShapeTab::OnPageShown();
}

void DlgBestShapeInputs::OnPageHidden()
{
    Previews().SetShown(false);
    DlgBestShapeTab::OnPageHidden();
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
