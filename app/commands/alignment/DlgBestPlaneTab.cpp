/*
 * Fits the plane of the best shape dialog and shifts the resulting outlines for the probe radius.
 * FitShape reads the inputs, fits in world coordinates and converts the answer back to shown
 * coordinates for the boxes and the stored normals. It also clears m_Offset, the one record of how
 * far the outlines stand from their fitted places. UpdateResult moves the host's results in place
 * and relies on that record to undo its previous shift, so NextSolution has the shift undone
 * before it computes again.
 */
#include "app/commands/alignment/DlgBestPlaneTab.h"

#include "app/commands/alignment/DlgBestShape.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/LabelInfo.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/DCompTree.h"
#include "platform/ui/VtnWaitCursor.h"

namespace {

GPointDouble FirstVertex(const DMultiLine* line)
{
    // A null line, a line without an entity and an empty one all give a default point, so callers
    // need no check of their own.
    if (!line || !line->m_Entity || line->m_Entity->GetNumber() == 0)
        return GPointDouble();
    const GVertex* v = line->m_Entity->GetVertex(0);
    return GPointDouble(v->x, v->y, v->z);
}

}  // namespace

DlgBestPlaneTab::DlgBestPlaneTab(DlgBestShape* host) : DlgBestShapeInputs(IDD, "Plane", host)
{
    Layout layout;
    layout.radius = false;
    layout.centreGroup = "Point on the plane";
    layout.forceCentre = "Force point";
    layout.clickCentre = "Click point";
    layout.axisGroup = "Plane normal direction";
    layout.axisGroupId = 1560;
    // FitShape takes mode 0 as a normal to compute and any other mode as one to force.
    layout.modes = {{1303, "Compute normal"}, {1304, "Force normal"}, {1305, "Force to X"},
                    {1306, "Force to Y"},     {1307, "Force to Z"}};
    DeclareInputs(layout);
}

void DlgBestPlaneTab::OnPageShown()
{
    // Fewer than 3 points make no plane: the host keeps this page off.
    if (!m_Host->m_Cloud || m_Host->m_Cloud->GetNumber() < 3)
        return;
    DlgBestShapeInputs::OnPageShown();
}

void DlgBestPlaneTab::OnPageHidden()
{
    // Same test as in OnPageShown, so while the cloud keeps its size the base class sees either
    // both calls or neither.
    if (!m_Host->m_Cloud || m_Host->m_Cloud->GetNumber() < 3)
        return;
    DlgBestShapeInputs::OnPageHidden();
}

DMultiLine* DlgBestPlaneTab::FitShape(GCloud* cloud, DCloud* kept, DCloud* eliminated, int index, int* error, int)
{
    VtnWaitCursor wait;
    GMultiLine* outline = nullptr;
    try {
        UpdateData(true);
        GPointDouble point(m_CenterX, m_CenterY, m_CenterZ);
        GVector3 normal(m_AxisX, m_AxisY, m_AxisZ);
        outline = new GMultiLine();
        unsigned flags = 0;
        if (m_ForceCenter)
            flags |= 1;
        if (m_AxisMode != 0)
            flags |= 2;
        // Reversal has two routes. A forced normal is negated here, so (0, 0, 1) goes in as (0, 0,
        // -1) with bit 2 set; a computed normal is not known yet, so bit 4 is passed instead. The
        // two are never combined.
        if (m_Flipped) {
            if (flags & 2)
                normal.Opposite();
            else
                flags |= 4;
        }
        point = m_Host->ToWorld(point);
        normal = m_Host->ToWorld(normal);
        float worst = 0.0f, deviation = 0.0f;
        const long status = cloud ? cloud->BestPlane(m_Host->EliminateFor(cloud->GetNumber()), point, normal, worst,
                                                     deviation, outline, eliminated->m_Entity, kept->m_Entity, flags)
                                  : 1;
        if (status != 0) {
            delete outline;
            FitFailed(error);
            return nullptr;
        }
        *error = 0;
        // Saved before the conversion below, because the anchor given to Keep is in world
        // coordinates.
        const GPointDouble worldPoint = point;
        point = m_Host->ToLocal(point);
        normal = m_Host->ToLocal(normal);
        // A new outline is uncompensated; a stale offset would make UpdateResult move it back by a
        // shift it never had.
        m_Offset = 0.0f;
        auto* result = new DMultiLine(outline);
        // The result holds the outline from here on. With the pointer cleared, the delete in the
        // handler does nothing if a later step throws.
        outline = nullptr;
        result->SetName(DlgBestShape::Name(266).m_Wide);
        FitDone(kept->m_Entity->GetNumber(), worst, deviation);
        NameClouds(kept, eliminated, DlgBestShape::Name(297).m_Wide, DlgBestShape::Name(298).m_Wide);
        // An unforced point box shows the outline's first vertex, not the fitted point, as
        // UpdateResult does after a shift. A forced point stays as entered.
        if (!m_ForceCenter) {
            const GPointDouble first = m_Host->ToLocal(FirstVertex(result));
            m_CenterX = first.x;
            m_CenterY = first.y;
            m_CenterZ = first.z;
        }
        if (m_AxisMode == 0) {
            m_AxisX = static_cast<float>(normal.x);
            m_AxisY = static_cast<float>(normal.y);
            m_AxisZ = static_cast<float>(normal.z);
        }
        ToControls();
        const size_t i = static_cast<size_t>(index);
        Store(m_Normals, i, normal);
        Store(m_Worst, i, worst);
        Keep(i, GPointDouble(float(worldPoint.x), float(worldPoint.y), float(worldPoint.z)));
        return result;
    } catch (...) {
        delete outline;
        CmdFailure::ShowCurrent();
        return nullptr;
    }
}

void DlgBestPlaneTab::UpdateResult()
{
    try {
        DCompTree& doc = m_Host->Doc();
        if (m_Host->IsWindow())
            m_Host->ShowItem(DlgBestShape::IDC_NEXT_SOLUTION, true);
        bool moved = false;
        auto normalOf = [](DComp* r) {
            GVector3 n;
            GPointDouble o;
            auto* line = dynamic_cast<DMultiLine*>(r);
            if (line && line->m_Entity)
                line->m_Entity->GetNormal(n, o);
            return n;
        };
        auto showFirst = [this](DComp* r) {
            const GPointDouble first = m_Host->ToLocal(FirstVertex(dynamic_cast<DMultiLine*>(r)));
            m_CenterX = first.x;
            m_CenterY = first.y;
            m_CenterZ = first.z;
        };
        // Takes back the last shift along the same normal, which a translation leaves unchanged. A
        // plane at z = 10 with normal (0, 0, 1) and a probe radius of 2 was moved to 8 with
        // m_Offset 2; adding 2 gives 10 again before any new shift.
        if (m_Offset != 0.0f) {
            for (DComp* r : m_Host->m_Results) {
                *r += normalOf(r) * static_cast<double>(m_Offset);
                r->DeleteDisplayList();
                showFirst(r);
                moved = true;
            }
            ToControls();
            m_Offset = 0.0f;
        }
        const float p = m_Host->m_ProbeRadius;
        if (m_Host->m_Compensate && p != 0.0f) {
            for (DComp* r : m_Host->m_Results) {
                // A shifted plane would no longer pass through the forced point, so the force is
                // released, OnForceCenter runs and this pass ends without compensating.
                if (m_ForceCenter) {
                    m_ForceCenter = 0;
                    ToControls();
                    OnForceCenter();
                    return;
                }
                *r += normalOf(r) * -static_cast<double>(p);
                r->DeleteDisplayList();
                showFirst(r);
                // One offset serves all the results, since each is shifted by the same p.
                m_Offset = p;
                moved = true;
            }
            ToControls();
        }
        if (moved)
            doc.Invalidate(0);
    } catch (...) {
    }
}

void DlgBestPlaneTab::NextSolution()
{
    try {
        UpdateData(true);
        const float probe = m_Host->m_ProbeRadius;
        // With a zero probe radius UpdateResult only takes back the present shift. It lets no
        // exception out, so the real radius is put back afterwards.
        m_Host->m_ProbeRadius = 0.0f;
        UpdateResult();
        m_Host->m_ProbeRadius = probe;
        m_Flipped = m_Flipped ? 0 : 1;
        Previews().ReverseLine();
        Compute();
        UpdateResult();
        ToControls();
    } catch (const E_Exception& e) {
        CmdFailure::Show(e);
    } catch (...) {
        CmdFailure::ShowUnknown();
    }
}

void DlgBestPlaneTab::AddLabelInfo(DlgGenericLabel* label, unsigned index)
{
    // An index without a stored fit gives a default normal and a planarity of 0.
    const GVector3 n = index < m_Normals.size() ? m_Normals[index] : GVector3();
    AddRow(label, LABELINFO_NX, n.x);
    AddRow(label, LABELINFO_NY, n.y);
    AddRow(label, LABELINFO_NZ, n.z);
    AddRow(label, LABELINFO_PLANARITY, index < m_Worst.size() ? m_Worst[index] : 0.0);
}
