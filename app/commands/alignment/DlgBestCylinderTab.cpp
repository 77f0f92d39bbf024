/*
 * Fits a cylinder to a cloud and keeps what is needed to resize it later. FitShape describes the
 * wanted axis to the fit as two world points plus flags, then stores radius, anchor and axis under
 * the caller's index. ScaleResult uses that anchor and axis to widen or narrow the drawn cylinder
 * for the probe ball, without another fit. Anchors are kept in world coordinates but m_Axes in
 * shown coordinates, so an axis must be converted before it meets world geometry.
 */
#include "app/commands/alignment/DlgBestCylinderTab.h"

#include <cmath>

#include "app/commands/alignment/DlgBestShape.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnWaitCursor.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/LabelInfo.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/document/DCompTree.h"

DlgBestCylinderTab::DlgBestCylinderTab(DlgBestShape* host) : DlgBestRadiusTab(IDD, "Cylinder", host)
{
    Layout layout;
    layout.axisGroup = "Axis direction";
    layout.axisGroupId = 1561;
    layout.modes = {{1303, "Compute axis"}, {1304, "Force axis"}, {1305, "Force to X"},
                    {1306, "Force to Y"},   {1307, "Force to Z"}, {1311, "Nearly axis"},
                    {1308, "Nearly X"},     {1309, "Nearly Y"},   {1310, "Nearly Z"}};
    DeclareInputs(layout);
}

void DlgBestCylinderTab::OnRadiusForced()
{
    // A forced radius and the probe compensation exclude each other.
    m_Host->DropCompensation();
}

DMultiLine* DlgBestCylinderTab::FitShape(GCloud* cloud, DCloud* kept, DCloud* eliminated, int index, int* error, int)
{
    VtnWaitCursor wait;
    GMultiLine* outline = nullptr;
    try {
        UpdateData(true);
        // A preview point, when there is one, takes precedence over the typed centre. It is
        // brought into shown coordinates because m_Axis is added to it there.
        GPointDouble p1 = PreviewPoint() && PreviewPoint()->m_Entity ? m_Host->ToLocal(*PreviewPoint()->m_Entity)
                                                                      : GPointDouble(m_CenterX, m_CenterY, m_CenterZ);
        double radius = m_Radius;
        GPointDouble p2;
        unsigned flags = 0;
        if (m_ForceRadius)
            flags |= 1;
        // The bits differ from the circle page: here 4 means a forced centre, while there it is 2
        // and 4 stands for the axis.
        if (m_ForceCenter)
            flags |= 4;
        // Modes 1 to 4 impose the axis (0x10), 5 to 8 give it as a start (0x20), and 0 leaves the
        // direction to the fit. The direction travels as p2 = p1 + axis; in mode 0, p2 is unset
        // and is not converted.
        if (m_AxisMode >= 1 && m_AxisMode <= 4) {
            p2 = p1 + m_Axis;
            flags |= 0x10;
        } else if (m_AxisMode >= 5 && m_AxisMode <= 8) {
            p2 = p1 + m_Axis;
            flags |= 0x20;
        }
        p1 = m_Host->ToWorld(p1);
        if (flags & 0x30)
            p2 = m_Host->ToWorld(p2);
        // Recorded before the fit, which overwrites p1 and p2 with the axis it found.
        m_LastFlags = flags;
        m_LastP1 = p1;
        m_LastP2 = p2;
        outline = new GMultiLine();
        float worst = 0.0f, deviation = 0.0f;
        const long status = cloud ? cloud->BestCylinder(m_Host->EliminateFor(cloud->GetNumber()), flags, p1, p2, radius,
                                                        worst, deviation, outline, eliminated->m_Entity,
                                                        kept->m_Entity)
                                  : 1;
        if (status != 0) {
            delete outline;
            FitFailed(error);
            return nullptr;
        }
        *error = 0;
        const GPointDouble worldCentre = p1;
        GVector3 worldAxis(p1, p2);
        if (worldAxis.SquareNorm() > 0.0)
            worldAxis.SetNormed();
        p1 = m_Host->ToLocal(p1);
        p2 = m_Host->ToLocal(p2);
        auto* result = new DMultiLine(outline);
        outline = nullptr;
        result->SetName(DlgBestShape::Name(379).m_Wide);
        FitDone(kept->m_Entity->GetNumber(), worst, deviation);
        NameClouds(kept, eliminated, DlgBestShape::Name(429).m_Wide, DlgBestShape::Name(430).m_Wide);
        m_Radius = radius;
        m_Diameter = 2.0 * radius;
        GVector3 axis(p1, p2);
        // Coinciding end points leave a zero axis instead of a division by zero.
        if (axis.SquareNorm() > 0.0)
            axis.SetNormed();
        m_AxisX = static_cast<float>(axis.x);
        m_AxisY = static_cast<float>(axis.y);
        m_AxisZ = static_cast<float>(axis.z);
        GPointDouble centre = p1;
        GPointDouble worldAnchor = worldCentre;
        // The fitted p1 can lie anywhere along the axis, so the forced centre is projected onto
        // it: for the Z axis, (1, 0, 5) becomes (0, 0, 5). This must happen while m_CenterX to
        // m_CenterZ still hold the input, as they are overwritten just below.
        if (m_ForceCenter) {
            GPointDouble forced(m_CenterX, m_CenterY, m_CenterZ), onAxis;
            Util1::ProjPtLine(onAxis, forced, p1, p2, 0);
            centre = onAxis;
            worldAnchor = m_Host->ToWorld(centre);
        }
        m_CenterX = centre.x;
        m_CenterY = centre.y;
        m_CenterZ = centre.z;
        ToControls();
        const size_t i = static_cast<size_t>(index);
        KeepFit(i, radius, worldAnchor);
        Store(m_Axes, i, axis);
        return result;
    } catch (...) {
        delete outline;
        CmdFailure::ShowCurrent();
        return nullptr;
    }
}

// Scales about the anchor in the plane across the axis, so the length stays. A radius of 10 with a
// ball of 2 arrives as factor 1.2 for the outside.
void DlgBestCylinderTab::ScaleResult(DComp& result, size_t i, double factor)
{
    Matrix3x4 m;
    m.InitScalePlane(m_Anchors[i], m_Host->ToWorld(m_Axes[i]), factor);
    result *= m;
}

void DlgBestCylinderTab::AddLabelInfo(DlgGenericLabel* label, unsigned index)
{
    // An index without a fit gives a zero axis, so the three rows are still written.
    const GVector3 a = index < m_Axes.size() ? m_Axes[index] : GVector3();
    AddRow(label, LABELINFO_NX, a.x);
    AddRow(label, LABELINFO_NY, a.y);
    AddRow(label, LABELINFO_NZ, a.z);
    AddRadiusRows(label, index);
}
