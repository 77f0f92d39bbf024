/*
 * Fits a circle, or a circularity band, to a cloud and shows it as a polyline. FitShape turns the
 * page's inputs into flags, runs the fit in world coordinates and files the untouched result as a
 * Shape under the caller's index. UpdateResult then rebuilds the drawn lines from those Shapes,
 * passing a fresh copy through Compensate, so a change of solution or probe radius needs no new
 * fit. A forced radius excludes circularity, and a forced centre excludes compensation; the
 * handlers clear one when the other is chosen. The members behind the controls are shared by all
 * results, while m_Shapes and m_Anchors hold the numbers per result.
 */
#include "app/commands/alignment/DlgBestCircleTab.h"

#include <cmath>
#include <cstdio>

#include "app/commands/alignment/DlgBestShape.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnWaitCursor.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/LabelInfo.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/DCompTree.h"

namespace {

const CmdTextEntry kTexts[] = {
    {DlgBestCircleTab::IdsCircularityText,
     "Computing with %d points; Circularity/Roundness: %.3g; External R%.4g; Internal R%.4g; Medium R%.4g; "
     "Standard deviation with medium circle: %.3g"},
    {DlgBestCircleTab::IdsBestCircularity, "Best Circularity"},
};

// The three components are rounded separately and the vector is not normed again, so it suits
// display. Compensate is given the unrounded Shape::axis instead.
GVector3 Snap(const GVector3& v)
{
    return GVector3(DlgBestShape::SnapToAccuracy(v.x), DlgBestShape::SnapToAccuracy(v.y),
                    DlgBestShape::SnapToAccuracy(v.z));
}

}  // namespace

DlgBestCircleTab::DlgBestCircleTab(DlgBestShape* host) : DlgBestShapeInputs(IDD, "Circle", host)
{
    Layout layout;
    layout.forceRadius = "Force";
    layout.axisGroup = "Normal direction";
    layout.axisGroupId = 1559;
    layout.modes = {{1303, "Compute normal"}, {1304, "Force normal"}, {1305, "Force to X"},
                    {1306, "Force to Y"},     {1307, "Force to Z"}};
    DeclareInputs(layout);
    AddCheckBox(IDC_CIRCULARITY, "Compute circularity / roundness");
    AddGroupBox(IDC_GROUP_SIDE, "Where are the best point ?");
    AddRadio(IDC_INSIDE, "Mostly inside", VtnStyleGroup, IDC_GROUP_SIDE);
    AddRadio(IDC_BOTH, "Both sides", VtnStyleSameRow, IDC_GROUP_SIDE);
    AddRadio(IDC_OUTSIDE, "Mostly outside", VtnStyleSameRow, IDC_GROUP_SIDE);
    // The shared force-radius handler runs first, then the circle's rule.
    OnClicked(IDC_FORCE_RADIUS, [this] {
        OnForceRadius();
        OnForceRadiusCircle();
    });
    OnClicked(IDC_CIRCULARITY, [this] { OnCircularity(); });
    for (int id : {IDC_INSIDE, IDC_BOTH, IDC_OUTSIDE})
        OnClicked(id, [this] { OnBestSide(); });
}

// The exchange runs both ways. When it reads the controls, a side index outside 0 to 2 falls back
// to 1, "Both sides", which sets no side flag in FitShape.
void DlgBestCircleTab::DoDataExchange(VtnDataExchange& dx)
{
    DlgBestShapeInputs::DoDataExchange(dx);
    dx.Radio(IDC_INSIDE, m_BestSide);
    dx.Check(IDC_CIRCULARITY, m_Circularity);
    if (dx.IsSaving() && (m_BestSide < 0 || m_BestSide > 2))
        m_BestSide = 1;
}

// Runs after OnForceRadius and relies on m_ForceRadius as that handler left it. Circularity looks
// for its own radii, so a forced radius unticks it.
void DlgBestCircleTab::OnForceRadiusCircle()
{
    if (!m_ForceRadius)
        return;
    const bool cleared = m_Circularity != 0;
    if (cleared) {
        m_Circularity = 0;
        ToControls();
    }
    // A new computation starts from here only if this page is current, and either there is one
    // shape per entity or circularity has just been unticked.
    if ((m_Host->m_OnePerEntity || cleared) && IsCurrent())
        Compute();
}

void DlgBestCircleTab::OnCircularity()
{
    UpdateData(true);
    // Ticking circularity releases a forced radius. The controls are rewritten before
    // OnForceRadius runs, and that shared handler then stands in for the Refit call below.
    if (m_Circularity && m_ForceRadius) {
        m_ForceRadius = 0;
        ToControls();
        OnForceRadius();
        return;
    }
    Refit();
}

void DlgBestCircleTab::OnBestSide()
{
    UpdateData(true);
    // With m_Intensity at zero no refit is started; the new side is simply read by the next
    // FitShape.
    if (m_Host->m_Intensity != 0)
        Refit();
}

// Converts a typed, compensated radius back into the radius to fit. Of the two candidates r - p
// (ball added, side 1) and r + p (ball removed, side 2) it takes the one nearer the current fit.
// With f = 10 and p = 1, typing 11 compares 2 with 0, picks side 1 and returns 10; typing 9 picks
// side 2 and also returns 10.
double DlgBestCircleTab::FitRadiusFor(double r)
{
    const double p = m_Host->m_ProbeRadius;
    if (!m_Host->m_Compensate || m_RadiusSide == 0)
        return r;
    const double f = m_FitRadius;
    m_RadiusSide = std::fabs(r + p - f) > std::fabs(r - p - f) ? 1 : 2;
    if (m_RadiusSide == 1) {
        // A fitted radius cannot be negative, so the side flips. With r = 1, p = 3 and f = 0, side
        // 1 would give -2; side 2 is taken and 4 returned.
        if (r - p < 0.0)
            m_RadiusSide = 2;
        else
            return r - p;
    }
    return r + p;
}

// Returns a new DMultiLine, or null when the fit fails or throws. Inputs are in the shown
// coordinate system and converted to world for the fit; the results are converted back for the
// controls.
DMultiLine* DlgBestCircleTab::FitShape(GCloud* cloud, DCloud* kept, DCloud* eliminated, int index, int* error, int)
{
    VtnWaitCursor wait;
    GMultiLine* outline = nullptr;
    try {
        UpdateData(true);
        GVector3 axis = m_Axis;
        // values[3] enters as the radius to use and leaves as the fitted one. The first three
        // slots are filled by the circularity fit and stay zero for a plain circle.
        double values[4] = {0, 0, 0, m_FitRadius};
        GPointDouble centre = m_Center;
        outline = new GMultiLine();
        unsigned flags = 0;
        // The options are independent bits: 1 forced radius, 2 forced centre, 4 any axis mode but
        // the first, 0x20 inside, 0x40 outside, 0x80 circularity. A forced centre with "Mostly
        // outside" gives 0x42.
        if (m_ForceRadius)
            flags |= 1;
        if (m_ForceCenter)
            flags |= 2;
        if (m_AxisMode != 0)
            flags |= 4;
        if (m_BestSide == 0)
            flags |= 0x20;
        if (m_BestSide == 2)
            flags |= 0x40;
        axis = m_Host->ToWorld(axis);
        centre = m_Host->ToWorld(centre);
        float worst = 0.0f;
        // Starting at 1 makes a null cloud follow the same path as a failed fit.
        long status = 1;
        const unsigned count = cloud ? m_Host->EliminateFor(cloud->GetNumber()) : 0;
        if (m_Circularity) {
            flags |= 0x80;
            status = FitCircularity(cloud, count, centre, axis, values, flags, outline, eliminated, kept);
        } else if (cloud) {
            status = cloud->BestCircle(count, centre, axis, values[3], flags, true, worst, m_Deviation, outline,
                                       eliminated->m_Entity, kept->m_Entity);
        }
        m_LastFlags = flags;
        if (status != 0) {
            delete outline;
            FitFailed(error);
            return nullptr;
        }
        *error = 0;
        // The world centre and axis must be stored before the next lines convert them to shown
        // coordinates, because Compensate works on world geometry.
        Shape shape;
        shape.centre = centre;
        shape.axis = axis;
        centre = m_Host->ToLocal(centre);
        axis = m_Host->ToLocal(axis);
        m_FitRadius = values[3];
        m_Axis = axis;
        m_Center = centre;
        auto* result = new DMultiLine(outline);
        m_Outline = *outline;
        // The result now owns the outline. Clearing the pointer keeps the catch block from
        // deleting it a second time, and the copy into m_Outline has to be made before this.
        outline = nullptr;
        char text[400];
        const unsigned long keptCount = kept->m_Entity->GetNumber();
        if (m_Circularity) {
            result->SetName(VtnString::FromUtf8(CmdText::Load(IdsBestCircularity, kTexts).c_str()).m_Wide);
            std::snprintf(text, sizeof text, CmdText::Load(IdsCircularityText, kTexts).c_str(),
                          static_cast<int>(keptCount), values[0], values[1], values[2], values[3],
                          static_cast<double>(m_Deviation));
            m_Host->SetStatus(text);
        } else {
            result->SetName(DlgBestShape::Name(309).m_Wide);
            FitDone(keptCount, worst, m_Deviation);
        }
        NameClouds(kept, eliminated, DlgBestShape::Name(431).m_Wide, DlgBestShape::Name(432).m_Wide);
        m_Radius = values[3];
        m_Diameter = 2.0 * values[3];
        m_CenterX = DlgBestShape::SnapToAccuracy(centre.x);
        m_CenterY = DlgBestShape::SnapToAccuracy(centre.y);
        m_CenterZ = DlgBestShape::SnapToAccuracy(centre.z);
        const GVector3 snapped = Snap(axis);
        m_AxisX = static_cast<float>(snapped.x);
        m_AxisY = static_cast<float>(snapped.y);
        m_AxisZ = static_cast<float>(snapped.z);
        ToControls();
        for (int k = 0; k < 4; ++k)
            shape.values[k] = values[k];
        shape.fittedRadius = values[3];
        shape.snappedAxis = snapped;
        shape.outline = m_Outline;
        shape.kept = keptCount;
        const size_t i = static_cast<size_t>(index);
        Store(m_Shapes, i, shape);
        // The anchor is the rounded centre taken back to world, so labels agree with the fields;
        // shape.centre keeps full precision.
        Keep(i, m_Host->ToWorld(GPointDouble(m_CenterX, m_CenterY, m_CenterZ)));
        return result;
    } catch (...) {
        delete outline;
        CmdFailure::ShowCurrent();
        return nullptr;
    }
}

// Changes radius, centre and outline in place, so it must be given a copy of the fitted values or
// the offsets would add up. With radius 10 and p = 2, side 1 moves the vertices out to 12 and side
// 2 in to 8. The sign of p is ignored.
int DlgBestCircleTab::Compensate(short radiusSide, short axisSide, double p, const GVector3& axis, double& radius,
                                 GPointDouble& centre, GMultiLine& outline)
{
    if (p == 0.0 || (radiusSide == 0 && axisSide == 0))
        return 0;
    p = std::fabs(p);
    // The refusal comes before any change, so the caller's circle stays exactly as fitted.
    if (radiusSide == 2 && p > radius)
        return 1;
    if (radiusSide == 1 || radiusSide == 2) {
        const double sign = radiusSide == 1 ? 1.0 : -1.0;
        for (unsigned long k = outline.GetNumber(); k-- > 0;) {
            GVertex* v = outline.GetVertex(k);
            GVector3 d(centre, GPointDouble(v->x, v->y, v->z));
            const double n = d.Norm();
            // A vertex on the centre has no direction to move in, and dividing by its distance
            // would blow up.
            if (n < 1e-5)
                continue;
            d *= sign * p / n;
            v->x += d.x;
            v->y += d.y;
            v->z += d.z;
        }
        radius += sign * p;
    }
    // Shifts the whole circle along its normal without touching the radius. The distance equals p
    // only if the axis has unit length.
    if (axisSide == 1 || axisSide == 2) {
        const GVector3 offset = axis * (p * (axisSide == 1 ? 1.0 : -1.0));
        outline += offset;
        centre += offset;
    }
    return 0;
}

// Starts from the stored fit each time, never from the line as last drawn, so repeated calls do
// not accumulate compensation. The shared members end up holding the numbers of the last result
// handled.
void DlgBestCircleTab::UpdateResult()
{
    try {
        const auto& results = m_Host->m_Results;
        for (size_t i = 0; i < results.size() && i < m_Shapes.size(); ++i) {
            Shape& s = m_Shapes[i];
            auto* line = dynamic_cast<DMultiLine*>(results[i]);
            if (!line)
                continue;
            m_Radius = s.values[3];
            m_FitRadius = s.fittedRadius;
            const GPointDouble anchor = m_Host->ToLocal(m_Anchors[i]);
            m_CenterX = anchor.x;
            m_CenterY = anchor.y;
            m_CenterZ = anchor.z;
            m_AxisX = static_cast<float>(s.snappedAxis.x);
            m_AxisY = static_cast<float>(s.snappedAxis.y);
            m_AxisZ = static_cast<float>(s.snappedAxis.z);
            m_Outline = s.outline;
            m_Center = m_Host->ToLocal(s.centre);
            // The line owns its entity, so the old one is freed and replaced by a copy of the
            // fitted outline that Compensate may alter.
            delete line->m_Entity;
            line->m_Entity = new GMultiLine(m_Outline);
            double r = m_FitRadius;
            GPointDouble c = s.centre;
            if (m_Host->m_Compensate) {
                if (m_Host->IsWindow()) {
                    m_Host->ShowItem(DlgBestShape::IDC_NEXT_SOLUTION, true);
                    m_Host->ShowItem(DlgBestShape::IDC_PROBE_RADIUS, true);
                }
                // A forced centre cannot be kept once the ball offset applies. It is released,
                // OnForceCenter takes over and this pass ends.
                if (m_ForceCenter) {
                    m_ForceCenter = 0;
                    ToControls();
                    OnForceCenter();
                    return;
                }
                Compensate(m_RadiusSide, m_AxisSide, m_Host->m_ProbeRadius, s.axis, r, c, *line->m_Entity);
            } else if (m_Host->IsWindow()) {
                m_Host->ShowItem(DlgBestShape::IDC_NEXT_SOLUTION, false);
                m_Host->ShowItem(DlgBestShape::IDC_PROBE_RADIUS, false);
            }
            const GPointDouble local = m_Host->ToLocal(c);
            m_Radius = r;
            m_Diameter = 2.0 * r;
            m_CenterX = DlgBestShape::SnapToAccuracy(local.x);
            m_CenterY = DlgBestShape::SnapToAccuracy(local.y);
            m_CenterZ = DlgBestShape::SnapToAccuracy(local.z);
            ToControls();
            if (m_Circularity) {
                char text[400];
                // External and internal radii shift by the same amount as the medium one, so the
                // circularity stands. Fitted at 10.1, 9.9 and 10, a ball of 1 added outside shows
                // 11.1, 10.9 and 11.
                std::snprintf(text, sizeof text, CmdText::Load(IdsCircularityText, kTexts).c_str(),
                              static_cast<int>(s.kept), s.values[0], s.values[1] + r - s.values[3],
                              r + s.values[2] - s.values[3], r, static_cast<double>(m_Deviation));
                m_Host->SetStatus(text);
            }
            line->DeleteDisplayList();
            m_Host->Doc().Invalidate(0);
        }
    } catch (...) {
    }
}

// The radius side turns fastest: from (1,0) to (2,0), (0,1), (1,1), (2,1), (0,2), (1,2), (2,2) and
// back to (1,0). The pair (0,0), which would move nothing, is skipped.
void DlgBestCircleTab::NextSolution()
{
    if (++m_RadiusSide > 2) {
        m_RadiusSide = 0;
        if (++m_AxisSide > 2) {
            m_RadiusSide = 1;
            m_AxisSide = 0;
        }
    }
    UpdateResult();
}

// Reads the stored Shape and anchor, since the members behind the controls hold a single result.
// An index without a Shape adds no rows.
void DlgBestCircleTab::AddLabelInfo(DlgGenericLabel* label, unsigned index)
{
    if (index >= m_Shapes.size())
        return;
    const GPointDouble c = m_Host->ToLocal(m_Anchors[index]);
    const Shape& s = m_Shapes[index];
    AddRow(label, LABELINFO_X, c.x);
    AddRow(label, LABELINFO_Y, c.y);
    AddRow(label, LABELINFO_Z, c.z);
    AddRow(label, LABELINFO_RADIUS, s.values[3]);
    AddRow(label, LABELINFO_DIAMETER, 2.0 * s.values[3]);
    if (m_Circularity)
        AddRow(label, LABELINFO_CIRCULARITY, s.values[0]);
}

long DlgBestCircleTab::FitCircularity(GCloud* cloud, unsigned count, GPointDouble& centre, GVector3& axis,
                                      double values[4], unsigned flags, GMultiLine* outline, DCloud* eliminated,
                                      DCloud* kept)
{
    if (!cloud)
        return 1;
    // The eliminated cloud is passed before the kept one, the reverse of FitShape's own parameter
    // order.
    return cloud->BestCircularity(count, centre, axis, values, flags, m_Deviation, outline, eliminated->m_Entity,
                                  kept->m_Entity);
}
