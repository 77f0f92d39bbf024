/*
 * Grows a cylinder on the source cloud from the picked seeds and shows it with or without probe
 * compensation. ExtractShape converts the local inputs to world, runs the extraction and brings
 * the axis back to local. It keeps the found radius in m_ExtractedRadius, from which UpdateResult
 * derives the shown one by scaling the outline. The edit handlers lead back to ExtractShape, and
 * m_Exchanging keeps text set by the code from counting as user input.
 */
#include "app/commands/alignment/DlgExtractCylinderTab.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/commands/alignment/DlgBestShape.h"
#include "app/commands/alignment/DlgExtractShape.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "platform/ui/VtnWaitCursor.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/annotation/LabelInfo.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/DCompTree.h"

DlgExtractCylinderTab::DlgExtractCylinderTab(DlgExtractShape* host) : DlgExtractInputs(IDD, "Cylinder", host)
{
    AddCheckBox(IDC_FORCE_RADIUS, "Force radius / diameter");
    AddLabel(1563, "Radius");
    AddEdit(IDC_RADIUS, VtnStyleDisabled | VtnStyleSameRow).Extent(56);
    AddLabel(1564, "Diameter", VtnStyleSameRow);
    AddEdit(IDC_DIAMETER, VtnStyleDisabled | VtnStyleSameRow).Extent(56);
    Layout layout;
    layout.modes = {{1303, "Compute axis"}, {1304, "Force axis"}, {1305, "Force to X"},
                    {1306, "Force to Y"},   {1307, "Force to Z"}, {1311, "Nearly axis"},
                    {1308, "Nearly X"},     {1309, "Nearly Y"},   {1310, "Nearly Z"}};
    layout.markerFollowsEdits = false;
    DeclareCentreAndAxis(layout);
    OnClicked(IDC_FORCE_RADIUS, [this] { OnForceRadius(); });
    OnChanged(IDC_RADIUS, [this] { OnRadiusChange(false); });
    OnChanged(IDC_DIAMETER, [this] { OnRadiusChange(true); });
}

bool DlgExtractCylinderTab::OnInitDialog()
{
    // Filling the edits can raise change events; OnRadiusChange ignores them while this is set.
    m_Exchanging = true;
    VtnDialog::OnInitDialog();
    m_Exchanging = false;
    OnAxisMode();
    OnForceCenter();
    // With the radius unforced this zeroes both values and calls Recompute, which extracts only if
    // this is the host's current page.
    OnForceRadius();
    return true;
}

void DlgExtractCylinderTab::DoDataExchange(VtnDataExchange& dx)
{
    dx.Check(IDC_FORCE_RADIUS, m_ForceRadius);
    dx.Text(IDC_RADIUS, m_Radius);
    dx.Text(IDC_DIAMETER, m_Diameter);
    // Checked only on the way in from the controls; values on their way out are not tested.
    if (dx.IsSaving() && (!std::isfinite(m_Radius) || !std::isfinite(m_Diameter)))
        dx.Fail("The values must be finite numbers.");
    ExchangeCentreAndAxis(dx);
}

void DlgExtractCylinderTab::ResetInput()
{
    m_AxisMode = 0;
    m_ForceCenter = 0;
    m_ForceRadius = 0;
    // Must precede the handlers: OnForceRadius reads the controls back, and old check marks would
    // overwrite the zeros just set.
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
        FromControls();
        const GVector3 a(m_AxisX, m_AxisY, m_AxisZ);
        GPointDouble c(m_CenterX, m_CenterY, m_CenterZ);
        double radius = m_Radius;
        host.ClearResults();
        outline = new GMultiLine();
        // Bit 1 forces the radius, 4 the centre, 0x10 the axis (modes 1 to 4), and 0x20 asks for
        // an axis near the given one (modes 5 and up). A forced radius with "Nearly X", mode 6,
        // gives 0x21.
        unsigned flags = 0;
        GPointDouble p2;
        if (m_ForceRadius)
            flags |= 1;
        if (m_ForceCenter)
            flags |= 4;
        if (m_AxisMode >= 1 && m_AxisMode <= 4) {
            flags |= 0x10;
            // The axis is passed as two points, the centre and the centre plus the direction. In
            // mode 0 there is no direction, so p2 stays at its default and is not converted below.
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
        // The table is filled through addresses into this vector, which stays alive and unresized
        // until the extraction returns.
        std::vector<GPointDouble> points = Seeds();
        TableSimpleOf<GPointDouble> seeds;
        for (GPointDouble& q : points)
            seeds.RecordNewElm_I(&q);
        float worst = 0.0f, deviation = 0.0f;
        char error[200] = "";
        CmdThermometer progress;
        const long status = host.m_Source->ExtractCylinder(host.m_Tolerance, seeds, flags, p1, p2, radius, worst,
                                                           deviation, host.m_Extracted->m_Entity, outline, &progress,
                                                           error);
        // The outline has no component yet, so it is freed here. The results were already cleared,
        // and a failed extraction leaves none.
        if (status != 0) {
            delete outline;
            ExtractionFailed(error);
            return;
        }
        p1 = host.ToLocal(p1);
        p2 = host.ToLocal(p2);
        // The radius without compensation, which UpdateResult returns to before applying a new
        // one.
        m_ExtractedRadius = radius;
        auto* result = new DMultiLine(outline);
        outline = nullptr;
        result->SetName(DlgBestShape::Name(379).m_Wide);
        host.m_Results.push_back(result);
        ExtractionDone(host.m_Extracted->m_Entity->GetNumber(), worst, deviation, 429, 430);
        m_Radius = radius;
        m_Diameter = 2.0 * radius;
        GVector3 axis(p1, p2);
        // An axis of zero length is left as it is, since normalizing would divide by zero.
        if (axis.SquareNorm() > 0.0)
            axis.SetNormed();
        m_Axis = axis;
        m_AxisX = static_cast<float>(axis.x);
        m_AxisY = static_cast<float>(axis.y);
        m_AxisZ = static_cast<float>(axis.z);
        GPointDouble centre = p1;
        // A free centre shows p1. A forced one is moved to the nearest point of the found axis:
        // (1, 0, 5) beside the Z axis becomes (0, 0, 5). A point already on the axis is kept
        // unchanged.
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
        // Comes after the outline is in the results and the fields hold the raw radius, as both
        // are what it scales.
        UpdateResult();
    } catch (...) {
        delete outline;
        CmdFailure::ShowCurrent();
    }
}

// Each call first scales the outline back to m_ExtractedRadius and then applies the current
// compensation, so repeated calls don't add up. With a radius of 10 and a probe of 1 the outline
// goes to 11; after "Next solution" it returns to 10 and then goes to 9.
void DlgExtractCylinderTab::UpdateResult()
{
    DlgExtractShape& host = *m_Host;
    if (host.m_Results.empty())
        return;
    DComp* outline = host.m_Results[0];
    const GPointDouble c = host.ToWorld(GPointDouble(m_CenterX, m_CenterY, m_CenterZ));
    const GVector3 a = host.ToWorld(m_Axis);
    // The outline scaled across the axis from the shown radius to r, shown
    // (exactly r, or the shown radius times the factor).
    const auto scaleTo = [&](double r, bool exact) {
        Matrix3x4 m;
        m.InitScalePlane(c, a, r / m_Radius);
        *outline *= m;
        // The exact form stores r itself, so that rounding can't leave m_Radius slightly off
        // m_ExtractedRadius and cause another scaling on the next call.
        m_Radius = exact ? r : m_Radius * (r / m_Radius);
        m_Diameter = 2.0 * m_Radius;
        ToControls();
    };
    bool changed = false;
    // A shown radius of 0 is excluded because scaleTo divides by it.
    if (m_ExtractedRadius != m_Radius && m_Radius != 0.0) {
        scaleTo(m_ExtractedRadius, true);
        changed = true;
    }
    const float p = host.m_ProbeRadius;
    if (!host.m_Compensate || p == 0.0f) {
        host.ShowNextSolution(false);
    } else if (m_ForceRadius) {
        // Compensation wins over a forced radius. The cleared check goes to the controls first
        // because OnForceRadius reads them. The return is needed since its Recompute can extract
        // again, which clears the results that outline came from.
        m_ForceRadius = 0;
        ToControls();
        OnForceRadius();
        return;
    } else {
        const double R = m_Radius;
        // R - p would be zero or negative here, so only the outside remains: a radius of 2 with a
        // probe of 3 shows 5.
        if (p >= R)
            m_Inside = 0;
        host.ShowNextSolution(p < R);
        const float r = static_cast<float>(R);
        const double compensated = m_Inside ? r - p : r + p;
        if (R != 0.0) {
            scaleTo(compensated, false);
            changed = true;
        }
    }
    if (changed)
        host.Redraw(outline);
}

void DlgExtractCylinderTab::NextSolution()
{
    // Only the side is switched; UpdateResult sets it back to outside when the probe is not
    // smaller than the radius.
    m_Inside = m_Inside ? 0 : 1;
    UpdateResult();
}

void DlgExtractCylinderTab::OnForceRadius()
{
    FromControls();
    EnableItem(IDC_RADIUS, m_ForceRadius != 0);
    EnableItem(IDC_DIAMETER, m_ForceRadius != 0);
    if (m_ForceRadius) {
        // A forced radius and the compensation exclude each other.
        m_Host->DropCompensation();
        return;
    }
    // A freed radius is computed again, so the forced value is discarded before Recompute.
    m_Radius = m_Diameter = 0.0;
    ToControls();
    Recompute();
}

void DlgExtractCylinderTab::OnRadiusChange(bool diameter)
{
    if (m_Exchanging)
        return;
    double v = 0.0;
    // Unfinished text, zero and infinite values are ignored silently, so the last radius holds
    // while the user types.
    if (!VtnUiNumberText::ParseReal(GetItemText(diameter ? IDC_DIAMETER : IDC_RADIUS), v) || !std::isfinite(v) ||
        v == 0.0)
        return;
    const double r = diameter ? v / 2.0 : v;
    // Stops when the number is unchanged, which spares an extraction: a diameter of 20 against a
    // radius of 10 ends here.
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
    // The partner edit is filled under the guard, otherwise its change event would come back as a
    // second user edit.
    m_Exchanging = true;
    SetItemText(diameter ? IDC_RADIUS : IDC_DIAMETER, text);
    m_Exchanging = false;
    ExtractShape();
}

void DlgExtractCylinderTab::AddLabelInfo(DlgGenericLabel* label)
{
    // The radius and diameter are the shown ones, with any compensation included; the axis is in
    // local coordinates.
    const double values[5] = {m_Axis.x, m_Axis.y, m_Axis.z, m_Radius, m_Diameter};
    const LabelInfoType kinds[5] = {LABELINFO_NX, LABELINFO_NY, LABELINFO_NZ, LABELINFO_RADIUS, LABELINFO_DIAMETER};
    for (int k = 0; k < 5; ++k)
        AddRow(label, kinds[k], values[k]);
}
